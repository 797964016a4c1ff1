#include "JournalProperty.h"

#include "DateEntryList.h"
#include "DayNamespaces.h"
#include "EncipheredJournal.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "JournalXmlReader.h"
#include "MKEncryption.h"
#include "MKXmlFileText.h"
#include "PimFields.h"
#include "PimPrefSettings.h"
#include "ReferenceJournal.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <optional>

namespace {

// Everything of the entries and the other program's parts that a save writes.
QStringList snapshot() {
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

// What the start made of a journal file.
struct StartRead {
    bool read = false;
    bool damaged = false;
    // The alerts' messages, and their explanations.
    QStringList messages;
    QStringList explanations;
    QStringList journal;
};

// The journal state as the start finds it, with the journal at `path`.
void startFresh(const QString& folder, const QString& name) {
    ResetJournalState();
    ResetJournalFileState();
    g_databasePath = folder + u'/' + name;
    g_picturesPath = folder + QStringLiteral("/Pictures");
}

// The password hash every enciphered file is written under.
const QString& passwordHash() {
    static const QString hash =
        EncryptPassword(QStringLiteral("open sesame"), JournalCryptSetting()).value_or(QString());
    return hash;
}

// Reads the bytes as the start reads the journal file: plain, or as the
// text of an enciphered file whose password was given.
StartRead readAsTheStart(const QByteArray& bytes, const QString& folder, bool enciphered) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    startFresh(folder, enciphered ? QStringLiteral("Duderud.xml_pp") : QStringLiteral("Duderud.xml"));
    StartRead start;
    JournalHooks hooks;
    hooks.alert = [&start](const QString& message, const QString& moreInfo) {
        start.messages << message;
        start.explanations << moreInfo;
    };
    SetJournalHooks(hooks);
    QByteArray file = bytes;
    if (enciphered) {
        g_passwordHash = passwordHash();
        file = ComposeJournalContainer(passwordHash(), QStringLiteral("a hint"), bytes)
                   .value_or(QByteArray());
    }
    QFile out(g_databasePath);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        return start;
    out.close();
    start.read = ReadCurrentFile();
    start.damaged = g_journalDamaged;
    start.journal = snapshot();
    return start;
}

// The end of the character at `line` and `column` (both from 1) of UTF-8
// text, counted as the reader counts them: lines end at a line feed, a
// carriage return or both, and a column counts characters.
qsizetype endOfCharacterAt(QByteArrayView text, int64_t line, int64_t column) {
    qsizetype at = 0;
    for (int64_t lines = 1; lines < line && at < text.size(); ++at) {
        if (text[at] == '\n' || (text[at] == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n')))
            ++lines;
    }
    for (int64_t columns = 0; columns < column && at < text.size(); ++columns) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80)
            ++at;
    }
    return at;
}

// Reads a saved text; why it fails, empty when it was read whole.
QString savedReadFails(const QString& saved) {
    ResetJournalState();
    ResetJournalFileState();
    if (!ReadJournalXml(saved.toUtf8()) || g_journalDamaged)
        return QStringLiteral("a save read back as damage: ") + saved.left(2000);
    return QString();
}

// What another program wrote in the day 2020 January 1, read: its
// attributes by name, then its elements in order; empty without the day.
QStringList dayParts() {
    const PimDateEntry* const day = dateEntries().findDay(20200101);
    const ForeignXml* const foreign = day ? day->foreignXml() : nullptr;
    if (!foreign)
        return {};
    QStringList parts;
    for (const auto& [name, value] : foreign->attributes)
        parts << name + QStringLiteral("=\"") + value + u'"';
    return parts + foreign->elements;
}

// The journal just read holds other programs' parts in its entries: each of
// them, after a ledger of the test's own, is written in the later entry of
// a day written twice, under the journal's prolog (the entities the parts
// use). Read, saved and read again twice, the day holds them after its own
// (in a namespace of the test's, which none of them is), in the order
// written, and an attribute of both entries once.
QString dayWrittenTwiceFails() {
    QStringList parts = {QStringLiteral("<ledger amount=\"12\">paid the rent</ledger>")};
    for (const auto& entry : dateEntries()) {
        if (const ForeignXml* const foreign = entry->foreignXml())
            parts << foreign->elements;
    }
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + g_journalProlog +
        QStringLiteral("\n<journal version=\"1\"><entries>"
                       "<entry date=\"20200101\" mood=\"calm\"><lunch>Soup</lunch>"
                       "<note xmlns=\"urn:duderud-test:first\">first</note></entry>"
                       "<entry date=\"20200102\"><lunch>Bread</lunch></entry>"
                       "<entry date=\"20200101\" mood=\"calm\" later=\"1\"><dinner>Stew</dinner>") +
        parts.join(QString()) + QStringLiteral("</entry></entries></journal>\n");
    const QStringList expected =
        QStringList{QStringLiteral("later=\"1\""), QStringLiteral("mood=\"calm\""),
                    QStringLiteral("<note xmlns=\"urn:duderud-test:first\">first</note>")} +
        parts;
    QString saved = text;
    for (int read = 0; read < 3; ++read) {
        if (const QString failure = savedReadFails(saved); !failure.isEmpty())
            return QStringLiteral("a day written twice: ") + failure;
        if (const QStringList held = dayParts(); held != expected)
            return QStringLiteral("a day written twice holds [%1], not [%2], read %3 times")
                .arg(held.join(u' ').left(400), expected.join(u' ').left(400))
                .arg(read + 1);
        const PimDateEntry* const day = dateEntries().findDay(20200101);
        if (day->fieldValue(kFieldLunch) != u"Soup" || day->fieldValue(kFieldDinner) != u"Stew")
            return QStringLiteral("a day written twice lost its fields");
        const QString again = JournalXml().value_or(QString());
        if (read == 2 && again != saved)
            return QStringLiteral("a day written twice saved again otherwise");
        saved = again;
    }
    return QString();
}

// The day 2020 January 1 of a text made by `textOf` from other programs'
// parts, with or without entries that are to add nothing: read with them,
// saved and read again twice, each saved text is namespace-well-formed and
// the day means what it meant without them; `heldFails`, asked of each
// read, says why the day read is wrong. Why it fails, in words that begin
// with `what`; empty when it holds. (Parts that are not namespace-well-formed
// there are left out.)
QString meaningThroughSavesFails(const std::function<QString(const QStringList&, bool)>& textOf,
                                 QStringList parts, const QString& what,
                                 const std::function<QString(int read)>& heldFails) {
    const QStringList fields = {QStringLiteral("lunch"), QStringLiteral("dinner")};
    const QString day = QStringLiteral("20200101");
    QString error;
    DayMeaning meant = MeaningOfDay(textOf(parts, false).toUtf8(), day, fields, error);
    if (!error.isEmpty()) {
        parts.clear();
        meant = MeaningOfDay(textOf(parts, false).toUtf8(), day, fields, error);
    }
    if (!error.isEmpty())
        return what + QStringLiteral(" written: ") + error;
    QString saved = textOf(parts, true);
    for (int read = 0; read < 3; ++read) {
        if (const QString failure = savedReadFails(saved); !failure.isEmpty())
            return what + QStringLiteral(": ") + failure;
        if (const QString failure = heldFails(read); !failure.isEmpty())
            return what + u' ' + failure;
        const QString again = JournalXml().value_or(QString());
        const DayMeaning kept = MeaningOfDay(again.toUtf8(), day, fields, error);
        if (!error.isEmpty())
            return what + QStringLiteral(" saved into text that is not namespace-well-formed: ") +
                   error;
        if (const QString wrong = MeaningDifferences(meant, kept); !wrong.isEmpty())
            return what + QStringLiteral(" saved holds %1, read %2 times")
                              .arg(wrong.left(800))
                              .arg(read + 1);
        if (read == 2 && again != saved)
            return what + QStringLiteral(" saved again otherwise");
        saved = again;
    }
    return QString();
}

// The journal just read holds other programs' parts in its entries: each of
// them, after a ledger of the test's own, is written in the later entry of a
// day whose entries bind a prefix otherwise than the journal and each other,
// and the later one the default namespace, and give one attribute under two
// prefixes of its namespace; a third entry of the day adds a field, and the
// day's first entry is then written once more, a copy. Read, saved and read again twice, each saved
// text is namespace-well-formed and its day means what its entries meant, the copy adding nothing.
// (Parts that are not namespace-well-formed there, using a prefix the input's journal bound, leave
// only the ledger.)
QString namespacedDayFails() {
    QStringList parts;
    for (const auto& entry : dateEntries()) {
        if (const ForeignXml* const foreign = entry->foreignXml())
            parts << foreign->elements;
    }
    const QString first = QStringLiteral(
        "<entry date=\"20200101\" xmlns:o=\"urn:first\" p:mood=\"calm\"><lunch>Soup</lunch>"
        "<o:note>first</o:note></entry>");
    const auto textOf = [&](const QStringList& laterParts, bool copied) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + g_journalProlog +
               QStringLiteral("\n<journal version=\"1\" xmlns:o=\"urn:journal\" "
                              "xmlns:p=\"urn:p\" xmlns:q=\"urn:p\"><entries>") +
               first +
               QStringLiteral("<entry date=\"20200102\"><lunch>Bread</lunch></entry>"
                              "<entry date=\"20200101\" xmlns=\"urn:other\" xmlns:o=\"urn:later\" "
                              "xmlns:z=\"urn:z\" q:mood=\"calm\" z:id=\"7\">"
                              "<o:ledger amount=\"12\">paid</o:ledger>") +
               laterParts.join(QString()) +
               QStringLiteral("</entry><entry date=\"20200101\"><dinner>Stew</dinner></entry>") +
               (copied ? first : QString()) + QStringLiteral("</entries></journal>\n");
    };
    return meaningThroughSavesFails(
        textOf, parts, QStringLiteral("a day with namespaces"), [](int read) {
            const PimDateEntry* const held = dateEntries().findDay(20200101);
            if (!held || held->fieldValue(kFieldLunch) != u"Soup" ||
                held->fieldValue(kFieldDinner) != u"Stew")
                return QStringLiteral("holds other fields, read %1 times").arg(read + 1);
            return QString();
        });
}

// `parts` are other programs' parts of the entries of a journal read: each of
// them, after a part of the test's own, is written in a day's first entry,
// and a later entry of the day holds a field and a part of its own. Written
// again whole in a third entry, as the day is saved (as a sync tool merges
// it back), and, apart, the first entry written before a newer copy of
// itself that holds one field more: read, saved and read again twice, each
// saved text is namespace-well-formed and the day means what it meant
// without the merged entry or the older copy, which add nothing. (Parts
// that are not namespace-well-formed there leave only the test's own.)
QString mergedDayFails(const QStringList& parts) {
    const QString lunch = QStringLiteral("<lunch>Soup</lunch>");
    const QString dinner = QStringLiteral("<dinner>Stew</dinner>");
    const QString ledger = QStringLiteral("<o:ledger n=\"1\">A</o:ledger>");
    const QString own = QStringLiteral("<y:q xmlns:y=\"urn:y\">B</y:q>");
    const auto entry = [](const QString& holds) {
        return QStringLiteral("<entry date=\"20200101\" mood=\"calm\">") + holds +
               QStringLiteral("</entry>");
    };
    const auto journal = [](const QString& entries) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + g_journalProlog +
               QStringLiteral("\n<journal version=\"1\" xmlns:o=\"urn:o\"><entries>") + entries +
               QStringLiteral("<entry date=\"20200102\"><lunch>Bread</lunch></entry>"
                              "</entries></journal>\n");
    };
    const auto mergedBack = [&](const QStringList& firstParts, bool merged) {
        const QString held = ledger + firstParts.join(QString());
        return journal(entry(lunch + held) + entry(dinner + own) +
                       (merged ? entry(lunch + dinner + held + own) : QString()));
    };
    if (const QString failure =
            meaningThroughSavesFails(mergedBack, parts, QStringLiteral("a day merged back whole"),
                                     [](int) { return QString(); });
        !failure.isEmpty())
        return failure;
    const auto olderCopy = [&](const QStringList& copyParts, bool copied) {
        const QString held = ledger + copyParts.join(QString());
        return journal((copied ? entry(lunch + held) : QString()) + entry(lunch + dinner + held));
    };
    return meaningThroughSavesFails(olderCopy, parts,
                                    QStringLiteral("an older copy beside a newer one"),
                                    [](int) { return QString(); });
}

// `parts` are other programs' parts of the entries of a journal read: each of
// them, after parts of the test's own, is written in a day's first entry,
// and that entry is copied after a later one of the day, written again as
// another tool may write it: other quotes and blanks in its start tags, its
// attributes in another order, a letter as a character reference, another
// prefix for a namespace its element or the journal declares, the default
// namespace for the journal's prefix, no indentation, and its texts
// decomposed (NFD). Read, saved and read again twice, the day means
// what it meant without the copy, which adds nothing. (Parts that are not
// namespace-well-formed there leave only the test's own.)
QString respelledCopyFails(QStringList parts) {
    const QString lunch = QStringLiteral("Café crème; Pâté; Ελληνικά; ὅτι; שָׁלוֹם; 한국어");
    const auto textOf = [&](const QStringList& copyParts, bool copied) {
        const QString first =
            QStringLiteral("<entry date=\"20200101\" mood=\"calm\" o:id=\"7\"><lunch>") + lunch +
            QStringLiteral("</lunch><o:ledger n=\"1\" kind=\"rent\">A paid</o:ledger>\n\t\t\t"
                           "<x:shelf xmlns:x=\"urn:x\">\n\t\t\t\t<x:book a=\"1\" b=\"2\">Dune"
                           "</x:book>\n\t\t\t</x:shelf><o:ledger n=\"2\">B</o:ledger>") +
            copyParts.join(QString()) + QStringLiteral("</entry>");
        const QString copy =
            QStringLiteral("<entry o:id='7'  mood = 'calm'\ndate='20200101' ><lunch>") +
            lunch.normalized(QString::NormalizationForm_D) +
            QStringLiteral("</lunch ><p:ledger xmlns:p='urn:o' kind='rent'\tn = '1' >&#x41; "
                           "paid</p:ledger><y:shelf xmlns:y='urn:x'><y:book b='2' a='1'>&#68;une"
                           "</y:book></y:shelf><ledger xmlns='urn:o' n='2'>B</ledger>") +
            copyParts.join(QString()) + QStringLiteral("</entry>");
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + g_journalProlog +
               QStringLiteral("\n<journal version=\"1\" xmlns:o=\"urn:o\"><entries>") + first +
               QStringLiteral("<entry date=\"20200102\"><lunch>Bread</lunch></entry>"
                              "<entry date=\"20200101\"><dinner>Stew</dinner></entry>") +
               (copied ? copy : QString()) + QStringLiteral("</entries></journal>\n");
    };
    return meaningThroughSavesFails(textOf, std::move(parts),
                                    QStringLiteral("a day copied otherwise"),
                                    [](int) { return QString(); });
}

// The journal just read holds other programs' parts in its entries: each of
// them, after a ledger of the test's own, is written in a later list of
// entries that binds a prefix otherwise than the journal and declares a
// default namespace and an attribute, in its day and in a later entry of a
// day of the first list. Read, saved and read again twice, each saved text
// is written in one list, is namespace-well-formed, and each day means what
// it meant in its list. (Parts that are not namespace-well-formed there
// leave only the ledger.)
QString listsWithDeclarationsFail() {
    QStringList parts;
    for (const auto& entry : dateEntries()) {
        if (const ForeignXml* const foreign = entry->foreignXml())
            parts << foreign->elements;
    }
    const auto textOf = [&](const QStringList& laterParts) {
        const QString later =
            QStringLiteral("<o:ledger amount=\"12\">paid</o:ledger>") + laterParts.join(QString());
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + g_journalProlog +
               QStringLiteral("\n<journal version=\"1\" xmlns:o=\"urn:journal\"><entries>"
                              "<entry date=\"20200101\"><lunch>Soup</lunch><o:note>first</o:note>"
                              "</entry></entries><entries xmlns:o=\"urn:later\" "
                              "xmlns=\"urn:dflt\" k=\"1\"><entry date=\"20200102\">"
                              "<lunch>Bread</lunch>") +
               later + QStringLiteral("</entry><entry date=\"20200101\">") + later +
               QStringLiteral("</entry></entries></journal>\n");
    };
    const QStringList fields = {QStringLiteral("lunch"), QStringLiteral("dinner")};
    const QStringList days = {QStringLiteral("20200101"), QStringLiteral("20200102")};
    const auto meaningOf = [&](const QString& text, QString& error) {
        QList<DayMeaning> meanings;
        for (const QString& day : days) {
            meanings << MeaningOfDay(text.toUtf8(), day, fields, error);
            if (!error.isEmpty())
                break;
        }
        return meanings;
    };
    QString error;
    QList<DayMeaning> meant = meaningOf(textOf(parts), error);
    if (!error.isEmpty()) {
        parts.clear();
        meant = meaningOf(textOf(parts), error);
    }
    if (!error.isEmpty())
        return QStringLiteral("lists with declarations written: ") + error;
    QString saved = textOf(parts);
    for (int read = 0; read < 3; ++read) {
        if (const QString failure = savedReadFails(saved); !failure.isEmpty())
            return QStringLiteral("lists with declarations: ") + failure;
        const QString again = JournalXml().value_or(QString());
        // Another program's parts may hold the name too.
        if (again.count(QStringLiteral("<entries")) != textOf(parts).count(u"<entries") - 1)
            return QStringLiteral("lists with declarations saved in other than one list");
        const QList<DayMeaning> kept = meaningOf(again, error);
        if (!error.isEmpty())
            return QStringLiteral("lists with declarations saved into text that is not "
                                  "namespace-well-formed: ") +
                   error;
        for (qsizetype day = 0; day < days.size(); ++day) {
            if (const QString wrong = MeaningDifferences(meant[day], kept[day]); !wrong.isEmpty())
                return QStringLiteral("lists with declarations saved hold %1 on %2, read %3 times")
                    .arg(wrong.left(800), days[day])
                    .arg(read + 1);
        }
        if (read == 2 && again != saved)
            return QStringLiteral("lists with declarations saved again otherwise");
        saved = again;
    }
    return QString();
}

} // namespace

QString JournalPropertyFails(const QByteArray& bytes, const QString& folder) {
    const StartRead ciphered = readAsTheStart(bytes, folder, true);
    const StartRead plain = readAsTheStart(bytes, folder, false);
    // The text the reader reads: the bytes, or what it decoded them to.
    std::optional<XmlFileText> decoded;
    const std::optional<QByteArray> text = JournalFileInternal::JournalTextAsUtf8(bytes, decoded);
    const bool stray = decoded && !decoded->strayBytes.isEmpty();
    const ReferenceJournal reference =
        stray ? ReadReferenceJournalText(*text) : ReadReferenceJournal(bytes);
    const auto fails = [&reference](const QString& what) {
        return what + QStringLiteral("\nlibxml2 reads it ") + DescribeReference(reference);
    };
    if (ciphered.read != plain.read || ciphered.damaged != plain.damaged ||
        ciphered.messages != plain.messages || ciphered.journal != plain.journal)
        return fails(QStringLiteral("read otherwise through the container: %1 (%2), not %3 (%4)")
                         .arg(ciphered.messages.join(u'|'), ciphered.explanations.join(u'|'),
                              plain.messages.join(u'|'), plain.explanations.join(u'|')));
    if (!plain.read || plain.damaged) {
        if (reference.wellFormed && reference.notTaken.isEmpty())
            return fails(QStringLiteral("a well-formed journal met as damage: ") +
                         plain.explanations.join(u' ').left(300));
        // What was read whole before the place where the reading stopped
        // is kept.
        if (!text)
            return QString();
        const std::optional<JournalFileInternal::Damage> damage =
            JournalFileInternal::ReadJournalDocument(*text, false, true).damage;
        if (!damage || damage->line == 0)
            return QString();
        const QList<ReferenceEntry> before = ReferenceEntriesBefore(
            *text, endOfCharacterAt(*text, damage->line, damage->column));
        if (const QString lost = HeldJournalLacks(before); !lost.isEmpty())
            return fails(QStringLiteral("a day before the damage at line %1, column %2 lost: %3")
                             .arg(damage->line)
                             .arg(damage->column)
                             .arg(lost));
        return QString();
    }
    const bool strayTold =
        plain.messages.value(0).startsWith(QStringLiteral("Some of the journal file was not "));
    if (stray != strayTold)
        return fails(stray ? QStringLiteral("bytes that are no character read without a word")
                           : QStringLiteral("bytes told as no character where all are"));
    if (!reference.wellFormed)
        return fails(QStringLiteral("a text that is not well-formed read as a whole journal"));
    if (const QString wrong = HeldJournalDiffers(reference); !wrong.isEmpty())
        return fails(QStringLiteral("read otherwise than written: ") + wrong);

    const QString first = JournalXml().value_or(QString());
    const ReferenceJournal saved = ReadReferenceJournal(first.toUtf8());
    if (!saved.wellFormed)
        return fails(QStringLiteral("saved into text that is not well-formed: ") + first);
    if (const QString wrong = ReferenceDifferences(reference, saved); !wrong.isEmpty())
        return fails(QStringLiteral("saved otherwise than read: ") + wrong);
    if (const QString failure = savedReadFails(first); !failure.isEmpty())
        return fails(failure);
    const QStringList read = snapshot();
    const QString second = JournalXml().value_or(QString());
    if (const QString failure = savedReadFails(second); !failure.isEmpty())
        return fails(failure);
    if (JournalXml().value_or(QString()) != second || snapshot() != read)
        return fails(QStringLiteral("saved again otherwise"));
    QStringList parts;
    for (const auto& entry : dateEntries()) {
        if (const ForeignXml* const foreign = entry->foreignXml())
            parts << foreign->elements;
    }
    if (const QString failure = dayWrittenTwiceFails(); !failure.isEmpty())
        return fails(failure);
    if (const QString failure = namespacedDayFails(); !failure.isEmpty())
        return fails(failure);
    if (const QString failure = listsWithDeclarationsFail(); !failure.isEmpty())
        return fails(failure);
    if (const QString failure = respelledCopyFails(parts); !failure.isEmpty())
        return fails(failure);
    if (const QString failure = mergedDayFails(parts); !failure.isEmpty())
        return fails(failure);
    return QString();
}
