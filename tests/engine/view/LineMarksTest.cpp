/*
 * Checks the text of knot markers, the glyphs shown for invisible characters, the placing of
 * dotted tab leaders and the leader codes. Every helper is called directly with plain numbers, so
 * no document is needed.
 */
#include "draw/LineMarks.h"

#include "layout/FormattedLine.h"

#include <gtest/gtest.h>

TEST(LineMarksTest, KnotMarkersShowTheirSignAndType) {
    // A knot marker is a sign for its class followed by the type as two uppercase hex digits, so
    // 16 shows as 10 and 11 as 0B; the character and variable-text classes give an empty string.
    const struct {
        uint32_t markClass;
        uint32_t type;
        const char16_t* text;
    } cases[] = {
        {kMarkKnotBegin, 6, u"<06"},  {kMarkKnotEnd, 6, u">06"},     {kMarkSingleKnot, 16, u"•10"},
        {kMarkSingleKnot, 5, u"•05"}, {kMarkKnotMiddle, 11, u"|0B"}, {kMarkCharacter, 6, u""},
        {kMarkVariableText, 16, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KnotMarkText(c.markClass, c.type), QString::fromUtf16(c.text))
            << c.markClass << " " << c.type;
    }
}

TEST(LineMarksTest, CharacterMarksShowTheirGlyph) {
    const struct {
        uint32_t code;
        char16_t glyph;
    } cases[] = {{0x2028, u'↩'}, {0x20, u'·'},   {9, u'→'},      {10, u'¶'}, {11, u'◻'}, {12, u'◫'},
                 {0xA0, u'_'},   {0x2011, u'_'}, {0x202F, u'_'}, {0, u'‖'},  {u'a', 0}};
    // Characters with no mark, such as a letter, give 0.
    for (const auto& c : cases) {
        EXPECT_EQ(MarkGlyph(kMarkCharacter, c.code), c.glyph) << std::hex << c.code;
    }
    // Outside the character class the result is the optional third argument, 0 when it is left
    // out.
    EXPECT_EQ(MarkGlyph(kMarkKnotBegin, 0x20), 0);
    EXPECT_EQ(MarkGlyph(0, 0x20), 0);
    EXPECT_EQ(MarkGlyph(0, 0x20, u'*'), u'*');
}

TEST(LineMarksTest, DottedLeaderOnItsGrid) {
    // A 2-point glyph in a font 20 wide, along a tab run from 40 to 100.
    LeaderPlacement placement = PlaceLeader(40, 60, 0, 2, 20, 12);
    EXPECT_FLOAT_EQ(placement.pad, 5);
    EXPECT_FLOAT_EQ(placement.step, 12);
    // The positions lie on a 12-point grid measured from the third argument; with 0 they fall at
    // 48 to 84.
    EXPECT_EQ(placement.positions, (std::vector<float>{48, 60, 72, 84}));
    // Anchored at the line box, not at the run.
    placement = PlaceLeader(40, 60, 10, 2, 20, 12);
    // Moving the anchor to 10 shifts each position by 10 modulo 12, from 48 to 46 and so on.
    EXPECT_EQ(placement.positions, (std::vector<float>{46, 58, 70, 82}));
    // A font without a bounding box pads by its size; steps are at least 9.
    placement = PlaceLeader(0, 30, 0, 1, 0, 8);
    EXPECT_FLOAT_EQ(placement.pad, 2.5f);
    EXPECT_FLOAT_EQ(placement.step, 9);
    EXPECT_EQ(placement.positions, (std::vector<float>{0, 9, 18}));
    // No room for one glyph.
    EXPECT_TRUE(PlaceLeader(40, 5, 0, 2, 20, 12).positions.empty());
}

TEST(LineMarksTest, LeaderGlyphsByCode) {
    const char16_t expected[] = {0, u'.', u'-', u'=', 0, 0, 0, 0};
    for (uint32_t leader = 0; leader < 8; ++leader) {
        EXPECT_EQ(LeaderChar(leader), expected[leader]) << leader;
        // TabLeader reads the leader from bit 26 up; setting all 26 low bits shows they are
        // ignored. Only codes 1, 2 and 3 have glyphs.
        EXPECT_EQ(TabLeader(leader << 26 | 0x3FFFFFF), leader);
    }
}
