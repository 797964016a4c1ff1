// A day another program wrote in two entries whose parts are bound to XML
// namespaces: joined, the day means under namespaces what each entry meant,
// and every file a save writes is namespace-well-formed, as a
// namespace-aware reader (Qt's QXmlStreamReader) reads it.
#include "DateEntryList.h"
#include "DayNamespaces.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalState.h"
#include "PimFields.h"

#include "TestSupport.h"

namespace {

class JournalJoinedNamespaces : public JournalFolder {};

struct NamespacesCase {
    const char* name;
    // The journal element's attributes, and the attributes (each after a
    // blank) and another program's elements of the day's first entry and of
    // its later one.
    QByteArray journalAttributes;
    QByteArray firstAttributes;
    QByteArray firstParts;
    QByteArray laterAttributes;
    QByteArray laterParts;
    // The day's entries in different parts of a large text read at once.
    bool apart;
    // What the alert names when the day cannot be joined: the later entry's
    // attribute and what the earlier one holds; empty when it can.
    QByteArray conflict;
    QByteArray held;
    // The later entry's fields.
    QByteArray laterFields = "<dinner>Stew</dinner>";
};

QByteArray journalOf(const NamespacesCase& test) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\"" +
           test.journalAttributes + ">\n\t<entries>\n\t\t<entry date=\"20200101\"" +
           test.firstAttributes + "><lunch>Soup</lunch>" + test.firstParts +
           "</entry>\n\t\t<entry date=\"20200102\"><lunch>Bread</lunch></entry>\n" +
           (test.apart ? DaysFillingParts() : QByteArray()) + "\t\t<entry date=\"20200101\"" +
           test.laterAttributes + ">" + test.laterFields + test.laterParts +
           "</entry>\n\t</entries>\n</journal>\n";
}

// What the entries of 2020 January 1 mean in the text, and why it is not
// namespace-well-formed (empty when it is).
std::pair<QString, DayMeaning> readDay(const QByteArray& file) {
    QString error;
    const DayMeaning meaning =
        MeaningOfDay(file, QStringLiteral("20200101"),
                     {QStringLiteral("lunch"), QStringLiteral("dinner")}, error);
    return {error, meaning};
}

} // namespace

// Each case is read, saved, read again as by a new start and saved again:
// each saved file is namespace-well-formed, and its day means what the two
// entries meant (the later entry's own fields are the day's, in the
// namespace they stood in). An attribute the day holds with another value
// under another prefix of the same namespace, or one whose namespace the
// day has no prefix for, is met as damage that names it.
TEST_F(JournalJoinedNamespaces, AJoinedDayMeansWhatItsEntriesMeant) {
    const QByteArray note = "<o:note>first</o:note>";
    const QByteArray ledger = "<o:ledger amount=\"12\">paid</o:ledger>";
    const QByteArray ownNote = "<n:note xmlns:n=\"urn:n\">first</n:note>";
    const NamespacesCase cases[] = {
        {"two prefixes of one namespace, bound on the journal, give an attribute two values",
         " xmlns:p=\"urn:p\" xmlns:q=\"urn:p\"", " p:mood=\"calm\"", "", " q:mood=\"sad\"", "",
         false, "q:mood=\"sad\"", "p:mood=\"calm\""},
        {"two prefixes of one namespace, bound on the entries, give an attribute two values", "",
         " xmlns:p=\"urn:p\" p:mood=\"calm\"", "", " xmlns:q=\"urn:p\" q:mood=\"sad\"", "", false,
         "q:mood=\"sad\"", "p:mood=\"calm\""},
        {"two prefixes of one namespace in two parts of the reading give two values", "",
         " xmlns:p=\"urn:p\" p:mood=\"calm\"", "", " xmlns:q=\"urn:p\" q:mood=\"sad\"", "", true,
         "q:mood=\"sad\"", "p:mood=\"calm\""},
        {"two prefixes of one namespace give an attribute one value",
         " xmlns:p=\"urn:p\" xmlns:q=\"urn:p\"", " p:mood=\"calm\"", "", " q:mood=\"calm\"", "",
         false, "", ""},
        {"the later entry declares a default namespace", "", "", "<note>first</note>",
         " xmlns=\"urn:other\"", "<ledger>paid</ledger>", false, "", "", ""},
        {"the later entry declares a default namespace, in another part", "", "",
         "<note>first</note>", " xmlns=\"urn:other\"", "<ledger>paid</ledger>", true, "", "", ""},
        {"the first entry declares a default namespace", "", " xmlns=\"urn:first\"",
         "<note>first</note>", "", "<ledger>paid</ledger>", false, "", "", ""},
        {"a prefix bound on the journal, which the first entry binds otherwise",
         " xmlns:o=\"urn:journal\"", " xmlns:o=\"urn:first\"", note, "", ledger, false, "", ""},
        {"a prefix bound on the journal, which the first entry binds otherwise, in another part",
         " xmlns:o=\"urn:journal\"", " xmlns:o=\"urn:first\"", note, "", ledger, true, "", ""},
        {"the later entry binds a prefix the journal binds otherwise", " xmlns:o=\"urn:journal\"",
         "", note, " xmlns:o=\"urn:later\"", ledger, false, "", ""},
        {"the later entry binds a prefix the journal binds otherwise, in another part",
         " xmlns:o=\"urn:journal\"", "", note, " xmlns:o=\"urn:later\"", ledger, true, "", ""},
        {"the later entry's attribute of a prefix the day does not bind", "", "", ownNote,
         " xmlns:o=\"urn:later\" o:mood=\"calm\"", ledger, false, "", ""},
        {"the later entry's attribute of a prefix the day binds otherwise, under another prefix",
         "", " xmlns:o=\"urn:first\" xmlns:r=\"urn:later\" r:id=\"7\"", note,
         " xmlns:o=\"urn:later\" o:mood=\"calm\"", ledger, false, "", ""},
        {"the later entry's attribute of a prefix the day binds otherwise, with no other prefix",
         "", " xmlns:o=\"urn:first\"", note, " xmlns:o=\"urn:later\" o:mood=\"calm\"", ledger,
         false, "o:mood=\"calm\"", "urn:first"},
        {"the later entry's attribute of a prefix the day binds otherwise, in another part", "",
         " xmlns:o=\"urn:first\"", note, " xmlns:o=\"urn:later\" o:mood=\"calm\"", ledger, true,
         "o:mood=\"calm\"", "urn:first"},
    };
    for (const NamespacesCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray file = journalOf(test);
        const auto [error, meant] = readDay(file);
        ASSERT_EQ(error.toStdString(), "") << "the journal read is namespace-well-formed";
        if (test.apart) {
            ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
        }
        ASSERT_TRUE(readAfresh(file));
        if (!test.conflict.isEmpty()) {
            EXPECT_EQ(m_alerts.size(), 1);
            const QString alert = m_alerts.value(0);
            EXPECT_TRUE(alert.contains(QString::fromUtf8(test.conflict)) &&
                        alert.contains(QString::fromUtf8(test.held)))
                << alert.toStdString();
            const qsizetype line = file.left(file.lastIndexOf("<entry")).count('\n') + 1;
            EXPECT_TRUE(alert.contains(QStringLiteral("line %1, column 3:").arg(line)))
                << alert.toStdString();
            EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
            EXPECT_FALSE(fieldOf(20200101, kFieldDinner));
            continue;
        }
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        savesTwiceAlike([&meant = meant](const QByteArray& written) {
            const qsizetype day = written.indexOf("<entry date=\"20200101\"");
            const QByteArray shown = written.mid(day, written.indexOf("</entry>", day) - day + 8);
            const auto [savedError, kept] = readDay(written);
            EXPECT_EQ(savedError.toStdString(), "") << shown.data();
            EXPECT_EQ(MeaningDifferences(meant, kept).toStdString(), "") << shown.data();
        });
    }
}

namespace {

struct PartsCase {
    const char* name;
    // What stands before the journal element, the journal element's
    // attributes, and the start tag's attributes and the content of the
    // day's first entry and of its later one.
    QByteArray prolog;
    QByteArray journalAttributes;
    QByteArray firstAttributes;
    QByteArray first;
    QByteArray laterAttributes;
    QByteArray later;
    // The day's entries in different parts of a large text read at once.
    bool apart;
    // What the alert names when the day cannot be joined as it means; empty
    // when it can.
    QByteArray alert;
};

QByteArray journalOf(const PartsCase& test) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + test.prolog + "<journal version=\"1\"" +
           test.journalAttributes + ">\n\t<entries>\n\t\t<entry date=\"20200101\"" +
           test.firstAttributes + ">" + test.first +
           "</entry>\n\t\t<entry date=\"20200102\"><lunch>Bread</lunch></entry>\n" +
           (test.apart ? DaysFillingParts() : QByteArray()) + "\t\t<entry date=\"20200101\"" +
           test.laterAttributes + ">" + test.later + "</entry>\n\t</entries>\n</journal>\n";
}

} // namespace

// Each case is read, saved, read again as by a new start and saved again
// (three starts): each part of the joined day means under namespaces what
// it meant in the entry it came from, a field by its namespace too, and
// markup an entity wrote in a later entry's element keeps the namespaces
// of that entry, which the element's text does not show. A later entry
// whose fields would stand in another default namespace on the day's entry
// is met as damage that says so.
TEST_F(JournalJoinedNamespaces, EachPartMeansWhatItMeantInItsEntry) {
    const QByteArray entity = "<!DOCTYPE journal [\n<!ENTITY e \"<p:item>in entity</p:item>\">\n"
                              "<!ENTITY f \"<item p:kind='x'>in entity</item>\">\n]>\n";
    const PartsCase cases[] = {
        {"the first entry declares a default namespace, a later one adds a field", "", "",
         " xmlns=\"urn:other\"", "<lunch>Soup</lunch>", "", "<dinner>Stew</dinner>", false,
         "<dinner> in no namespace, which Duderud does not keep there (an entry of the same day "
         "before it holds its fields in the namespace \"urn:other\")"},
        {"a later entry declares a default namespace and adds a field", "", "", "",
         "<lunch>Soup</lunch>", " xmlns=\"urn:other\"", "<dinner>Stew</dinner>", false,
         "<dinner> in the namespace \"urn:other\", which Duderud does not keep there (an entry "
         "of the same day before it holds its fields in no namespace)"},
        {"a later entry in another default namespace names a picture", "", "",
         " xmlns=\"urn:other\"", "<lunch>Soup</lunch>", "", "<image>b.jpg</image>", false,
         "<image> in no namespace"},
        {"the first entry declares a default namespace, a later one adds a field, in another "
         "part",
         "", "", " xmlns=\"urn:other\"", "<lunch>Soup</lunch>", "", "<dinner>Stew</dinner>", true,
         "<dinner> in no namespace"},
        {"both entries declare one default namespace", "", "", " xmlns=\"urn:other\"",
         "<lunch>Soup</lunch>", " xmlns=\"urn:other\"", "<dinner>Stew</dinner>", false, ""},
        {"the first entry declares the journal's default namespace", "", " xmlns=\"urn:j\"",
         " xmlns=\"urn:j\"", "<lunch>Soup</lunch>", "", "<dinner>Stew</dinner>", false, ""},
        {"the first entry declares the journal's default namespace, in another part", "",
         " xmlns=\"urn:j\"", " xmlns=\"urn:j\"", "<lunch>Soup</lunch>", "", "<dinner>Stew</dinner>",
         true, ""},
        {"an entity's element of a prefix the day binds otherwise", entity, "",
         " xmlns:p=\"urn:a\"", "<lunch>Soup</lunch><p:x>1</p:x>", " xmlns:p=\"urn:b\"",
         "<dinner>Stew</dinner><wrap>&e;</wrap>", false, ""},
        {"an entity's attribute of a prefix the day binds otherwise", entity, "",
         " xmlns:p=\"urn:a\"", "<lunch>Soup</lunch><p:x>1</p:x>", " xmlns:p=\"urn:b\"",
         "<dinner>Stew</dinner><wrap>&f;</wrap>", false, ""},
        {"an entity's element deeper in the later entry's element", entity, " xmlns:p=\"urn:a\"",
         "", "<lunch>Soup</lunch><p:x>1</p:x>", " xmlns:p=\"urn:b\"",
         "<dinner>Stew</dinner><wrap><inner>&e;</inner></wrap>", false, ""},
    };
    const QStringList fields = {QStringLiteral("lunch"), QStringLiteral("dinner")};
    for (const PartsCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray file = journalOf(test);
        // Read by expat's namespace processing, and by Qt's reader where it
        // reads the entities.
        const auto meaningOf = [&](const QByteArray& text, QString& error) {
            const DayMeaning meaning =
                MeaningOfDayByExpat(text, QStringLiteral("20200101"), fields, error);
            QString qtError;
            if (test.prolog.isEmpty()) {
                const DayMeaning qt =
                    MeaningOfDay(text, QStringLiteral("20200101"), fields, qtError);
                EXPECT_TRUE(meaning == qt)
                    << "Qt reads otherwise: " << MeaningDifferences(meaning, qt).toStdString();
            }
            error += qtError;
            return meaning;
        };
        QString error;
        const DayMeaning meant = meaningOf(file, error);
        ASSERT_EQ(error.toStdString(), "") << "the journal read is namespace-well-formed";
        if (test.apart) {
            ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
        }
        ASSERT_TRUE(readAfresh(file));
        if (!test.alert.isEmpty()) {
            EXPECT_TRUE(g_journalDamaged);
            EXPECT_EQ(m_alerts.size(), 1);
            EXPECT_TRUE(m_alerts.value(0).contains(QString::fromUtf8(test.alert)))
                << m_alerts.value(0).toStdString();
            const qsizetype line = file.left(file.lastIndexOf("<entry")).count('\n') + 1;
            EXPECT_TRUE(m_alerts.value(0).contains(QStringLiteral("line %1, column").arg(line)))
                << m_alerts.value(0).toStdString();
            EXPECT_EQ(fieldOf(20200101, kFieldLunch), u"Soup");
            EXPECT_FALSE(fieldOf(20200101, kFieldDinner));
            continue;
        }
        EXPECT_FALSE(g_journalDamaged);
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        savesTwiceAlike([&](const QByteArray& written) {
            const qsizetype day = written.indexOf("<entry date=\"20200101\"");
            const QByteArray shown = written.mid(day, written.indexOf("</entry>", day) - day + 8);
            const DayMeaning kept = meaningOf(written, error);
            EXPECT_EQ(error.toStdString(), "") << shown.data();
            EXPECT_EQ(MeaningDifferences(meant, kept).toStdString(), "") << shown.data();
        });
    }
}

namespace {

struct NamedValuesCase {
    const char* name;
    // The attributes of the list of entries, and the attributes (each after
    // a blank) and another program's elements of the day's first entry and
    // of its later one.
    QByteArray listAttributes;
    QByteArray firstAttributes;
    QByteArray firstParts;
    QByteArray laterAttributes;
    QByteArray laterParts;
    // How many of another program's elements the joined day holds.
    qsizetype parts;
    // What the alert names when the day cannot be joined (the later
    // entry's attribute); empty when it can.
    QByteArray conflict = "";
    // The attributes of a second list of entries that holds the later
    // entry; none when the one list holds both.
    const char* secondList = nullptr;
};

// The day's two entries, the later in another part of the reading where
// `apart`.
QByteArray journalOf(const NamedValuesCase& test, bool apart) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n\t<entries" +
           test.listAttributes + ">\n\t\t<entry date=\"20200101\"" + test.firstAttributes +
           "><lunch>Soup</lunch>" + test.firstParts +
           "</entry>\n\t\t<entry date=\"20200102\"><lunch>Bread</lunch></entry>\n" +
           (test.secondList ? "\t</entries>\n\t<entries" + QByteArray(test.secondList) + ">\n"
                            : QByteArray()) +
           (apart ? DaysFillingParts() : QByteArray()) + "\t\t<entry date=\"20200101\"" +
           test.laterAttributes + "><dinner>Stew</dinner>" + test.laterParts +
           "</entry>\n\t</entries>\n</journal>\n";
}

// What the prefixes named in the values and texts of the day's entries
// mean ("{urn:a}Thing"), in order, each once; and the names of the
// entries' attributes by namespace.
QStringList namedMeanings(const QByteArray& text, QString& error) {
    QStringList meanings;
    for (const QString& named : NamedPrefixesOfDay(text, QStringLiteral("20200101"), error))
        meanings << named.sliced(named.indexOf(u'=') + 1);
    meanings.sort();
    return meanings;
}

QStringList attributeNames(const DayMeaning& meaning) {
    QStringList names;
    for (const QString& attribute : meaning.attributes)
        names << attribute.left(attribute.indexOf(u'='));
    names.removeDuplicates();
    return names;
}

} // namespace

// A value or a text that names a prefix ("p:Thing", as some vocabularies
// name types and things) names through the joined day what it named in its
// entry: a later entry's attribute whose value names a prefix the day binds
// otherwise takes a prefix the day binds to that namespace (one made for it
// where there is none), and another program's elements are told apart by
// what their values and texts name, so that one naming another namespace is
// kept and one written through two prefixes of one namespace is kept once.
// Read whole and with the later entry in another part of the reading, saved
// and read again twice: each saved file, read by Qt's namespace-aware
// reader, names in each value what the entries did, each once.
TEST_F(JournalJoinedNamespaces, AValueNamingAPrefixNamesWhatItNamedInItsEntry) {
    const QByteArray note = "<o:n xmlns:o=\"urn:o\">p:Y</o:n>";
    const QByteArray laterRef = " xmlns:p=\"urn:b\" xmlns:o=\"urn:o\" o:ref=\"p:X\"";
    const NamedValuesCase cases[] = {
        {"an attribute's value naming a prefix the first entry binds otherwise", "",
         " xmlns:p=\"urn:a\"", note, laterRef, "", 1},
        {"an attribute's value naming a prefix the list binds otherwise", " xmlns:p=\"urn:a\"", "",
         note, laterRef, "", 1},
        {"an attribute's value naming a prefix the first of two lists binds otherwise",
         " xmlns:p=\"urn:a\"", "", note, laterRef, "", 1, "", ""},
        {"an unprefixed attribute's value naming a prefix the first entry binds otherwise", "",
         " xmlns:p=\"urn:a\"", note, " xmlns:p=\"urn:b\" kind=\"p:X\"", "", 1},
        {"an attribute's value naming a prefix the day binds otherwise, its namespace under "
         "another prefix",
         "", " xmlns:p=\"urn:a\" xmlns:r=\"urn:b\" r:id=\"7\"", note, laterRef, "", 1},
        {"an attribute's value naming a prefix the day leaves unbound", "", "", "", laterRef, "",
         0},
        {"an attribute's value naming a prefix the day leaves unbound and names in a text", "", "",
         note, laterRef, "", 1},
        {"an element's value naming a prefix the first entry binds otherwise", "",
         " xmlns:p=\"urn:a\"", note, " xmlns:p=\"urn:b\"", "<o:r xmlns:o=\"urn:o\" ref=\"p:X\"/>",
         2},
        {"an element's text naming a prefix the first entry binds otherwise", "",
         " xmlns:p=\"urn:a\"", note, " xmlns:p=\"urn:b\"", "<o:r xmlns:o=\"urn:o\">p:X</o:r>", 2},
        {"one element naming two namespaces by one prefix, bound on the element", "", "",
         "<o:r xmlns:o=\"urn:o\" xmlns:p=\"urn:x\" ref=\"p:Thing\"/>", "",
         "<o:r xmlns:o=\"urn:o\" xmlns:p=\"urn:y\" ref=\"p:Thing\"/>", 2},
        {"one element naming two namespaces by one prefix, bound on the entries", "",
         " xmlns:p=\"urn:x\"", "<o:r xmlns:o=\"urn:o\" ref=\"p:Thing\"/>", " xmlns:p=\"urn:y\"",
         "<o:r xmlns:o=\"urn:o\" ref=\"p:Thing\"/>", 2},
        {"one element naming two namespaces by one prefix in its text", "", "",
         "<o:r xmlns:o=\"urn:o\" xmlns:p=\"urn:x\">p:Thing</o:r>", "",
         "<o:r xmlns:o=\"urn:o\" xmlns:p=\"urn:y\">p:Thing</o:r>", 2},
        {"one element naming one namespace by two prefixes, bound on the element", "", "",
         "<o:r xmlns:o=\"urn:o\" xmlns:p=\"urn:x\" ref=\"p:T\"/>", "",
         "<o:r xmlns:o=\"urn:o\" xmlns:q=\"urn:x\" ref=\"q:T\"/>", 1},
        {"one element naming one namespace by two prefixes, bound on the list",
         " xmlns:p=\"urn:x\" xmlns:q=\"urn:x\"", "", "<o:r xmlns:o=\"urn:o\" ref=\"p:T\"/>", "",
         "<o:r xmlns:o=\"urn:o\" ref=\"q:T\"/>", 1},
        {"one element naming one namespace by two prefixes in its text, bound on the entries", "",
         " xmlns:p=\"urn:x\"", "<o:r xmlns:o=\"urn:o\">p:T</o:r>", " xmlns:q=\"urn:x\"",
         "<o:r xmlns:o=\"urn:o\">q:T</o:r>", 1},
        {"an attribute naming one namespace by two prefixes", "",
         " xmlns:p=\"urn:x\" xmlns:o=\"urn:o\" o:ref=\"p:T\"", "",
         " xmlns:q=\"urn:x\" xmlns:o=\"urn:o\" o:ref=\"q:T\"", "", 0},
        {"an attribute naming two namespaces by one prefix", "",
         " xmlns:p=\"urn:x\" xmlns:o=\"urn:o\" o:ref=\"p:T\"", "",
         " xmlns:p=\"urn:y\" xmlns:o=\"urn:o\" o:ref=\"p:T\"", "", 0,
         "holds o:ref=\"p:T\", where a prefix in it names another namespace)"},
    };
    for (const NamedValuesCase& test : cases) {
        for (const bool apart : {false, true}) {
            SCOPED_TRACE(std::string(test.name) + (apart ? " (in two parts)" : ""));
            const QByteArray file = journalOf(test, apart);
            QString error;
            const QStringList named = namedMeanings(file, error);
            QStringList each = named;
            each.removeDuplicates();
            const auto [readError, meant] = readDay(file);
            ASSERT_EQ((error + readError).toStdString(), "")
                << "the journal read is namespace-well-formed";
            if (apart) {
                ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
            }
            ASSERT_TRUE(readAfresh(file));
            if (!test.conflict.isEmpty()) {
                EXPECT_EQ(m_alerts.size(), 1);
                EXPECT_TRUE(m_alerts.value(0).contains(QString::fromUtf8(test.conflict)))
                    << m_alerts.value(0).toStdString();
                EXPECT_FALSE(fieldOf(20200101, kFieldDinner));
                continue;
            }
            EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
            EXPECT_EQ(fieldOf(20200101, kFieldDinner), u"Stew");
            savesTwiceAlike([&](const QByteArray& written) {
                const qsizetype day = written.indexOf("<entry date=\"20200101\"");
                const QByteArray shown =
                    written.mid(day, written.indexOf("</entry>", day) - day + 8);
                QString savedError;
                const QStringList kept = namedMeanings(written, savedError);
                const auto [keptError, keptMeaning] = readDay(written);
                EXPECT_EQ((savedError + keptError).toStdString(), "") << shown.data();
                EXPECT_EQ(kept.join(u' ').toStdString(), each.join(u' ').toStdString())
                    << shown.data();
                EXPECT_EQ(keptMeaning.parts.size(), test.parts) << shown.data();
                EXPECT_EQ(attributeNames(keptMeaning).join(u' ').toStdString(),
                          attributeNames(meant).join(u' ').toStdString())
                    << shown.data();
            });
        }
    }
}
