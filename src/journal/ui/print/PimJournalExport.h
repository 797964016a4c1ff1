// The journal as plain text: for each entry, oldest first, one line
// "name<TAB>value" for each field with a value, in the order of the normal
// layout's grid whatever layout is in force, then an empty line. Pictures
// are left out; the Date line holds the short date.
//
// A value's line breaks stay as they are, and every line after one begins
// with a tab: a line that starts with a tab continues the value above it
// (the tab is not part of the value). So a value never writes an empty
// line, which ends a day, nor a line that reads as a field of its own.
// The line breaks counted are line feed, carriage return (a CR LF pair
// counts once), next line, line separator and paragraph separator.
#pragma once

#include <QByteArray>

class DateEntryList;

// UTF-8 without a byte-order mark, the field names as the user set them.
QByteArray JournalExportText(const DateEntryList& entries);
