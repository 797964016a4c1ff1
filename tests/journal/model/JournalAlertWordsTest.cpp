// What the damage alert says is true of the file read where the plain
// account would mislead: days written in several entries are counted as
// days; stray text before the journal's element is told where it begins; a
// name only XML's fifth edition allows is told as such inside an entity's
// text too; and two values of an attribute that look the same are told
// with the characters in which they differ.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "ReferenceJournal.h"

#include "TestSupport.h"

#include <QDir>

namespace {

class JournalAlertWords : public JournalFolder {};

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A journal of `entries`, then a control character after them, which stops
// the reading in no entry.
QByteArray damagedAfter(const QByteArray& entries) {
    return kHead + "<journal version=\"1\">\n<entries>\n" + entries +
           "\x01\n</entries>\n</journal>\n";
}

QByteArray entryOf(int32_t day, const QByteArray& field) {
    return "<entry date=\"" + QByteArray::number(day) + "\">" + field + "</entry>\n";
}

} // namespace

// The days read before the damage are counted as days, however many
// entries write them, as the same alert counts a backup's; where each day
// is one entry, the count of entries is as it was.
TEST_F(JournalAlertWords, DaysReadBeforeTheDamageAreCountedAsDays) {
    const struct {
        const char* name;
        QByteArray entries;
        const char* said;
    } cases[] = {
        {"a day in two entries",
         entryOf(20200101, "<lunch>Soup</lunch>") + entryOf(20200101, "<dinner>Rice</dinner>") +
             entryOf(20200102, "<lunch>Bread</lunch>"),
         "Duderud read 2 days written in 3 entries (the latest for %1) and then stopped at "
         "line 7,"},
        {"two days in five entries, the later ones apart",
         entryOf(20200101, "<lunch>Soup</lunch>") + entryOf(20200102, "<lunch>Bread</lunch>") +
             entryOf(20200101, "<dinner>Rice</dinner>") +
             entryOf(20200102, "<dinner>Cake</dinner>") + entryOf(20200101, "<books>Dune</books>"),
         "Duderud read 2 days written in 5 entries (the latest for %1) and then stopped at "
         "line 9,"},
        {"each day in one entry",
         entryOf(20200101, "<lunch>Soup</lunch>") + entryOf(20200102, "<lunch>Bread</lunch>"),
         "Duderud read 2 entries (the latest for %1) and then stopped at line 6,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString alert = alertReading(damagedAfter(c.entries));
        EXPECT_TRUE(g_journalDamaged);
        ASSERT_EQ(dateEntries().count(), 2u);
        EXPECT_TRUE(alert.contains(QString::fromUtf8(c.said).arg(shortDate(20200102))))
            << alert.toStdString();
    }
}

// Text before the journal's element is told where it begins, as libxml2
// tells it; a byte-order mark before it moves no column.
TEST_F(JournalAlertWords, StrayTextBeforeTheJournalIsToldWhereItBegins) {
    const QByteArray journal = "<journal version=\"1\"><entries>" +
                               entryOf(20200101, "<lunch>Soup</lunch>") + "</entries></journal>\n";
    const struct {
        const char* name;
        QByteArray file;
        int line;
        int column;
        // libxml2 counts the byte-order mark as a column.
        bool compared = true;
    } cases[] = {
        {"letters before the journal on the declaration's next line", kHead + "abc" + journal, 2,
         1},
        {"a word before the declaration", "hello" + kHead + journal, 1, 1},
        {"letters after a comment", kHead + "<!-- a note -->abc" + journal, 2, 16},
        {"letters after blanks", kHead + "\n  abc" + journal, 3, 3},
        {"a letter right after a byte-order mark",
         "\xef\xbb\xbf"
         "a" +
             journal,
         1, 1, false},
        {"a word right after a byte-order mark",
         "\xef\xbb\xbf"
         "abc" +
             journal,
         1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString alert = alertReading(c.file);
        EXPECT_TRUE(alert.contains(QStringLiteral("The file is not XML (the XML is not valid "
                                                  "there (a character or a mark XML does not "
                                                  "allow there) at line %1, column %2)")
                                       .arg(c.line)
                                       .arg(c.column)))
            << alert.toStdString();
        const ReferenceVerdict reference = ReferenceWellFormed(c.file);
        EXPECT_FALSE(reference.wellFormed);
        EXPECT_EQ(reference.line, c.line);
        if (c.compared) {
            EXPECT_EQ(reference.column, c.column) << reference.error.toStdString();
        }
    }
}

// A name only XML's fifth edition allows, inside the text of an entity
// another program's part uses, is told as that name (as the same name
// written directly is) at the reference; libxml2 reads the file whole. The
// entities of the W3C suite's not-wf-sa-140 and 141 (and of their errata
// forms, the same documents) are among them.
TEST_F(JournalAlertWords, AFifthEditionNameInAnEntitysTextIsToldAsSuch) {
    const QByteArray mark = "\xe3\x82\x9a"; // U+309A
    const struct {
        const char* name;
        QByteArray declarations;
        const char* character;
        const char* code;
        const char* through = "";
    } cases[] = {
        {"an element of the name", "<!ENTITY e \"<" + mark + "></" + mark + ">\">", "\xe3\x82\x9a",
         "309A"},
        {"the suite's 140, by character references", "<!ENTITY e \"<&#x309a;></&#x309a;>\">",
         "\xe3\x82\x9a", "309A"},
        {"the suite's 141, by character references", "<!ENTITY e \"<X&#xe5c;></X&#xe5c;>\">",
         "\xe0\xb9\x9c", "0E5C"},
        {"through another entity", "<!ENTITY i \"<" + mark + "/>\"><!ENTITY e \"[&i;]\">",
         "\xe3\x82\x9a", "309A", " through \"e\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file =
            kHead + "<!DOCTYPE journal [" + c.declarations +
            "]>\n<journal version=\"1\">\n<entries>\n" + entryOf(20200101, "<lunch>Soup</lunch>") +
            entryOf(20200102, "<lunch>Bread</lunch><note>&e;</note>") +
            entryOf(20200103, "<lunch>Rice</lunch>") + "</entries>\n</journal>\n";
        const ReferenceVerdict reference = ReferenceWellFormed(file);
        EXPECT_TRUE(reference.wellFormed) << reference.error.toStdString();
        const QString alert = alertReading(file);
        const QString entity = *c.through ? QStringLiteral("i") : QStringLiteral("e");
        EXPECT_TRUE(alert.contains(
            QStringLiteral("stopped at line 6, column 50: the entity \"%1\" used there%2 holds a "
                           "name holding \"%3\" (U+%4), a character that only XML's fifth "
                           "edition allows in names: Duderud's reader takes names by XML's "
                           "fourth edition. What follows it is missing.")
                .arg(entity, QString::fromUtf8(c.through), QString::fromUtf8(c.character),
                     QLatin1String(c.code))))
            << alert.toStdString();
        EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
        EXPECT_EQ(fieldOf(20200102, kFieldLunch), u"Bread");
        EXPECT_FALSE(fieldOf(20200103, kFieldLunch));
    }
}

// Two values of another program's attribute on the entries of a day that
// look the same are told with the characters in which they differ, each
// with its code; values that look different are told as they were. (Values
// that differ only as composed and decomposed letters are one: no conflict.)
TEST_F(JournalAlertWords, ConflictingValuesThatLookTheSameAreToldWhereTheyDiffer) {
    const struct {
        const char* name;
        QByteArray first;
        QByteArray later;
        QString said;
    } cases[] = {
        {"a Latin a and a Cyrillic one", "calm", "c\xd0\xb0lm",
         QStringLiteral("(an entry of the same day before it holds mood=\"calm\", which looks "
                        "the same: after \"c\" it has \"a\" (U+0061) where this one has "
                        "\"\u0430\" (U+0430))")},
        {"a right-to-left mark at the end", "calm", "calm\xe2\x80\x8f",
         QStringLiteral("(an entry of the same day before it holds mood=\"calm\", which looks "
                        "the same: after \"calm\" it has nothing where this one has "
                        "\"\u200f\" (U+200F))")},
        {"a mark at the start", "calm",
         "\xe2\x80\x8e"
         "calm",
         QStringLiteral("(an entry of the same day before it holds mood=\"calm\", which looks "
                        "the same: at the start it has nothing where this one has "
                        "\"\u200e\" (U+200E))")},
        {"values that look different", "calm", "sad",
         QStringLiteral("(an entry of the same day before it holds mood=\"calm\"). What "
                        "follows it is missing.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString alert = alertReading(damagedAfter(
            "<entry date=\"20200101\" mood=\"" + c.first + "\"><lunch>Soup</lunch></entry>\n" +
            "<entry date=\"20200101\" mood=\"" + c.later + "\"><dinner>Rice</dinner></entry>\n"));
        EXPECT_TRUE(alert.contains(QStringLiteral("stopped at line 5, column 1: the attribute "
                                                  "mood=\"%1\" of <entry>, which Duderud does "
                                                  "not keep ")
                                       .arg(QString::fromUtf8(c.later)) +
                                   c.said))
            << alert.toStdString();
        EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
        EXPECT_FALSE(fieldOf(20200101, kFieldDinner));
    }
}

// A later entry's attribute whose prefix the day binds to another namespace
// is told with who binds it there: the journal, a list of entries, or an
// entry of the day before it.
TEST_F(JournalAlertWords, APrefixBoundOtherwiseIsToldWithWhoBindsIt) {
    const struct {
        const char* name;
        QByteArray journal;
        QByteArray entries;
        QByteArray firstEntry;
        const char* said;
    } cases[] = {
        {"the journal", " xmlns:q=\"urn:Jq\"", "", "",
         "the journal binds that prefix to \"urn:Jq\""},
        {"the list", "", " xmlns:q=\"urn:Lq\"", "",
         "a list of entries binds that prefix to \"urn:Lq\""},
        {"the first entry", "", "", " xmlns:q=\"urn:Eq\"",
         "an entry of the same day before it binds that prefix to \"urn:Eq\""},
        {"the first entry within the journal's", " xmlns:q=\"urn:Jq\"", "", " xmlns:q=\"urn:Eq\"",
         "an entry of the same day before it binds that prefix to \"urn:Eq\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString alert = alertReading(
            kHead + "<journal version=\"1\"" + c.journal + ">\n<entries" + c.entries + ">\n" +
            "<entry date=\"20200101\"" + c.firstEntry + "><lunch>Soup</lunch></entry>\n" +
            "<entry date=\"20200101\" xmlns:q=\"urn:q\" "
            "q:id=\"7\"><dinner>Rice</dinner></entry>\n" +
            "<entry date=\"20200101\"><supper>Tea</supper></entry>\n</entries>\n</journal>\n");
        EXPECT_TRUE(alert.contains(QStringLiteral("stopped at line 5, column 1: the attribute "
                                                  "q:id=\"7\" of <entry>, which Duderud does not "
                                                  "keep (its prefix names the namespace \"urn:q\", "
                                                  "and ") +
                                   QString::fromUtf8(c.said) + u')'))
            << alert.toStdString();
        EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
    }
}

// Every alert that quotes two values as different says where they differ
// when they look the same: two values of an entry's attribute, of a list's,
// two namespaces a prefix names on a day's entries, and on two lists; for
// composed and decomposed letters, marks that show nothing, a no-break
// space, a variation selector and a Cyrillic letter drawn as a Latin one.
TEST_F(JournalAlertWords, EveryConflictOfValuesThatLookTheSameSaysWhereTheyDiffer) {
    enum class Conflict { EntryAttribute, ListAttribute, EntryNamespace, ListNamespace };
    const struct {
        const char* name;
        QString held;
        QString later;
        // The text they share before they differ, and what each has there
        // (empty when they look different).
        QString shared;
        QString heldHas;
        QString laterHas;
    } values[] = {
        {"composed and decomposed", QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301"),
         QStringLiteral("caf"), QStringLiteral("\"\u00e9\" (U+00E9)"),
         QStringLiteral("\"e\u0301\" (U+0065 U+0301)")},
        {"a right-to-left mark", QStringLiteral("\u05d9\u05d5\u05de\u05df"),
         QStringLiteral("\u05d9\u05d5\u05de\u05df\u200f"),
         QStringLiteral("\u05d9\u05d5\u05de\u05df"), QStringLiteral("nothing"),
         QStringLiteral("\"\u200f\" (U+200F)")},
        {"an Arabic letter mark", QStringLiteral("calm"), QStringLiteral("\u061ccalm"), QString(),
         QStringLiteral("nothing"), QStringLiteral("\"\u061c\" (U+061C)")},
        {"a no-break space", QStringLiteral("so calm"), QStringLiteral("so\u00a0calm"),
         QStringLiteral("so"), QStringLiteral("\" \" (U+0020)"),
         QStringLiteral("\"\u00a0\" (U+00A0)")},
        {"a combining grapheme joiner", QStringLiteral("calm"), QStringLiteral("cal\u034fm"),
         QStringLiteral("cal"), QStringLiteral("nothing"), QStringLiteral("\"\u034f\" (U+034F)")},
        {"a variation selector after a heart", QStringLiteral("\u2764"),
         QStringLiteral("\u2764\ufe0f"), QStringLiteral("\u2764"), QStringLiteral("nothing"),
         QStringLiteral("\"\ufe0f\" (U+FE0F)")},
        {"a Cyrillic a", QStringLiteral("calm"), QStringLiteral("c\u0430lm"), QStringLiteral("c"),
         QStringLiteral("\"a\" (U+0061)"), QStringLiteral("\"\u0430\" (U+0430)")},
        {"values that look different", QStringLiteral("calm"), QStringLiteral("sad"), QString(),
         QString(), QString()},
    };
    for (const Conflict conflict : {Conflict::EntryAttribute, Conflict::ListAttribute,
                                    Conflict::EntryNamespace, Conflict::ListNamespace}) {
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(v.name) + ", conflict " + std::to_string(int(conflict)));
            // An entry's and a list's values compare under canonical
            // equivalence, as texts do: composed and decomposed are one value
            // there (a namespace's name is compared as written).
            if ((conflict == Conflict::EntryAttribute || conflict == Conflict::ListAttribute) &&
                v.held.normalized(QString::NormalizationForm_C) ==
                    v.later.normalized(QString::NormalizationForm_C))
                continue;
            const bool inNamespace =
                conflict == Conflict::EntryNamespace || conflict == Conflict::ListNamespace;
            const QString prefix = inNamespace ? QStringLiteral("urn:") : QString();
            const QString held = prefix + v.held;
            const QString later = prefix + v.later;
            const QString name = inNamespace ? QStringLiteral("xmlns:q") : QStringLiteral("mood");
            const auto attribute = [&](const QString& value) {
                return (u' ' + name + QStringLiteral("=\"") + value + u'"').toUtf8();
            };
            // A later list's declaration that binds a prefix otherwise goes
            // onto its own entries: the conflict is an attribute of the list
            // that uses it.
            const QByteArray later7 = inNamespace ? " q:id=\"7\"" : "";
            QByteArray journal = kHead + "<journal version=\"1\">\n";
            if (conflict == Conflict::EntryAttribute || conflict == Conflict::EntryNamespace)
                journal += "<entries>\n<entry date=\"20200101\"" + attribute(held) +
                           "><lunch>Soup</lunch></entry>\n<entry date=\"20200101\"" +
                           attribute(later) + later7 +
                           "><dinner>Rice</dinner></entry>\n</entries>\n";
            else
                journal += "<entries" + attribute(held) +
                           ">\n<entry date=\"20200101\"><lunch>Soup</lunch></entry>\n</entries>\n"
                           "<entries" +
                           attribute(later) + later7 +
                           ">\n<entry date=\"20200102\"><lunch>Rice</lunch></entry>\n</entries>\n";
            const QString alert = alertReading(journal + "</journal>\n");
            QString said;
            switch (conflict) {
            case Conflict::EntryAttribute:
                said = QStringLiteral("(an entry of the same day before it holds mood=\"%1\"")
                           .arg(held);
                break;
            case Conflict::ListAttribute:
                said = QStringLiteral("(a list of entries before it holds mood=\"%1\"").arg(held);
                break;
            case Conflict::EntryNamespace:
                said = QStringLiteral("(its prefix names the namespace \"%1\", and an entry of the "
                                      "same day before it binds that prefix to \"%2\"")
                           .arg(later, held);
                break;
            case Conflict::ListNamespace:
                said =
                    QStringLiteral("(a list of entries before it holds xmlns:q=\"%1\"").arg(held);
                break;
            }
            if (!v.heldHas.isEmpty()) {
                const QString shared = prefix + v.shared;
                said += QStringLiteral(", which looks the same: %1 it has %2 where this one has %3")
                            .arg(shared.isEmpty() ? QStringLiteral("at the start")
                                                  : QStringLiteral("after \"%1\"").arg(shared),
                                 v.heldHas, v.laterHas);
            }
            said += u')';
            EXPECT_TRUE(alert.contains(said)) << alert.toStdString() << "\n" << said.toStdString();
            EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
        }
    }
}
