// The shipped guide read to its end at the three sizes a reader uses: every
// way of going to a topic's end leaves its last line at the pane's bottom
// with nothing blank below it, whatever the pictures and table rows above.
#include "MKKorvelHelpWC.h"

#include "GuideSource.h"
#include "HelpCommands.h"
#include "GuideWriter.h"
#include "HelpWindowFixture.h"
#include "KVDraftScrollView.h"
#include "MKArrayCP.h"
#include "MKKorvelHelpView.h"
#include "MKMemory.h"
#include "TestSupport.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "text/TextStore.h"
#include "properties/Properties.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "layout/Tables.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"
#include "views/MKScroller.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>

namespace {

// One reader's setup: a window size and the zoom factor applied to the help view.
struct ReadingSize {
    QSize window;
    double zoom;
};
constexpr ReadingSize kReadingSizes[] = {{{520, 520}, 1.0}, {{900, 700}, 1.5}, {{1400, 1000}, 2.0}};

class HelpShippedLayoutTest : public HelpWindowFixture {
protected:
    // The shipped guide is written once for the whole suite, not once per test.
    static void SetUpTestSuite() { writeSuiteGuide(writeShippedGuide); }

    static Pane* pane(MKKorvelHelpWC* help) { return CurrentPane(help->doc()); }
    // Pending events are run first, then grab forces a paint, so layout and the pane's line cache
    // are up to date before anything is measured.
    static void draw(MKKorvelHelpWC* help) {
        QCoreApplication::processEvents();
        help->helpView()->grab();
    }

    // Each test gets its own settings folder, so stored help settings don't carry between tests.
    const ScopedSettingsFolder m_settings;
};

// Where the view stands: its top and partial offset.
std::pair<int32_t, float> positionOf(const Pane* pane) {
    // The pair is compared before and after a step: an equal pair means the view stood still.
    return {pane->topCp, pane->partialOffset};
}

void wheelDown(MKKorvelHelpWC* help) {
    const QPointF at(60, 60);
    // An angle delta of -120 is one standard wheel notch downward.
    QWheelEvent notch(at, help->helpView()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(help->scrollView(), &notch);
}

TEST_F(HelpShippedLayoutTest, EveryWayToATopicsEndPutsItsLastLineAtThePanesBottom) {
    MKKorvelHelpWC* help = showTopic(0, false);
    ASSERT_NE(help, nullptr);
    // The most counts bound how many steps a way may take to reach the end, so a way that never
    // stops moving fails instead of looping forever.
    const struct {
        const char* name;
        std::function<void(MKKorvelHelpWC*)> step;
        int most; // steps before the end must be reached
    } ways[] = {
        {"wheel", wheelDown, 600},
        {"page down", [](MKKorvelHelpWC* h) { QTest::keyClick(h->helpView(), Qt::Key_PageDown); },
         200},
        {"scroll bar",
         [](MKKorvelHelpWC* h) {
             // Drives the vertical scroll bar straight to its maximum, as dragging its thumb to
             // the bottom would.
             h->scrollView()->state(true).scroller->triggerAction(QAbstractSlider::SliderToMaximum);
         },
         1},
        {"go to end",
         [](MKKorvelHelpWC* h) {
             QTest::keyClick(h->helpView(), Qt::Key_End, Qt::ControlModifier);
         },
         1},
    };
    // Every reading size is tried with every topic and every way, and the SCOPED_TRACE names the
    // failing combination.
    for (const ReadingSize& size : kReadingSizes) {
        help->resize(size.window);
        help->helpView()->setZoomValue(size.zoom);
        for (int topic = 0; topic < help->chapterCount(); ++topic) {
            for (const auto& way : ways) {
                SCOPED_TRACE(QStringLiteral("%1x%2 at %3, topic %4, %5")
                                 .arg(size.window.width())
                                 .arg(size.window.height())
                                 .arg(size.zoom)
                                 .arg(topic)
                                 .arg(QLatin1String(way.name))
                                 .toStdString());
                // Each way starts from the top of the topic, so one way's position never helps the
                // next.
                help->jumpToTopic(topic, kNoTopic, false);
                draw(help);
                // Steps until the view stands still, then one more that
                // must not move it.
                for (int i = 0; i < way.most; ++i) {
                    const auto before = positionOf(pane(help));
                    way.step(help);
                    draw(help);
                    if (positionOf(pane(help)) == before)
                        break;
                }
                const auto settled = positionOf(pane(help));
                // One step past the settled position must leave the view where it was, so the end
                // is a true stop and not a pause.
                way.step(help);
                draw(help);
                EXPECT_EQ(positionOf(pane(help)), settled);

                const Pane* p = pane(help);
                const MKArrayCP& cache = *p->lineCache;
                ASSERT_GT(cache.count(), 0u);
                // The boundary after the last cached line must equal the topic's limit, so the
                // cache reaches the topic's real end.
                EXPECT_EQ(cache.cpAtIndex(cache.count()), int32_t(help->topicLimit(topic)));
                const LineCacheEntry& last = *CacheEntryAt(p, cache.count() - 1);
                const QRectF bounds = PaneBounds(p);
                const double textBottom = last.top + last.height;
                const double viewBottom = bounds.y() + bounds.height();
                // A view still at the topic's start with no partial offset means the whole topic
                // fits in the pane. Its last line may then end above the pane's bottom, but never
                // below it.
                if (p->topCp == int32_t(help->topicStart(topic)) && p->partialOffset == 0) {
                    EXPECT_LE(textBottom, viewBottom + 0.5) << "a topic shorter than its pane";
                } else {
                    // Otherwise the last line's bottom must meet the pane's bottom within half a
                    // unit, leaving no blank space under it.
                    EXPECT_NEAR(textBottom, viewBottom, 0.5);
                }
            }
        }
    }
}

TEST_F(HelpShippedLayoutTest, TheFirstHelpRequestLogsNothing) {
    QStringList logged;
    // Every log message is collected, so any logging during the first help request shows up as a
    // failure.
    SetLogSink([&](const QString& message) { logged << message; });
    MKKorvelHelpWC* help = showTopic(21, false);
    ASSERT_NE(help, nullptr);
    draw(help);
    EXPECT_EQ(logged, QStringList());

    // Not even a line of no width is left without text: the chapter's
    // heading puts its first letter there, and nothing is logged.
    const int32_t start = int32_t(help->topicStart(21));
    FormattedLine line;
    // kFormatKeepRuns keeps the line's runs, so the test can inspect them after formatting.
    ASSERT_TRUE(InitFormatLine(help->doc(), pane(help), &line, kFormatKeepRuns));
    // Formats at a width of 0, the narrowest possible line, starting at the chapter's first cp.
    FormatLine(start, 0, &line);
    int letters = 0;
    for (const LineRun& run : line.runs) {
        // Only text segments count as letters, and none may start before the chapter.
        if (run.kind == kRunTextSegment) {
            EXPECT_GE(run.firstCp, start);
            letters += run.limitCp - run.firstCp;
        }
    }
    ReleaseLineRuns(&line);
    EXPECT_GE(letters, 1);
    // The line must end past its start, so laying out from here always moves forward.
    EXPECT_GT(line.nextCp, start);
    // The sink is cleared before the test returns, because the lambda holds a reference to the
    // local list.
    SetLogSink(nullptr);
    EXPECT_EQ(logged, QStringList());
}

TEST_F(HelpShippedLayoutTest, ANumberedItemsFirstAndWrappedLinesStartTogetherAtEverySize) {
    MKKorvelHelpWC* help = showTopic(1, false);
    ASSERT_NE(help, nullptr);
    help->resize(520, 520);
    // The backticks are removed from the last item, so it matches the plain text of the guide.
    const QString items[] = {QStringLiteral("Today's entry is"), QStringLiteral("Click the"),
                             QStringLiteral("Press `Return`").remove(u'`')};
    for (const double points : {10.0, 14.0, 24.0}) {
        SCOPED_TRACE(points);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setStyleName(QStringLiteral("Italic"));
        font.setItalic(true);
        font.setPointSizeF(points);
        // The font is stored first, then changeFont applies it to the open window, and the topic
        // is laid out again at that size.
        StoreHelpFont(font);
        help->changeFont(nullptr);
        help->jumpToTopic(1, kNoTopic, false);
        draw(help);
        int wrapped = 0;
        for (const QString& item : items) {
            SCOPED_TRACE(item.toStdString());
            const int32_t text = cpOf(help, item);
            Locator locator{help->doc(), pane(help), text};
            QRectF first;
            // When the item's text is off screen, it is scrolled into view and drawn, so its
            // rectangle can be measured.
            if (!IsLocationVisible(&locator, &first, false)) {
                IsLocationVisible(&locator, &first, true);
                draw(help);
            }
            // The locator is rebuilt after the scroll, so the lookup uses the updated pane.
            locator = Locator{help->doc(), pane(help), text};
            ASSERT_TRUE(GetRectContainingCp(&locator, &first, false));
            // The marker stands left of the text, inside the pane.
            Locator marker{help->doc(), pane(help), text - 3};
            QRectF markerRect;
            ASSERT_TRUE(GetRectContainingCp(&marker, &markerRect, false));
            // The marker must lie at least half the point size to the left of the text, yet still
            // inside the pane.
            EXPECT_LT(markerRect.left(), first.left() - 0.5 * points);
            EXPECT_GE(markerRect.left(), PaneBounds(pane(help)).left());
            const MKArrayCP& cache = *pane(help)->lineCache;
            const uint64_t line = cache.indexOfCpSafe(text);
            ASSERT_LT(line + 1, cache.count());
            const int32_t next = cache.cpAtIndex(line + 1);
            DocRange para;
            FetchParaProps(help->doc(), pane(help), uint32_t(text), &para, nullptr);
            // When the next cached line starts at or past the paragraph's limit, the item fit on
            // one line and there is no wrapped line to compare.
            if (next >= int32_t(para.limit))
                continue;
            ++wrapped;
            Locator second{help->doc(), pane(help), next};
            QRectF secondRect;
            ASSERT_TRUE(GetRectContainingCp(&second, &secondRect, false));
            EXPECT_NEAR(first.left(), secondRect.left(), 0.5);
        }
        // At each point size, at least two of the three items must actually wrap, or the alignment
        // check proves little.
        EXPECT_GE(wrapped, 2);
    }
}

// The rect of the cp, brought into view first.
QRectF cpRect(MKKorvelHelpWC* help, int32_t cp) {
    Pane* p = CurrentPane(help->doc());
    Locator locator{help->doc(), p, cp};
    QRectF rect;
    if (!IsLocationVisible(&locator, &rect, false)) {
        IsLocationVisible(&locator, &rect, true);
        QCoreApplication::processEvents();
        help->helpView()->grab();
    }
    locator = Locator{help->doc(), p, cp};
    EXPECT_TRUE(GetRectContainingCp(&locator, &rect, false)) << cp;
    return rect;
}


// The rect of the table cell holding cp, in the view's units; the row must
// be in the line cache.
QRectF cellRect(MKKorvelHelpWC* help, int32_t cp) {
    KorvelDoc* doc = help->doc();
    Pane* p = CurrentPane(doc);
    KnotRecord table;
    KnotRecord row;
    PropertyRecord props;
    if (!FetchTable(doc, cp, &table, &row, &props))
        return {};
    const uint64_t index = p->lineCache->indexOfCpSafe(cp);
    if (index >= p->lineCache->count())
        return {};
    FormattedLine line;
    if (!InitFormatLine(doc, p, &line, 0))
        return {};
    FormatLine(p->lineCache->cpAtIndex(index), DraftWidth(doc, p), &line);
    QRectF rowRect;
    QRectF cells[kMaxTableColumns];
    // The column is looked up before the row's rectangles are built. A negative column is checked
    // only after the line's runs are released, so they are freed on that path too.
    const int32_t column = IndexAndRangeForCell(&table, row, cp, -1, nullptr);
    GetRowRectangles(p, uint32_t(index), line, table, row, props.body.table, &rowRect, cells, {});
    ReleaseLineRuns(&line);
    if (column < 0)
        return {};
    const LineCacheEntry& entry = *CacheEntryAt(p, index);
    // Cell rectangles are relative to their line, so they are moved by the cache entry's x and top
    // to get view units.
    return cells[column].translated(entry.x, entry.top);
}

TEST_F(HelpShippedLayoutTest, ATableCellHoldsItsWordsWholeWhileTheLineHasRoomForThem) {
    MKKorvelHelpWC* help = showTopic(0, false);
    ASSERT_NE(help, nullptr);
    const struct {
        int topic;
        QString word; // a word of a cell, every one of its occurrences in cells
        QSize window;
        double zoom;
    } cases[] = {
        {36, QStringLiteral("Navigate"), {520, 520}, 1.0},
        {16, QStringLiteral("Duderud.xml"), {520, 520}, 1.0},
        {9, QStringLiteral("Ctrl+Alt+1"), {520, 520}, 1.0},
        {9, QStringLiteral("Ctrl+Alt+1"), {900, 700}, 1.5},
        {9, QStringLiteral("Ctrl+Alt+1"), {1400, 1000}, 2.0},
        // No line holds the word at this size: it wraps inside its cell.
        {9, QStringLiteral("Ctrl+Alt+1"), {520, 520}, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2x%3, %4")
                         .arg(c.word)
                         .arg(c.window.width())
                         .arg(c.window.height())
                         .arg(c.zoom)
                         .toStdString());
        help->resize(c.window);
        help->helpView()->setZoomValue(c.zoom);
        help->jumpToTopic(c.topic, kNoTopic, false);
        draw(help);
        KorvelDoc* doc = help->doc();
        const uint32_t start = help->topicStart(c.topic);
        const QString text =
            RawTextString(doc, start, help->topicLimit(c.topic)).value_or(QString());
        const QRectF bounds = PaneBounds(pane(help));
        // The whole-word check applies only when the pane is wider than 150. The 4.0 case is
        // expected to wrap the word inside its cell.
        const bool wordFits = bounds.width() > 150;
        int found = 0;
        // Each occurrence of the word in the topic's raw text is checked, and occurrences outside
        // a table are skipped.
        for (qsizetype at = text.indexOf(c.word); at >= 0; at = text.indexOf(c.word, at + 1)) {
            const auto first = int32_t(start + uint32_t(at));
            const auto last = first + int32_t(c.word.size()) - 1;
            if (!CpIsWithinKnot(doc, uint32_t(first), kTableKnot, nullptr))
                continue;
            ++found;
            const QRectF firstRect = cpRect(help, first);
            const QRectF lastRect = cpRect(help, last);
            if (wordFits) {
                // When the word fits, its first and last cps share a line top, so the word wasn't
                // broken.
                EXPECT_EQ(firstRect.top(), lastRect.top()) << "the word is broken at " << first;
            }
            // Every cp of the word lies inside its cell and the pane.
            for (int32_t cp = first; cp <= last; ++cp) {
                const QRectF rect = cpRect(help, cp);
                const QRectF cell = cellRect(help, cp);
                ASSERT_FALSE(cell.isEmpty()) << cp;
                // Each cp must lie within both its cell and the pane, with half a unit of slack on
                // each side.
                EXPECT_GE(rect.left(), std::max(cell.left(), bounds.left()) - 0.5) << cp;
                EXPECT_LE(rect.right(), std::min(cell.right(), bounds.right()) + 0.5) << cp;
            }
        }
        // Each case must find at least one occurrence inside a table, so a word that is missing or
        // not in a table fails the test.
        EXPECT_GT(found, 0);
    }
}

TEST_F(HelpShippedLayoutTest, EveryCpOfATableLiesInsideItsCellAtEverySize) {
    MKKorvelHelpWC* help = showTopic(0, false);
    ASSERT_NE(help, nullptr);
    // The 4.0 zoom in the smallest window is the narrowest layout, where cells wrap the most.
    const ReadingSize sizes[] = {{{520, 520}, 1.0}, {{900, 700}, 1.5}, {{520, 520}, 4.0}};
    for (const ReadingSize& size : sizes) {
        help->resize(size.window);
        help->helpView()->setZoomValue(size.zoom);
        for (int topic = 0; topic < help->chapterCount(); ++topic) {
            help->jumpToTopic(topic, kNoTopic, false);
            draw(help);
            KorvelDoc* doc = help->doc();
            int outside = 0;
            for (auto cp = int32_t(help->topicStart(topic));
                 cp < int32_t(help->topicLimit(topic)) - 1; ++cp) {
                // Skips cps outside tables, cps the pane doesn't show as themselves, and spaces or
                // control units, which may hang past a cell's edge.
                if (!CpIsWithinKnot(doc, uint32_t(cp), kTableKnot, nullptr) ||
                    int32_t(VisibleCpCore(doc, pane(help), uint32_t(cp), true, false)) != cp ||
                    UnitAt(doc, uint32_t(cp)) <= u' ')
                    continue;
                const QRectF rect = cpRect(help, cp);
                const QRectF cell = cellRect(help, cp);
                // Every failure is reported with its zoom, topic, cp, character and extents. The
                // final count must still be zero.
                if (rect.left() < cell.left() - 0.5 || rect.right() > cell.right() + 0.5) {
                    ++outside;
                    ADD_FAILURE() << size.zoom << " topic " << topic << " cp " << cp << " '"
                                  << QString(QChar(UnitAt(doc, uint32_t(cp)))).toStdString()
                                  << "' " << rect.left() << "-" << rect.right() << " in "
                                  << cell.left() << "-" << cell.right();
                }
            }
            EXPECT_EQ(outside, 0);
        }
    }
}

// A cross-reference too long for what is left of its line moves to the next
// one and breaks into rows there; the text after it goes on from its last
// row, so no line of the guide begins with the comma that follows it.
TEST_F(HelpShippedLayoutTest, TheTextAfterAWrappedReferenceGoesOnFromItsLastRow) {
    const struct {
        int topic;
        const char* after; // the text right after the reference
        int zoom;          // percent
    } cases[] = {
        {23, ", and the Print font", 200}, // after "Completion and substitutions"
        {9, ", the View menu", 400},        // after "Month views"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        MKKorvelHelpWC* help = showTopic(c.topic, false);
        ASSERT_NE(help, nullptr);
        help->resize(520, 520);
        // changeZoom takes a percent: 200 is double size.
        help->changeZoom(c.zoom);
        help->jumpToTopic(c.topic, kNoTopic, false);
        draw(help);
        const int32_t after = cpOf(help, QString::fromLatin1(c.after));
        // Brings the text after the reference into view, so its line is in the cache.
        cpRect(help, after);
        Pane* p = pane(help);
        const MKArrayCP& cache = *p->lineCache;
        const uint64_t index = cache.indexOfCpSafe(after);
        ASSERT_LT(index, cache.count());
        // The text after the reference must not start its line, or a line would begin with its
        // comma.
        EXPECT_NE(cache.cpAtIndex(index), after);
        FormattedLine line;
        ASSERT_TRUE(InitFormatLine(help->doc(), p, &line, 0));
        // The line holding that text is formatted again to read how it wrapped.
        FormatLine(cache.cpAtIndex(index), DraftWidth(help->doc(), p), &line);
        // The reference broke into rows before the text after it, and that text ends on the same
        // line as the reference's last row.
        EXPECT_GT(line.wrapRows, 0u);
        EXPECT_LT(line.wrapCp, after);
        EXPECT_GT(line.nextCp, after);
        ReleaseLineRuns(&line);
        // The zoom is set back to 100 percent, so it doesn't carry into the next case's window.
        help->changeZoom(100);
    }
}

} // namespace
