/*
 * Tests ShouldShowField, which decides from a filter mask whether a field row, or the picture or
 * weather column, is shown for an entry. Field bits select rows, separate flags select the two
 * columns and the rows-with-values mode, and showAll overrides the mask entirely.
 */
#include "PimFieldFilter.h"

#include "JournalState.h"
#include "PimDateEntry.h"
#include "PimFields.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t bit(int field) {
    return 1u << field;
}

class FieldFilter : public ::testing::Test {
protected:
    void SetUp() override { ResetJournalState(); }
    void TearDown() override { ResetJournalState(); }

    // Passes the fixture's entry and g_gridEntries, so values set on m_entry change what the
    // rows-with-values mode shows.
    bool shows(uint32_t mask, int field, bool showAll = false) const {
        return ShouldShowField(mask, field, m_entry, showAll, g_gridEntries);
    }

    PimDateEntry m_entry{20240115};
};

// A zero mask shows every row except Picture, and it shows both columns.
TEST_F(FieldFilter, ZeroShowsEverythingButThePictureField) {
    for (int field = 0; field < kJournalFieldCount; ++field)
        EXPECT_EQ(shows(0, field), field != kFieldPicture) << field;
    EXPECT_TRUE(shows(0, kSlotPictureColumn));
    EXPECT_TRUE(shows(0, kSlotWeatherColumn));
}

TEST_F(FieldFilter, FieldBitsShowTheirRowsAndTheColumnsTheirBits) {
    const uint32_t mask = bit(kFieldDate) | bit(kFieldBreakfast) | kFilterWeatherColumn;
    EXPECT_TRUE(shows(mask, kFieldDate));
    EXPECT_TRUE(shows(mask, kFieldBreakfast));
    EXPECT_FALSE(shows(mask, kFieldEvents));
    EXPECT_TRUE(shows(mask, kSlotWeatherColumn));
    EXPECT_FALSE(shows(mask, kSlotPictureColumn));
    // Without bit 29 the Picture field shows its check mark.
    EXPECT_FALSE(shows(mask, kFieldPicture));
    EXPECT_TRUE(shows(mask | bit(kFieldPicture), kFieldPicture));
    EXPECT_FALSE(shows(mask | bit(kFieldPicture) | kFilterPictureColumn, kFieldPicture));
    // The entry shown in full ignores the mask.
    EXPECT_TRUE(shows(mask, kFieldEvents, true));
}

// Date always shows in this mode. The Breakfast row stays hidden until some meal has a value;
// Lunch holding Soup is enough to show it.
TEST_F(FieldFilter, RowsWithValuesShowRowZeroAndTheRowsThatHoldOne) {
    const uint32_t mask = kFilterRowsWithValues;
    EXPECT_TRUE(shows(mask, kFieldDate));
    EXPECT_FALSE(shows(mask, kFieldBreakfast));
    m_entry.setValue(QStringLiteral("Soup"), kFieldLunch);
    EXPECT_TRUE(shows(mask, kFieldDate));
    EXPECT_TRUE(shows(mask, kFieldBreakfast)); // the meals row asks by its first field
    EXPECT_FALSE(shows(mask, kFieldEvents));
    EXPECT_FALSE(shows(mask, kSlotPictureColumn));
    EXPECT_TRUE(shows(mask | kFilterPictureColumn | kFilterWeatherColumn, kSlotPictureColumn));
    EXPECT_TRUE(shows(mask | kFilterPictureColumn | kFilterWeatherColumn, kSlotWeatherColumn));
}

} // namespace
