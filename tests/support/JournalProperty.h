// The journal reader's property, held against libxml2's reading
// (ReferenceJournal.h), as the fuzz target asks it of every input and the
// journal model's tests of every seed: the bytes are a journal file read by
// the start (ReadCurrentFile) in a folder of their own, plain and
// enciphered, and
// - read through the container they are read as the plain file is: the same
//   days and fields, the same damage and the same alerts;
// - a text libxml2 refuses is never read as a whole journal: the reading
//   reports damage;
// - bytes that are no character of the file's encoding are told, and the
//   text is read as libxml2 reads it with the letters the reader put in
//   their places;
// - a text libxml2 takes is read with the same days and the same text in
//   each field, or met as damage only where it holds something the README
//   says the reader does not take;
// - where the reading stops at damage, every day whose entry libxml2 reads
//   whole before that place is held, with its fields' texts;
// - what was read saves into a text libxml2 reads with those days, field
//   texts and other programs' parts, which reads back without damage; read
//   and saved again it keeps the same entries, fields and parts, and the
//   same text. (The first save may differ from the input: the writer blanks
//   characters XML cannot carry, which can reorder keys that held them.)
// - the other programs' parts of its entries, written in the later entry of
//   a day written twice (under the journal's prolog, whose entities they may
//   use), are kept with the day after its own parts, in the order written,
//   through two saves each read again;
// - written so in a day whose entries bind prefixes and the default
//   namespace otherwise than the journal and each other (the fields in the
//   day's), with the first entry copied once more, they mean under
//   namespaces through two saves what they meant, each saved text
//   namespace-well-formed and the copy adding nothing;
// - written so in a later list of entries that binds a prefix and the
//   default namespace otherwise than the journal, in its own day and in a
//   later entry of a day of the first list, they mean under namespaces
//   through two saves what they meant, each saved text written in one list;
// - written so in a day's first entry, copied after a later entry of the
//   day in other markup of the same meaning (quotes, blanks, attributes'
//   order, character references, a namespace's prefix, indentation, texts
//   decomposed), they mean through two saves what the day meant without the
//   copy;
// - written so in a day's first entry, with a later entry of the day after
//   it, and then the whole day in a third entry as a save writes it (merged
//   back), or the first entry before a newer copy of itself with one field
//   more, they mean through two saves what the day meant without the third
//   entry or the older copy.
#pragma once

#include <QByteArray>
#include <QString>

// Why the bytes fail the property, with what libxml2 reads of them; empty
// when they hold it. `folder` is a folder for the journal's files only,
// emptied before each read; the journal state and its hooks are reset.
QString JournalPropertyFails(const QByteArray& bytes, const QString& folder);
