// Feeds arbitrary bytes to the journal reader as a journal file and holds
// its reading, for every input, against libxml2's (a conforming XML 1.0
// parser of its own, tests/support/ReferenceJournal.h), so that no known
// text is moved or dropped without a word:
// - a text libxml2 refuses is never read as a whole journal: the reading
//   reports damage;
// - a text libxml2 takes is read with the same days and the same text in
//   each field, or met as damage only where it holds something the README
//   says the reader does not take (XML 1.1, an encoding it does not read,
//   an entry whose date is not a day, a field with an attribute, written
//   twice or holding markup, an entity declared outside the file...);
// - what was read saves into a text libxml2 reads with those days, field
//   texts and other programs' parts, which reads back without damage; read
//   and saved again it keeps the same entries, fields and parts, and the
//   same text. (The first save may differ from the input: the writer blanks
//   characters XML cannot carry, which can reorder keys that held them.)
// The bytes are decoded as the start decodes a journal file: by their
// byte-order mark or declaration, a byte that is no character of the
// encoding met as damage.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "JournalXmlReader.h"
#include "MKMemory.h"
#include "MKXmlFileText.h"
#include "PimFields.h"
#include "ReferenceJournal.h"

#include <QMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

void StartFresh() {
    ResetJournalState();
    g_databasePath = QStringLiteral("/nonexistent/Duderud.REvudorer/Duderud.xml");
    g_picturesPath = QStringLiteral("/nonexistent/Duderud.REvudorer/Pictures");
}

// Everything of the entries and the other program's parts that a save writes.
QStringList Snapshot() {
    QStringList lines;
    for (const auto& entry : dateEntries()) {
        QString line = QString::number(entry->dayIndex());
        for (int field = 0; field < kJournalFieldCount; ++field)
            line += u'|' + entry->fieldValue(field).value_or(QStringLiteral("-"));
        line += u'|' + QString::number(entry->weatherMask()) + u'|' +
                entry->imagePath().value_or(QString());
        if (const ForeignXml* foreign = entry->foreignXml())
            line += u'|' + foreign->elements.join(u'|');
        lines << line;
    }
    lines << g_foreignJournalXml.elements;
    return lines;
}

// Stops the run with what the reading got wrong.
[[noreturn]] void Finding(const QString& what, const ReferenceJournal& reference) {
    std::cerr << "journal reader: " << what.toStdString() << "\nlibxml2 reads it "
              << DescribeReference(reference).toStdString() << std::endl;
    std::abort();
}

// Reads a saved text; stops the run when it was damaged.
void ReadSaved(const QString& saved, const ReferenceJournal& reference) {
    StartFresh();
    if (!ReadJournalXml(saved.toUtf8()) || g_journalDamaged)
        Finding(QStringLiteral("a save read back as damage: ") + saved, reference);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetLogSink([](const QString&) {});
    StartFresh();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ReferenceJournal reference = ReadReferenceJournal(bytes);
    // As the start meets the file: an encoding it does not read, or a
    // byte-order mark and a declaration that disagree, are damage before
    // anything is read; bytes that are no character are told as damage is.
    std::optional<XmlFileText> decoded;
    const std::optional<QByteArray> text = JournalFileInternal::JournalTextAsUtf8(bytes, decoded);
    bool damage = !text || (decoded && !decoded->strayBytes.isEmpty());
    if (!damage)
        damage = !ReadJournalXml(*text) || g_journalDamaged;
    if (damage) {
        if (reference.wellFormed && reference.notTaken.isEmpty())
            Finding(QStringLiteral("a well-formed journal met as damage"), reference);
        return 0;
    }
    if (!reference.wellFormed)
        Finding(QStringLiteral("a text that is not well-formed read as a whole journal"),
                reference);
    if (const QString wrong = HeldJournalDiffers(reference); !wrong.isEmpty())
        Finding(QStringLiteral("read otherwise than written: ") + wrong, reference);

    const QString first = JournalXml().value_or(QString());
    const ReferenceJournal saved = ReadReferenceJournal(first.toUtf8());
    if (!saved.wellFormed)
        Finding(QStringLiteral("saved into text that is not well-formed: ") + first, reference);
    if (const QString wrong = ReferenceDifferences(reference, saved); !wrong.isEmpty())
        Finding(QStringLiteral("saved otherwise than read: ") + wrong, reference);
    ReadSaved(first, reference);
    const QStringList snapshot = Snapshot();
    const QString second = JournalXml().value_or(QString());
    ReadSaved(second, reference);
    if (JournalXml().value_or(QString()) != second || Snapshot() != snapshot)
        Finding(QStringLiteral("saved again otherwise"), reference);
    return 0;
}
