/*
 * Checks LayoutDayFields, which turns one day entry and a PimDayLayoutParams into per-slot
 * rectangles, text, highlight and acronym marks, a disclosure slot, a focus field and a total
 * height. The fixture's params() fixes label height 14, line height 15 and one font, so the
 * constants below let each expected rectangle be worked out by hand from bands, rows and 1-point
 * gaps. The tests cover the column widths, row 0's percentage widths, wrapping heights, the row
 * filter and its disclosure triangle, find highlights, acronym marks, the editability and popup
 * rules, and a filter supplied by PimWindowController.
 */
#include "day/PimDayLayout.h"

#include "DateEntryList.h"
#include "Fonts.h"
#include "JournalListFixture.h"
#include "JournalState.h"
#include "MKTextHelpers.h"
#include "PimDateEntry.h"
#include "window/PimAppController.h"
#include "window/PimWindowController.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// kLabel and kLine reach the layout as labelHeight and lineHeight through params(), so every
// expected coordinate below is built from these two values.
constexpr double kLabel = 14;
constexpr double kLine = 15;
// With kLine 15 a one-line row is 21 tall; the same 6 is added to the text height of wrapping
// fields.
constexpr double kRow = kLine + 6;   // a one-line row's cells
// Each shown row sits under one band, so the first row's top is 15 and each later top adds every
// band and row height above it.
constexpr double kBand = kLabel + 1; // the label band and the point under it

// One expected cell of a row: the slot index, its left edge and its width. y and height are passed
// per call because all cells in a row share them.
struct Cell {
    int field;
    double x;
    double width;
};

class DayLayout : public JournalList {
protected:
    // Shows the rows whose first field is in `rows`, and the columns in it.
    PimDayLayoutParams params(double width, std::set<int> rows, bool printing = false) const {
        PimDayLayoutParams p;
        p.width = width;
        p.printing = printing;
        p.labelHeight = kLabel;
        p.lineHeight = kLine;
        // A fixed family and size, so the StringHeightInWidth results the tests compute use the
        // same metrics as the layout.
        p.font = FontWithPointSize(QStringLiteral("DejaVu Sans"), 12);
        p.grid = g_gridEntries;
        // The set is captured by value, so the filter stays valid after the caller's set is gone.
        p.showField = [rows](int field) { return rows.contains(field); };
        return p;
    }
    // Every row the tests name plus both column slots, so allRows() also turns on the picture and
    // weather columns.
    static std::set<int> allRows() {
        return {kFieldDate,     kFieldEvents,    kFieldMilestones,   kFieldAppointments,
                kFieldProject1, kFieldMovies,    kFieldPlays,        kFieldBooks,
                kFieldGifts,    kFieldBreakfast, kSlotPictureColumn, kSlotWeatherColumn};
    }
    // ASSERT stops on a missing slot before its rect is read; the streamed field index names the
    // failing cell.
    static void expectCells(const PimDayLayout& layout, const std::vector<Cell>& cells, double y,
                            double height) {
        for (const Cell& c : cells) {
            ASSERT_TRUE(layout.slots[c.field]) << c.field;
            EXPECT_EQ(layout.slots[c.field]->rect, QRectF(c.x, y, c.width, height)) << c.field;
        }
    }
    // Collects the index of every filled slot, which RowsFollowTheFilter compares whole with its
    // expected set.
    static std::set<int> present(const PimDayLayout& layout) {
        std::set<int> fields;
        for (int i = 0; i < kFieldSlotCount; ++i) {
            if (layout.slots[i])
                fields.insert(i);
        }
        return fields;
    }
    // gtest builds a new fixture for each TEST_F, so each test starts from an entry with no values
    // and no image path.
    PimDateEntry m_entry{20240115};
};

// In each case the picture column lies flush right from the top, and the 56-wide weather column
// lies just left of it; the table gives the expected picture widths for screen and paper.
TEST_F(DayLayout, ColumnsTakeAThirdOfTheWidthBetweenTheirLimits) {
    const struct {
        double width;
        bool printing;
        double picture;
    } cases[] = {{500, false, 200}, {1000, false, 330}, {2000, false, 600},
                 {500, true, 150},  {800, true, 200},   {2400, true, 450}};
    // On paper only a day with a picture has the column.
    m_entry.setImagePath(QStringLiteral("/tmp/picture.jpg"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const PimDayLayout layout =
            LayoutDayFields(m_entry, params(c.width, allRows(), c.printing));
        ASSERT_TRUE(layout.slots[kSlotPictureColumn]);
        ASSERT_TRUE(layout.slots[kSlotWeatherColumn]);
        // The columns stop one point above the layout's height: (height - 2) + 1.
        const double bottom = layout.height - 2;
        EXPECT_EQ(layout.slots[kSlotPictureColumn]->rect,
                  QRectF(c.width - c.picture, 0, c.picture, bottom + 1));
        EXPECT_EQ(layout.slots[kSlotWeatherColumn]->rect,
                  QRectF(c.width - c.picture - 56, 0, 56, bottom + 1));
        // The rows end where the weather column begins.
        EXPECT_EQ(layout.slots[kFieldWeather]->rect.right(), c.width - c.picture - 56 - 1);
    }
    // A printed day without one gives the column's width to its fields.
    m_entry.setImagePath(std::nullopt);
    const PimDayLayout paper = LayoutDayFields(m_entry, params(800, allRows(), true));
    EXPECT_FALSE(paper.slots[kSlotPictureColumn]);
    EXPECT_FALSE(paper.slots[kFieldPicture]);
    // Without the picture column the right edge is 800 - 56 = 744, and Weather ends one point
    // short of it, at 743.
    EXPECT_EQ(paper.slots[kFieldWeather]->rect.right(), 800 - 56 - 1);
    // The same entry laid out for the screen still gets the column, so only printing drops it for
    // a day without a picture.
    EXPECT_TRUE(LayoutDayFields(m_entry, params(800, allRows(), false)).slots[kSlotPictureColumn]);
}

TEST_F(DayLayout, NormalGridAtAThousandPoints) {
    // A value in Breakfast lets the test check that slot text comes from the entry.
    m_entry.setValue(QStringLiteral("Toast"), kFieldBreakfast);
    const PimDayLayout layout = LayoutDayFields(m_entry, params(1000, allRows()));
    // Right edge 1000 - 330 - 56 = 614; row 0 counts 8 cells though Picture
    // is dropped for the column: widths are taken from 614 - 1 - 8, less the
    // 18 points of the Flags pull-down, which go to Flags on top of its share.
    expectCells(layout,
                {{kFieldDate, 1, 205},
                 {kFieldHome, 207, 41},
                 {kFieldFlags, 249, 41 + kFlagsPullDownRoom},
                 {kFieldFun, 309, 41},
                 {kFieldExercise, 351, 41},
                 {kFieldWeight, 393, 41},
                 {kFieldWeather, 435, 178}},
                kBand, kRow);
    EXPECT_FALSE(layout.slots[kFieldPicture]);

    // Events is empty, so its height is one empty string's height at 606 (its 612 width less the 6
    // of padding) plus 6; params(0, {}) is built only to get the font.
    const double events = StringHeightInWidth(QString(), params(0, {}).font, 606) + 6;
    expectCells(layout, {{kFieldEvents, 1, 612}}, kBand + kRow + kBand, events);
    EXPECT_EQ(layout.slots[kFieldEvents]->height, events);
    // Events' top was 15 + 21 + 15 = 51; after its height comes the band over Milestones.
    double y = 2 * (kBand) + kRow + events + kBand;
    // Two cells split 612 less a 1-point gap as 305 and 306, so Special Events ends at 613 like
    // row 0.
    expectCells(layout, {{kFieldMilestones, 1, 305}, {kFieldSpecialEvents, 307, 306}}, y, kRow);
    // Rows 3 to 6 are one-line rows; Books and Gifts wrap.
    y += 4 * (kRow + kBand) + kRow + kBand;
    // Books wraps, so its height is read back instead of assumed; only its top is checked.
    const double books = layout.slots[kFieldBooks]->rect.height();
    EXPECT_EQ(layout.slots[kFieldBooks]->rect.y(), y);
    y += books + kBand + layout.slots[kFieldGifts]->rect.height() + kBand;
    // 201 + 201 + 208 plus two 1-point gaps fill 1 to 613; Dinner takes what is left after the
    // equal shares.
    expectCells(layout,
                {{kFieldBreakfast, 1, 201}, {kFieldLunch, 203, 201}, {kFieldDinner, 405, 208}}, y,
                kRow);
    // The layout's height is the bottom of the last row plus 2, which is why the columns end at
    // height - 1.
    EXPECT_EQ(layout.height, y + kRow + 2);
    EXPECT_EQ(layout.slots[kFieldBreakfast]->text, QStringLiteral("Toast"));
    // Every row shown: no triangle. Focus on the first row after Date.
    EXPECT_FALSE(layout.slots[kSlotDisclosure]);
    EXPECT_EQ(layout.focusField, kFieldEvents);
}

TEST_F(DayLayout, WithoutThePictureColumnRowZeroKeepsThePictureField) {
    // Only the Date row is shown and neither column, so the right edge is the full 620 and Picture
    // keeps its cell; Weather gets 620 - 1 - 479 = 140.
    const PimDayLayout layout = LayoutDayFields(m_entry, params(620, {kFieldDate}));
    // floor(7 × (620 - 1 - 8 - 18) ÷ 100) = 41; Date floor(35 × 593 ÷ 100) =
    // 207; Flags 41 + 18.
    expectCells(layout,
                {{kFieldDate, 1, 207},
                 {kFieldHome, 209, 41},
                 {kFieldFlags, 251, 59},
                 {kFieldWeight, 395, 41},
                 {kFieldPicture, 437, 41},
                 {kFieldWeather, 479, 140}},
                kBand, kRow);
    // One band, one row and the 2 below it: 15 + 21 + 2 = 38.
    EXPECT_EQ(layout.height, kBand + kRow + 2);
    EXPECT_EQ(layout.focusField, kFieldDate);
}

TEST_F(DayLayout, RowsFollowTheFilter) {
    // Lunch has a value, so a hidden meals row holds something to disclose.
    m_entry.setValue(QStringLiteral("Soup"), kFieldLunch);
    const struct {
        const char* what;
        std::set<int> rows;
        std::set<int> expected;
    } cases[] = {
        // The hidden meals row holds Lunch: the triangle shows.
        {"only Date", {kFieldDate}, {4, 6, 9, 14, 16, 21, 22, 23, kSlotDisclosure}},
        {"Date and meals", {kFieldDate, kFieldBreakfast}, {3, 4, 6, 7, 9, 11, 14, 16, 21, 22, 23}},
        // Every day has a date: a hidden Date row with nothing beside the
        // date holds nothing to disclose.
        {"meals without Date", {kFieldBreakfast}, {3, 7, 11}},
        {"Events, weather column",
         {kFieldEvents, kSlotWeatherColumn},
         {kFieldEvents, kSlotWeatherColumn, kSlotDisclosure}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // None of the first three filters names a column slot, so only row fields and the triangle
        // can appear.
        const PimDayLayout layout = LayoutDayFields(m_entry, params(800, c.rows));
        EXPECT_EQ(present(layout), c.expected);
    }
    // A value beside the date in the hidden Date row does count.
    m_entry.setValue(QStringLiteral("*"), kFieldFlags);
    // Flags shares the Date row, so with Date hidden a value in it turns the triangle on even
    // though Lunch alone did in the first case.
    EXPECT_TRUE(LayoutDayFields(m_entry, params(800, {kFieldBreakfast})).slots[kSlotDisclosure]);
    // Flags is cleared again so the remaining checks see the same entry as the table.
    m_entry.setValue(QString(), kFieldFlags);

    // The first shown row starts at the top and takes the focus.
    const PimDayLayout meals = LayoutDayFields(m_entry, params(800, {kFieldBreakfast}));
    // With only the meals row shown, that row starts one band down, at 15.
    EXPECT_EQ(meals.slots[kFieldLunch]->rect.y(), kBand);
    EXPECT_EQ(meals.focusField, kFieldBreakfast);
}

TEST_F(DayLayout, DisclosureSitsAtTheRightOfTheFirstLabelBand) {
    m_entry.setValue(QStringLiteral("Soup"), kFieldLunch);
    // The weather column is shown but not the picture column, so the right edge the triangle
    // measures from is 744.
    PimDayLayoutParams p = params(800, {kFieldDate, kSlotWeatherColumn});
    const PimDayLayout layout = LayoutDayFields(m_entry, p);
    ASSERT_TRUE(layout.slots[kSlotDisclosure]);
    // Right edge 800 - 56; the 10-point triangle 1 point in, inset by 0.5.
    EXPECT_EQ(layout.slots[kSlotDisclosure]->rect, QRectF(744 - 12 + 0.5, 2.5, 9, 9));

    // A printed layout has no triangle, even with a hidden value.
    p.printing = true;
    EXPECT_FALSE(LayoutDayFields(m_entry, p).slots[kSlotDisclosure]);
    p.printing = false;
    // showAllFields shows every row and the picture column although the filter names only Date,
    // yet the triangle is still laid out.
    p.showAllFields = true;
    const PimDayLayout all = LayoutDayFields(m_entry, p);
    EXPECT_TRUE(all.slots[kSlotDisclosure]);
    EXPECT_TRUE(all.slots[kFieldEvents]);
    EXPECT_TRUE(all.slots[kSlotPictureColumn]);
    // With the picture column present the Picture field in row 0 is dropped, as in the
    // thousand-point grid.
    EXPECT_FALSE(all.slots[kFieldPicture]);
}

TEST_F(DayLayout, WrappingFieldsGrowWithTheirText) {
    const QString lines = QStringLiteral("First line\nSecond line\nThird line");
    m_entry.setValue(lines, kFieldEvents);
    m_entry.setValue(lines, kFieldBooks);
    m_entry.setValue(lines, kFieldPlays);
    PimDayLayoutParams p = params(800, allRows());
    const PimDayLayout normal = LayoutDayFields(m_entry, p);
    // 264 stands where 330 does at a thousand points; taking off 56, the 2 points of margin and 6
    // of padding gives the text width, as 612 - 6 = 606 does for Events there.
    const double tall = StringHeightInWidth(lines, p.font, 800 - 264 - 56 - 2 - 6) + 6;
    EXPECT_EQ(normal.slots[kFieldEvents]->rect.height(), tall);
    // Three lines are taller than three line heights, so the field grew instead of clipping.
    EXPECT_GT(tall, 3 * kLine);
    // Books wraps at the same width as Events and gets the same height.
    EXPECT_EQ(normal.slots[kFieldBooks]->rect.height(), tall);
    EXPECT_TRUE(normal.slots[kFieldBooks]->wraps);
    // Plays holds the same three lines but does not wrap, so it keeps the one-line height.
    EXPECT_EQ(normal.slots[kFieldPlays]->rect.height(), kRow);

    // In the compact grid Books shares row 6 with Plays and shows one line.
    p.grid = g_compactGridEntries;
    p.compact = true;
    const PimDayLayout compact = LayoutDayFields(m_entry, p);
    ASSERT_TRUE(compact.slots[kFieldBooks]);
    EXPECT_FALSE(compact.slots[kFieldBooks]->wraps);
    EXPECT_EQ(compact.slots[kFieldBooks]->rect.height(), kRow);
    EXPECT_EQ(compact.slots[kFieldBooks]->rect.y(), compact.slots[kFieldPlays]->rect.y());
    // These fields have no place in the compact grid, so they get no slot even with allRows().
    EXPECT_FALSE(compact.slots[kFieldAppointments]);
    EXPECT_FALSE(compact.slots[kFieldConcerts]);
    EXPECT_FALSE(compact.slots[kFieldMilestones]);
}

TEST_F(DayLayout, FindTextIsMarkedWhereverItOccurs) {
    m_entry.setValue(QStringLiteral("Lunch at the lunch bar"), kFieldLunch);
    PimDayLayoutParams p = params(800, allRows());
    p.findText = QStringLiteral("lunch");
    const PimDayLayout found = LayoutDayFields(m_entry, p);
    // params() leaves ignoreCase at its default, and these results show it matches both cases:
    // "Lunch" at 0 and "lunch" at 13, each 5 long.
    ASSERT_EQ(found.slots[kFieldLunch]->highlights.size(), 2);
    EXPECT_EQ(found.slots[kFieldLunch]->highlights[0].location, 0);
    EXPECT_EQ(found.slots[kFieldLunch]->highlights[1].location, 13);
    EXPECT_EQ(found.slots[kFieldLunch]->highlights[1].length, 5);
    // Dinner has a slot but no text, so no marks.
    EXPECT_TRUE(found.slots[kFieldDinner]->highlights.isEmpty());
    p.ignoreCase = false;
    // Matching case exactly leaves only the lower-case "lunch".
    EXPECT_EQ(LayoutDayFields(m_entry, p).slots[kFieldLunch]->highlights.size(), 1);
}

TEST_F(DayLayout, AcronymsAreWholeWordsOfLettersMarksDigitsAndAmpersands) {
    const QString cafe = QStringLiteral("CAFE\u0301"); // E and a combining acute accent
    // Two keys differ only in the accent, so the test shows which one a word that carries the
    // accent matches.
    g_acronyms = {{cafe, QStringLiteral("Club of Amateur Film Enthusiasts")},
                  {QStringLiteral("CAFE"), QStringLiteral("Coffee")},
                  {QStringLiteral("AT&T"), QStringLiteral("the telephone company")},
                  {QStringLiteral("B2"), QStringLiteral("a bomber")}};
    m_entry.setValue(QStringLiteral("The %1 met, AT&T called, B2s flew").arg(cafe), kFieldEvents);
    PimDayLayoutParams p = params(800, allRows());
    // Acronym marks are only made with showAcronyms set.
    p.showAcronyms = true;
    const PimDayLayout layout = LayoutDayFields(m_entry, p);
    const QList<PimAcronymMark>& marks = layout.slots[kFieldEvents]->acronyms;
    // "B2s" is not marked because its whole word is not "B2", and plain "CAFE" does not match
    // because the accent is part of the word.
    ASSERT_EQ(marks.size(), 2);
    // The accent belongs to its word: the whole word is the acronym.
    EXPECT_EQ(marks[0].start, 4);
    EXPECT_EQ(marks[0].length, 5);
    EXPECT_EQ(marks[0].expansion, QStringLiteral("Club of Amateur Film Enthusiasts"));
    // "The " is 4, the accented word 5 and " met, " 6, so AT&T starts at 15 and is 4 long, the
    // ampersand counting as a word character.
    EXPECT_EQ(marks[1].start, 15);
    EXPECT_EQ(marks[1].length, 4);
    // These are the character rules the marks above depend on: a combining mark is a word
    // character, a hyphen or a space is not.
    EXPECT_TRUE(IsAcronymCharacter(QChar(0x0301)));
    EXPECT_TRUE(IsAcronymCharacter(QChar(0x0663)));
    EXPECT_FALSE(IsAcronymCharacter(QChar(u'-')));
    EXPECT_FALSE(IsAcronymCharacter(QChar(u' ')));
}

TEST(DayLayoutRules, EditableFieldsAndThePopupRectangle) {
    // The two flags are passed as they stand: Movies is editable with (false, true) but not with
    // (true, false), Books never with (false, true), and Picture and its column never with either
    // false.
    EXPECT_TRUE(IsFieldEditable(kFieldDate, false, false));
    EXPECT_TRUE(IsFieldEditable(kFieldMovies, false, true));
    EXPECT_FALSE(IsFieldEditable(kFieldMovies, true, false));
    EXPECT_FALSE(IsFieldEditable(kFieldBooks, false, true));
    EXPECT_FALSE(IsFieldEditable(kFieldPicture, false, false));
    EXPECT_FALSE(IsFieldEditable(kSlotPictureColumn, false, false));
    // Worked case: the popup sits 15 in from the right edge (140 - 15 = 125) and 3 below the top
    // (23), and is 12 by 15.
    EXPECT_EQ(PopupRectForField(QRectF(100, 20, 40, 21)), QRectF(125, 23, 12, 15));
}

// The window controller's filter 0x80000000 with a day that has only Lunch:
// the Date row and the meals row.
class DayLayoutWithController : public JournalList {};

TEST_F(DayLayoutWithController, RowsWithValuesShowDateAndTheMealsRow) {
    PimWindowController controller;
    controller.setFieldMask(0x80000000u);
    PimDateEntry& lunch = addEntry(20240115);
    lunch.setValue(QStringLiteral("Soup"), kFieldLunch);
    PimDateEntry& empty = addEntry(20240116);

    for (PimDateEntry* entry : {&lunch, &empty}) {
        // The params come from the app's current settings at 900 wide; only showField is replaced,
        // by the controller's decision for this entry.
        PimDayLayoutParams p = CurrentDayLayoutParams(900, false, false);
        // The lambda captures entry and controller by reference; it is only used inside this
        // iteration, while both are alive.
        p.showField = [&](int field) { return controller.shouldShowField(field, *entry); };
        const PimDayLayout layout = LayoutDayFields(*entry, p);
        EXPECT_TRUE(layout.slots[kFieldDate]);
        // Lunch and Breakfast share the meals row, so both appear only for the day that holds
        // Soup, and neither for the empty day.
        EXPECT_EQ(bool(layout.slots[kFieldLunch]), entry == &lunch);
        EXPECT_EQ(bool(layout.slots[kFieldBreakfast]), entry == &lunch);
        EXPECT_FALSE(layout.slots[kFieldEvents]);
        // Although the layout is 900 wide, the picture column is not shown under this filter.
        EXPECT_FALSE(layout.slots[kSlotPictureColumn]);
    }
}

} // namespace
