// What a screen reader finds in the help window's document view: a document
// named by the topic it shows, whose text (the topic as plain text, with
// the caret and the selection) is read through the text interface, and
// whose children are the topic's links, each named by its text and
// followed when pressed.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The factory for QAccessible::installFactory: an interface for a
// MKKorvelHelpView, null for anything else.
QAccessibleInterface* MKKorvelHelpViewAccessibleFactory(const QString& key, QObject* object);
