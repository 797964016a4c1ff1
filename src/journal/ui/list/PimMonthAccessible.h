// What a screen reader finds in a month column of the month modes: a table
// named by the month and year with one row per day. A day's cell is named by
// its date, its value is the day's main event as the column shows it, and
// pressing it opens the day as a click does.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The factory for QAccessible::installFactory: an interface for a
// PimMonthView, null for anything else.
QAccessibleInterface* PimMonthAccessibleFactory(const QString& key, QObject* object);
