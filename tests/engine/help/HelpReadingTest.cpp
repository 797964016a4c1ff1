// The help window read as a reader reads it: in a narrow window and at a
// large zoom nothing is cut off, the wheel and the touchpad scroll as in
// other Qt views, the text never leaves blank room below it while its start
// is hidden, a selection goes to the primary selection, and F1 after a
// close shows the same window again.
#include "MKKorvelHelpWC.h"

#include "document/KorvelDoc.h"
#include "text/EditPieces.h"
#include "GuideSource.h"
#include "GuideWriter.h"
#include "HelpGuides.h"
#include "HelpState.h"
#include "HelpWindowFixture.h"
#include "KVDocument.h"
#include "KVDraftScrollView.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "MKArrayCP.h"
#include "MKKorvelHelpView.h"
#include "MKMemory.h"
#include "views/MKScroller.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "TestSupport.h"
#include "text/TextStore.h"
#include "layout/FormatLine.h"
#include "layout/FormattedLine.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"
#include "select/Selection.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

guide::Block listItem(const QString& text) {
    guide::Block block;
    block.kind = guide::Block::ListItem;
    block.level = 1;
    block.spans = {GuideSpan(text)};
    return block;
}

const QString kPasswordTitle = QStringLiteral("Protecting your journal with a password");

// The chapter every reference of these guides names: its heading carries the
// bookmark "password".
guide::Chapter passwordChapter(int number, const QString& file) {
    guide::Chapter password;
    password.number = number;
    password.title = QStringLiteral("Password");
    password.file = file;
    guide::Block heading;
    heading.kind = guide::Block::Heading;
    heading.level = 1;
    heading.anchor = QStringLiteral("password");
    heading.spans = {GuideSpan(kPasswordTitle)};
    password.blocks.push_back(heading);
    password.blocks.push_back(GuideParagraph({GuideSpan(QStringLiteral("Text."))}));
    return password;
}

// Topic 0: a table of long cells with a cross-reference, a picture wider
// than any narrow window, a list; topic 1: sixty paragraphs; topic 2: the
// heading the cross-reference names.
QString WriteReadingGuide(const QString& folder) {
    guide::Guide book;
    guide::Chapter reading;
    reading.title = QStringLiteral("Reading");
    reading.file = QStringLiteral("c0.md");
    reading.blocks.push_back(GuideParagraph({GuideSpan(QStringLiteral("Before the table."))}));
    guide::Block table;
    table.kind = guide::Block::Table;
    table.titleRow = true;
    table.rows = {
        {{GuideSpan(QStringLiteral("Command"))}, {GuideSpan(QStringLiteral("Chapter"))}},
        {{GuideSpan(QStringLiteral("Password Protect Duderud..., Change Duderud Password..."))},
         {GuideSpan(QStringLiteral("the chapter about passwords, keys and the Secret Service"))}},
        {{GuideSpan(QStringLiteral("Print..., Page Setup..., Export..."))},
         {GuideSpan(QStringLiteral("the chapter about printing, exporting and the paper's margins"))}},
    };
    reading.blocks.push_back(table);
    const std::optional<guide::Block> picture =
        GuidePicture(folder, QStringLiteral("wide.png"), QSize(900, 300),
                     {GuideSpan(QStringLiteral("A wide picture"))});
    if (!picture)
        return {};
    reading.blocks.push_back(*picture);
    reading.blocks.push_back(listItem(QStringLiteral("first item")));
    reading.blocks.push_back(listItem(QStringLiteral("last item")));
    reading.blocks.push_back(GuideParagraph({GuideSpan(QStringLiteral("After the list."))}));

    guide::Chapter longTopic;
    longTopic.number = 1;
    longTopic.title = QStringLiteral("Long");
    longTopic.file = QStringLiteral("c1.md");
    for (int p = 0; p < 60; ++p)
        longTopic.blocks.push_back(GuideParagraph({GuideSpan(
            QStringLiteral("Paragraph %1 of the long topic, long enough to take two lines in a "
                           "narrow window, or one in a wide one.")
                .arg(p))}));

    const guide::Chapter password = passwordChapter(2, QStringLiteral("c2.md"));

    book.chapters = {reading, longTopic, password};
    return WriteGuideBook(book, folder);
}

class HelpReadingTest : public HelpWindowFixture {
protected:
    static void SetUpTestSuite() { writeSuiteGuide(WriteReadingGuide); }

    MKKorvelHelpWC* open(int topic) { return showTopic(topic, false); }
    static Pane* pane(MKKorvelHelpWC* help) { return CurrentPane(help->doc()); }
    // The view drawn, so that its line cache is filled.
    static void draw(MKKorvelHelpWC* help) {
        QCoreApplication::processEvents();
        help->helpView()->grab();
    }
    // The bottom of the last cached line, and the view's bottom.
    static std::pair<double, double> textAndViewBottom(MKKorvelHelpWC* help) {
        const Pane* p = pane(help);
        const MKArrayCP& cache = *p->lineCache;
        const LineCacheEntry& last = *CacheEntryAt(p, cache.count() - 1);
        const QRectF bounds = PaneBounds(p);
        return {last.top + last.height, bounds.y() + bounds.height()};
    }

    const ScopedSettingsFolder m_settings;
};

TEST_F(HelpReadingTest, EveryCpOfATableAndAWidePictureLiesInsideANarrowPane) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    help->resize(520, 520);
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        help->helpView()->setZoomValue(zoom);
        draw(help);
        KorvelDoc* doc = help->doc();
        const QRectF bounds = PaneBounds(pane(help));
        ASSERT_LT(bounds.width(), zoom == 1 ? 440 : 220) << "the pane is narrower than the table";
        const int32_t start = int32_t(help->topicStart(0));
        const int32_t limit = int32_t(help->topicLimit(0)) - 1;
        int checked = 0;
        for (int32_t cp = start; cp < limit; ++cp) {
            if (int32_t(VisibleCpCore(doc, pane(help), uint32_t(cp), true, false)) != cp)
                continue;
            Locator locator;
            locator.doc = doc;
            locator.pane = pane(help);
            locator.cp = cp;
            QRectF rect;
            if (!IsLocationVisible(&locator, &rect, false)) {
                IsLocationVisible(&locator, &rect, true);
                draw(help);
            }
            locator = Locator{doc, pane(help), cp};
            ASSERT_TRUE(GetRectContainingCp(&locator, &rect, false)) << cp;
            const QString unit = RawTextString(doc, uint32_t(cp), uint32_t(cp + 1)).value_or("");
            EXPECT_GE(rect.left(), bounds.left() - 0.5) << cp << " " << unit.toStdString();
            EXPECT_LE(rect.right(), bounds.right() + 0.5) << cp << " " << unit.toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 150);
    }
}

TEST_F(HelpReadingTest, TheLastItemOfAListKeepsAParagraphsSpaceAfterIt) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    FormattedLine line;
    ASSERT_TRUE(InitFormatLine(help->doc(), pane(help), &line, kFormatMeasurePass));
    const auto spaceBelow = [&](const QString& phrase) {
        FormatLine(cpOf(help, phrase), 400 * kEmuPerPoint, &line);
        return line.spaceBelow;
    };
    const float readingParagraph = spaceBelow(QStringLiteral("Before the table."));
    EXPECT_GT(readingParagraph, 0);
    EXPECT_EQ(spaceBelow(QStringLiteral("last item")), readingParagraph);
    EXPECT_LT(spaceBelow(QStringLiteral("first item")), readingParagraph);
    ReleaseLineRuns(&line);
}

TEST_F(HelpReadingTest, AWheelNotchScrollsTheDesktopsLinesAndPixelsAreFollowed) {
    MKKorvelHelpWC* help = open(1);
    ASSERT_NE(help, nullptr);
    draw(help);
    MKArrayCP& cache = *pane(help)->lineCache;
    const int lines = QApplication::wheelScrollLines();
    ASSERT_GT(int(cache.count()), lines + 2);
    const int32_t third = cache.cpAtIndex(uint64_t(lines));
    const QPointF at(60, 60);
    QWheelEvent notch(at, help->helpView()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(help->scrollView(), &notch);
    draw(help);
    EXPECT_EQ(pane(help)->topCp, third);

    // A touchpad's pixels: two and a half lines' worth move two lines.
    const int32_t top = pane(help)->topCp;
    const double height = CacheEntryAt(pane(help), 0)->height * help->helpView()->zoomValue();
    const int32_t secondBelow = cache.cpAtIndex(2);
    QWheelEvent pixels(at, help->helpView()->mapToGlobal(at), QPoint(0, int(-2.5 * height)),
                       QPoint(0, -20), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
    QApplication::sendEvent(help->scrollView(), &pixels);
    draw(help);
    EXPECT_EQ(pane(help)->topCp, secondBelow);
    EXPECT_NE(pane(help)->topCp, top);
}

TEST_F(HelpReadingTest, TheLastLineNeverRisesAboveTheBottomWhileTextIsHiddenAbove) {
    MKKorvelHelpWC* help = open(1);
    ASSERT_NE(help, nullptr);
    help->resize(700, 400);
    draw(help);
    // The knob dragged to its end.
    help->scrollView()->state(true).scroller->triggerAction(QAbstractSlider::SliderToMaximum);
    draw(help);
    const int32_t start = int32_t(help->topicStart(1));
    ASSERT_GT(pane(help)->topCp, start);
    auto [text, view] = textAndViewBottom(help);
    EXPECT_GE(text, view - CacheEntryAt(pane(help), 0)->height);
    EXPECT_EQ(pane(help)->lineCache->cpAtIndex(pane(help)->lineCache->count()),
              int32_t(help->topicLimit(1)));

    // A larger window shows more of the text above, down to the last line.
    help->resize(700, 900);
    draw(help);
    ASSERT_GT(pane(help)->topCp, start);
    std::tie(text, view) = textAndViewBottom(help);
    EXPECT_GE(text, view - CacheEntryAt(pane(help), 0)->height);

    // Taller than the whole topic: its start shows.
    help->resize(700, 1400);
    help->helpView()->setZoomValue(0.5);
    draw(help);
    EXPECT_EQ(pane(help)->topCp, start);
}

TEST_F(HelpReadingTest, ASecondRequestAfterACloseShowsTheSameWindowAndDocument) {
    MKKorvelHelpWC* help = open(1);
    ASSERT_NE(help, nullptr);
    KorvelDoc* doc = help->doc();
    const QPointer<MKKorvelHelpWC> window(help);
    pane(help)->topCp = int32_t(help->topicStart(1)) + 300;
    draw(help);
    const int32_t top = pane(help)->topCp;
    ASSERT_GT(top, int32_t(help->topicStart(1)));
    QTest::keyClick(help->helpView(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(MKKorvelHelpWC::builtInHelpWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());

    // F1 again: the same window, its document kept, where the reader left.
    EXPECT_TRUE(MKKorvelHelpWC::displayHelp(kNoTopic));
    EXPECT_EQ(MKKorvelHelpWC::builtInHelpWindow(), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->doc(), doc);
    EXPECT_EQ(window->currentTopic(), 1);
    EXPECT_EQ(pane(window)->topCp, top);
    // A topic asked for is shown in it.
    window->close();
    EXPECT_TRUE(MKKorvelHelpWC::displayHelp(2));
    EXPECT_EQ(MKKorvelHelpWC::builtInHelpWindow(), window.data());
    EXPECT_EQ(window->currentTopic(), 2);

    // Another guide is never shown in the kept window.
    window->close();
    QTemporaryDir other;
    const QString otherGuide = WriteReadingGuide(other.path());
    ASSERT_FALSE(otherGuide.isEmpty());
    SetBuiltInGuidePath(otherGuide);
    EXPECT_TRUE(MKKorvelHelpWC::displayHelp(0));
    EXPECT_NE(MKKorvelHelpWC::builtInHelpWindow(), nullptr);
    EXPECT_NE(MKKorvelHelpWC::builtInHelpWindow(), window.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// Where not even one letter of a heading fits the width (a narrow pane at a
// large zoom), the heading breaks as body text does, letter by letter:
// nothing is logged, no line stands for the whole heading, and every
// letter shows once.
TEST_F(HelpReadingTest, AHeadingBreaksLetterByLetterAsBodyTextDoes) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const int32_t item = cpOf(help, QStringLiteral("first item"));
    help->jumpToTopic(2, kNoTopic, false);
    help->helpView()->setZoomValue(4.0);
    draw(help);
    KorvelDoc* doc = help->doc();
    QStringList logged;
    SetLogSink([&logged](const QString& message) { logged << message; });
    const int32_t body = cpOf(help, QStringLiteral("Text."));
    // The heading's line starts with its bookmark, which holds a hidden copy
    // of the heading; the heading shows after it.
    const int32_t heading = int32_t(help->topicStart(2));
    const QString topic =
        RawTextString(doc, uint32_t(heading), help->topicLimit(2)).value_or(QString());
    const int32_t headingEnd =
        heading + int32_t(topic.lastIndexOf(kPasswordTitle) + kPasswordTitle.size());
    const struct {
        const char* name;
        int32_t start;
        int32_t end;
        QString text;
    } cases[] = {
        {"heading", heading, headingEnd, kPasswordTitle},
        {"body", body, body + 5, QStringLiteral("Text.")},
        {"list item", item, item + 10, QStringLiteral("first item")},
    };
    for (const auto& c : cases) {
        const int32_t end = c.end;
        // From a width a long word fills down to one no letter fits in.
        for (const double points : {24.0, 8.0, 1.0}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 points").arg(c.name).arg(points).toStdString());
            QString shown;
            int lines = 0;
            for (int32_t cp = c.start; cp < end && lines < 400; ++lines) {
                FormattedLine line;
                ASSERT_TRUE(InitFormatLine(doc, pane(help), &line, kFormatKeepRuns));
                FormatLine(cp, int32_t(points * 12700), &line);
                for (const LineRun& run : line.runs) {
                    if (run.kind != kRunTextSegment || run.prefix)
                        continue;
                    ASSERT_GE(run.firstCp, 0) << "a text that stands for no cp of the document";
                    shown += RawTextString(doc, uint32_t(run.firstCp), uint32_t(run.limitCp))
                                 .value_or(QString());
                }
                ReleaseLineRuns(&line);
                ASSERT_GT(line.nextCp, cp);
                cp = line.nextCp;
            }
            EXPECT_EQ(shown.trimmed(), c.text);
            // Where no letter fits, a line holds one cluster (a ligature
            // may join two letters).
            const int letters = int(c.text.size() - c.text.count(u' '));
            EXPECT_GE(lines, points < 2 ? (letters + 1) / 2 : 2);
        }
    }
    SetLogSink(nullptr);
    EXPECT_EQ(logged, QStringList());
}

// However narrow the window, the text keeps a width in which it shows: the
// chapter list narrows, and then goes, first.
TEST_F(HelpReadingTest, TheTextKeepsItsWidthWhenTheWindowNarrows) {
    MKKorvelHelpWC* help = open(2);
    ASSERT_NE(help, nullptr);
    help->helpView()->setZoomValue(4.0);
    KVDraftScrollView* text = help->scrollView();
    ASSERT_GT(text->minimumSizeHint().width(), 2 * KVDraftScrollView::scrollerWidth());
    for (const int width : {420, 300, 250, 200, 120}) {
        SCOPED_TRACE(width);
        help->resize(width, 480);
        draw(help);
        EXPECT_TRUE(text->isVisible());
        EXPECT_GE(text->width(), text->minimumSizeHint().width());
        EXPECT_GT(PaneBounds(pane(help)).width(), KVDraftScrollView::scrollerWidth());
    }
}

// A cross-reference in a narrow table cell and one alone in a paragraph,
// both naming a title longer than a narrow pane: the title goes on in rows
// inside its cell and pane, and a click on its last row follows it.
QString WriteReferenceGuide(const QString& folder) {
    guide::Guide book;
    guide::Chapter references;
    references.title = QStringLiteral("References");
    references.file = QStringLiteral("c0.md");
    guide::Block table;
    table.kind = guide::Block::Table;
    table.titleRow = true;
    table.rows = {
        {{GuideSpan(QStringLiteral("Command"))}, {GuideSpan(QStringLiteral("Chapter"))}},
        {{GuideSpan(QStringLiteral("Password Protect Duderud..., Change Duderud Password..."))},
         {GuideSpan({}, guide::Span::CrossRef, QStringLiteral("password"))}},
    };
    references.blocks.push_back(table);
    references.blocks.push_back(
        GuideParagraph({GuideSpan({}, guide::Span::CrossRef, QStringLiteral("password"))}));
    references.blocks.push_back(GuideParagraph({GuideSpan(QStringLiteral("After the references."))}));

    const guide::Chapter password = passwordChapter(1, QStringLiteral("c1.md"));

    book.chapters = {references, password};
    return WriteGuideBook(book, folder);
}

class HelpNarrowReferenceTest : public HelpReadingTest {
protected:
    static void SetUpTestSuite() { writeSuiteGuide(WriteReferenceGuide); }
};

TEST_F(HelpNarrowReferenceTest, AReferenceInANarrowCellOrPaneWrapsAndItsLastRowFollowsIt) {
    const struct {
        int reference; // 0: in the table's cell, 1: alone in a paragraph
        double zoom;
    } cases[] = {{0, 1.0}, {0, 2.0}, {1, 3.0}, {1, 4.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("reference %1 at %2").arg(c.reference).arg(c.zoom).toStdString());
        MKKorvelHelpWC* help = open(0);
        ASSERT_NE(help, nullptr);
        help->resize(520, 520);
        help->helpView()->setZoomValue(c.zoom);
        draw(help);
        KorvelDoc* doc = help->doc();
        std::vector<int32_t> found;
        for (uint32_t cp = help->topicStart(0); cp < help->topicLimit(0); ++cp) {
            KnotRecord variable;
            FetchKnot(doc, cp, &variable, kVariableKnot);
            if (KnotFound(variable) && variable.range.start == cp)
                found.push_back(int32_t(cp));
        }
        ASSERT_EQ(found.size(), 2u);
        const int32_t reference = found[size_t(c.reference)];
        // The title is wider than the room it has: the cell's or the pane's.
        Locator locator{doc, pane(help), reference};
        QRectF rect;
        if (!IsLocationVisible(&locator, &rect, false)) {
            IsLocationVisible(&locator, &rect, true);
            draw(help);
        }
        locator = Locator{doc, pane(help), reference};
        ASSERT_TRUE(GetRectContainingCp(&locator, &rect, false));
        const QRectF bounds = PaneBounds(pane(help));
        double left = bounds.left();
        if (c.reference == 0) {
            // The cell's left edge: where its column's title starts.
            Locator title{doc, pane(help), cpOf(help, QStringLiteral("Chapter"))};
            QRectF titleRect;
            ASSERT_TRUE(GetRectContainingCp(&title, &titleRect, false));
            left = titleRect.left();
        }
        EXPECT_GE(rect.left(), left - 0.5);
        EXPECT_LE(rect.right(), bounds.right() + 0.5);
        // It takes more than one line's height: its title goes on in rows.
        Locator after{doc, pane(help), cpOf(help, QStringLiteral("After the references."))};
        QRectF afterRect;
        ASSERT_TRUE(GetRectContainingCp(&after, &afterRect, false));
        EXPECT_GT(rect.height(), 1.5 * afterRect.height());

        // A click on its last row, at its left, follows it.
        const QPoint point =
            help->helpView()
                ->widgetRectFromView(QRectF(rect.left() + 2, rect.bottom() - 3, 1, 1))
                .topLeft();
        QTest::mouseClick(help->helpView(), Qt::LeftButton, Qt::NoModifier, point);
        EXPECT_EQ(help->currentTopic(), 1);
        closeAll();
    }
}

// Every topic of the shipped guide in a narrow window, a middle one at 150 %
// and a large one at 200 %: every character shows inside the pane, a
// cross-reference's whole title with it.
class HelpShippedGuideTest : public HelpReadingTest {
protected:
    static void SetUpTestSuite() {
        writeSuiteGuide(writeShippedGuide);
    }
};

TEST_F(HelpShippedGuideTest, EveryTopicFitsItsPaneAtEverySize) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const struct {
        QSize window;
        double zoom;
    } cases[] = {{{520, 520}, 1.0}, {{900, 700}, 1.5}, {{1400, 1000}, 2.0}};
    for (const auto& c : cases) {
        help->resize(c.window);
        help->helpView()->setZoomValue(c.zoom);
        for (int topic = 0; topic < help->chapterCount(); ++topic) {
            SCOPED_TRACE(QStringLiteral("%1x%2 at %3, topic %4")
                             .arg(c.window.width())
                             .arg(c.window.height())
                             .arg(c.zoom)
                             .arg(topic)
                             .toStdString());
            help->jumpToTopic(topic, kNoTopic, false);
            draw(help);
            KorvelDoc* doc = help->doc();
            const QRectF bounds = PaneBounds(pane(help));
            const int32_t limit = int32_t(help->topicLimit(topic)) - 1;
            int outside = 0;
            for (int32_t cp = int32_t(help->topicStart(topic)); cp < limit; ++cp) {
                if (int32_t(VisibleCpCore(doc, pane(help), uint32_t(cp), true, false)) != cp)
                    continue;
                // Every cp of tables, pictures and references, every fifth
                // of the rest.
                KnotRecord variable;
                FetchKnot(doc, uint32_t(cp), &variable, kVariableKnot);
                KnotRecord picture;
                FetchKnot(doc, uint32_t(cp), &picture, kPictureKnot);
                if (cp % 5 != 0 && !CpIsWithinKnot(doc, uint32_t(cp), kTableKnot, nullptr) &&
                    !(KnotFound(picture) && int32_t(picture.range.start) == cp) &&
                    !(KnotFound(variable) && int32_t(variable.range.start) == cp))
                    continue;
                Locator locator{doc, pane(help), cp};
                QRectF rect;
                if (!IsLocationVisible(&locator, &rect, false)) {
                    IsLocationVisible(&locator, &rect, true);
                    draw(help);
                }
                locator = Locator{doc, pane(help), cp};
                ASSERT_TRUE(GetRectContainingCp(&locator, &rect, false)) << cp;
                if (rect.left() < bounds.left() - 0.5 || rect.right() > bounds.right() + 0.5)
                    ++outside;
            }
            EXPECT_EQ(outside, 0);
        }
    }
}

// The text a selection offers for a middle-click paste: the desktop's
// primary selection where there is one (X11), else the clipboard document
// the view made for it.
class HelpPrimarySelectionTest : public HelpReadingTest {};

TEST_F(HelpPrimarySelectionTest, TheSelectionIsOfferedAsPlainText) {
    MKKorvelHelpWC* help = open(1);
    ASSERT_NE(help, nullptr);
    const int32_t start = cpOf(help, QStringLiteral("Paragraph 0 of"));
    SelectCpsCore(help->doc(), start, start + 11, false, false);
    KorvelDocPtr offered = help->document()->offerPrimarySelection();
    ASSERT_TRUE(offered);
    EXPECT_TRUE(RawTextString(offered.get(), 0, uint32_t(offered->userLength))
                    .value_or(QString())
                    .contains(QStringLiteral("Paragraph 0")));
    // Nothing is offered for a caret.
    SelectCpsCore(help->doc(), start, start, false, false);
    EXPECT_FALSE(help->document()->offerPrimarySelection());
}

TEST_F(HelpPrimarySelectionTest, MouseAndKeysSetTheDesktopsPrimarySelection) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "no primary selection on the "
                     << QGuiApplication::platformName().toStdString()
                     << " platform; the ctest entry engine_help_primary runs this on X11";
    clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
    MKKorvelHelpWC* help = open(1);
    ASSERT_NE(help, nullptr);
    draw(help);
    // A drag over the first words of the first line.
    const int32_t start = cpOf(help, QStringLiteral("Paragraph 0 of"));
    Locator locator{help->doc(), pane(help), start};
    QRectF from;
    ASSERT_TRUE(GetRectContainingCp(&locator, &from, false));
    locator = Locator{help->doc(), pane(help), start + 11};
    QRectF to;
    ASSERT_TRUE(GetRectContainingCp(&locator, &to, false));
    const double zoom = help->helpView()->zoomValue();
    const QPoint press((from.left() + 0.5) * zoom, from.center().y() * zoom);
    const QPoint release((to.left() + 0.5) * zoom, to.center().y() * zoom);
    QTest::mousePress(help->helpView(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(help->helpView(), release + QPoint(0, 1));
    QTest::mouseMove(help->helpView(), release);
    QTest::mouseRelease(help->helpView(), Qt::LeftButton, Qt::NoModifier, release);
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return clipboard->text(QClipboard::Selection) == QStringLiteral("Paragraph 0");
    })) << clipboard->text(QClipboard::Selection).toStdString();

    // Shift and an arrow key take in one more character.
    QTest::keyClick(help->helpView(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return clipboard->text(QClipboard::Selection) == QStringLiteral("Paragraph 0 ");
    })) << clipboard->text(QClipboard::Selection).toStdString();
    // The clipboard itself is not touched.
    EXPECT_NE(clipboard->text(QClipboard::Clipboard), QStringLiteral("Paragraph 0 "));
}

} // namespace
