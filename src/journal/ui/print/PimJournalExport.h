// The journal as plain text: for each entry, oldest first, one line
// "name<TAB>value" for each field with a value, in the order of the normal
// layout's grid whatever layout is in force, then an empty line. Pictures
// are left out; the Date line holds the short date.
#pragma once

#include <QByteArray>

class DateEntryList;

// UTF-8 without a byte-order mark, the field names as the user set them.
QByteArray JournalExportText(const DateEntryList& entries);
