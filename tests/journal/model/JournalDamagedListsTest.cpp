// Damage in one of several lists of entries: the reading stops there, as it
// does within one list, so a later list is not read either; the alert
// counts the days read and names the latest of them, and a save writes
// those days, with the damaged file kept beside it as it was.
#include "DateEntryList.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "JournalState.h"
#include "PimFields.h"

#include "TestSupport.h"

#include <QDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

namespace {

class JournalDamagedLists : public JournalFolder {};

struct DayRead {
    int32_t day;
    QString lunch;
    std::optional<QString> dinner;
};

struct DamagedListsCase {
    const char* name;
    // The journal's lists of entries: `before`, then (when `filled`) the days
    // that fill the reading's parts with `atCut` standing at the first place
    // the reading cuts the text, then `after`.
    QByteArray before;
    bool filled;
    QByteArray atCut;
    QByteArray after;
    // Where the reading stops (the first byte of the text), and why.
    QByteArray damage;
    QString cause;
    // The days of 2020 read, and those in the file that are not; the filling
    // days before the damage are read too.
    std::vector<DayRead> read;
    QList<int32_t> unread;
    // Entries read beyond one a day.
    int moreEntries = 0;
};

const QByteArray kListsHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n";

// Where the reading cuts a text into parts read at once first, by its rule
// (a part for each processor up to eight, none smaller than 512 KB, each cut
// just before the first entry from its share of the text on); -1 when it
// reads the text in one part.
qsizetype firstCutOf(const QByteArray& text) {
    const qsizetype processors =
        std::clamp<qsizetype>(qsizetype(std::thread::hardware_concurrency()), 1, 8);
    const qsizetype parts = std::min(processors, text.size() / (512 * 1024));
    if (parts < 2)
        return -1;
    for (qsizetype at = text.size() / parts;; at += 6) {
        at = text.indexOf("<entry", at);
        if (at < 0 || at + 6 >= text.size())
            return -1;
        if (std::strchr(" \t\r\n>/", text[at + 6]))
            return at;
    }
}

// The case's file, and where the reading first cuts it (-1: nowhere).
std::pair<QByteArray, qsizetype> journalOf(const DamagedListsCase& test) {
    const QByteArray before = kListsHead + test.before;
    const QByteArray after = test.after + "</journal>\n";
    if (!test.filled)
        return {before + after, -1};
    const QByteArray fill = DaysFillingParts();
    const QByteArray whole = before + fill + test.atCut + after;
    // `atCut` goes before the filling day whose line begins where its first
    // entry then stands at the cut: the text's size does not depend on where.
    const qsizetype cut = firstCutOf(whole);
    const qsizetype entryInInsert = std::max<qsizetype>(0, test.atCut.indexOf("<entry"));
    qsizetype split = fill.size();
    if (cut >= 0 && !test.atCut.isEmpty()) {
        split = 0;
        while (split < fill.size() && before.size() + split + entryInInsert < cut)
            split = fill.indexOf('\n', split) + 1;
    }
    return {before + fill.left(split) + test.atCut + fill.mid(split) + after,
            test.atCut.isEmpty() ? cut : before.size() + split + entryInInsert};
}

std::pair<qsizetype, qsizetype> damageLineAndColumn(const QByteArray& text, qsizetype at) {
    const qsizetype lineStart = text.lastIndexOf('\n', at - 1) + 1;
    return {text.left(at).count('\n') + 1, at - lineStart + 1};
}

// The days of a saved file by date, with their Lunch and Dinner, and how
// many lists of entries it writes; a parser's error when it is not XML.
struct SavedDays {
    std::map<int32_t, std::pair<QString, std::optional<QString>>> days;
    int lists = 0;
    QString error;
};

SavedDays savedDays(const QByteArray& file) {
    SavedDays saved;
    QXmlStreamReader xml(file);
    int32_t day = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"entries") {
            ++saved.lists;
        } else if (xml.name() == u"entry") {
            day = xml.attributes().value(QStringLiteral("date")).toInt();
            saved.days[day];
        } else if (xml.name() == u"lunch") {
            saved.days[day].first = xml.readElementText();
        } else if (xml.name() == u"dinner") {
            saved.days[day].second = xml.readElementText();
        }
    }
    if (xml.hasError())
        saved.error = xml.errorString();
    return saved;
}

QByteArray dayEntry(int32_t day, const QByteArray& inside) {
    return "<entry date=\"" + QByteArray::number(day) + "\">" + inside + "</entry>";
}

} // namespace

// Each case is read as a start reads it: the days before the damage are
// read and nothing after it, in its list or a later one; the alert says how
// many were read, the latest, and where the reading stopped; the damaged
// file is kept as it was; a save writes the days read in one list, which a
// new start reads without an alert.
TEST_F(JournalDamagedLists, TheReadingStopsAtTheDamageBeforeALaterList) {
    const QByteArray twice = "<lunch>Again</lunch>";
    const QString twiceCause = QStringLiteral("<lunch> a second time in one entry");
    const QByteArray secondList = "<entries xmlns=\"urn:dflt\">\n" +
                                  dayEntry(20200103, "<lunch>Tea</lunch>") + "\n</entries>\n";
    const DamagedListsCase cases[] = {
        {"a field twice in the first list, a second list after it",
         "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>" + twice) + "\n" +
             dayEntry(20200102, "<lunch>Bread</lunch>") + "\n</entries>\n" + secondList,
         false,
         {},
         {},
         twice,
         twiceCause,
         {{20200101, "Soup", {}}},
         {20200102, 20200103}},
        {"a day in both lists, the damage in its first entry",
         "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>" + twice) + "\n" +
             dayEntry(20200102, "<lunch>Bread</lunch>") + "\n</entries>\n<entries>\n" +
             dayEntry(20200101, "<dinner>Stew</dinner>") + "\n" +
             dayEntry(20200103, "<lunch>Tea</lunch>") + "\n</entries>\n",
         false,
         {},
         {},
         twice,
         twiceCause,
         {{20200101, "Soup", {}}},
         {20200102, 20200103}},
        {"a day in both lists, the damage between its entries",
         "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>") + "\n" +
             dayEntry(20200102, "<lunch>Bread</lunch>" + twice) + "\n</entries>\n<entries>\n" +
             dayEntry(20200101, "<dinner>Stew</dinner>") + "\n</entries>\n",
         false,
         {},
         {},
         twice,
         twiceCause,
         {{20200101, "Soup", {}}, {20200102, "Bread", {}}},
         {}},
        {"the damage in the middle list of three",
         "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>") + "\n</entries>\n<entries>\n" +
             dayEntry(20200101, "<dinner>Stew</dinner>") + "\n" +
             dayEntry(20200102, "<lunch>Bread</lunch><dinner>Rice</dinner><dinner>Cake</dinner>") +
             "\n" + dayEntry(20200103, "<lunch>Tea</lunch>") + "\n</entries>\n<entries>\n" +
             dayEntry(20200104, "<lunch>Pie</lunch>") + "\n" +
             dayEntry(20200101, "<books>Dune</books>") + "\n</entries>\n",
         false,
         {},
         {},
         "<dinner>Cake",
         QStringLiteral("<dinner> a second time in one entry"),
         {{20200101, "Soup", "Stew"}, {20200102, "Bread", "Rice"}},
         {20200103, 20200104},
         1},
        {"the damage right before a list's end tag",
         "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>") + "<note/></entries>\n" +
             secondList,
         false,
         {},
         {},
         "<note/>",
         QStringLiteral("<note> among the entries, where Duderud keeps only entries"),
         {{20200101, "Soup", {}}},
         {20200103}},
        {"the damaged entry the last of its list",
         "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>") + "\n" +
             dayEntry(20200102, "<lunch>Bread</lunch>" + twice) + "</entries>" + secondList,
         false,
         {},
         {},
         twice,
         twiceCause,
         {{20200101, "Soup", {}}, {20200102, "Bread", {}}},
         {20200103}},
        {"the first list's end tag misspelt",
         "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>") + "\n</entrys>\n" + secondList,
         false,
         {},
         {},
         "</entrys>",
         QStringLiteral("</entrys>, which does not close the <entries> open there"),
         {{20200101, "Soup", {}}},
         {20200103}},
        {"a list's attribute the list before it gives another value, a third list after",
         "<entries src=\"a\">\n" + dayEntry(20200101, "<lunch>Soup</lunch>") +
             "\n</entries>\n<entries src=\"b\">\n" + dayEntry(20200102, "<lunch>Bread</lunch>") +
             "\n</entries>\n" + secondList,
         false,
         {},
         {},
         "<entries src=\"b\">",
         QStringLiteral("the attribute src=\"b\" of <entries>"),
         {{20200101, "Soup", {}}},
         {20200102, 20200103}},
        {"the damage in the first part, the second list in the last",
         "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>" + twice) + "\n" +
             dayEntry(20200102, "<lunch>Bread</lunch>") + "\n",
         true,
         {},
         "</entries>\n<entries>\n" + dayEntry(20200101, "<dinner>Stew</dinner>") + "\n" +
             dayEntry(20200103, "<lunch>Tea</lunch>") + "\n</entries>\n",
         twice,
         twiceCause,
         {{20200101, "Soup", {}}},
         {20200102, 20200103}},
        {"the damaged entry at the first cut, the second list in the last part",
         "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>") + "\n",
         true,
         "\t\t" + dayEntry(20200105, "<lunch>Cut</lunch>" + twice) + "\n",
         "</entries>\n<entries>\n" + dayEntry(20200101, "<dinner>Stew</dinner>") + "\n" +
             dayEntry(20200103, "<lunch>Tea</lunch>") + "\n</entries>\n",
         twice,
         twiceCause,
         {{20200101, "Soup", {}}, {20200105, "Cut", {}}},
         {20200103}},
        {"the second list begins at the first cut, the damage before it",
         "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>") + "\n" +
             dayEntry(20200102, "<lunch>Bread</lunch>" + twice) + "\n",
         true,
         "</entries>\n<entries xmlns=\"urn:dflt\">\n" +
             dayEntry(20200101, "<dinner>Stew</dinner>") + "\n" +
             dayEntry(20200103, "<lunch>Tea</lunch>") + "\n",
         "</entries>\n",
         twice,
         twiceCause,
         {{20200101, "Soup", {}}, {20200102, "Bread", {}}},
         {20200103}},
        {"the damage after the first cut in the first list, a second list after it",
         "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>") + "\n",
         true,
         "\t\t" + dayEntry(20200105, "<lunch>Cut</lunch>") + "\n",
         dayEntry(20200102, "<lunch>Bread</lunch>" + twice) + "\n</entries>\n" + secondList,
         twice,
         twiceCause,
         {{20200101, "Soup", {}}, {20200105, "Cut", {}}, {20200102, "Bread", {}}},
         {20200103}},
    };
    for (const DamagedListsCase& test : cases) {
        SCOPED_TRACE(test.name);
        const auto [file, cut] = journalOf(test);
        if (test.filled) {
            ASSERT_GT(file.size(), 2 * 512 * 1024) << "large enough to be read in parts";
            if (!test.atCut.isEmpty() && cut >= 0) {
                ASSERT_EQ(firstCutOf(file), cut);
            }
        }
        const qsizetype damageAt = file.indexOf(test.damage);
        ASSERT_GE(damageAt, 0);
        ASSERT_EQ(file.indexOf(test.damage, damageAt + 1), -1) << "the damage is told once";
        const qsizetype filledBefore = file.left(damageAt).count("<entry date=\"19");
        const auto [line, column] = damageLineAndColumn(file, damageAt);
        ASSERT_TRUE(readAfresh(file));

        EXPECT_TRUE(g_journalDamaged);
        ASSERT_EQ(m_alerts.size(), 1) << m_alerts.join(u'\n').toStdString();
        const QString alert = m_alerts[0];
        const qsizetype days = qsizetype(test.read.size()) + filledBefore;
        const qsizetype entries = days + test.moreEntries;
        const int32_t latest =
            std::max_element(test.read.begin(), test.read.end(), [](const auto& a, const auto& b) {
                return a.day < b.day;
            })->day;
        const QString count =
            entries == days
                ? (days == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(days))
                : QStringLiteral("%1 days written in %2 entries").arg(days).arg(entries);
        const QString said = QStringLiteral("Duderud read %1 (the latest for %2) and then stopped "
                                            "at line %3, column %4: %5")
                                 .arg(count, shortDate(latest))
                                 .arg(line)
                                 .arg(column)
                                 .arg(test.cause);
        EXPECT_TRUE(alert.contains(said)) << alert.toStdString() << "\nnot: " << said.toStdString();
        EXPECT_TRUE(alert.contains(u". What follows it is missing.")) << alert.toStdString();

        EXPECT_EQ(qsizetype(dateEntries().count()), days);
        for (const DayRead& day : test.read) {
            SCOPED_TRACE(day.day);
            EXPECT_EQ(fieldOf(day.day, kFieldLunch), day.lunch);
            EXPECT_EQ(fieldOf(day.day, kFieldDinner), day.dinner);
            EXPECT_EQ(fieldOf(day.day, kFieldBooks), std::nullopt);
        }
        for (const int32_t day : test.unread)
            EXPECT_EQ(shortDate(day), QString()) << day << " comes after the damage";
        const QStringList copies =
            QDir(m_folder).entryList({QStringLiteral("Duderud (damaged *).xml")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(alert.contains(copies[0])) << alert.toStdString();
        EXPECT_TRUE(ReadFileBytes(path(copies[0])) == file);

        // The save writes what was read, and what was read only.
        g_dirty = true;
        ASSERT_TRUE(SaveJournal());
        const SavedDays saved = savedDays(ReadFileBytes(g_databasePath));
        EXPECT_EQ(saved.error, QString());
        EXPECT_EQ(saved.lists, 1);
        EXPECT_EQ(qsizetype(saved.days.size()), days);
        for (const DayRead& day : test.read) {
            SCOPED_TRACE(day.day);
            const auto found = saved.days.find(day.day);
            ASSERT_NE(found, saved.days.end());
            EXPECT_EQ(found->second.first, day.lunch);
            EXPECT_EQ(found->second.second, day.dinner);
        }
        for (const int32_t day : test.unread)
            EXPECT_FALSE(saved.days.contains(day)) << day << " comes after the damage";
        EXPECT_TRUE(ReadFileBytes(path(copies[0])) == file) << "the damaged file stays as it was";

        m_alerts.clear();
        ASSERT_TRUE(readAgain());
        EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
        EXPECT_FALSE(g_journalDamaged);
        EXPECT_EQ(qsizetype(dateEntries().count()), days);
    }
}

// A damaged item of a list of settings costs only the rest of that list:
// the reading goes on after it, the days of a later list of entries are
// read, and the alert says so; when a later damage stops the reading, the
// alert names both places.
TEST_F(JournalDamagedLists, ADamagedListOfSettingsIsPassedOverAndTheReadingGoesOn) {
    const QByteArray badAcronyms = "<acronyms><acronym>No name</acronym></acronyms>\n";
    const QByteArray firstList =
        "<entries>\n" + dayEntry(20200101, "<lunch>Soup</lunch>") + "\n</entries>\n";
    const struct {
        const char* name;
        QByteArray lists;
        QByteArray stop; // where a later damage stops the reading; empty when none does
        QString stopCause;
        std::vector<DayRead> read;
        QList<int32_t> unread;
    } cases[] = {
        {"damaged acronyms between two lists of entries",
         firstList + badAcronyms + "<entries>\n" + dayEntry(20200103, "<lunch>Tea</lunch>") +
             "\n</entries>\n",
         {},
         {},
         {{20200101, "Soup", {}}, {20200103, "Tea", {}}},
         {}},
        {"damaged acronyms before the entries, then two damaged lists of names",
         badAcronyms + "<names><name field=\"Lunch\">Midday</name></names>\n" + firstList,
         {},
         {},
         {{20200101, "Soup", {}}},
         {}},
        {"damaged acronyms, then a field twice in a later list",
         firstList + badAcronyms + "<entries>\n" + dayEntry(20200103, "<lunch>Tea</lunch>") + "\n" +
             dayEntry(20200104, "<lunch>Pie</lunch><lunch>Again</lunch>") + "\n" +
             dayEntry(20200105, "<lunch>Jam</lunch>") + "\n</entries>\n",
         "<lunch>Again",
         QStringLiteral("<lunch> a second time in one entry"),
         {{20200101, "Soup", {}}, {20200103, "Tea", {}}, {20200104, "Pie", {}}},
         {20200105}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray file = kListsHead + test.lists + "</journal>\n";
        const auto [line, column] = damageLineAndColumn(file, file.indexOf("<acronym>"));
        ASSERT_TRUE(readAfresh(file));
        ASSERT_EQ(m_alerts.size(), 1) << m_alerts.join(u'\n').toStdString();
        const QString alert = m_alerts[0];
        const int32_t latest = test.read.back().day;
        QString said =
            QStringLiteral("Duderud read %1 (the latest for %2). It passed over the rest of "
                           "<acronyms> from line %3, column %4: a damaged item of the acronyms, ")
                .arg(test.read.size() == 1 ? QStringLiteral("1 entry")
                                           : QStringLiteral("%1 entries").arg(test.read.size()),
                     shortDate(latest))
                .arg(line)
                .arg(column);
        if (test.stop.isEmpty()) {
            said += u"and read on after it. The file";
        } else {
            const auto [stopLine, stopColumn] = damageLineAndColumn(file, file.indexOf(test.stop));
            said += QStringLiteral("read on after it, and then stopped at line %1, column %2: %3. "
                                   "What follows it is missing.")
                        .arg(stopLine)
                        .arg(stopColumn)
                        .arg(test.stopCause);
        }
        EXPECT_TRUE(alert.contains(said)) << alert.toStdString() << "\nnot: " << said.toStdString();
        EXPECT_EQ(qsizetype(dateEntries().count()), qsizetype(test.read.size()));
        for (const DayRead& day : test.read)
            EXPECT_EQ(fieldOf(day.day, kFieldLunch), day.lunch) << day.day;
        for (const int32_t day : test.unread)
            EXPECT_EQ(shortDate(day), QString()) << day << " comes after the damage";
    }
}
