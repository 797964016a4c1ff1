/*
 * Checks the text that variable knots show: dates and times in each format from the document's
 * stored date and time, and a bookref variable that shows the text of the bookmark its guid entry
 * names. bookmarkAndVariable builds a bookmark from three markers around some text, followed by a
 * variable marker, and points the variable at guid entry 0. variableText reads the variable back
 * through FetchKnot and GetVariableUstring. The other tests cover cutting long text to 255 units,
 * a bookmark lost through an edit, IdentifyBookmarks rebuilding the guid table, and month numbers
 * outside 1 to 12.
 */
#include "text/Bookmarks.h"
#include "EngineDocs.h"
#include "text/Knots.h"
#include "text/Replace.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace std::string_view_literals;

namespace {

// A bookmark over `shown`, then a bookref variable pointing at it.
KorvelDocPtr bookmarkAndVariable(const QString& shown) {
    // Layout: the bookmark's first marker, the guid letter, the middle marker, the shown text, the
    // closing marker, the variable marker, then a newline. For "Chapter one" the text before the
    // two zeros is 14 units long, so last is kMainStart + 14.
    constexpr std::u16string_view head = u"\u0000g\u0000"sv;
    QString text = QString::fromUtf16(head.data(), static_cast<qsizetype>(head.size())) + shown;
    // last is taken before the two zeros are appended, so it is the cp of the bookmark's closing
    // marker, and the variable marker follows at last + 1.
    const auto last = kMainStart + static_cast<uint32_t>(text.size());
    text += QChar(0x0000);
    text += QChar(0x0000);
    text += QStringLiteral("\n");
    KorvelDocPtr doc = MakeDocument(text, {{kMainStart, kBookmarkKnot, kFirstKink},
                                           {kMainStart + 2, kBookmarkKnot, kMiddleKink},
                                           {last, kBookmarkKnot, kLastKink},
                                           {last + 1, kVariableKnot, kSingleKink}});
    const uint32_t zero = 0;
    // Guid entry 0 gets the text "g", matching the letter between the first two markers; setting b
    // to 0 points the variable at that entry.
    doc->bookmarkGuids->addEntry(&zero, QStringLiteral("g"));
    // The entry is looked up through the knot index at the variable's cp and cast so that its kind
    // (a) and guid index (b) can be set.
    auto* variable =
        static_cast<KnotEntry*>(doc->knots->entryAtIndex(KnotIndexAtCp(doc.get(), last + 1)));
    variable->a = kBookrefVariable;
    variable->b = 0;
    return doc;
}

QString variableText(KorvelDoc* doc) {
    const uint32_t cp = static_cast<uint32_t>(doc->userLength) - 2;
    KnotRecord record;
    FetchKnot(doc, cp, &record, kVariableKnot);
    VariableText buffer{};
    GetVariableUstring(record, nullptr, &buffer);
    // The buffer's first unit holds the length and the text follows from index 1.
    return QString::fromUtf16(buffer.data() + 1, buffer[0]);
}

} // namespace

TEST(Variables, DatesAndTimesInEveryFormat) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    // The date is stored as yyyymmdd and the time as seconds since midnight: 21*3600 + 5*60 + 7 =
    // 75907, which is shown as 9:05:07 pm. Format 5 puts the day before the month, formats 2 and 8
    // are not listed, and the unknown type 3 gives "?".
    doc->docDate = 20240105;
    doc->docTime = 21 * 3600 + 5 * 60 + 7;
    const struct {
        uint32_t type;
        int32_t format;
        const char* text;
    } cases[] = {
        {kDateVariable, 0, "January 5, 2024"},
        {kDateVariable, 1, "Jan 5, 2024"},
        {kDateVariable, 3, "2024 January 5"},
        {kDateVariable, 4, "2024 Jan 5"},
        {kDateVariable, 5, "5/1/2024"},
        {kDateVariable, 6, "2024/1/5"},
        {kDateVariable, 7, "20240105"},
        {kDateVariable, 9, "2024 Jan 5"},
        {kTimeVariable, 0, "9:05"},
        {kTimeVariable, 1, "9:05:07"},
        {kTimeVariable, 2, "9:05 pm"},
        {kTimeVariable, 3, "9:05:07 pm"},
        {kTimeVariable, 4, "21:05"},
        {kTimeVariable, 5, "21:05:07"},
        {kTimeVariable, 6, "210507"},
        {3, 0, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariableString(doc.get(), nullptr, 0, c.type, c.format, kNone),
                  QString::fromLatin1(c.text))
            << c.type << " " << c.format;

    // Midnight (0 s) shows as 12:00:00 am and noon (43200 s) as 12:00 pm; 46800 s, 13:00, shows as
    // 1:00 in the 12-hour format without a suffix.
    const struct {
        uint32_t seconds;
        int32_t format;
        const char* text;
    } clock[] = {{0, 3, "12:00:00 am"}, {43200, 2, "12:00 pm"}, {46800, 0, "1:00"}};
    for (const auto& c : clock) {
        doc->docTime = c.seconds;
        EXPECT_EQ(VariableString(doc.get(), nullptr, 0, kTimeVariable, c.format, kNone),
                  QString::fromLatin1(c.text));
    }
}

TEST(Variables, BookrefShowsTheBookmarkTextOrQuestionMarks) {
    KorvelDocPtr doc = bookmarkAndVariable(QStringLiteral("Chapter one"));
    EXPECT_EQ(variableText(doc.get()), QStringLiteral("Chapter one"));

    KorvelDocPtr empty = bookmarkAndVariable(QString());
    EXPECT_EQ(variableText(empty.get()), QStringLiteral("???"));

    ASSERT_TRUE(ReplaceRangeSimple({doc.get(), kMainStart, kMainStart + 1}, nullptr, nullptr, 0));
    EXPECT_EQ(BookmarkIndexForGuidIndex(doc.get(), 0), kNone);
    EXPECT_EQ(variableText(doc.get()), QStringLiteral("???"));
}

TEST(Variables, ALongTextIsCutTo255UnitsWithAClosingZero) {
    KorvelDocPtr doc = bookmarkAndVariable(QString(300, u'x'));
    const uint32_t cp = static_cast<uint32_t>(doc->userLength) - 2;
    KnotRecord record;
    FetchKnot(doc.get(), cp, &record, kVariableKnot);
    // The buffer is filled with 0xFFFF first so that the zero after the text must really be
    // written. Of 300 x's only 255 are kept: the length unit is 255, the last x sits at 255 and
    // the zero at 256.
    VariableText buffer;
    buffer.fill(0xFFFF);
    GetVariableUstring(record, nullptr, &buffer);
    EXPECT_EQ(buffer[0], 255);
    EXPECT_EQ(buffer[255], u'x');
    EXPECT_EQ(buffer[256], 0);
}

TEST(Variables, IdentifyBookmarksAddsOnlyMissingEntries) {
    KorvelDocPtr doc = bookmarkAndVariable(QStringLiteral("t"));
    // With entry 0 already present, nothing is added. After the table is cleared, one entry is
    // added back, with the guid text "g" read from the document, and guid 0 maps to bookmark 0
    // again.
    IdentifyBookmarks(doc.get());
    EXPECT_EQ(doc->bookmarkGuids->count(), 1u);
    doc->bookmarkGuids->deleteAllEntries();
    IdentifyBookmarks(doc.get());
    ASSERT_EQ(doc->bookmarkGuids->count(), 1u);
    EXPECT_EQ(doc->bookmarkGuids->stringAtIndex(0), QStringLiteral("g"));
    EXPECT_EQ(BookmarkIndexForGuidIndex(doc.get(), 0), 0u);
}

TEST(Variables, AMonthOutsideTheYearHasAnEmptyName) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    // Months 13, 0 and 99 give an empty name while the rest of the format stays, hence the leading
    // space and the double space in "2024  5".
    const struct {
        int32_t date;
        int32_t format;
        const char* text;
    } cases[] = {
        {20241305, 0, " 5, 2024"}, {20241305, 1, " 5, 2024"}, {20240005, 3, "2024  5"},
        {20240005, 4, "2024  5"},  {20249905, 9, "2024  5"},
    };
    for (const auto& c : cases) {
        doc->docDate = c.date;
        EXPECT_EQ(VariableString(doc.get(), nullptr, 0, kDateVariable, c.format, kNone),
                  QString::fromLatin1(c.text))
            << c.date << " " << c.format;
    }
}
