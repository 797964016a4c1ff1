// A reading of a journal's bytes by libxml2: an XML 1.0 parser of its own,
// no part of this program, that the tests and the fuzz target hold the
// journal reader's reading against. It never loads an external DTD or
// entity (nor anything from the network), expands the entities the
// document's own DOCTYPE declares, and stops at the first fault. It
// refuses the element that nests deeper than the reader's limit, as the
// reader does, and takes names by XML's fifth edition, noting a name only
// that edition allows as one the reader does not take.
#pragma once

#include "PimFields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// One entry element of the journal as the parser reads it.
struct ReferenceEntry {
    // The day its date names (digits only, as the journal writes it); 0
    // when it names none.
    int32_t day = 0;
    // The text of each field that holds text only and no attribute (the
    // Date and Picture fields are other programs' parts here); a field
    // written again empty keeps its earlier text.
    std::array<std::optional<QString>, kJournalFieldCount> fields;
    // Every other element, and every field holding markup, in the order
    // written, each as ReferenceMarkup gives it.
    QStringList parts;
};

struct ReferenceJournal {
    // Whether the parser takes the bytes as well-formed XML 1.0; where not,
    // its message and the line and column it names.
    bool wellFormed = false;
    QString error;
    int line = 0;
    int column = 0;
    // The root element is "journal".
    bool journal = false;
    // The entries of "journal" > "entries", in the order written.
    QList<ReferenceEntry> entries;
    // The elements of "journal" this program has no table for, as
    // ReferenceMarkup gives them.
    QStringList parts;
    // What a well-formed text holds that the journal reader does not take,
    // in words: where the reader meets it as damage, it is a cause its
    // README names ("Keeping the journal safe").
    QStringList notTaken;

    // The entries whose day no other entry names, by day; and the days.
    QList<int32_t> days() const;
};

// Reads the bytes of a journal file (any encoding the parser knows: the
// byte-order mark or the declaration decides).
ReferenceJournal ReadReferenceJournal(QByteArrayView bytes);

// Reads the text the journal reader reads, as UTF-8 whatever its
// declaration names: what libxml2 makes of a file's text once the reader
// decided its encoding and read each byte that was no character of it as
// the letter it put in its place.
ReferenceJournal ReadReferenceJournalText(QByteArrayView utf8);

// The entries libxml2 reads whole, their end tags read, in the first `end`
// bytes of a text read as ReadReferenceJournalText reads it, before the
// text's first fault; each holding only what the journal reader takes, and
// naming a day no other entry there names.
QList<ReferenceEntry> ReferenceEntriesBefore(QByteArrayView utf8, qsizetype end);

// Only whether the bytes are well-formed XML 1.0, with the parser's
// message, line and column where they are not.
struct ReferenceVerdict {
    bool wellFormed = false;
    QString error;
    int line = 0;
    int column = 0;
};
ReferenceVerdict ReferenceWellFormed(QByteArrayView bytes);

// Every day, field text and part of another program's that `found` does not
// hold as `expected` does (the journal's own parts too); empty when they
// agree. A day written twice is compared by its being there only: the
// reader joins its entries. The Anniversaries of an entry that has none of
// its own are the journal's table's, and not compared.
QString ReferenceDifferences(const ReferenceJournal& expected, const ReferenceJournal& found);

// The same of the journal this process holds (its days and field texts)
// against a reading.
QString HeldJournalDiffers(const ReferenceJournal& expected);

// Each of these entries whose day no other of them names that the journal
// this process holds lacks, or holds with other field texts; empty when it
// holds them all.
QString HeldJournalLacks(const QList<ReferenceEntry>& entries);

// A short account of what a reading holds, for failure messages.
QString DescribeReference(const ReferenceJournal& reading);
