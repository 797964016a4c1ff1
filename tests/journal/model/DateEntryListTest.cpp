#include "DateEntryList.h"
#include "JournalState.h"
#include "PimFields.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class EntryList : public ::testing::Test {
protected:
    void SetUp() override { ResetJournalState(); }
    void TearDown() override { ResetJournalState(); }
};

} // namespace

TEST_F(EntryList, FindDayAnswersTheEntryOrWhereItWouldGo) {
    uint64_t position = 99;
    EXPECT_EQ(dateEntries().findDay(20230704, &position), nullptr);
    EXPECT_EQ(position, 0u);
    for (const int32_t day : {20230710, 20230701, 20230705})
        dateEntries().insert(std::make_unique<PimDateEntry>(day));
    const struct {
        int32_t day;
        bool found;
        uint64_t position;
    } cases[] = {{20230101, false, 0}, {20230701, true, 0}, {20230703, false, 1},
                 {20230705, true, 1},  {20230710, true, 2}, {20231231, false, 3}};
    for (const auto& test : cases) {
        const PimDateEntry* const entry = dateEntries().findDay(test.day, &position);
        EXPECT_EQ(entry != nullptr, test.found) << test.day;
        EXPECT_EQ(position, test.position) << test.day;
        if (entry) {
            EXPECT_EQ(entry->dayIndex(), test.day);
        }
    }
}

TEST_F(EntryList, ChangingAnEntrysDayKeepsTheListSorted) {
    for (const int32_t day : {20230701, 20230705, 20230710})
        dateEntries().insert(std::make_unique<PimDateEntry>(day));
    PimDateEntry* const moved = dateEntries().findDay(20230701);
    moved->setDayIndex(20230720);
    EXPECT_EQ(dateEntries().findDay(20230720), moved) << "the same entry at its new place";
    EXPECT_EQ(dateEntries().at(2).dayIndex(), 20230720);
    EXPECT_EQ(dateEntries().findDay(20230701), nullptr);
}

TEST_F(EntryList, CompactLayoutFixMovesFieldsOnce) {
    const struct {
        const char* concerts;
        const char* plays;
        const char* milestones;
        const char* special;
        const char* playsAfter;
        const char* specialAfter;
    } cases[] = {
        {"", "", "", "", "", ""},
        {"Jazz", "Jazz", "", "", "Jazz", ""},
        {"", "Hamlet", "", "", "Hamlet", ""},
        {"Jazz", "Hamlet", "", "", "Hamlet, Jazz", ""},
        {"Jazz", "", "Step", "", "Jazz", "Step"},
        {"", "", "Step", "Party", "", "Party"},
    };
    for (const auto& test : cases) {
        PimDateEntry entry(20230704);
        entry.setValue(QStringLiteral("Dentist"), kFieldAppointments);
        entry.setValue(QString::fromUtf8(test.concerts), kFieldConcerts);
        entry.setValue(QString::fromUtf8(test.plays), kFieldPlays);
        entry.setValue(QString::fromUtf8(test.milestones), kFieldMilestones);
        entry.setValue(QString::fromUtf8(test.special), kFieldSpecialEvents);
        entry.applyFixesFrom();
        EXPECT_FALSE(entry.fieldValue(kFieldAppointments));
        EXPECT_FALSE(entry.fieldValue(kFieldConcerts)) << test.concerts;
        EXPECT_FALSE(entry.fieldValue(kFieldMilestones));
        EXPECT_EQ(entry.fieldValue(kFieldPlays).value_or(QString()),
                  QString::fromUtf8(test.playsAfter));
        EXPECT_EQ(entry.fieldValue(kFieldSpecialEvents).value_or(QString()),
                  QString::fromUtf8(test.specialAfter));
        const uint32_t expectedMask = (*test.playsAfter ? 1u << kFieldPlays : 0) |
                                      (*test.specialAfter ? 1u << kFieldSpecialEvents : 0);
        EXPECT_EQ(entry.fieldMask(), expectedMask) << test.concerts << test.plays;
    }
}

// Entries of one day read from a file are joined into one: a field keeps
// each text that is not one of its "; "-separated pieces yet, in the order
// read. The joined text is made once, so the completions hold it and the
// texts read, never each text on the way (which grew with the square of the
// repeats), and the log has one line for the day.
TEST_F(EntryList, RepeatedDaysAreJoinedOnce) {
    const struct {
        std::vector<const char*> lunches;
        const char* joined;
    } cases[] = {
        {{"a", "b", "c"}, "a; b; c"},
        {{"a", "a", "b", "a"}, "a; b"},
        {{"a; b", "b", "c"}, "a; b; c"},
        {{"a", "b; c", "c"}, "a; b; c"},
        {{"a", "", "b"}, "a; b"},
        {{"", "a"}, "a"},
        {{"x1", "x2", "x3", "x4", "x5"}, "x1; x2; x3; x4; x5"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.joined);
        ResetJournalState();
        std::vector<std::unique_ptr<PimDateEntry>> entries;
        for (const char* lunch : test.lunches) {
            auto entry = std::make_unique<PimDateEntry>(20230704);
            entry->setValue(QString::fromUtf8(lunch), kFieldLunch);
            entries.push_back(std::move(entry));
        }
        entries.push_back(std::make_unique<PimDateEntry>(20230701));
        const QStringList logged = dateEntries().addEntries(std::move(entries));
        ASSERT_EQ(dateEntries().count(), 2u);
        // One line for the day, however many entries it was written in.
        const qsizetype repeats = qsizetype(test.lunches.size()) - 1;
        EXPECT_EQ(logged.join(u'\n').toStdString(),
                  (repeats == 1 ? QStringLiteral("Joined a repeated entry for 20230704: lunch")
                                : QStringLiteral("Joined %1 repeated entries for 20230704: lunch")
                                      .arg(repeats))
                      .toStdString());
        const QString joined = QString::fromUtf8(test.joined);
        EXPECT_EQ(dateEntries().findDay(20230704)->fieldValue(kFieldLunch).value_or(QString()).toStdString(),
                  joined.toStdString());
        QStringList expected;
        for (const char* lunch : test.lunches) {
            if (*lunch && !expected.contains(QString::fromUtf8(lunch)))
                expected << QString::fromUtf8(lunch);
        }
        if (!expected.contains(joined))
            expected << joined;
        QStringList completions = g_foodAutoCompleteStrings;
        completions.sort();
        expected.sort();
        EXPECT_EQ(completions.join(u'|').toStdString(), expected.join(u'|').toStdString());
    }
}

// Entries read for a day the list holds already: what another program wrote
// in them joins the day's, its elements in the order read, each as many
// times as an entry holds it beyond the day, and each attribute once; an attribute the day holds
// with another value keeps the day's, and the log names the other as dropped.
TEST_F(EntryList, AnotherProgramsPartsJoinADayHeld) {
    const auto entryWith = [](QList<std::pair<QString, QString>> attributes, QStringList elements) {
        auto entry = std::make_unique<PimDateEntry>(20230704);
        entry->setForeignXml(ForeignXml{std::move(attributes), std::move(elements)});
        return entry;
    };
    dateEntries().insert(entryWith({{"mood", "calm"}, {"src", "phone"}}, {"<a/>"}));
    std::vector<std::unique_ptr<PimDateEntry>> read;
    read.push_back(std::make_unique<PimDateEntry>(20230701));
    read.push_back(entryWith({{"mood", "sad"}, {"src", "phone"}, {"id", "7"}},
                             {"<ledger amount=\"12\">rent</ledger>", "<a/>", "<a/>"}));
    const QStringList logged = dateEntries().addEntries(std::move(read));
    EXPECT_EQ(logged.join(u'\n').toStdString(),
              "Joined a repeated entry for 20230704: <ledger>, <a>, id, mood=\"sad\" dropped");
    const ForeignXml* const kept = dateEntries().findDay(20230704)->foreignXml();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->elements.join(u' ').toStdString(),
              "<a/> <ledger amount=\"12\">rent</ledger> <a/>");
    QStringList attributes;
    for (const auto& [name, value] : kept->attributes)
        attributes << name + u'=' + value;
    EXPECT_EQ(attributes.join(u' ').toStdString(), "id=7 mood=calm src=phone");
}
