// Feeds arbitrary bytes to the journal reader as a journal document and
// checks, for every input, that no known text is moved or dropped without a
// word: either the reading reports damage, or
// - a strict XML reader (Qt's, independent of this program's) finds no end
//   tag that closes another element than the one open there and no "]]>"
//   in text;
// - where that reader takes the whole input as well-formed, every entry it
//   finds (journal > entries > entry) was read, and each of its fields with
//   text only holds that text (a day written twice joins its texts);
// - what was read saves, and the saved text reads back without damage, with
//   those entries and texts; read and saved again it keeps the same entries,
//   fields and parts of another program's, and the same text. (The first
//   save may differ: the writer blanks characters XML cannot carry, which
//   can reorder keys that held them.)
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "MKMemory.h"
#include "MKXmlDecoder.h"
#include "PimFields.h"

#include <QMap>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// Reads a saved text; aborts when it was damaged.
void ReadSaved(const QString& saved) {
    StartFresh();
    const auto decoder = MKXmlDecoder::create(saved);
    if (!decoder || !ReadJournalXml(*decoder) || g_journalDamaged)
        std::abort();
}

// The errors of a strict reader that are the faults met here: an end tag
// that closes another element, "]]>" in text. (Qt's messages, untranslated
// in this process; an instruction without a target it names as it names
// other faults, so that one is left to the round trip.)
bool StructureBroken(const QXmlStreamReader& strict) {
    const QString error = strict.errorString();
    return strict.error() == QXmlStreamReader::NotWellFormedError &&
           (error.contains(QStringLiteral("tag mismatch")) || error.contains(u"]]>"));
}

// The field number of a name, -1 for none; Date and Picture are not text.
int FieldNamed(QStringView name) {
    for (int field = 0; field < kJournalFieldCount; ++field) {
        if (field != kFieldDate && field != kFieldPicture && g_fieldInfo[size_t(field)].key == name)
            return field;
    }
    return -1;
}

// The day an entry's date names, as digits only; none otherwise.
std::optional<int32_t> DayOf(const QString& date) {
    bool digits = !date.trimmed().isEmpty();
    for (const QChar c : date.trimmed())
        digits = digits && c >= u'0' && c <= u'9';
    bool fits = false;
    const qint64 day = date.trimmed().toLongLong(&fits);
    if (!digits || !fits || day <= 0 || day > INT32_MAX)
        return std::nullopt;
    return int32_t(day);
}

// The entries a strict reader finds in a well-formed input: day, field,
// text of each field with text only and no attributes.
struct FieldText {
    int32_t day;
    int field;
    QString text;
};
struct Expected {
    QList<FieldText> fields;
    QList<int32_t> days;
};

std::optional<Expected> ExpectedEntries(QXmlStreamReader& strict) {
    Expected expected;
    QStringList path;
    std::optional<int32_t> day;
    int field = -1;
    QString text;
    bool textOnly = false;
    while (!strict.atEnd()) {
        switch (strict.readNext()) {
        case QXmlStreamReader::StartElement: {
            path << strict.qualifiedName().toString();
            const int depth = int(path.size());
            if (depth == 3 && path[0] == u"journal" && path[1] == u"entries") {
                day = DayOf(strict.attributes().value(QStringLiteral("date")).toString());
                if (day && !expected.days.contains(*day))
                    expected.days << *day;
            } else if (depth == 4 && day && strict.attributes().isEmpty()) {
                field = FieldNamed(path.back());
                text.clear();
                textOnly = true;
            } else if (depth > 4) {
                textOnly = false;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (path.size() == 4 && field >= 0 && textOnly && !text.isEmpty())
                expected.fields.append({*day, field, text});
            if (path.size() == 4)
                field = -1;
            if (path.size() == 3)
                day.reset();
            path.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (path.size() == 4)
                text += strict.text();
            break;
        default:
            break;
        }
    }
    if (strict.hasError())
        return std::nullopt;
    return expected;
}

// Aborts unless the journal read holds every entry and field text expected.
void CheckExpected(const Expected& expected) {
    if (uint64_t(expected.days.size()) != dateEntries().count())
        std::abort();
    for (const FieldText& known : expected.fields) {
        const PimDateEntry* const entry = dateEntries().findDay(known.day);
        if (!entry || !entry->fieldValue(known.field).value_or(QString()).contains(known.text))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetLogSink([](const QString&) {});
    StartFresh();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoder = MKXmlDecoder::createWithStringOrData(bytes);
    if (!decoder || !ReadJournalXml(*decoder) || g_journalDamaged)
        return 0;
    const QString input = decoder->text();
    QXmlStreamReader strict(input);
    strict.setNamespaceProcessing(false);
    const std::optional<Expected> expected = ExpectedEntries(strict);
    if (StructureBroken(strict))
        std::abort();
    if (expected)
        CheckExpected(*expected);

    const QString first = JournalXml().value_or(QString());
    ReadSaved(first);
    if (expected)
        CheckExpected(*expected);
    const QStringList saved = Snapshot();
    const QString second = JournalXml().value_or(QString());
    ReadSaved(second);
    if (JournalXml().value_or(QString()) != second || Snapshot() != saved)
        std::abort();
    return 0;
}
