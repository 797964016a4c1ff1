// What a screen reader finds in a day view: a group named by the day's date
// whose children are the shown fields in reading order, the weather column
// ("Weather: Sun, Wind", opening the weather menu) and the picture
// ("Picture" or "No picture", opening the picture sheet) when they show,
// then the day's own widgets (the Flags pull-down, the field editor while a
// field is edited).
// A field is named by its name and gives its text, editable or not, through
// the text interface; while it is being edited the caret and the selection
// are the field editor's, and can be set there.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The factory for QAccessible::installFactory: an interface for a
// PimDayView, null for anything else.
QAccessibleInterface* PimDayAccessibleFactory(const QString& key, QObject* object);

// The date a screen reader says for a day: the locale's long date.
QString AccessibleDayName(int dayIndex);
