// Reading and saving the journal file: the XML document that holds the
// journal's entries and tables, the backup kept at each save, the pictures the
// entries name, and the copy kept of a file that could be read only in part.
#pragma once

#include "PimDateEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class MKXmlDecoder;

// Reads the journal at g_databasePath into the empty start-up state. False
// when the file cannot be opened, is not XML, is empty or is too new. A read
// that repaired the entries marks the journal changed.
bool ReadCurrentFile();

// Reads one journal document from a decoder that has not been stepped yet,
// then imports the catalogues and, in the compact layout, repairs the entries.
// False when there is no document or its version is newer than this program
// reads (the user is told). A document read only in part is kept beside the
// journal under a name that says so, and the user is told how much was read.
bool ReadJournalXml(MKXmlDecoder& decoder);

// Reads the entry elements of an "entries" element the decoder stands on.
// With `pictures` false, the entries' pictures are ignored. False when the
// reading stopped early: at an entry without a day, or at a failure of the
// decoder.
bool ReadDateEntries(MKXmlDecoder& decoder, std::vector<std::unique_ptr<PimDateEntry>>& entries,
                     bool pictures);

// The journal as an XML document, in the bytes of its file. A picture that
// is not yet in the "Pictures" folder is moved there first, under the entry's day.
QByteArray JournalUtf8();
// The same document as a string.
QString JournalXml();

// Writes the whole journal to its file, keeping the previous file as the
// backup "Duderud~.xml", then deletes pictures no entry uses when one was
// removed. True when the file was written; the journal is then unchanged and
// the undo history empty. A failure is logged and changes nothing else.
bool SaveJournal();

// The name under which a damaged journal file is kept, beside it:
// "Duderud (damaged 2024-03-05 14-30-00).xml".
QString DamagedCopyPath(const QString& path, const QDateTime& when);
