// The journal reader judged by XML's own rules: every document of the W3C
// XML Conformance Test Suite that needs no external entity is put inside an
// entry of a small journal, as another program's element (its DOCTYPE the
// journal's own), and the journal is read from a real file and saved twice.
// A document the suite calls not well-formed must be met as damage; one it
// calls well-formed (valid or invalid) must be read whole with no alert,
// every day and field kept, and the element written back as libxml2 (an XML
// parser of its own) reads it there, through both saves.
//
// The suite is read from $DUDERUD_XMLCONF, else from "shared/xmlconf" beside
// the checkout; without it the tests say so and are skipped.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalState.h"
#include "PimFields.h"
#include "ReferenceJournal.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <iostream>
#include <optional>

namespace {

// One TEST of the suite's catalogue.
struct ConformanceCase {
    QString id;
    QString type; // valid, invalid, not-wf, error
    QString entities;
    QString path;
    QString version;
    QString edition;
    QString recommendation;
};

QString suiteFolder() {
    const QByteArray named = qgetenv("DUDERUD_XMLCONF");
    if (!named.isEmpty())
        return QString::fromLocal8Bit(named);
    return QDir::cleanPath(QStringLiteral(DUDERUD_SOURCE_DIR "/../shared/xmlconf"));
}

QString catalogueOf(const QString& folder) {
    return folder + QStringLiteral("/xmlconf-flattened.xml");
}

// The cases of the catalogue, each with the path of its document (the
// TESTCASES' xml:base before its URI); an error when it cannot be read.
QList<ConformanceCase> readCatalogue(const QString& folder, QString& error) {
    QFile file(catalogueOf(folder));
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return {};
    }
    QList<ConformanceCase> cases;
    QStringList bases{QString()};
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"TESTCASES") {
            QString base = bases.back();
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (attribute.qualifiedName() == u"xml:base")
                    base += attribute.value().toString();
            }
            bases << base;
        } else if (reader.isEndElement() && reader.name() == u"TESTCASES") {
            bases.removeLast();
        } else if (reader.isStartElement() && reader.name() == u"TEST") {
            const QXmlStreamAttributes attributes = reader.attributes();
            const auto value = [&](const char* name, const char* byDefault = "") {
                const QString text = attributes.value(QString::fromLatin1(name)).toString();
                return text.isEmpty() ? QString::fromLatin1(byDefault) : text;
            };
            cases.append({value("ID"), value("TYPE"), value("ENTITIES", "none"),
                          folder + u'/' + bases.back() + value("URI"), value("VERSION"),
                          value("EDITION"), value("RECOMMENDATION")});
        }
    }
    if (reader.hasError())
        error = reader.errorString();
    return cases;
}

// Why a case is left out by what the catalogue says of it; none when it is
// tried.
std::optional<QString> leftOutByCatalogue(const ConformanceCase& c) {
    if (c.type == u"error")
        return QStringLiteral("TYPE error: a parser may refuse it or not");
    if (c.version.contains(u"1.1") || c.recommendation.contains(u"1.1"))
        return QStringLiteral("XML 1.1");
    // libxml2, the reference, follows the fifth edition.
    if (!c.edition.isEmpty() && !c.edition.split(u' ').contains(u"5"))
        return QStringLiteral("judged by an edition of XML 1.0 before the fifth; the fifth's cases "
                              "are tried");
    if (c.entities != u"none")
        return QStringLiteral("needs an external entity (ENTITIES=%1), never loaded")
            .arg(c.entities);
    // Met as damage at the entity's reference, the cause told there being
    // the fault the entity's text holds.
    if (c.id == u"invalid-sa-140" || c.id == u"invalid-sa-141")
        return QStringLiteral("a name that only XML's fifth edition allows, written by character "
                              "references in an entity's text: damage at the reference");
    if (c.type == u"not-wf" && c.recommendation.startsWith(u"NS"))
        return QStringLiteral("not well-formed only under Namespaces in XML, which a journal "
                              "is not read by");
    return std::nullopt;
}

// A document's text as units of one byte (ISO-8859-1 holds each byte as it
// is) or, in UTF-16, of two bytes, so that markup can be found and the
// document cut and joined without changing a byte of it.
struct Units {
    enum class Form { Bytes, Utf16Be, Utf16Le } form = Form::Bytes;
    QString text;

    static Units of(const QByteArray& bytes, Form form) {
        Units units;
        units.form = form;
        if (form == Form::Bytes) {
            units.text = QString::fromLatin1(bytes);
            return units;
        }
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const auto high = uchar(bytes[form == Form::Utf16Be ? i : i + 1]);
            const auto low = uchar(bytes[form == Form::Utf16Be ? i + 1 : i]);
            units.text += QChar(char16_t(high << 8 | low));
        }
        return units;
    }
    QByteArray bytes(const QString& text) const {
        if (form == Form::Bytes)
            return text.toLatin1();
        QByteArray out;
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8);
            const char low = char(c.unicode() & 0xff);
            out.append(form == Form::Utf16Be ? high : low);
            out.append(form == Form::Utf16Be ? low : high);
        }
        return out;
    }
};

// The journal around a document, or why none can be made.
struct Embedded {
    QByteArray journal;
    QString leftOut;
    // The encoding the document declares, lower case; empty for UTF-8 by default.
    QString encoding;
    // The line of the journal where the entry holding the document begins;
    // 0 where the document's prolog does not end, so its fault runs on.
    int entryLine = 0;
};

// What the alert says of a name that only XML's fifth edition allows.
const QString kFourthEditionNames =
    QStringLiteral("Duderud's reader takes names by XML's fourth edition");

const QString kBefore = QStringLiteral("\n<journal version=\"1\"><entries>\n"
                                       "<entry date=\"20200101\"><lunch>Soup</lunch></entry>\n"
                                       "<entry date=\"20200102\"><lunch>Bread</lunch>");
const QString kAfter = QStringLiteral("<concert>Gig</concert></entry>\n"
                                      "<entry date=\"20200103\"><lunch>Cake</lunch></entry>\n"
                                      "</entries></journal>\n");

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Where the DOCTYPE beginning at `from` ends (after its ">"), by XML's
// rules for its literals, comments and instructions; -1 when it does not.
qsizetype doctypeEnd(const QString& text, qsizetype from) {
    bool subset = false;
    for (qsizetype at = from + 9; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'"' || c == u'\'') {
            at = text.indexOf(c, at + 1);
            if (at < 0)
                return -1;
        } else if (subset && text.mid(at, 4) == u"<!--") {
            at = text.indexOf(QStringLiteral("-->"), at + 4);
            if (at < 0)
                return -1;
            at += 2;
        } else if (subset && text.mid(at, 2) == u"<?") {
            at = text.indexOf(QStringLiteral("?>"), at + 2);
            if (at < 0)
                return -1;
            at += 1;
        } else if (c == u'[') {
            subset = true;
        } else if (c == u']') {
            subset = false;
        } else if (c == u'>' && !subset) {
            return at + 1;
        }
    }
    return -1;
}

// The names an entry's own children have: a document whose root element
// bears one is no other program's element there.
bool entryChildName(const QString& name) {
    if (name == u"image" || name == u"wicon")
        return true;
    for (int field = 0; field < kJournalFieldCount; ++field) {
        if (field != kFieldDate && field != kFieldPicture && g_fieldInfo[size_t(field)].key == name)
            return true;
    }
    return false;
}

bool startsWith(const QByteArray& bytes, std::initializer_list<uchar> prefix) {
    return bytes.size() >= qsizetype(prefix.size()) &&
           std::equal(prefix.begin(), prefix.end(), reinterpret_cast<const uchar*>(bytes.data()));
}

// The journal: the document's XML declaration (or one of the journal's
// own), its prolog with the DOCTYPE naming "journal", then the journal's
// three days, the document's root element and what follows it standing in
// the second day between its Lunch and its Concerts. (Where the prolog does
// not end, the journal follows the whole document.)
Embedded embed(const QByteArray& document) {
    Embedded made;
    Units::Form form = Units::Form::Bytes;
    qsizetype mark = 0;
    if (startsWith(document, {0, 0, 0xfe, 0xff}) || startsWith(document, {0xff, 0xfe, 0, 0}) ||
        startsWith(document, {0, 0, 0, '<'}) || startsWith(document, {'<', 0, 0, 0})) {
        made.leftOut = QStringLiteral("UTF-32");
        return made;
    }
    if (startsWith(document, {0x4c, 0x6f, 0xa7, 0x94})) {
        made.leftOut = QStringLiteral("EBCDIC");
        return made;
    }
    if (startsWith(document, {0, '<', 0, '?'}) || startsWith(document, {'<', 0, '?', 0})) {
        made.leftOut = QStringLiteral("UTF-16 without its byte-order mark");
        return made;
    }
    if (startsWith(document, {0xfe, 0xff}))
        form = Units::Form::Utf16Be, mark = 2;
    else if (startsWith(document, {0xff, 0xfe}))
        form = Units::Form::Utf16Le, mark = 2;
    else if (startsWith(document, {0xef, 0xbb, 0xbf}))
        mark = 3;
    const Units units = Units::of(document.mid(mark), form);
    const QString& text = units.text;

    qsizetype at = 0;
    bool prologEnds = true;
    QString declaration;
    if (text.startsWith(u"<?xml") && text.size() > 5 && isSpace(text[5])) {
        const qsizetype end = text.indexOf(QStringLiteral("?>"));
        // A declaration that does not end: the journal follows the whole document.
        at = end < 0 ? text.size() : end + 2;
        prologEnds = end >= 0;
        static const QRegularExpression encoding(
            QStringLiteral("\\sencoding\\s*=\\s*[\"']([^\"']*)[\"']"));
        made.encoding = encoding.match(text.left(at)).captured(1).toLower();
    } else {
        declaration = QStringLiteral("<?xml version=\"1.0\"?>\n");
    }
    // The prolog: blanks, comments, instructions and the DOCTYPE.
    QString prolog = text.left(at);
    for (;;) {
        const qsizetype from = at;
        while (at < text.size() && isSpace(text[at]))
            ++at;
        qsizetype end = -1;
        if (text.mid(at, 4) == u"<!--") {
            end = text.indexOf(QStringLiteral("-->"), at + 4);
            end = end < 0 ? -1 : end + 3;
        } else if (text.mid(at, 2) == u"<?") {
            end = text.indexOf(QStringLiteral("?>"), at + 2);
            end = end < 0 ? -1 : end + 2;
        } else if (text.mid(at, 9) == u"<!DOCTYPE") {
            end = doctypeEnd(text, at);
            if (end > 0) {
                // Its name becomes the journal's.
                qsizetype name = at + 9;
                while (name < end && isSpace(text[name]))
                    ++name;
                qsizetype nameEnd = name;
                while (nameEnd < end && !isSpace(text[nameEnd]) && text[nameEnd] != u'[' &&
                       text[nameEnd] != u'>')
                    ++nameEnd;
                prolog += text.mid(from, name - from) + QStringLiteral("journal") +
                          text.mid(nameEnd, end - nameEnd);
                at = end;
                continue;
            }
        } else {
            prolog += text.mid(from, at - from);
            break;
        }
        if (end < 0) {
            // A comment, instruction or DOCTYPE that does not end: the
            // journal follows the whole document, its fault where it was.
            prolog += text.mid(from);
            at = text.size();
            prologEnds = false;
            break;
        }
        prolog += text.mid(from, end - from);
        at = end;
    }
    // The root element's name.
    qsizetype nameEnd = at + 1;
    while (nameEnd < text.size() && !isSpace(text[nameEnd]) && text[nameEnd] != u'/' &&
           text[nameEnd] != u'>')
        ++nameEnd;
    const QString root = text.mid(at + 1, nameEnd - at - 1);
    // A root element named as an entry's own child stands in an element of
    // another program's, as such an element would.
    const bool wrapped = text.mid(at, 1) == u"<" && entryChildName(root);
    const QString before = declaration + prolog + kBefore;
    made.entryLine = prologEnds ? int(before.count(u'\n')) + 1 : 0;
    const QString part = wrapped
                             ? QStringLiteral("<sync>") + text.mid(at) + QStringLiteral("</sync>")
                             : text.mid(at);
    made.journal = document.left(mark) + units.bytes(before + part + kAfter);
    return made;
}

// The encodings the journal reader reads (its README's list).
bool readerEncoding(const QString& encoding) {
    static const QStringList read = {QString(),
                                     QStringLiteral("utf-8"),
                                     QStringLiteral("utf8"),
                                     QStringLiteral("us-ascii"),
                                     QStringLiteral("ascii"),
                                     QStringLiteral("iso-8859-1"),
                                     QStringLiteral("latin1"),
                                     QStringLiteral("utf-16"),
                                     QStringLiteral("utf-16be"),
                                     QStringLiteral("utf-16le")};
    return read.contains(encoding);
}

class JournalConformance : public JournalFolder {
protected:
    void SetUp() override {
        JournalFolder::SetUp();
        m_hooks = journalHooks();
        m_suite = suiteFolder();
        if (!QFileInfo::exists(catalogueOf(m_suite)))
            GTEST_SKIP() << "The W3C XML Conformance Test Suite is not at "
                         << catalogueOf(m_suite).toStdString()
                         << ": set DUDERUD_XMLCONF to its folder to run these cases.";
        QString error;
        m_cases = readCatalogue(m_suite, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_GT(m_cases.size(), 2000);
    }

    // The journal folder empty and the journal at its start-up state.
    void startAfresh() {
        ResetJournalState();
        ResetJournalFileState();
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder + QStringLiteral("/Pictures"));
        g_databasePath = path(QStringLiteral("Duderud.xml"));
        g_picturesPath = path(QStringLiteral("Pictures"));
        SetJournalHooks(m_hooks);
        m_alerts.clear();
    }

    // Reads the journal file again; what failed, when it was not read.
    std::optional<QString> read() {
        m_alerts.clear();
        const QString databasePath = g_databasePath;
        ResetJournalState();
        g_databasePath = databasePath;
        g_picturesPath = path(QStringLiteral("Pictures"));
        SetJournalHooks(m_hooks);
        QString failure;
        if (!ReadCurrentFile(&failure))
            return QStringLiteral("not read: ") + failure;
        return std::nullopt;
    }

    // Saves; the bytes written, or what failed.
    std::optional<QByteArray> save(QString& failure) {
        g_dirty = true;
        const SaveResult saved = SaveJournal();
        if (!saved) {
            failure = QStringLiteral("the save failed: ") + saved.reason;
            return std::nullopt;
        }
        return ReadFileBytes(g_databasePath);
    }

    // Why a well-formed case fails; empty when it passes. `encodingNamed` is
    // set when the journal was met as damage naming its encoding, which the
    // reader does not read.
    QString tryWellFormed(const Embedded& embedded, const ReferenceJournal& reference,
                          bool& encodingNamed, bool& fifthEditionNamed) {
        startAfresh();
        writeJournal(embedded.journal);
        if (const std::optional<QString> failure = read())
            return *failure;
        const QString alerts = m_alerts.join(u'\n').simplified();
        if (!readerEncoding(embedded.encoding) && g_journalDamaged &&
            alerts.contains(embedded.encoding, Qt::CaseInsensitive)) {
            encodingNamed = true;
            return QString();
        }
        // A name only XML's fifth edition allows is damage, named so; libxml2
        // takes it, and says the reader does not.
        if (g_journalDamaged && alerts.contains(kFourthEditionNames) &&
            reference.notTaken.join(u' ').contains(u"only XML's fifth edition allows")) {
            fifthEditionNamed = true;
            return QString();
        }
        if (g_journalDamaged || !m_alerts.isEmpty())
            return QStringLiteral("met as damage: ") + alerts.left(400);
        if (!reference.wellFormed)
            return QString();
        if (const QString wrong = HeldJournalDiffers(reference); !wrong.isEmpty())
            return wrong;
        QByteArray previous;
        for (int round = 1; round <= 2; ++round) {
            QString failure;
            const std::optional<QByteArray> saved = save(failure);
            if (!saved)
                return failure;
            const ReferenceJournal again = ReadReferenceJournal(*saved);
            if (!again.wellFormed)
                return QStringLiteral("save %1 is not well-formed: %2").arg(round).arg(again.error);
            if (const QString wrong = ReferenceDifferences(reference, again); !wrong.isEmpty())
                return QStringLiteral("after save %1: %2").arg(round).arg(wrong);
            if (round == 2 && *saved != previous)
                return QStringLiteral("the second save wrote other bytes than the first");
            previous = *saved;
            if (const std::optional<QString> failure = read())
                return *failure;
            if (g_journalDamaged || !m_alerts.isEmpty())
                return QStringLiteral("save %1 read back as damage: %2")
                    .arg(round)
                    .arg(m_alerts.join(u'\n').simplified().left(300));
        }
        return QString();
    }

    // Why a case that is not well-formed fails; empty when it passes.
    QString tryNotWellFormed(const Embedded& embedded, const ReferenceJournal& reference) {
        startAfresh();
        writeJournal(embedded.journal);
        if (const std::optional<QString> failure = read())
            return *failure;
        // Bytes that are not UTF-8 are read as the letters they most likely
        // are, the file kept as it was and the person told so.
        const bool strayBytesTold = m_alerts.value(0).contains(u"that were not UTF-8") ||
                                    m_alerts.value(0).contains(u"the byte that was not UTF-8");
        if ((!g_journalDamaged && !strayBytesTold) || m_alerts.isEmpty())
            return QStringLiteral("read with no damage (%1 days)").arg(dateEntries().count());
        // The fault libxml2 names lies in the document: the day before it was read.
        const PimDateEntry* const first = dateEntries().findDay(20200101);
        if (embedded.entryLine > 0 && reference.line >= embedded.entryLine &&
            (!first || first->fieldValue(kFieldLunch) != u"Soup"))
            return QStringLiteral("the day before the document was not read");
        QString failure;
        const std::optional<QByteArray> saved = save(failure);
        if (!saved)
            return failure;
        if (const ReferenceVerdict verdict = ReferenceWellFormed(*saved); !verdict.wellFormed)
            return QStringLiteral("what was read saved into text that is not well-formed: ") +
                   verdict.error;
        if (const std::optional<QString> failure = read())
            return *failure;
        if (g_journalDamaged)
            return QStringLiteral("what was read saved into a journal read as damage");
        return QString();
    }

    // Tries every case of the suite of these types, prints what was tried,
    // left out and why, and fails with every case that failed.
    void tryCases(const QStringList& types) {
        QMap<QString, QStringList> leftOut;
        QStringList failed;
        QStringList disagreeing;
        QStringList fifthEditionNames;
        int tried = 0;
        int encodingsNamed = 0;
        const bool wellFormed = !types.contains(QStringLiteral("not-wf"));
        for (const ConformanceCase& c : m_cases) {
            if (!types.contains(c.type))
                continue;
            if (const std::optional<QString> reason = leftOutByCatalogue(c)) {
                leftOut[*reason] << c.id;
                continue;
            }
            QFile file(c.path);
            if (!file.open(QIODevice::ReadOnly)) {
                failed << c.id + QStringLiteral(": its document cannot be read");
                continue;
            }
            const QByteArray document = file.readAll();
            const Embedded embedded = embed(document);
            if (!embedded.leftOut.isEmpty()) {
                leftOut[embedded.leftOut] << c.id;
                continue;
            }
            if (!wellFormed && !readerEncoding(embedded.encoding)) {
                leftOut[QStringLiteral("in an encoding the reader does not read: its fault "
                                       "would not be reached")]
                    << c.id;
                continue;
            }
            const ReferenceVerdict alone = ReferenceWellFormed(document);
            const ReferenceJournal reference = ReadReferenceJournal(embedded.journal);
            if (alone.wellFormed != reference.wellFormed) {
                leftOut[QStringLiteral("its fault is one only a document's top level has "
                                       "(libxml2 takes one of the document and the journal, "
                                       "not the other)")]
                    << c.id;
                continue;
            }
            if (alone.wellFormed != wellFormed)
                disagreeing << c.id;
            ++tried;
            bool encodingNamed = false;
            bool fifthEditionNamed = false;
            const QString failure =
                wellFormed ? tryWellFormed(embedded, reference, encodingNamed, fifthEditionNamed)
                           : tryNotWellFormed(embedded, reference);
            encodingsNamed += encodingNamed ? 1 : 0;
            if (fifthEditionNamed)
                fifthEditionNames << c.id;
            if (!failure.isEmpty())
                failed << c.id + QStringLiteral(": ") + failure;
        }
        std::cout << types.join(QStringLiteral(" and ")).toStdString() << ": " << tried
                  << " tried, " << tried - failed.size() << " passed, " << failed.size()
                  << " failed";
        if (encodingsNamed > 0)
            std::cout << " (" << encodingsNamed
                      << " met as damage naming an encoding the reader does not read)";
        if (!fifthEditionNames.isEmpty())
            std::cout << " (" << fifthEditionNames.size()
                      << " met as damage naming a name only XML's fifth edition allows)";
        int left = 0;
        for (const QStringList& ids : leftOut)
            left += int(ids.size());
        std::cout << "; " << left << " left out:\n";
        for (auto reason = leftOut.begin(); reason != leftOut.end(); ++reason)
            std::cout << "  " << reason->size() << " " << reason.key().toStdString() << ": "
                      << reason->join(u' ').toStdString() << "\n";
        if (!fifthEditionNames.isEmpty())
            std::cout << "  " << fifthEditionNames.size()
                      << " met as damage, tried and passed: a name in them that only XML's fifth "
                         "edition allows, which the reader does not take (it takes names by the "
                         "fourth, and says so): "
                      << fifthEditionNames.join(u' ').toStdString() << "\n";
        if (!disagreeing.isEmpty())
            std::cout << "  libxml2 itself disagrees with the catalogue on "
                      << disagreeing.join(u' ').toStdString() << "\n";
        EXPECT_GT(tried, 0);
        EXPECT_TRUE(failed.isEmpty()) << failed.size() << " of " << tried << " failed:\n"
                                      << failed.join(u'\n').toStdString();
    }

    JournalHooks m_hooks;
    QString m_suite;
    QList<ConformanceCase> m_cases;
};

} // namespace

TEST_F(JournalConformance, DocumentsThatAreNotWellFormedAreDamage) {
    tryCases({QStringLiteral("not-wf")});
}

TEST_F(JournalConformance, ValidDocumentsAreReadWholeAndWrittenBack) {
    tryCases({QStringLiteral("valid")});
}

TEST_F(JournalConformance, InvalidButWellFormedDocumentsAreReadWholeAndWrittenBack) {
    tryCases({QStringLiteral("invalid")});
}

// Where the reader says a document's fault is, read alone as the journal
// file: a character not allowed inside a token of its markup before any
// element was read (a DOCTYPE's name, an instruction's target, a keyword,
// the first start tag) is told where it stands, as libxml2 tells it, never
// at the start of its token, which holds only what XML allows there.
TEST_F(JournalConformance, AFaultInsideATokenIsToldWhereLibxml2TellsIt) {
    const struct {
        const char* token;
        QStringList ids;
    } families[] = {
        {"a DOCTYPE's name",
         {"ibm-not-wf-P04-ibm04n01.xml",           "ibm-not-wf-P04-ibm04n02.xml",
          "ibm-not-wf-P04-ibm04n06.xml",           "ibm-not-wf-P04-ibm04n07.xml",
          "ibm-not-wf-P04-ibm04n08.xml",           "ibm-not-wf-P04-ibm04n09.xml",
          "ibm-not-wf-P04-ibm04n12.xml",           "ibm-not-wf-P04-ibm04n13.xml",
          "ibm-not-wf-P04-ibm04n14.xml",           "ibm-not-wf-P04-ibm04n15.xml",
          "ibm-not-wf-P04-ibm04n16.xml",           "ibm-not-wf-P04-ibm04n18.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an01.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an02.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an03.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an04.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an05.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an06.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an07.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an08.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an09.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an10.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an11.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an12.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an13.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an14.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an15.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an16.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an17.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an18.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an19.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an20.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an25.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an26.xml",
          "x-ibm-1-0.5-not-wf-P04a-ibm04an27.xml", "x-ibm-1-0.5-not-wf-P04a-ibm04an28.xml"}},
        {"an instruction's target (<?XML, <?pitarget+++?>)",
         {"not-wf-sa-154", "not-wf-sa-155", "o-p16fail3", "o-p23fail1",
          "ibm-not-wf-P17-ibm17n01.xml", "ibm-not-wf-P17-ibm17n02.xml",
          "ibm-not-wf-P17-ibm17n04.xml", "ibm-not-wf-P23-ibm23n04.xml",
          "ibm-not-wf-P24-ibm24n02.xml"}},
        {"the keyword PUBLIC", {"ibm-not-wf-P75-ibm75n09.xml"}},
        {"the first start tag's name, attribute or value",
         {"not-wf-sa-011", "not-wf-sa-034", "o-p04fail1", "o-p04fail2", "o-p04fail3",
          "ibm-not-wf-P10-ibm10n01.xml", "ibm-not-wf-P10-ibm10n05.xml",
          "ibm-not-wf-P40-ibm40n01.xml", "ibm-not-wf-P40-ibm40n02.xml",
          "ibm-not-wf-P40-ibm40n03.xml", "ibm-not-wf-P41-ibm41n02.xml",
          "ibm-not-wf-P41-ibm41n05.xml", "ibm-not-wf-P41-ibm41n07.xml",
          "ibm-not-wf-P44-ibm44n02.xml"}},
    };
    static const QRegularExpression place(QStringLiteral("line (\\d+), column (\\d+)"));
    for (const auto& family : families) {
        SCOPED_TRACE(family.token);
        for (const QString& id : family.ids) {
            SCOPED_TRACE(id.toStdString());
            const auto found = std::find_if(m_cases.begin(), m_cases.end(),
                                            [&](const ConformanceCase& c) { return c.id == id; });
            ASSERT_NE(found, m_cases.end());
            ASSERT_EQ(found->type, QStringLiteral("not-wf"));
            QFile file(found->path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray document = file.readAll();
            const ReferenceVerdict reference = ReferenceWellFormed(document);
            ASSERT_FALSE(reference.wellFormed);
            startAfresh();
            writeJournal(document);
            ASSERT_EQ(read(), std::nullopt);
            ASSERT_TRUE(g_journalDamaged);
            const QString alert = m_alerts.join(u'\n');
            const QRegularExpressionMatch said = place.match(alert);
            ASSERT_TRUE(said.hasMatch()) << alert.toStdString();
            EXPECT_EQ(
                QStringLiteral("line %1, column %2").arg(reference.line).arg(reference.column),
                said.captured(0))
                << alert.toStdString();
        }
    }
}
