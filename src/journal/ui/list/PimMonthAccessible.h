// What a screen reader finds in a month column of the month modes: a table
// named by the month and year with one row per day. A day's cell is named by
// its date, its value is what the column shows of it in words (the Fun check
// mark, the flags, the main event), the day with the column's focus is
// selected and focused, and pressing a cell opens the day as a click does.
// A column out of sight is not showing.
#pragma once

class PimMonthView;
class QAccessibleInterface;
class QObject;
class QString;

// The factory for QAccessible::installFactory: an interface for a
// PimMonthView, null for anything else.
QAccessibleInterface* PimMonthAccessibleFactory(const QString& key, QObject* object);

// Tells a screen reader that the column's focused day is selected and, while
// the column has the keyboard, focused.
void AnnounceFocusedDay(PimMonthView* month);
