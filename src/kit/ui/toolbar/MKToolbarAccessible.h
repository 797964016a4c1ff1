// What a screen reader finds in a toolbar: a tool bar whose children are its
// tools in order. An icon tool, which the toolbar draws itself, is a button
// named by its label that can be pressed; a view tool is its own widget,
// named by its label (or its palette label, or its tool tip); a segmented
// control is a group of buttons, one a tab, named as its delegate says.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The factory for QAccessible::installFactory: an interface for a
// MKToolbarView or a MKToolbarSegments, null for anything else.
QAccessibleInterface* MKToolbarAccessibleFactory(const QString& key, QObject* object);
