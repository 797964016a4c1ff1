/*
 * Checks how character records become measured, broken and drawn lines. A test builds a
 * LineSegment from runs of text, each run with a character PropertyRecord. EndLineSegment then
 * fits the segment to a width, given the cp where its line starts. It returns true when everything
 * fitted; otherwise it leaves fittedLength, width and metrics for the part that did. Other tests
 * cover font choice from a record (FontForProperties, BoldMemberStyle), the global font-name list
 * and the format derived from a record. The fixture resets the global font list before and after
 * each test, so font indexes always start from the same state.
 */
#include "text/LineSegments.h"
#include "properties/FontNames.h"
#include "MKKernel.h"
#include "properties/Properties.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>

namespace {

class LineSegmentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // After the reset the list is empty, so DejaVu Sans gets index 0 and becomes chr's default
        // font.
        ResetFontNames();
        m_dejaVu = static_cast<uint16_t>(IndexOfFont(QStringLiteral("DejaVu Sans")));
    }
    void TearDown() override { ResetFontNames(); }

    // Builds a character record on base properties. Size is in quarter points, so 48 is 12 pt, and
    // the font defaults to DejaVu Sans.
    PropertyRecord chr(uint16_t quarters = 48, std::optional<uint16_t> font = {}) const {
        PropertyRecord record;
        SetBaseProperties(kCharGroup, &record);
        record.body.chr.font = font.value_or(m_dejaVu);
        record.body.chr.size = quarters;
        return record;
    }

    // A segment of `text` covering cps from `firstCp`, one cp a unit.
    std::unique_ptr<LineSegment> segment(const QString& text, int32_t firstCp = 0,
                                         uint32_t sequence = 0, uint16_t quarters = 48,
                                         std::optional<uint16_t> font = {}) const {
        // Sequence 0 makes the segment the first item on its line; the breaking tests below depend
        // on this.
        std::unique_ptr<LineSegment> s = NewLineSegment(firstCp, sequence);
        // The run covers one cp per UTF-16 unit, from firstCp to firstCp plus the text length.
        AddRunToLineSegment(s.get(), reinterpret_cast<const char16_t*>(text.utf16()),
                            uint32_t(text.size()), firstCp, firstCp + int32_t(text.size()),
                            chr(quarters, font));
        return s;
    }

    float widthOf(const QString& text, uint16_t quarters = 48) const {
        std::unique_ptr<LineSegment> s = segment(text, 0, 0, quarters);
        // A width of 100000 holds any text used here, so width is the whole text's natural width.
        EndLineSegment(s.get(), 0, nullptr, 100000);
        return s->width;
    }

    uint16_t m_dejaVu = 0;
};

// Draws the segment's line onto a white 300 by 50 image with its origin at (4, 36), so two
// segments can be compared pixel by pixel.
QImage render(const LineSegment& segment) {
    QImage image(300, 50, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    segment.line->draw(painter, QPointF(4, 36));
    return image;
}

} // namespace

TEST_F(LineSegmentsTest, FortyNineQuarterPointsMeasureWiderThanFortyEight) {
    const QString text = QStringLiteral("Quarter points");
    // Widths grow with every quarter point, so sizes are not rounded to whole points.
    EXPECT_GT(widthOf(text, 49), widthOf(text, 48));
    EXPECT_GT(widthOf(text, 50), widthOf(text, 49));
}

TEST_F(LineSegmentsTest, NonBreakingAndSoftHyphensShowPlainHyphens) {
    // A family without a glyph for U+2011, so that only the plain hyphen
    // looks like one.
    const auto gothic = static_cast<uint16_t>(IndexOfFont(QStringLiteral("URW Gothic")));
    std::unique_ptr<LineSegment> nonBreaking =
        segment(QStringLiteral("well\u2011known"), 0, 0, 48, gothic);
    std::unique_ptr<LineSegment> plain = segment(QStringLiteral("well-known"), 0, 0, 48, gothic);
    // Both texts fit in 1000, so EndLineSegment returns true.
    EXPECT_TRUE(EndLineSegment(nonBreaking.get(), 0, nullptr, 1000));
    EXPECT_TRUE(EndLineSegment(plain.get(), 0, nullptr, 1000));
    EXPECT_FLOAT_EQ(nonBreaking->width, plain->width);
    // Equal pixels show that the non-breaking hyphen is drawn as a plain hyphen.
    EXPECT_EQ(render(*nonBreaking), render(*plain));
    EXPECT_FALSE(nonBreaking->string); // released once the line is made

    const float hyphenated = widthOf(QStringLiteral("hyphen-"));
    std::unique_ptr<LineSegment> soft = segment(QStringLiteral("hyphen\u00ADation"), 0, 1);
    // The room is one more than "hyphen-", too little for the whole word, so the break falls at
    // the soft hyphen. Seven units fit, "hyphen" plus the soft hyphen, and the width is that of a
    // visible hyphen after the word.
    EXPECT_FALSE(EndLineSegment(soft.get(), 0, nullptr, hyphenated + 1));
    EXPECT_EQ(soft->fittedLength, 7u);
    EXPECT_FLOAT_EQ(soft->width, hyphenated);
    // Inside a line it shows nothing.
    EXPECT_FLOAT_EQ(widthOf(QStringLiteral("hyph\u00ADen")), widthOf(QStringLiteral("hyphen")));
    std::unique_ptr<LineSegment> shown = segment(QStringLiteral("hyphen-"));
    EndLineSegment(shown.get(), 0, nullptr, 1000);
    // The broken segment draws exactly like the plain text "hyphen-".
    EXPECT_EQ(render(*soft), render(*shown));
}

// A character wider than the line stays only on a line that has nothing
// before it: as the line's first item, also where hidden text (a heading's
// bookmark, cps 20 to 24) stands between the line's start and it.
TEST_F(LineSegmentsTest, ACharacterWiderThanTheLineGoesOnlyAtItsStart) {
    // Each case gives the segment's first cp, its sequence and the units expected to fit; the line
    // starts at cp 20 in every case.
    const struct {
        int32_t firstCp;
        uint32_t sequence;
        uint32_t fitted;
    } cases[] = {{20, 0, 1}, {20, 1, 0}, {25, 0, 1}, {25, 1, 0}};
    for (const auto& c : cases) {
        // A "W" at 400 quarter points, 100 pt, is far wider than the width of 10 given below.
        std::unique_ptr<LineSegment> s = segment(QStringLiteral("W"), c.firstCp, c.sequence, 400);
        // EndLineSegment returns true only when the character was kept.
        EXPECT_EQ(EndLineSegment(s.get(), 20, nullptr, 10), c.fitted == 1) << c.firstCp;
        EXPECT_EQ(s->fittedLength, c.fitted) << c.firstCp << " " << c.sequence;
    }
}

TEST_F(LineSegmentsTest, BreaksAfterSpacesAndInsideWordsTooLong) {
    const float hello = widthOf(QStringLiteral("Hello "));
    std::unique_ptr<LineSegment> s = segment(QStringLiteral("Hello wonderful world"));
    // With room for "Hello " plus one, the break goes after the space. Six units fit, and the
    // width equals "Hello " measured alone.
    EXPECT_FALSE(EndLineSegment(s.get(), 0, nullptr, hello + 1));
    EXPECT_EQ(s->fittedLength, 6u);
    EXPECT_GT(s->trailingWhitespace, 0);
    EXPECT_FLOAT_EQ(s->width, hello);

    std::unique_ptr<LineSegment> word = segment(QStringLiteral("Incomprehensibilities"));
    // A single word longer than the line is cut inside the word rather than kept whole.
    EXPECT_FALSE(EndLineSegment(word.get(), 0, nullptr, hello));
    EXPECT_GT(word->fittedLength, 1u);
    EXPECT_LT(word->fittedLength, 10u);

    // After other text a break before a dash moves back after the space
    // before it; at the line's start it stays.
    const QString dashed = QStringLiteral("ab cd\u2014ef");
    const float abcd = widthOf(QStringLiteral("ab cd"));
    // The line starts at cp 0 and this segment at 5 with sequence 1, so other text comes before
    // it. The break before the dash therefore moves back to after "ab ", and 3 units fit.
    std::unique_ptr<LineSegment> later = segment(dashed, 5, 1);
    EXPECT_FALSE(EndLineSegment(later.get(), 0, nullptr, abcd + 1));
    EXPECT_EQ(later->fittedLength, 3u);
    std::unique_ptr<LineSegment> first = segment(dashed, 5, 0);
    // Here the line starts at the segment's own cp 5 and sequence is 0. The break stays before the
    // dash, and all 5 units of "ab cd" fit.
    EXPECT_FALSE(EndLineSegment(first.get(), 5, nullptr, abcd + 1));
    EXPECT_EQ(first->fittedLength, 5u);
    EXPECT_GT(later->ascent, 8);
    EXPECT_GT(later->descent, 2.5);
}

TEST_F(LineSegmentsTest, AnObjectsTextIsNeverSplit) {
    const QString before = QStringLiteral("ab ");
    const QString variable = QStringLiteral("variable text");
    // The second run holds 13 units of text but covers only cps 13 to 14, a single cp, so its text
    // stands for one object.
    std::unique_ptr<LineSegment> s = NewLineSegment(10, 1);
    AddRunToLineSegment(s.get(), reinterpret_cast<const char16_t*>(before.utf16()), 3, 10, 13,
                        chr());
    AddRunToLineSegment(s.get(), reinterpret_cast<const char16_t*>(variable.utf16()),
                        uint32_t(variable.size()), 13, 14, chr());
    // One piece per run.
    ASSERT_EQ(s->pieces->size(), 2u);
    // The room holds "ab variable ", but the object's text is not cut: the segment stops after "ab
    // ", 3 units.
    EXPECT_FALSE(EndLineSegment(s.get(), 0, nullptr, widthOf(QStringLiteral("ab variable "))));
    EXPECT_EQ(s->fittedLength, 3u);
    // FreeLineSegment releases the line and the pieces and leaves their pointers null; the segment
    // itself stays owned by s.
    FreeLineSegment(s.get());
    EXPECT_FALSE(s->line);
    EXPECT_FALSE(s->pieces);
}

TEST_F(LineSegmentsTest, PositionsOfStringIndexes) {
    std::unique_ptr<LineSegment> s = segment(QStringLiteral("abc def"));
    ASSERT_TRUE(EndLineSegment(s.get(), 0, nullptr, 1000));
    // A null line gives position 0, and an index past the end gives the full width.
    EXPECT_EQ(PositionOfLineSegmentIndex(nullptr, 3), 0);
    EXPECT_EQ(PositionOfLineSegmentIndex(s->line.get(), 0), 0);
    EXPECT_FLOAT_EQ(PositionOfLineSegmentIndex(s->line.get(), 3), widthOf(QStringLiteral("abc")));
    EXPECT_FLOAT_EQ(PositionOfLineSegmentIndex(s->line.get(), 7), s->width);
    EXPECT_FLOAT_EQ(PositionOfLineSegmentIndex(s->line.get(), 99), s->width);
}

TEST_F(LineSegmentsTest, FontsOfCharacterRecords) {
    PropertyRecord record = chr(49);
    QFont font = FontForProperties(record);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));

    // Only DejaVu Sans is in the list, so index 500 falls back to the 12 pt default user font. A
    // registered name that no installed family matches does the same.
    record.body.chr.font = 500; // past the list
    EXPECT_EQ(FontForProperties(record).family(), DefaultUserFontOfSize(12).family());
    record.body.chr.font = static_cast<uint16_t>(IndexOfFont(QStringLiteral("No Such Family")));
    EXPECT_EQ(FontForProperties(record).family(), DefaultUserFontOfSize(12).family());

    record.body.chr.font = static_cast<uint16_t>(IndexOfFont(QStringLiteral("DejaVu Serif")));
    record.body.chr.bold = 1;
    record.body.chr.italic = 1;
    const QFontInfo serif(FontForProperties(record));
    EXPECT_EQ(serif.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(serif.bold());
    EXPECT_TRUE(serif.italic());

    // A face name keeps its own slant when bold is asked for.
    record.body.chr.font =
        static_cast<uint16_t>(IndexOfFont(QStringLiteral("DejaVu Sans Oblique")));
    record.body.chr.italic = 0;
    const QFontInfo oblique(FontForProperties(record));
    EXPECT_EQ(oblique.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(oblique.bold());
    EXPECT_NE(oblique.style(), QFont::StyleNormal);

    record.body.chr.font = static_cast<uint16_t>(IndexOfFont(QStringLiteral("URW Gothic")));
    record.body.chr.italic = 0;
    // URW Gothic's bold face is its "Demi" style, asked for through styleName; adding italic asks
    // for "Demi Oblique".
    EXPECT_EQ(FontForProperties(record).styleName(), QStringLiteral("Demi"));
    EXPECT_EQ(QFontInfo(FontForProperties(record)).styleName(), QStringLiteral("Demi"));
    record.body.chr.italic = 1;
    EXPECT_EQ(FontForProperties(record).styleName(), QStringLiteral("Demi Oblique"));
}

// BoldMemberStyle picks from a family's style names the one to use for bold, or gives an empty
// string when none fits. The table shows that Demi and DemiBold qualify, while SemiBold and Heavy
// do not. Without italic, a Demi Oblique name is passed over for plain Demi. With italic, the
// first qualifying name in list order wins, so Demi placed ahead of Demi Oblique is chosen. Black
// Italic qualifies only when italic is asked for.
TEST(BoldMemberStyleTest, DemiCountsAndSemiBoldNever) {
    const struct {
        QStringList styles;
        bool italic;
        QString expected;
    } cases[] = {
        {{"Book", "Demi"}, false, "Demi"},
        {{"Book", "SemiBold", "Demi"}, false, "Demi"},
        {{"Regular", "SemiBold"}, false, ""},
        {{"Regular", "SemiBold Italic"}, true, ""},
        {{"Book", "Demi Oblique", "Demi"}, true, "Demi Oblique"},
        {{"Book", "Demi Oblique", "Demi"}, false, "Demi"},
        {{"Book", "Demi", "Demi Oblique"}, true, "Demi"},
        {{"Light", "Black Italic"}, false, ""},
        {{"Light", "Black Italic"}, true, "Black Italic"},
        {{"Light", "DemiBold"}, false, "DemiBold"},
        {{"Light", "Heavy"}, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoldMemberStyle(c.styles, c.italic), c.expected)
            << c.styles.join(u',').toStdString() << " " << c.italic;
}

TEST_F(LineSegmentsTest, IndexOfFontNamesHelveticaForAnEmptyName) {
    EXPECT_EQ(g_fontNames, QStringList{QStringLiteral("DejaVu Sans")});
    // An empty name is stored as Helvetica, appended at index 1. Later empty or "Helvetica"
    // lookups reuse that index, so the list stays at two.
    EXPECT_EQ(IndexOfFont(QString()), 1u);
    EXPECT_EQ(g_fontNames.at(1), QStringLiteral("Helvetica"));
    EXPECT_EQ(IndexOfFont(QString()), 1u);
    EXPECT_EQ(IndexOfFont(QStringLiteral("Helvetica")), 1u);
    EXPECT_EQ(IndexOfFont(QStringLiteral("DejaVu Sans")), 0u);
    EXPECT_EQ(g_fontNames.size(), 2);
}

TEST_F(LineSegmentsTest, TheFormatOfARecord) {
    PropertyRecord record = chr(49);
    // An expand of 25400 gives a kern of 2.0, so 12700 units make one point.
    record.body.chr.expand = 25400;
    record.body.chr.outline = 1;
    // The low byte of the colour word becomes red in the QColor expected below.
    record.body.chr.color = 0x640000FF;
    TypesetFormat format = CharPropertyFormat(record);
    // 49 quarter points are 12.25 points.
    EXPECT_DOUBLE_EQ(format.points, 12.25);
    EXPECT_DOUBLE_EQ(format.kern, 2.0);
    EXPECT_TRUE(format.outline);
    EXPECT_EQ(format.color, QColor(255, 0, 0));
    // With the three low bytes zero, the format holds no valid colour.
    record.body.chr.color = 0x64000000;
    EXPECT_FALSE(CharPropertyFormat(record).color.isValid());
    float position = 0;
    // FontUnderlineMetrics returns a positive value and writes a positive position.
    EXPECT_GT(FontUnderlineMetrics(record, &position), 0);
    EXPECT_GT(position, 0);
    // Builds a one-unit line for the pilcrow, which must have a positive typographic width.
    std::unique_ptr<TypesetLine> mark = CreateLineForSingleCharacter(u'\u00B6', record);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->stringLength(), 1);
    EXPECT_GT(mark->typographicBounds(), 0);
}
