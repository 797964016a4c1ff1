/*
 * Tests FindNextMatch, the find dialog's walk over a list of days, against a brute-force scan, and
 * tests the replace loop under the locale's case rules. The walk keeps its place in a
 * PimFindPosition, made of a day position, an index into g_allFields and the last range found, and
 * each call resumes after that range. When no days are left, dayPosition equals the number of
 * days. Entries come from GenerateJournal or from direct inserts into dateEntries, with the
 * journal state reset around each test.
 */
#include "PimFindWalk.h"

#include "DateEntryList.h"
#include "JournalModelGenerator.h"
#include "JournalState.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Match = std::tuple<int32_t, int, int32_t>; // day, field, location

// The dialog's walk, with one matcher for all its steps.
std::vector<Match> walk(const QList<int32_t>& days, const QString& text, bool ignoreCase) {
    std::vector<Match> matches;
    const PimTextMatcher matcher(text, ignoreCase);
    PimFindPosition at;
    // Each found range must have the search text's length; the result records the day, the field
    // number taken through g_allFields, and the offset.
    while (FindNextMatch(dateEntries(), days, matcher, at)) {
        EXPECT_EQ(at.range.length, text.size());
        matches.emplace_back(days[qsizetype(at.dayPosition)], g_allFields[at.fieldIndex],
                             at.range.location);
    }
    // After the last match, dayPosition is left one past the final day.
    EXPECT_EQ(at.dayPosition, uint64_t(days.size()));
    return matches;
}

TEST(PimFindWalk, VisitsEveryOccurrenceByDayThenFieldThenPosition) {
    ResetJournalState();
    GenerateJournal(2, 5);
    // Key 314 is 14 March, so every entry for that day holds "the" twice more through its
    // anniversary.
    g_anniversaries.insert(314, QStringLiteral("the Pi Day, the"));
    QList<int32_t> days = AllDays(dateEntries(), true);
    // A day without an entry holds no match and does not stop the walk.
    days.insert(3, 20991231);
    // The question mark is matched as plain text, the same way indexOf counts it for the expected
    // list.
    for (const auto& [text, ignoreCase] :
         {std::pair{"the", true}, std::pair{"The", false}, std::pair{"?", true}}) {
        const QString word = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        std::vector<Match> expected;
        for (const int32_t day : days) {
            const PimDateEntry* entry = dateEntries().findDay(day);
            for (const int field : g_allFields) {
                const QString value =
                    entry ? entry->fieldValue(field).value_or(QString()) : QString();
                const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
                // Occurrences are counted without overlap, resuming after each one, which is how
                // the walk advances.
                for (qsizetype at = value.indexOf(word, 0, cs); at >= 0;
                     at = value.indexOf(word, at + word.size(), cs))
                    expected.emplace_back(day, field, int32_t(at));
            }
        }
        EXPECT_EQ(walk(days, word, ignoreCase), expected);
        if (word != QStringLiteral("?")) {
            EXPECT_GT(expected.size(), 100u);
        }
    }
    // An empty search text yields no matches.
    EXPECT_TRUE(walk(days, QString(), true).empty());
    ResetJournalState();
}

TEST(PimFindWalk, AMatchOfNoLengthIsSearchedOnFromItsPlace) {
    ResetJournalState();
    auto entry = std::make_unique<PimDateEntry>(20240301);
    entry->setValue(QStringLiteral("aaa"), kFieldLunch);
    dateEntries().insert(std::move(entry));
    // What an empty replacement of the first "a" leaves: the next search
    // starts where it was, so no character is passed over.
    PimFindPosition at;
    ASSERT_TRUE(FindNextMatch(dateEntries(), {20240301}, QStringLiteral("a"), false, at));
    EXPECT_EQ(at.range.location, 0);
    // A length of zero makes the next search start at the same place, so location 0 is found
    // again, and only the following search moves on to 1.
    at.range.length = 0;
    ASSERT_TRUE(FindNextMatch(dateEntries(), {20240301}, QStringLiteral("a"), false, at));
    EXPECT_EQ(at.range.location, 0);
    ASSERT_TRUE(FindNextMatch(dateEntries(), {20240301}, QStringLiteral("a"), false, at));
    EXPECT_EQ(at.range.location, 1);
    ResetJournalState();
}

// Find and Replace's walk, replacing each match as the dialog does, under
// the locale's rules of case: Turkish "izmir" is "İZMİR" but not "IZMIR",
// and every range replaced is the one found.
TEST(PimFindWalk, ReplacingIgnoringCaseReplacesWhatTheLocalesRulesFind) {
    // Restores the default locale when the test ends, since the loop changes it.
    const ScopedLocale keptLocale;
    const struct {
        const char* locale;
        const char* find;
        const char* result;
    } cases[] = {
        {"tr_TR", "izmir", "Bursa: Bursa, IZMIR ve \u0131zm\u0131r, Bursa."},
        {"tr_TR", "IZMIR", "\u0130zmir: \u0130ZM\u0130R, Bursa ve Bursa, izmir."},
        {"en_US", "izmir", "\u0130zmir: \u0130ZM\u0130R, Bursa ve \u0131zm\u0131r, Bursa."},
    };
    const QString value =
        QString::fromUtf8("\u0130zmir: \u0130ZM\u0130R, IZMIR ve \u0131zm\u0131r, izmir.");
    // Under tr_TR, izmir matches the dotted capitals and izmir itself, while IZMIR matches the
    // dotless small letters and itself. Under en_US, izmir matches only IZMIR and izmir.
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        SCOPED_TRACE(std::string(c.locale) + ": " + c.find);
        ResetJournalState();
        auto added = std::make_unique<PimDateEntry>(20240301);
        added->setValue(value, kFieldLunch);
        PimDateEntry* entry = added.get();
        dateEntries().insert(std::move(added));
        const QString replacement = QStringLiteral("Bursa");
        const PimTextMatcher matcher(QString::fromUtf8(c.find), true);
        PimFindPosition at;
        // After each replacement the range length becomes the replacement's length, so the walk
        // resumes after the inserted text and never matches inside it.
        while (FindNextMatch(dateEntries(), {20240301}, matcher, at)) {
            entry->replaceText(g_allFields[at.fieldIndex], at.range.location, at.range.length,
                               replacement);
            at.range.length = int32_t(replacement.size());
        }
        EXPECT_EQ(entry->fieldValue(kFieldLunch), QString::fromUtf8(c.result));
    }
    ResetJournalState();
}

} // namespace
