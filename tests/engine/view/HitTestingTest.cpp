/*
 * Checks hit testing in a laid-out pane. LocatePointInDoc maps a view point to a cp and records in
 * the Locator what kind of place the point lies in. GetRectContainingCp and XAndWidthForCp go the
 * other way, from cps to rectangles and spans. IsLocationVisible reports whether a cp is on screen
 * and, when asked, scrolls it into view. LocateCpInLine works on a single formatted line. open()
 * lays out text in a TestPaneView from the main text's start and requires at least one cached
 * line; tests read line geometry back through CacheEntryAt.
 */
#include "scroll/HitTesting.h"

#include "EngineDocs.h"
#include "text/KnotTypes.h"
#include "document/KorvelConfig.h"
#include "document/KorvelDoc.h"
#include "text/Lists.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "properties/StyleText.h"
#include "TestPaneView.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "scroll/LineCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kHitTestingStart = int32_t(kMainStart);

class HitTestingTest : public ::testing::Test {
protected:
    // The 6-point top inset is what the above-the-first-line cases measure against. TearDown
    // restores the config.
    void SetUp() override { g_korvelConfig.helpTopInset = 6.0f; }
    void TearDown() override { ResetKorvelConfig(); }

    void open(const QString& text, double width = 200, double height = 200) {
        m_view = std::make_unique<TestPaneView>(width, height);
        m_doc = MakeDocument(text);
        ASSERT_TRUE(m_doc);
        m_doc->window = m_view.get();
        m_doc->docProps.ignorem = 1;
        ASSERT_TRUE(SetupPane(m_doc.get(), m_view.get(), kMainPane, 0));
        // SetupPane appends the pane, so the new one is the last.
        m_pane = &m_doc->panes[m_doc->paneCount - 1];
        m_pane->topCp = kHitTestingStart;
        uint32_t count = 0;
        ASSERT_TRUE(CalculateLines(m_doc.get(), m_pane, &count));
        ASSERT_GT(count, 0u);
    }
    Locator locator(bool characterHit = false) {
        Locator l;
        l.doc = m_doc.get();
        l.pane = m_pane;
        l.characterHit = characterHit;
        return l;
    }
    MKArrayCP& cache() { return *m_pane->lineCache; }
    // The view rectangle of the character at cp.
    QRectF charRect(int32_t cp) {
        Locator l = locator();
        l.cp = cp;
        QRectF rect;
        EXPECT_TRUE(GetRectContainingCp(&l, &rect, false)) << cp;
        return rect;
    }

    std::unique_ptr<TestPaneView> m_view;
    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
};

TEST_F(HitTestingTest, APointOnACharacterLocatesItOrTheNearestCaretPosition) {
    open(QStringLiteral("Hello world\n"));
    for (int32_t cp = kHitTestingStart; cp < kHitTestingStart + 11; ++cp) {
        const QRectF rect = charRect(cp);
        ASSERT_GT(rect.width(), 0.0) << cp;
        const double y = rect.center().y();
        struct Case {
            double x;
            bool characterHit;
            int32_t expected;
        };
        const Case cases[] = {
            {rect.left() + rect.width() * 0.25, false, cp},
            {rect.left() + rect.width() * 0.75, false, cp + 1},
            {rect.left() + rect.width() * 0.25, true, cp},
            {rect.left() + rect.width() * 0.75, true, cp},
        };
        for (const Case& c : cases) {
            Locator l = locator(c.characterHit);
            // Inside a character, a point a quarter of the way across locates the cp before it,
            // and three quarters across locates the next caret position. With characterHit both
            // points locate the character itself.
            EXPECT_TRUE(LocatePointInDoc(&l, kLocateAnyway | 2 | kLocateCp, c.x, y));
            EXPECT_EQ(l.kind, uint32_t(kLocatedOnLine));
            EXPECT_EQ(l.cp, c.expected) << "cp " << cp << " x " << c.x << " hit " << c.characterHit;
            EXPECT_EQ(l.line, 0u);
        }
    }
}

TEST_F(HitTestingTest, RightOfALineLocatesItsEnd) {
    const QString words = QStringLiteral("word ").repeated(20).trimmed();
    open(words + QStringLiteral("\nShort\n"));
    ASSERT_GE(cache().count(), 3u);
    const int32_t second = cache().cpAtIndex(1);
    const auto& first = *CacheEntryAt(m_pane, 0);
    // Past the text of a wrapped line, still inside its box: the caret
    // stays at the end of this line.
    Locator l = locator();
    // The second line starts where the wrapped first line ends, so the cp is that start, flagged
    // atLineEnd.
    LocatePointInDoc(&l, 7, first.x + first.width - 0.5, first.top + 2);
    EXPECT_EQ(l.cp, second);
    EXPECT_TRUE(l.atLineEnd);
    EXPECT_EQ(l.line, 0u);

    // A line ended by its paragraph mark locates the cp before the mark.
    const int32_t shortStart = kHitTestingStart + int32_t(words.size()) + 1;
    const uint64_t shortLine = cache().indexOfCp(shortStart);
    ASSERT_EQ(cache().cpAtIndex(shortLine), shortStart);
    const auto& entry = *CacheEntryAt(m_pane, shortLine);
    l = locator();
    LocatePointInDoc(&l, 7, entry.x + entry.width - 0.5, entry.top + 2);
    // "Short" has 5 characters, so the cp lands just before its mark, with atLineEnd false.
    EXPECT_EQ(l.cp, shortStart + 5);
    EXPECT_FALSE(l.atLineEnd);
}

TEST_F(HitTestingTest, WhereAPointLiesOutsideTheLines) {
    open(QStringLiteral("One\nTwo\n"), 200, 200);
    const auto& first = *CacheEntryAt(m_pane, 0);
    struct Case {
        const char* what;
        uint32_t options;
        double x;
        double y;
        uint32_t kind;
        bool answer;
    };
    // The bottom of the last cached line. Points 20 below it are below the text.
    const double bottom = CacheEntryAt(m_pane, cache().count() - 1)->top +
                          CacheEntryAt(m_pane, cache().count() - 1)->height;
    const Case cases[] = {
        {"3 points below the top", 7, 50, 3, kLocatedAboveFirstLine, false},
        {"3 points below the top, strict", 4, 50, 3, kLocatedAboveFirstLine, false},
        {"below the text", 7, 50, bottom + 20, kLocatedBelowText, false},
        {"outside the view", 4, 50, 500, kLocatedOutside, false},
        {"left of a line", 4, first.x - 5, first.top + 8, kLocatedLeftOfLine, false},
        {"on the first line", 4, first.x + 2, first.top + 8, kLocatedOnLine, true},
    };
    for (const Case& c : cases) {
        Locator l = locator();
        EXPECT_EQ(LocatePointInDoc(&l, c.options, c.x, c.y), c.answer) << c.what;
        EXPECT_EQ(l.kind, c.kind) << c.what;
    }
    // The zone above the first line is 6 points at every scale.
    m_pane->scale = 2;
    Locator above = locator();
    EXPECT_FALSE(LocatePointInDoc(&above, 7, 50, 5));
    EXPECT_EQ(above.kind, uint32_t(kLocatedAboveFirstLine));
    m_pane->scale = 1;
    // Below the text, the pane's last position (before the final mark).
    Locator l = locator();
    LocatePointInDoc(&l, 7, 50, bottom + 20);
    DocRange range;
    GetPaneRange(m_doc.get(), m_pane, &range);
    // Below the text, the cp is the pane range's limit less one, on the last cached line.
    EXPECT_EQ(l.cp, int32_t(range.limit) - 1);
    EXPECT_EQ(l.line, uint32_t(cache().count() - 1));
}

TEST_F(HitTestingTest, SpansMeasureBetweenTheirCarets) {
    open(QStringLiteral("Hello world\n"));
    Locator l = locator();
    l.cp = kHitTestingStart;
    QRectF whole(0, 0, 0, 10);
    XAndWidthForCp(&l, kHitTestingStart + 11, &whole);
    EXPECT_GT(l.baseline, 0.0f);
    double sum = 0;
    for (int32_t cp = kHitTestingStart; cp < kHitTestingStart + 11; ++cp)
        sum += charRect(cp).width();
    // The span over all 11 characters measures the sum of the per-character widths, and
    // neighbouring rectangles touch.
    EXPECT_NEAR(whole.width(), sum, 0.01);
    EXPECT_NEAR(charRect(kHitTestingStart + 1).left(), charRect(kHitTestingStart).right(), 0.01);
    // A caret (empty span) has no width.
    l.cp = kHitTestingStart + 3;
    QRectF caret(0, 0, 0, 10);
    XAndWidthForCp(&l, kHitTestingStart + 3, &caret);
    EXPECT_EQ(caret.width(), 0.0);
    // Adding the line's x to the caret's left gives the character's left, so XAndWidthForCp
    // reports x relative to its line.
    EXPECT_NEAR(caret.left() + CacheEntryAt(m_pane, 0)->x, charRect(kHitTestingStart + 3).left(), 0.01);
}

TEST_F(HitTestingTest, AVisibleLineAnswersWithoutScrollingAndAHiddenOneScrollsIntoView) {
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("Line %1\n").arg(i, 2, 10, QChar(u'0'));
    open(text, 200, 100);
    Locator l = locator();
    l.cp = kHitTestingStart + 8 + 2;
    QRectF rect;
    EXPECT_TRUE(IsLocationVisible(&l, &rect, false));
    EXPECT_EQ(l.line, 1u);
    EXPECT_EQ(rect, CacheEntryRect(*CacheEntryAt(m_pane, 1)));

    // A cp on paragraph 40, far below a 100-point view.
    const int32_t far = kHitTestingStart + 8 * 40 + 2;
    l = locator();
    l.cp = far;
    EXPECT_FALSE(IsLocationVisible(&l, nullptr, false));
    EXPECT_TRUE(IsLocationVisible(&l, nullptr, true));
    // Short paragraphs: the new top is a paragraph start; the paragraphs
    // from there to the cp's line stay below half the view, one more would not.
    ASSERT_TRUE(CalculateLines(m_doc.get(), m_pane, nullptr));
    const int32_t top = m_pane->topCp;
    EXPECT_EQ((top - kHitTestingStart) % 8, 0);
    const double lineHeight = CacheEntryAt(m_pane, 0)->height;
    // The number of lines from the new top down to the cp's line, one line per 8-cp paragraph.
    const int linesToCp = (far - 2 - top) / 8 + 1;
    EXPECT_GT(linesToCp, 1);
    EXPECT_LT(linesToCp * lineHeight, 50.0);
    EXPECT_GE((linesToCp + 1) * lineHeight, 50.0);
    l = locator();
    l.cp = far;
    EXPECT_TRUE(IsLocationVisible(&l, nullptr, false));
}

TEST_F(HitTestingTest, ACpDeepInALongParagraphScrollsItsOwnLineToTheTop) {
    const QString words = QStringLiteral("word ").repeated(400).trimmed();
    open(words + QStringLiteral("\n"), 200, 100);
    const int32_t deep = kHitTestingStart + 1500;
    Locator l = locator();
    l.cp = deep;
    // After the scroll, top is at or before the cp and the second line starts after it, so the
    // cp's line is the first one shown.
    EXPECT_TRUE(IsLocationVisible(&l, nullptr, true));
    ASSERT_TRUE(CalculateLines(m_doc.get(), m_pane, nullptr));
    EXPECT_LE(m_pane->topCp, deep);
    EXPECT_GT(cache().cpAtIndex(1), deep);
}

TEST_F(HitTestingTest, TheRectangleOfACaretAtTheViewsRightEdgeMovesInside) {
    open(QStringLiteral("Hello\n"));
    // Lines as wide as the paper, whatever the view's width.
    m_doc->docProps.ignorem = 0;
    m_doc->paperWidth = 300;
    m_doc->docProps.left = m_doc->docProps.right = 0;
    ASSERT_TRUE(CalculateLines(m_doc.get(), m_pane, nullptr));
    Locator l = locator();
    l.cp = kHitTestingStart + 2;
    QRectF rect;
    ASSERT_TRUE(GetRectContainingCp(&l, &rect, true));
    // Scrolled so that the character starts on a whole point, in a view
    // that ends exactly there.
    const double x = std::floor(rect.x());
    // The horizontal scroll is the fractional part of the character's x, so the character starts
    // on a whole point x. The view is then made x wide.
    m_view->horizontal = rect.x() - x;
    m_view->setViewSize(x, 200);
    ASSERT_TRUE(CalculateLines(m_doc.get(), m_pane, nullptr));
    l = locator();
    l.cp = kHitTestingStart + 2;
    EXPECT_TRUE(GetRectContainingCp(&l, &rect, true));
    // The rectangle at the right edge is moved one point inside, to x - 1.
    EXPECT_DOUBLE_EQ(rect.x(), x - 1);
}

TEST_F(HitTestingTest, AClickOnAListItemsBulletLocatesTheEndOfTheBullet) {
    const QString text = QChar(0) + QStringLiteral("a\nb\n") + QChar(1) + QStringLiteral("after\n");
    m_view = std::make_unique<TestPaneView>(300, 200);
    m_doc = MakeDocument(
        text, {{kMainStart, kListKnot, kFirstKink}, {kMainStart + 5, kListKnot, kLastKink}});
    ASSERT_TRUE(m_doc);
    ASSERT_TRUE(SetupPane(m_doc.get(), m_view.get(), kMainPane, 0));
    m_pane = &m_doc->panes[m_doc->paneCount - 1];
    // Both list items get the first list style. Each call must restyle exactly one cp.
    for (const uint32_t start : {kMainStart + 1, kMainStart + 3})
        ASSERT_EQ(ForceRangeToStyleId(DocRange{m_doc.get(), start, start + 1}, kFirstListStyleId),
                  1u);
    m_pane->paraCacheStart = m_pane->paraCacheLimit = -1;
    FormattedLine line;
    ASSERT_TRUE(InitFormatLine(m_doc.get(), m_pane, &line, kFormatKeepRuns));
    FormatLine(kHitTestingStart + 1, 300 * 12700, &line);
    const LineRun* bullet = nullptr;
    for (const LineRun& run : line.runs) {
        // The bullet is the text run flagged as a prefix.
        if (run.kind == kRunTextSegment && run.prefix)
            bullet = &run;
    }
    ASSERT_TRUE(bullet);
    Locator l = locator();
    LocateCpInLine(&l, &line, line.leftX + bullet->x + bullet->width / 2);
    EXPECT_TRUE(l.onListMark);
    EXPECT_FALSE(l.onListCheckbox);
    // A click on the middle of the bullet lands on the list mark. The cp is the bullet's limit,
    // but never past the cp before the line's next one.
    EXPECT_EQ(l.cp, std::min(bullet->limitCp, line.nextCp - 1));
    // On the item's text, no mark.
    l = locator();
    LocateCpInLine(&l, &line, line.rightX - 0.5);
    EXPECT_FALSE(l.onListMark);
    ReleaseLineRuns(&line);
}

} // namespace
