// What a screen reader finds in a pop-up (QComboBox): a combo box named by
// its own name (setAccessibleName) or else by its label, whose value is the
// item it shows, with its list (and the text field of an editable one) as
// children and actions that open it. Qt's own interface on this desktop
// names every pop-up by the item it shows, so "Look in:" would be read as
// "All Fields"; a pop-up with neither name nor label is still named so. The
// desktop's bridge passes a reader no value text, only names and
// descriptions, so the item shown is the description too, and a new item is
// told as a change of it.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The factory for QAccessible::installFactory: an interface for a
// QComboBox, null for anything else.
QAccessibleInterface* MKComboAccessibleFactory(const QString& key, QObject* object);
