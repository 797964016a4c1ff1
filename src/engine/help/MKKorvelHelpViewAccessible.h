// What a screen reader finds in the help window's document view: a document
// named by the topic it shows, whose text (the topic as plain text, with
// the caret and the selection) is read through the text interface, and
// whose children are the topic's links, each named by its text and
// followed when pressed.
#pragma once

class MKKorvelHelpView;
class QAccessibleInterface;
class QObject;
class QString;

// Tells a screen reader that the view's focused link has the keyboard: the
// link's focus and state change, and the caret and selection of the text
// that now cover it. Nothing when no link is focused.
void AnnounceFocusedLink(MKKorvelHelpView* view);

// The factory for QAccessible::installFactory: an interface for a
// MKKorvelHelpView, null for anything else.
QAccessibleInterface* MKKorvelHelpViewAccessibleFactory(const QString& key, QObject* object);
