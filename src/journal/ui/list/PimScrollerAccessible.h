// What a screen reader finds in the date scroller: a slider named "Date"
// whose value is the date of the day (or the month, in the month modes) the
// list shows at its position, described by the title of the shown days.
// Setting its value scrolls the list as the scroller's keys do.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The factory for QAccessible::installFactory: an interface for a
// PimScroller, null for anything else.
QAccessibleInterface* PimScrollerAccessibleFactory(const QString& key, QObject* object);
