/*
 * Checks FormatLine, which lays out one line from a cp, at a width given in EMUs, into a
 * FormattedLine. It covers where the line ends and why, its height and spacing, tab positions,
 * alignment, the runs kept for drawing, hot spots for links, pictures and checkboxes, and the rows
 * of a link wrapped above the line. The fixture opens a document from text with knot markers, sets
 * up a main pane, edits paragraph properties through setPara, and calls InitFormatLine then
 * FormatLine for each line. Results are read back through LineXFromCpCore, LocateCpInLine and
 * XAndWidthForCpOnLine. Some tests draw the line to check pixels. The pane's paragraph cache is
 * reset after each property change.
 */
#include "layout/FormatLine.h"

#include "Canvas.h"
#include "MKKernel.h"
#include "draw/LineDrawing.h"

#include "text/Knots.h"
#include "text/Lists.h"
#include "MKArrayCP.h"
#include "properties/StyleText.h"

#include "EngineDocs.h"
#include "text/KnotTypes.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "draw/SelectionHighlight.h"
#include "layout/FormattedLine.h"
#include "layout/LineAlignment.h"
#include "layout/TabStops.h"
#include "scroll/HitTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int32_t kFormatLineStart = int32_t(kMainStart);

// Converts points to EMUs at 12700 per point, rounded; 6 points gives 76200.
int32_t emu(float points) {
    return int32_t(std::lround(points * 12700));
}

// Builds a tab word with the type in the top three bits and the position in EMUs below, so a left
// stop at 72 points is 0 << 29 | 914400.
uint32_t tabWord(uint32_t type, float points) {
    return (type << 29) | uint32_t(emu(points));
}

class FormatLineTest : public ::testing::Test {
protected:
    void open(const QString& text, const std::vector<TestMarker>& markers = {}) {
        m_doc = MakeDocument(text, markers);
        ASSERT_TRUE(m_doc);
        ASSERT_TRUE(SetupPane(m_doc.get(), nullptr, kMainPane, 0));
        // The new pane is the last one in the document's array.
        m_pane = &m_doc->panes[m_doc->paneCount - 1];
        ASSERT_EQ(m_pane->paneType, kMainPane);
    }
    // Changes the paragraph at the main text's start.
    template <typename Change> void setPara(Change change) {
        DocRange range;
        PropertyRecord record;
        FetchParaProps(m_doc.get(), m_pane, kMainStart, &range, &record);
        change(record.body.para);
        ASSERT_TRUE(ApplyPropsToRange(range, record));
        // Both ends are set to -1 so the pane's cached paragraph is not reused and the next format
        // reads the changed record.
        m_pane->paraCacheStart = m_pane->paraCacheLimit = -1;
    }
    // The default flags keep runs, which most tests inspect; the measure pass leaves them out.
    FormattedLine format(int32_t cp, float widthPoints, uint32_t flags = kFormatKeepRuns) {
        FormattedLine line;
        EXPECT_TRUE(InitFormatLine(m_doc.get(), m_pane, &line, flags));
        FormatLine(cp, emu(widthPoints), &line);
        return line;
    }
    // A list of the entries "a" and "b" at the first list level, then a
    // paragraph after the list.
    void openTwoEntryList() {
        // Cps: the list's start marker at kMainStart, "a" at +1 with its mark at +2, "b" at +3
        // with its mark at +4, and the end marker at +5, followed by "after".
        const QString text =
            QChar(0) + QStringLiteral("a\nb\n") + QChar(1) + QStringLiteral("after\n");
        open(text, {{kMainStart, kListKnot, kFirstKink}, {kMainStart + 5, kListKnot, kLastKink}});
        // Each entry's first cp is forced to the first list style, and each call must report 1.
        for (const uint32_t start : {kMainStart + 1, kMainStart + 3}) {
            ASSERT_EQ(
                ForceRangeToStyleId(DocRange{m_doc.get(), start, start + 1}, kFirstListStyleId),
                1u);
        }
        m_pane->paraCacheStart = m_pane->paraCacheLimit = -1;
    }
    // Returns a reference into the knot array, so tests change the entry in place without writing
    // it back.
    KnotEntry& entryAt(uint32_t cp) {
        return *static_cast<KnotEntry*>(m_doc->knots->entryAtIndex(KnotIndexAtCp(m_doc.get(), cp)));
    }
    const LineRun* runOf(const FormattedLine& line, uint32_t kind) {
        for (const LineRun& run : line.runs) {
            if (run.kind == kind) {
                return &run;
            }
        }
        return nullptr;
    }
    const LineRun* tabRun(const FormattedLine& line) {
        for (const LineRun& run : line.runs) {
            if (run.kind == kRunTab) {
                return &run;
            }
        }
        return nullptr;
    }

    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
};

} // namespace

TEST_F(FormatLineTest, AnUnlimitedLineStopsAtFiveHundredAndTwelvePositions) {
    // 600 letters with no break. With nowrap set, the line does not wrap at the 100-point width.
    open(QString(600, QLatin1Char('x')) + QLatin1Char('\n'));
    m_doc->docProps.nowrap = 1;
    const FormattedLine first = format(kFormatLineStart, 100);
    // Layout stops at 512 sequences with the run-limit end kind. The next line picks up at +512
    // and runs to the mark at +600, so its nextCp is +601.
    EXPECT_EQ(first.sequenceCount, 512u);
    EXPECT_EQ(first.endKind, uint32_t(kLineEndRunLimit));
    EXPECT_EQ(first.nextCp, kFormatLineStart + 512);
    EXPECT_GT(first.rightX, 1000.0f);
    const FormattedLine second = format(first.nextCp, 100);
    EXPECT_EQ(second.firstCp, kFormatLineStart + 512);
    EXPECT_EQ(second.nextCp, kFormatLineStart + 601);
    EXPECT_TRUE(LineEndsWithMark(second.endKind));
}

TEST_F(FormatLineTest, WordsGoWholeToTheNextLineAndEveryCpIsLaidOutOnce) {
    open(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta\n"));
    int32_t cp = kFormatLineStart;
    int lines = 0;
    const QString text = DocumentText(m_doc.get());
    // The text is 46 cps including its mark. The cap of 50 lines ends the loop even if layout
    // never reached the end.
    while (cp < kFormatLineStart + 46 && lines < 50) {
        const FormattedLine line = format(cp, 60);
        ASSERT_GT(line.nextCp, cp);
        // A line ended by width breaks just after a space, so no word is split.
        if (line.endKind == kLineEndFull) {
            EXPECT_EQ(text.at(line.nextCp - 1), QLatin1Char(' ')) << line.nextCp;
        }
        EXPECT_GT(line.height, 0.0f);
        cp = line.nextCp;
        ++lines;
    }
    EXPECT_EQ(cp, kFormatLineStart + 46);
    EXPECT_GE(lines, 3);
}

TEST_F(FormatLineTest, AWordLongerThanTheLineIsBrokenInside) {
    open(QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmnop\n"));
    // 42 letters in 40 points leave no space to break at, so the break falls strictly inside the
    // word and the line still ends as full.
    const FormattedLine line = format(kFormatLineStart, 40);
    EXPECT_EQ(line.endKind, uint32_t(kLineEndFull));
    EXPECT_GT(line.nextCp, kFormatLineStart);
    EXPECT_LT(line.nextCp, kFormatLineStart + 42);
}

TEST_F(FormatLineTest, ALineEndsAtItsBreakCharacterWithTheRightEndKind) {
    const struct {
        char16_t breaker;
        uint32_t endKind;
        float markWidth;
    } cases[] = {{u'\n', kLineEndParagraphEnd, 12},
                 {0x2028, kLineEndLineSeparator, 12},
                 {0x0C, kLineEndFormFeed, 12},
                 {0x0B, kLineEndVerticalTab, 12}};
    for (const auto& c : cases) {
        // Each breaker sits at +2, so the line ends just after it at +3 whatever its kind. With
        // marks shown it draws one 12-point mark, and the same width is the line's end mark width.
        open(QStringLiteral("ab") + QChar(c.breaker) + QStringLiteral("cd\n"));
        m_pane->showMarks = 1;
        const FormattedLine line = format(kFormatLineStart, 300);
        EXPECT_EQ(line.endKind, c.endKind) << int(c.breaker);
        EXPECT_EQ(line.nextCp, kFormatLineStart + 3);
        EXPECT_FLOAT_EQ(line.endMarkWidth, c.markWidth) << int(c.breaker);
        int marks = 0;
        for (const LineRun& run : line.runs) {
            if (run.kind == kRunMark && run.markCode == c.breaker) {
                ++marks;
                EXPECT_FLOAT_EQ(run.width, 12);
            }
        }
        EXPECT_EQ(marks, 1) << int(c.breaker);
    }
}

TEST_F(FormatLineTest, AnEmptyParagraphHasTheHeightOfASpace) {
    open(QStringLiteral("\nx\n"));
    // The empty paragraph is only its mark. Its height matches the line of "x" in the same font.
    const FormattedLine empty = format(kFormatLineStart, 300);
    const FormattedLine full = format(kFormatLineStart + 1, 300);
    EXPECT_EQ(empty.nextCp, kFormatLineStart + 1);
    EXPECT_GT(empty.height, 0.0f);
    EXPECT_FLOAT_EQ(empty.height, full.height);
}

TEST_F(FormatLineTest, TabsGoToExplicitStopsThenToTheDefaultInterval) {
    const struct {
        float indent;
        std::vector<float> stops;
        float width;
    } cases[] = {
        {71, {72, 144}, 73},               // 1 point before a stop: the stop after it
        {10, {72, 144}, 62}, {35, {}, 37}, // the multiple 1 point ahead is skipped
        {30, {}, 6},         {145, {72, 144}, 35},
    };
    // The tab's width is the distance from the indent to the stop it reaches, and a stop only 1
    // point ahead is passed over. From 71, the stop at 72 gives way to 144, a width of 73. With no
    // stops the default 36-point interval works the same way: from 35 the next stop is 72, and
    // from 30 it is 36. Past the last explicit stop, 145 goes to 180.
    for (const auto& c : cases) {
        open(QStringLiteral("\tx\n"));
        setPara([&](ParaBody& p) {
            p.indentl = emu(c.indent);
            p.tabCount = uint16_t(c.stops.size());
            for (size_t i = 0; i < c.stops.size(); ++i) {
                p.tabs[i] = tabWord(0, c.stops[i]);
            }
        });
        const FormattedLine line = format(kFormatLineStart, 400);
        const LineRun* tab = tabRun(line);
        ASSERT_TRUE(tab) << c.indent;
        EXPECT_NEAR(tab->width, c.width, 0.01) << c.indent;
    }
}

TEST_F(FormatLineTest, TheDefaultTabIntervalComesFromTheDocument) {
    open(QStringLiteral("\tx\n"));
    // With a 50-point default and the tab at x 0, the tab reaches exactly 50.
    m_doc->docProps.deftab = emu(50);
    const FormattedLine line = format(kFormatLineStart, 400);
    ASSERT_TRUE(tabRun(line));
    EXPECT_NEAR(tabRun(line)->width, 50, 0.01);
}

TEST_F(FormatLineTest, RightAndDecimalTabsPlaceTheTextAfterThem) {
    const struct {
        uint32_t type;
        QString text;
        int separator; // index of the separator after the tab, or -1
    } cases[] = {{kTabRight, QStringLiteral("\t1234\n"), -1},
                 {kTabDecimal, QStringLiteral("\t12.5\n"), 3},
                 {kTabDecimal, QStringLiteral("\t125\n"), -1},
                 {kTabCentre, QStringLiteral("\t1234\n"), -1}};
    for (const auto& c : cases) {
        open(c.text);
        setPara([&](ParaBody& p) {
            p.tabCount = 1;
            p.tabs[0] = tabWord(c.type, 144);
        });
        FormattedLine line = format(kFormatLineStart, 400);
        // textEnd is the cp of the paragraph mark, and right receives the end x of the last
        // character before it.
        const int32_t textEnd = kFormatLineStart + int32_t(c.text.size()) - 1;
        float right = 0;
        LineXFromCpCore(&line, textEnd - 1, &right);
        // A decimal tab puts the separator, cp +3 in "12.5", on the stop. Without a separator, as
        // in "125", the text's end goes there as with a right tab. A centre tab puts the text's
        // middle on the stop.
        if (c.separator >= 0) {
            EXPECT_NEAR(line.leftX + LineXFromCpCore(&line, kFormatLineStart + c.separator, nullptr), 144,
                        0.01);
        } else if (c.type == kTabCentre) {
            const float left = LineXFromCpCore(&line, kFormatLineStart + 1, nullptr);
            EXPECT_NEAR((left + right) / 2, 144, 0.01);
        } else {
            EXPECT_NEAR(line.leftX + right, 144, 0.01) << c.text.toStdString();
        }
    }
}

TEST_F(FormatLineTest, ParagraphLineHeightsAndMultiples) {
    open(QStringLiteral("Some text\n"));
    const FormattedLine natural = format(kFormatLineStart, 300);
    const float naturalHeight = natural.height;
    ASSERT_GT(naturalHeight, 10);

    // A negative height is an exact height: -127000 EMUs is 10 points.
    setPara([](ParaBody& p) { p.height = -127000; });
    FormattedLine exact = format(kFormatLineStart, 300);
    EXPECT_FLOAT_EQ(exact.height, 10);

    setPara([](ParaBody& p) {
        p.height = 0;
        // multiple counts 12700 per line, so 19050 is one and a half lines and 6350 is half a
        // line.
        p.multiple = 19050;
    });
    const FormattedLine wide = format(kFormatLineStart, 300);
    // The extra half line goes above, so spaceAbove comes out near half the natural height.
    EXPECT_NEAR(wide.spaceAbove, (natural.baseline + (natural.height - natural.baseline)) / 2, 1);
    EXPECT_GT(wide.height, naturalHeight);

    setPara([](ParaBody& p) { p.multiple = 6350; });
    const FormattedLine narrow = format(kFormatLineStart, 300);
    // Half spacing gives at most half the natural height, rounded up, with 1 point to spare.
    EXPECT_LE(narrow.height, std::ceil(naturalHeight / 2) + 1);

    setPara([](ParaBody& p) {
        p.multiple = 0;
        // Space before and after come through as points, 6 and 9.
        p.before = emu(6);
        p.after = emu(9);
    });
    const FormattedLine spaced = format(kFormatLineStart, 300);
    EXPECT_FLOAT_EQ(spaced.spaceAbove, 6);
    EXPECT_FLOAT_EQ(spaced.spaceBelow, 9);
}

TEST_F(FormatLineTest, CentredAndRightAlignedLinesShareOutTheRoomWithoutTrailingSpaces) {
    open(QStringLiteral("Some words   \n"));
    FormattedLine left = format(kFormatLineStart, 200);
    // textWidth runs to +10, the end of "Some words", and leaves out the three trailing spaces.
    const float textWidth = LineXFromCpCore(&left, kFormatLineStart + 10, nullptr);
    setPara([](ParaBody& p) { p.align = kAlignCentre; });
    const FormattedLine centred = format(kFormatLineStart, 200);
    // Centred, leftX is half the spare room; right-aligned, it is all of it.
    EXPECT_NEAR(centred.leftX, (200 - textWidth) / 2, 0.01);
    setPara([](ParaBody& p) { p.align = kAlignRight; });
    const FormattedLine right = format(kFormatLineStart, 200);
    EXPECT_NEAR(right.leftX, 200 - textWidth, 0.01);
}

TEST_F(FormatLineTest, JustifiedLinesReachTheRightLimitExceptTheLast) {
    open(QStringLiteral("one two three four five six seven eight nine ten eleven twelve\n"));
    setPara([](ParaBody& p) { p.align = kAlignJustify; });
    const FormattedLine first = format(kFormatLineStart, 120);
    ASSERT_EQ(first.endKind, uint32_t(kLineEndFull));
    EXPECT_NEAR(first.rightX, 120, 0.01);
    int32_t cp = first.nextCp;
    FormattedLine last;
    // At most 20 further lines are formatted. The first one that does not end full is the
    // paragraph's last, which keeps its natural width.
    for (int i = 0; i < 20; ++i) {
        last = format(cp, 120);
        if (last.endKind != kLineEndFull) {
            break;
        }
        cp = last.nextCp;
    }
    EXPECT_LT(last.rightX, 120);
}

TEST_F(FormatLineTest, KnotMarkersTheLineDoesNotShowAreSteppedOver) {
    // An automatic number's marker inside the text.
    open(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd\n"),
         {{kMainStart + 2, kAutonumKnot, kSingleKink}});
    const FormattedLine line = format(kFormatLineStart, 300);
    // Six cps including the marker and the mark. The marker is one of the six sequences but takes
    // no visible place, and the line ends with the document.
    EXPECT_EQ(line.nextCp, kFormatLineStart + 6);
    EXPECT_EQ(line.endKind, uint32_t(kLineEndDocumentEnd));
    EXPECT_EQ(line.sequenceCount, 6u);
}

TEST_F(FormatLineTest, WithoutKeepRunsNoRunsAreLeft) {
    open(QStringLiteral("a\tb\n"));
    // The measure pass lays out the same cps, through +4, but keeps no runs.
    const FormattedLine line = format(kFormatLineStart, 300, kFormatMeasurePass);
    EXPECT_TRUE(line.runs.empty());
    EXPECT_EQ(line.nextCp, kFormatLineStart + 4);
}

TEST_F(FormatLineTest, ATabInAHangingIndentGoesToTheLeftIndent) {
    open(QStringLiteral("1.\tItem\n"));
    setPara([](ParaBody& p) {
        // The first line starts 50 points left of the left indent at 50, so at 0. The tab after
        // "1." goes to the left indent, which puts "Item", at +3, at x 50.
        p.indent1 = emu(-50);
        p.indentl = emu(50);
    });
    FormattedLine line = format(kFormatLineStart, 300);
    EXPECT_FLOAT_EQ(line.leftX, 0);
    EXPECT_NEAR(LineXFromCpCore(&line, kFormatLineStart + 3, nullptr), 50, 0.01);
}

namespace {

// '#' becomes character 0 and '|' character 1, the two marker characters the test documents use.
QString withMarkers(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('#'), QChar(0));
    out.replace(QLatin1Char('|'), QChar(1));
    return out;
}

} // namespace

TEST_F(FormatLineTest, ALinkShowsItsDisplayTextOrElseItsTarget) {
    const struct {
        QString text;
        QString shown;
    } cases[] = {{QStringLiteral("a#tgt#Shown#b\n"), QStringLiteral("Shown")},
                 {QStringLiteral("a#target##b\n"), QStringLiteral("target")}};
    for (const auto& c : cases) {
        // middle is the cp of the second '#'; for "a#tgt#Shown#b" that is index 5, so cp +5. end
        // is the last '#', at cp +11.
        const uint32_t middle = kMainStart + 1 + uint32_t(c.text.indexOf(QLatin1Char('#'), 2)) - 1;
        const uint32_t end = kMainStart + uint32_t(c.text.lastIndexOf(QLatin1Char('#')));
        open(withMarkers(c.text), {{kMainStart + 1, kLinkKnot, kFirstKink},
                                   {middle, kLinkKnot, kMiddleKink},
                                   {end, kLinkKnot, kLastKink}});
        FormattedLine line = format(kFormatLineStart, 300);
        EXPECT_EQ(line.nextCp, kFormatLineStart + int32_t(c.text.size()));
        // The shown text counts one sequence per character, and "a", "b" and the mark add three.
        // The hidden target and the markers add none, so "Shown" gives 8.
        EXPECT_EQ(line.sequenceCount, uint32_t(c.shown.size()) + 3) << c.shown.toStdString();
        ASSERT_EQ(line.hotSpotCount, 1u);
        EXPECT_EQ(line.hotSpots[0].cp, kFormatLineStart + 1);
        EXPECT_EQ(line.hotSpots[0].kind, uint32_t(kHotSpotLink));
        const float before = LineXFromCpCore(&line, kFormatLineStart + 1, nullptr);
        const float after = LineXFromCpCore(&line, int32_t(end) + 1, nullptr);
        // More than 3 points per character shows the link really drew its shown text.
        EXPECT_GT(after - before, 3.0f * float(c.shown.size()));
    }
}

TEST_F(FormatLineTest, ALinkThatDoesNotFitMovesWholeToTheNextLine) {
    const QString text = QStringLiteral("aa #t#A rather long shown text# b\n");
    const uint32_t begin = kMainStart + 3;
    open(withMarkers(text), {{begin, kLinkKnot, kFirstKink},
                             {begin + 2, kLinkKnot, kMiddleKink},
                             {begin + 26, kLinkKnot, kLastKink}});
    // At 60 points the link does not fit after "aa ", so the first line ends at its first marker
    // and the link starts the second line.
    const FormattedLine first = format(kFormatLineStart, 60);
    EXPECT_EQ(first.endKind, uint32_t(kLineEndFull));
    EXPECT_EQ(first.nextCp, int32_t(begin));
    const FormattedLine second = format(first.nextCp, 60);
    EXPECT_GE(second.nextCp, int32_t(begin) + 27);
}

TEST_F(FormatLineTest, PicturesAreSizedByTheirZoomAndCapped) {
    const struct {
        QSize image;
        int16_t zoom;
        QSizeF laidOut;
    } cases[] = {{{100, 50}, 0, {100, 50}},
                 {{100, 50}, 500, {50, 25}},
                 {{100, 50}, 1, {1, 1}},
                 {{100, 50}, 32767, {800, 400}},
                 {{4000, 10}, 32767, {16384, 40.96}},
                 {{400, 200}, 0x3FFF, {200, 100}}};
    // The zoom in field c scales by zoom / 1000: 0 keeps the natural size, and 500 halves it. Zoom
    // 1 would give 0.1 by 0.05, so the size is held to 1 by 1. The scale is held to 8, so 32767
    // makes 100 by 50 into 800 by 400. The width is held to 16384, so 4000 by 10 gets scale 4.096
    // and height 40.96.
    for (const auto& c : cases) {
        open(withMarkers(QStringLiteral("#\n")), {{kMainStart, kPictureKnot, kSingleKink}});
        QImage image(c.image, QImage::Format_ARGB32);
        image.fill(Qt::red);
        m_doc->pictures.push_back(PictureEntry{image, {}, {}, {}, {}, 0, 0});
        KnotEntry& entry = entryAt(kMainStart);
        // Field a selects the picture just pushed.
        entry.a = int32_t(m_doc->pictures.size() - 1);
        entry.b = 0;
        entry.c = c.zoom;
        const FormattedLine line = format(kFormatLineStart, 200);
        const LineRun* run = runOf(line, kRunPicture);
        ASSERT_TRUE(run) << c.zoom;
        EXPECT_NEAR(run->width, c.laidOut.width(), 0.01) << c.zoom;
        EXPECT_NEAR(run->height, c.laidOut.height(), 0.01) << c.zoom;
        EXPECT_GE(line.height, c.laidOut.height());
        // The marker and the mark make two cps.
        EXPECT_EQ(line.nextCp, kFormatLineStart + 2);
        ASSERT_EQ(line.hotSpotCount, 1u);
        EXPECT_EQ(line.hotSpots[0].kind, uint32_t(kHotSpotPicture));
    }
}

TEST_F(FormatLineTest, APictureWiderThanTheRestOfTheLineStartsTheNext) {
    open(withMarkers(QStringLiteral("ab #\n")), {{kMainStart + 3, kPictureKnot, kSingleKink}});
    m_doc->pictures.push_back(
        PictureEntry{QImage(100, 20, QImage::Format_ARGB32), {}, {}, {}, {}, 0, 0});
    // 100 points of picture do not fit after "ab " in 80, so the first line ends before the marker
    // at +3. On the next line the picture stands alone, is still too wide, and is flagged as
    // overflow.
    const FormattedLine first = format(kFormatLineStart, 80);
    EXPECT_EQ(first.endKind, uint32_t(kLineEndFull));
    EXPECT_EQ(first.nextCp, kFormatLineStart + 3);
    const FormattedLine second = format(first.nextCp, 80);
    EXPECT_EQ(second.nextCp, kFormatLineStart + 5);
    EXPECT_TRUE(second.overflow);
}

TEST_F(FormatLineTest, ADividerStandsOnALineOfItsOwn) {
    open(withMarkers(QStringLiteral("ab|cd\n")), {{kMainStart + 2, kDividerKnot, kSingleKink}});
    const FormattedLine first = format(kFormatLineStart, 300);
    // The line before the divider marker ends full at +2 though it has room. The divider then
    // takes a line of one cp that ends as a paragraph end.
    EXPECT_EQ(first.endKind, uint32_t(kLineEndFull));
    EXPECT_EQ(first.nextCp, kFormatLineStart + 2);
    const FormattedLine divider = format(first.nextCp, 300);
    EXPECT_EQ(divider.objectKind, uint32_t(kLineObjectDivider));
    EXPECT_EQ(divider.endKind, uint32_t(kLineEndParagraphEnd));
    EXPECT_EQ(divider.nextCp, kFormatLineStart + 3);
    EXPECT_GT(divider.height, 0.0f);
}

TEST_F(FormatLineTest, ACheckboxAndAVariableArePlacedWithTheirHotSpots) {
    open(withMarkers(QStringLiteral("#a#\n")),
         {{kMainStart, kCheckboxKnot, kSingleKink}, {kMainStart + 2, kVariableKnot, kSingleKink}});
    // Field a of a checkbox entry is its checked state.
    entryAt(kMainStart).a = 1;
    m_pane->showMarks = 1;
    const FormattedLine line = format(kFormatLineStart, 300);
    EXPECT_EQ(line.nextCp, kFormatLineStart + 4);
    const LineRun* box = runOf(line, kRunCheckbox);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->checked, 1);
    // Hot spots come in text order: the checkbox at +0, then the variable at +2.
    ASSERT_EQ(line.hotSpotCount, 2u);
    EXPECT_EQ(line.hotSpots[0].kind, uint32_t(kHotSpotCheckbox));
    EXPECT_EQ(line.hotSpots[1].kind, uint32_t(kHotSpotVariable));
    bool variableMark = false;
    for (const LineRun& run : line.runs) {
        variableMark |= run.kind == kRunMark && run.markClass == kMarkVariableText;
    }
    EXPECT_TRUE(variableMark);
    EXPECT_GE(line.sequenceCount, 4u);
}

TEST_F(FormatLineTest, SelectionAndFindRunsCoverTheirTextAndTheParagraphMark) {
    open(QStringLiteral("Some text\n"));
    m_pane->selectedObject = kNone;
    uint32_t length = 4;
    // A find mark of length 4 covers "text" at +5.
    ASSERT_TRUE(m_doc->findMarks->insertEntry(&length, 0, kFormatLineStart + 5));
    const struct {
        int32_t from, to;
        bool overMark;
    } cases[] = {{1, 3, false}, {5, 10, true}, {0, 9, false}};
    // A selection reaching +10 covers the paragraph mark at +9 and adds its 12-point width; one
    // ending at +9 stops before the mark. The end x is taken no further than +9, the mark's start.
    for (const auto& c : cases) {
        m_pane->selStart = kFormatLineStart + c.from;
        m_pane->selLimit = kFormatLineStart + c.to;
        FormattedLine plain = format(kFormatLineStart, 300);
        const float from = LineXFromCpCore(&plain, kFormatLineStart + c.from, nullptr);
        const float to = LineXFromCpCore(&plain, kFormatLineStart + std::min(c.to, 9), nullptr);
        const LineRun* selection = runOf(plain, kRunSelection);
        ASSERT_TRUE(selection) << c.from;
        EXPECT_NEAR(selection->x, from, 0.01) << c.from;
        EXPECT_NEAR(selection->width, to - from + (c.overMark ? 12 : 0), 0.01) << c.from;
        const LineRun* find = runOf(plain, kRunFindMark);
        ASSERT_TRUE(find);
        // The find mark spans +5 to +9 in every case.
        EXPECT_NEAR(find->x, LineXFromCpCore(&plain, kFormatLineStart + 5, nullptr), 0.01);
        EXPECT_NEAR(find->width, LineXFromCpCore(&plain, kFormatLineStart + 9, nullptr) - find->x, 0.01);
    }
    // An empty selection leaves no selection run.
    m_pane->selLimit = m_pane->selStart;
    EXPECT_FALSE(runOf(format(kFormatLineStart, 300), kRunSelection));
}

TEST_F(FormatLineTest, AListEntryShowsItsMarkerBeforeATabAndTheListEndMarkerJoinsTheLastLine) {
    openTwoEntryList();
    const FormattedLine first = format(kFormatLineStart + 1, 300);
    const LineRun* marker = nullptr;
    for (const LineRun& run : first.runs) {
        // The prefix text run is the list marker. firstCp -1 marks it, and the tab after it, as
        // having no cp in the document.
        if (run.kind == kRunTextSegment && run.prefix) {
            marker = &run;
        }
    }
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->firstCp, -1);
    EXPECT_GT(marker->width, 0.0f);
    ASSERT_TRUE(runOf(first, kRunTab));
    EXPECT_EQ(runOf(first, kRunTab)->firstCp, -1);
    ASSERT_GE(first.hotSpotCount, 1u);
    EXPECT_EQ(first.hotSpots[0].kind, uint32_t(kHotSpotListEntry));
    // The first entry's line ends after its own mark at +2 and is not at the list's end.
    EXPECT_EQ(first.nextCp, kFormatLineStart + 3);
    EXPECT_FALSE(first.endsAtKnotEnd);
    // The last entry's line takes in "b", its mark and the end marker at +5. It therefore ends at
    // +6, at the knot's end, with a 12-point end mark.
    const FormattedLine last = format(kFormatLineStart + 3, 300);
    EXPECT_EQ(last.nextCp, kFormatLineStart + 6);
    EXPECT_TRUE(last.endsAtKnotEnd);
    EXPECT_FLOAT_EQ(last.endMarkWidth, 12);
}

TEST_F(FormatLineTest, AParagraphPrefixComesBeforeItsFirstLineOnly) {
    const struct {
        AffixText prefix;
        bool text;
        bool tab;
        bool checkbox;
    } cases[] = {{AffixText{1, {0x0009, 0, 0, 0}}, false, true, false},
                 {AffixText{2, {u'*', 0x0009, 0, 0}}, true, true, false},
                 {AffixText{1, {u'*', 0, 0, 0}}, true, false, false},
                 {AffixText{2, {0x0000, 0x0009, 0, 0}}, true, true, true}};
    // A prefix holds a count and up to four characters. A tab alone gives a tab and no text, "*"
    // with a tab gives both, and "*" alone gives text only. A 0 character followed by a tab gives
    // a checkbox, since check is set, together with text and a tab.
    for (const auto& c : cases) {
        open(QStringLiteral("x\n"));
        setPara([&](ParaBody& p) {
            p.prefix = c.prefix;
            p.check = 1;
        });
        const FormattedLine line = format(kFormatLineStart, 300);
        bool prefixText = false;
        for (const LineRun& run : line.runs) {
            prefixText |= run.kind == kRunTextSegment && run.prefix;
        }
        EXPECT_EQ(prefixText, c.text) << c.prefix.count;
        EXPECT_EQ(runOf(line, kRunTab) != nullptr, c.tab) << c.prefix.count;
        const LineRun* box = runOf(line, kRunCheckbox);
        EXPECT_EQ(box != nullptr, c.checkbox);
        if (box) {
            EXPECT_EQ(box->checked, 1);
        }
        // With a tab and no checkbox, the paragraph's "x" starts at the 36-point default stop.
        if (c.tab && !c.checkbox) {
            EXPECT_NEAR(LineXFromCpCore(const_cast<FormattedLine*>(&line), kFormatLineStart, nullptr), 36,
                        0.01);
        }
    }
}

TEST_F(FormatLineTest, LookAheadReachesTheEndOfTheWordAfterTheNext) {
    const struct {
        QString text;
        int32_t lookAhead;
    } cases[] = {{QStringLiteral("aaa bbb ccc ddd eee fff\n"), 8},
                 {QStringLiteral("aaa bbb-ccc ddd eee fff\n"), 8},
                 {QStringLiteral("aaa bbb c-dd eee fff\n"), 7},
                 {QStringLiteral("aaa bbb\n"), 0}};
    for (const auto& c : cases) {
        open(c.text);
        // A line that holds exactly "aaa ".
        FormattedLine probe = format(kFormatLineStart, 300);
        // The width stops 1 point short of the second "b" at +5, so "aaa " fits and "bbb" does
        // not.
        const float width = LineXFromCpCore(&probe, kFormatLineStart + 5, nullptr) - 1;
        const FormattedLine line = format(kFormatLineStart, width);
        // A paragraph that fits whole at 300 points has nothing ahead, so lookAhead is 0.
        if (c.lookAhead == 0) {
            const FormattedLine last = format(kFormatLineStart, 300);
            EXPECT_EQ(last.lookAhead, 0);
            continue;
        }
        ASSERT_EQ(line.nextCp, kFormatLineStart + 4) << c.text.toStdString();
        // A hyphen ends a word as a space does: "bbb-ccc" gives the same 8 as "bbb ccc".
        EXPECT_EQ(line.lookAhead, c.lookAhead) << c.text.toStdString();
    }
}

TEST_F(FormatLineTest, ATagShowsAsABoxInPlaceOfItsContent) {
    open(withMarkers(QStringLiteral("a#hidden text#b\n")),
         {{kMainStart + 1, kTagKnot, kFirstKink}, {kMainStart + 13, kTagKnot, kLastKink}});
    FormattedLine line = format(kFormatLineStart, 300);
    const LineRun* tag = runOf(line, kRunTag);
    ASSERT_TRUE(tag);
    // The tag's content, from the first marker at +1 to the last at +13, becomes one 16-point box.
    // So +1 to +14 spans 16 points, and the line counts "a", the box, "b" and the mark as 4
    // sequences.
    EXPECT_FLOAT_EQ(tag->width, 16);
    EXPECT_EQ(line.nextCp, kFormatLineStart + 16);
    EXPECT_EQ(line.sequenceCount, 4u);
    EXPECT_NEAR(LineXFromCpCore(&line, kFormatLineStart + 14, nullptr) -
                    LineXFromCpCore(&line, kFormatLineStart + 1, nullptr),
                16, 0.01);
}

TEST_F(FormatLineTest, WithHiddenTextShownMarkersAreBlanksTwentyPointsWide) {
    open(withMarkers(QStringLiteral("a#b#c\n")),
         {{kMainStart + 1, kBookmarkKnot, kFirstKink}, {kMainStart + 3, kBookmarkKnot, kLastKink}});
    m_pane->showHidden = 1;
    m_pane->showMarks = 1;
    FormattedLine line = format(kFormatLineStart, 300);
    EXPECT_EQ(line.nextCp, kFormatLineStart + 6);
    const LineRun* marker = nullptr;
    const LineRun* after = nullptr;
    // The bookmark's first marker at +1 is drawn as a 20-point blank, and "b" at +2 starts right
    // after it. One begin mark and one end mark show for the two markers.
    for (const LineRun& run : line.runs) {
        if (run.kind == kRunTextSegment && run.firstCp == kFormatLineStart + 1) {
            marker = &run;
        } else if (run.kind == kRunTextSegment && run.firstCp == kFormatLineStart + 2) {
            after = &run;
        }
    }
    ASSERT_TRUE(marker && after);
    EXPECT_FLOAT_EQ(marker->width, 20);
    EXPECT_NEAR(after->x - marker->x, 20, 0.01);
    int begin = 0;
    int end = 0;
    for (const LineRun& run : line.runs) {
        begin += run.kind == kRunMark && run.markClass == kMarkKnotBegin;
        end += run.kind == kRunMark && run.markClass == kMarkKnotEnd;
    }
    EXPECT_EQ(begin, 1);
    EXPECT_EQ(end, 1);
}

TEST_F(FormatLineTest, MarkRangesCutRunsAndGetTheMarkUnderline) {
    open(QStringLiteral("abcdefgh\n"));
    // The document is set active and a 3-cp mark range is put at +2. The decoration run must cover
    // exactly +2 to +5.
    m_doc->active = 1;
    uint32_t length = 3;
    ASSERT_TRUE(m_doc->markRanges->insertEntry(&length, 0, kFormatLineStart + 2));
    const FormattedLine line = format(kFormatLineStart, 300);
    const LineRun* mark = runOf(line, kRunDecoration);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->underline, uint32_t(kUnderlineMarkRange));
    EXPECT_EQ(mark->firstCp, kFormatLineStart + 2);
    EXPECT_EQ(mark->limitCp, kFormatLineStart + 5);
    EXPECT_EQ(line.nextCp, kFormatLineStart + 9);
}

TEST_F(FormatLineTest, ARelativeSizeStepsFromTheParagraphStyleSize) {
    open(QStringLiteral("Some text\n"));
    const float natural = format(kFormatLineStart, 300).height;
    PropertyRecord chr;
    FetchCharProps(m_doc.get(), kMainStart, nullptr, &chr);
    // A relative size of 3 steps up from the paragraph style's size, so the whole line grows
    // taller.
    chr.body.chr.relsize = 3;
    ASSERT_TRUE(ApplyPropsToRange(DocRange{m_doc.get(), kMainStart, kMainStart + 9}, chr));
    EXPECT_GT(format(kFormatLineStart, 300).height, natural);
}

TEST_F(FormatLineTest, AFormattedLineDrawsItsTextWithinItsWidth) {
    open(QStringLiteral("Some text\n"));
    for (const double zoom : {1.0, 1.5}) {
        m_pane->scale = float(zoom);
        FormattedLine line = format(kFormatLineStart, 200);
        Canvas canvas(int(220 * zoom), int(30 * zoom), zoom);
        DrawFormattedLine(*canvas.painter, line, kNoKolor, 0,
                          QRectF(0, 0, 200, double(line.height)), QRectF());
        const QImage image = canvas.done();
        int inked = 0;
        int beyond = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!IsWhite(image, x, y)) {
                    (x < int(std::ceil(line.rightX * zoom)) + 1 ? inked : beyond) += 1;
                }
            }
        }
        EXPECT_GT(inked, 20) << zoom;
        EXPECT_EQ(beyond, 0) << zoom;
    }
}

TEST_F(FormatLineTest, DarkModeAndPageFlagsAreFixedForTheLine) {
    open(QStringLiteral("Some text\n"));
    setPara([](ParaBody& p) { p.keepnext = 1; });
    // The global dark-mode flag is restored before the expectations, so a failing check cannot
    // leave it set for later tests.
    const bool wasDark = g_darkMode;
    g_darkMode = true;
    const FormattedLine dark = format(kFormatLineStart, 300);
    // printing stays set for the last format as well.
    m_pane->printing = 1;
    const FormattedLine printed = format(kFormatLineStart, 300);
    g_darkMode = wasDark;
    EXPECT_EQ(dark.darkAdjust, 1);
    EXPECT_EQ(dark.darkInvert, 1);
    // keepnext gives the paragraph's first line a page flag of 1. A line starting at +5, inside
    // the paragraph, has none.
    EXPECT_EQ(dark.pageFlags, 1);
    EXPECT_EQ(printed.darkAdjust, 0);
    EXPECT_EQ(printed.darkInvert, 0);
    EXPECT_EQ(format(kFormatLineStart + 5, 300).pageFlags, 0);
}

TEST_F(FormatLineTest, CpsInsideAShownMarkerMapOntoItsTwentyPointBlank) {
    const struct {
        QString text;
        uint32_t marker;
    } cases[] = {{QStringLiteral("#b|c\n"), 0}, {QStringLiteral("a#b|c\n"), 1}};
    for (const auto& c : cases) {
        // "#b|c" puts the bookmark's first marker at +0 and its last, the '|', at +2.
        open(withMarkers(c.text), {{kMainStart + c.marker, kBookmarkKnot, kFirstKink},
                                   {kMainStart + c.marker + 2, kBookmarkKnot, kLastKink}});
        m_pane->showHidden = 1;
        FormattedLine line = format(kFormatLineStart, 300);
        const int32_t marker = kFormatLineStart + int32_t(c.marker);
        float right = 0;
        const float x = LineXFromCpCore(&line, marker, &right);
        if (c.marker == 0) {
            // With the marker first on the line, its own right edge is also 20 points on.
            EXPECT_NEAR(right - x, 20, 0.01);
        }
        // Either way, the next cp starts 20 points after the marker's x.
        EXPECT_NEAR(LineXFromCpCore(&line, marker + 1, nullptr) - x, 20, 0.01) << c.marker;
    }
}

TEST_F(FormatLineTest, ASelectionStoppingBeforeAListsEndMarkerTakesInTheMarker) {
    openTwoEntryList();
    m_pane->selectedObject = kNone;
    m_pane->selStart = kFormatLineStart + 3;
    // Ending on the paragraph mark leaves the end marker out; ending on
    // the end marker itself takes it in.
    const struct {
        int32_t limit;
        float extra;
    } cases[] = {{4, 0}, {5, 12}};
    for (const auto& c : cases) {
        m_pane->selLimit = kFormatLineStart + c.limit;
        FormattedLine line = format(kFormatLineStart + 3, 300);
        ASSERT_EQ(line.nextCp, kFormatLineStart + 6);
        const LineRun* selection = runOf(line, kRunSelection);
        ASSERT_TRUE(selection) << c.limit;
        const float from = LineXFromCpCore(&line, kFormatLineStart + 3, nullptr);
        const float textEnd = LineXFromCpCore(&line, kFormatLineStart + 4, nullptr);
        EXPECT_NEAR(selection->width,
                    LineXFromCpCore(&line, kFormatLineStart + c.limit, nullptr) - from + c.extra, 0.01)
            << c.limit;

        // Drawn at zoom 1, a pixel 6 points past the text shows the inactive-selection colour only
        // when the selection ends on the end marker. A pixel 14 points past lies beyond the
        // 12-point mark and stays white.
        Canvas canvas(300, int(line.height), 1);
        DrawFormattedLine(*canvas.painter, line, kNoKolor, 0,
                          QRectF(0, 0, 300, double(line.height)), QRectF());
        const QImage image = canvas.done();
        const int past = int(line.leftX + textEnd + 6);
        const int y = int(line.height / 2);
        EXPECT_EQ(IsColor(image, past, y, ColorFromKolor(kInactiveSelectionKolor).rgb()),
                  c.extra > 0)
            << c.limit;
        EXPECT_TRUE(IsWhite(image, int(line.leftX + textEnd + 14), y)) << c.limit;
    }
}

TEST_F(FormatLineTest, APaneOfTypeThreeLaysOutEachLineInTheChapterItStartsIn) {
    open(QStringLiteral("first\nsecond\n"));
    // A chapter starts at +6, on "second".
    ASSERT_TRUE(m_doc->chapterStarts->insertEntry(nullptr, 1, kFormatLineStart + 6));
    m_pane->paneType = kPaneType3;
    m_pane->storyIndex = 0;
    const struct {
        int32_t start;
        int32_t paneStart;
        int32_t paneLimit;
    } cases[] = {{kFormatLineStart, 0, kFormatLineStart + 6}, {kFormatLineStart + 6, kFormatLineStart + 6, m_doc->chapterStarts->maxCp()}};
    // Each line's shown range is the chapter it begins in: 0 to +6 for the first line, and +6 to
    // chapterStarts' maxCp for the second. The pane's story index stays 0.
    for (const auto& c : cases) {
        const FormattedLine line = format(c.start, 300);
        EXPECT_EQ(line.paneStart, c.paneStart) << c.start;
        EXPECT_EQ(line.paneLimit, c.paneLimit) << c.start;
        EXPECT_EQ(line.nextCp, c.start + (c.start == kFormatLineStart ? 6 : 7)) << c.start;
        EXPECT_EQ(m_pane->storyIndex, 0u) << c.start;
    }
}

TEST_F(FormatLineTest, HeaderStopsAreTheParagraphsOwnOnALineThatCrossesAParagraphEnd) {
    // The note's end marker ends a paragraph inside the line; both
    // paragraphs ask for header stops, which a list level does not take.
    const QString line = withMarkers(QStringLiteral("a#b|\tc\td\n"));
    const struct {
        bool list;
        int headerTabs;
    } cases[] = {{false, 2}, {true, 0}};
    for (const auto& c : cases) {
        // In the list case the list's start marker takes +0, so everything moves up by one.
        const uint32_t first = kMainStart + (c.list ? 1 : 0);
        std::vector<TestMarker> markers = {{first + 1, kNoteKnot, kFirstKink},
                                           {first + 3, kNoteKnot, kLastKink}};
        if (c.list) {
            markers.push_back({kMainStart, kListKnot, kFirstKink});
            markers.push_back({first + 9, kListKnot, kLastKink});
            open(QChar(0) + line + QChar(1) + QStringLiteral("after\n"), markers);
            ASSERT_GE(
                ForceRangeToStyleId(DocRange{m_doc.get(), first, first + 9}, kFirstListStyleId),
                1u);
        } else {
            open(line, markers);
        }
        // Header stops at 300 and 600 points.
        m_doc->paperWidth = 600;
        m_doc->docProps.left = m_doc->docProps.right = 0;
        m_pane->paraCacheStart = m_pane->paraCacheLimit = -1;
        // Each paragraph in turn gets hdrtab. The first paragraph ends at the note's end marker,
        // first + 4, and the second at first + 9.
        for (const uint32_t at : {first, first + 4}) {
            DocRange range;
            PropertyRecord record;
            FetchParaProps(m_doc.get(), m_pane, at, &range, &record);
            ASSERT_EQ(range.limit, at == first ? first + 4 : first + 9);
            record.body.para.hdrtab = 1;
            ASSERT_TRUE(ApplyPropsToRange(range, record));
            m_pane->paraCacheStart = m_pane->paraCacheLimit = -1;
        }
        const FormattedLine formatted = format(int32_t(first), 700);
        ASSERT_EQ(formatted.nextCp, int32_t(first) + 9 + (c.list ? 1 : 0)) << c.list;
        int headerTabs = 0;
        int tabs = 0;
        float lastTabX = -1;
        for (const LineRun& run : formatted.runs) {
            // Tabs with firstCp < 0 have no cp in the text and are not counted. The two text tabs
            // must move strictly right.
            if (run.kind != kRunTab || run.firstCp < 0) {
                continue;
            }
            ++tabs;
            const uint32_t type = TabTypeOf(run.tabWord);
            // A header stop is a nonzero tab word of type centre or right.
            headerTabs += run.tabWord != 0 && (type == kTabCentre || type == kTabRight);
            EXPECT_GT(run.x, lastTabX) << c.list;
            lastTabX = run.x;
        }
        EXPECT_EQ(tabs, 2) << c.list;
        EXPECT_EQ(headerTabs, c.headerTabs) << c.list;
    }
}

// A link's shown text wider than its line breaks between its words (a word
// wider than the line where it must): its last row stands on the line's own
// row and the rows before it above: every row fits, every unit shows once,
// the drawn text stays inside the line's width, a point on a row above hits
// the link and a selection takes the rows in whole.
TEST_F(FormatLineTest, ALinkLongerThanItsLineEndsOnItsLineWithItsFirstRowsAbove) {
    const struct {
        QString shown;
        float width;
        bool betweenWords;
        uint32_t align = 0;
    } cases[] = {
        {QStringLiteral("A rather long shown text that wraps"), 60, true},
        {QStringLiteral("Protecting your journal with a password"), 90, true},
        {QStringLiteral("Protecting your journal with a password"), 90, true, kAlignCentre},
        {QStringLiteral("Supercalifragilisticexpialidocious"), 60, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // last is the cp of the link's closing marker: the three cps of "#t#" followed by the
        // shown text.
        const uint32_t last = kMainStart + 3 + uint32_t(c.shown.size());
        open(withMarkers(QStringLiteral("#t#") + c.shown + QStringLiteral("#\n")),
             {{kMainStart, kLinkKnot, kFirstKink},
              {kMainStart + 2, kLinkKnot, kMiddleKink},
              {last, kLinkKnot, kLastKink}});
        setPara([&c](ParaBody& p) { p.align = c.align; });
        FormattedLine line = format(kFormatLineStart, c.width);
        // The paragraph's end goes on the link's last row.
        EXPECT_EQ(line.nextCp, int32_t(last) + 2);
        EXPECT_TRUE(LineEndsWithMark(line.endKind));
        // wrapCp is the link's first cp, since the link starts the line.
        EXPECT_EQ(line.wrapCp, kFormatLineStart);
        const LineRun* text = WrappedRun(line);
        ASSERT_TRUE(text);
        const LineSegment& segment = *text->segment;
        ASSERT_GE(segment.rows.size(), 1u);
        // wrapRows counts the rows above the line; segment.line is the line's own row.
        EXPECT_EQ(line.wrapRows, uint32_t(segment.rows.size()));
        // Every row fits, and together, the line's row last, they hold every unit once.
        int units = 0;
        std::vector<int> breaks;
        for (const auto& row : segment.rows) {
            // A row's width without its trailing spaces must fit the line's width. The break
            // positions collected here must fall after a space exactly when betweenWords is set.
            EXPECT_LE(row->typographicBounds() - row->trailingWhitespaceWidth(), c.width + 0.01);
            units += row->stringLength();
            breaks.push_back(units);
        }
        EXPECT_LE(segment.line->typographicBounds() - segment.line->trailingWhitespaceWidth(),
                  c.width + 0.01);
        units += segment.line->stringLength();
        EXPECT_EQ(units, int(c.shown.size()));
        for (const int at : breaks) {
            EXPECT_EQ(c.shown.at(at - 1) == QLatin1Char(' '), c.betweenWords) << at;
        }
        // The line is at least one pitch per row above plus one for its own row, and the rows
        // above end at or above the baseline.
        EXPECT_GE(line.height, float(segment.rows.size() + 1) * line.wrapPitch);
        const float rowsBottom = line.wrapTop + float(line.wrapRows) * line.wrapPitch;
        EXPECT_LE(rowsBottom, line.baseline);

        // Drawn, the text stays inside the line's width, from the first row
        // above down to the line's own row.
        Canvas canvas(400, 200, 1.0);
        DrawFormattedLine(*canvas.painter, line, kNoKolor, 0, QRectF(0, 0, 400, line.height), {});
        const QRect ink = InkOf(canvas.done());
        EXPECT_LE(ink.right(), int(std::ceil(c.width)) + 1);
        // Ink starts within the first row above and reaches below the last of them.
        EXPECT_LT(ink.top(), int(line.wrapTop + line.wrapPitch));
        EXPECT_GT(ink.bottom(), int(rowsBottom));

        // A point on a row above hits the link; on the line's own row it is
        // hit as text is: the link at its row's start, after it at its end.
        Locator at{m_doc.get(), m_pane};
        at.characterHit = 1;
        // Half a pitch into the first row, 2 points into the wrapped text, hits the link's first
        // cp.
        LocateCpInLine(&at, &line, line.leftX + line.wrapX + 2, line.wrapTop + 0.5 * line.wrapPitch);
        EXPECT_EQ(at.cp, kFormatLineStart);
        at = Locator{m_doc.get(), m_pane};
        LocateCpInLine(&at, &line, line.leftX + text->x + 1, line.baseline - 1);
        EXPECT_EQ(at.cp, kFormatLineStart);
        at = Locator{m_doc.get(), m_pane};
        // The right end of the own row's run hits the cp after the link's closing marker.
        LocateCpInLine(&at, &line, line.leftX + text->x + text->width - 1, line.baseline - 1);
        EXPECT_EQ(at.cp, int32_t(last) + 1);
        double width = 0;
        // The link's span on the line reaches over the whole wrapped block.
        const double x = XAndWidthForCpOnLine(&line, kFormatLineStart, int32_t(last) + 1, &width, 0);
        EXPECT_LE(x, double(line.wrapX));
        EXPECT_GE(x + width, double(line.wrapX + line.wrapWidth));
        EXPECT_GE(line.leftX + line.wrapX, 0.0f);

        // Selected, the link is highlighted on its rows above and on the line's row.
        m_pane->selStart = kFormatLineStart;
        m_pane->selLimit = int32_t(last) + 1;
        line = format(kFormatLineStart, c.width);
        const float selectedRowsBottom = line.wrapTop + float(line.wrapRows) * line.wrapPitch;
        float above = 0;
        bool onRow = false;
        for (const LineRun& run : line.runs) {
            if (run.kind != kRunSelection)
                continue;
            // A selection run starting above selectedRowsBottom belongs to the rows above. Each
            // such run is at least the wrapped width, and together they stack to rows times pitch;
            // the remaining run reaches the line's bottom.
            if (run.top < selectedRowsBottom) {
                above += run.height;
                EXPECT_GE(run.width, line.wrapWidth);
            } else {
                onRow = true;
                EXPECT_FLOAT_EQ(run.top + run.height, line.height);
            }
        }
        EXPECT_FLOAT_EQ(above, float(line.wrapRows) * line.wrapPitch);
        EXPECT_TRUE(onRow);
    }
}

// A link that starts its line after other text first moves whole to the
// next line; there it breaks into rows, and the text after it goes on from
// its last row, not on a line of its own.
TEST_F(FormatLineTest, ALinkAfterTextMovesToTheNextLineAndTheTextAfterGoesOnFromItsLastRow) {
    const QString shown = QStringLiteral("A rather long shown text that wraps");
    const uint32_t begin = kMainStart + 3;
    const uint32_t last = begin + 3 + uint32_t(shown.size());
    open(withMarkers(QStringLiteral("aa #t#") + shown + QStringLiteral(", b\n")),
         {{begin, kLinkKnot, kFirstKink},
          {begin + 2, kLinkKnot, kMiddleKink},
          {last, kLinkKnot, kLastKink}});
    // At 60 points the first line ends before the link and has no wrapped rows.
    const FormattedLine first = format(kFormatLineStart, 60);
    EXPECT_EQ(first.nextCp, int32_t(begin));
    EXPECT_EQ(first.wrapRows, 0u);
    const FormattedLine second = format(first.nextCp, 60);
    EXPECT_GE(second.wrapRows, 1u);
    const LineRun* link = WrappedRun(second);
    ASSERT_TRUE(link);
    const LineRun* comma = nullptr;
    for (const LineRun& run : second.runs) {
        // Finds the run holding cp last + 1, the comma after the link's closing marker, if there
        // is one.
        if (run.kind == kRunTextSegment && run.firstCp <= int32_t(last) + 1 &&
            run.limitCp > int32_t(last) + 1)
            comma = &run;
    }
    // Where the link's last row leaves room for ", b", it and the
    // paragraph's end go on from that row, within the line; where the font
    // fills that row, the line ends with the link and nothing runs past its
    // edge.
    if (second.nextCp == int32_t(last) + 1) {
        EXPECT_EQ(comma, nullptr);
        EXPECT_GT(link->x + link->width, 60 - 15.0f) << "the row left room";
        return;
    }
    // The comma, the space, "b" and the mark follow, so nextCp is last + 4. The comma starts no
    // more than half a point before the link's end and stays inside 60.5.
    EXPECT_EQ(second.nextCp, int32_t(last) + 4);
    EXPECT_TRUE(LineEndsWithMark(second.endKind));
    ASSERT_TRUE(comma);
    EXPECT_GE(comma->x, link->x + link->width - 0.5f);
    EXPECT_LE(comma->x + comma->width, 60.5f);
}
