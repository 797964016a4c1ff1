/*
 * Tests for the help window controller, run against a guide written once per suite from the
 * standard chapters. Each test opens the shared built-in window through displayHelp or a file
 * window through displayFileAsHelp. It then drives the window with jumpToTopic, followLink,
 * navigate, outline clicks, zoom, scrolling and notifications, and reads the results back through
 * the current pane, the outline, the history and the scroller. Opened topics, the top line and
 * zoom are saved to settings on close and restored on the next open. closeAndRestart reproduces
 * that cycle, and ScopedSettingsFolder keeps each test's settings apart from the others.
 */
#include "MKKorvelHelpWC.h"

#include "Canvas.h"
#include "Defaults.h"
#include "document/DocumentVocabulary.h"
#include "document/KorvelDoc.h"
#include "text/EditPieces.h"
#include "HelpGuides.h"
#include "HelpSettings.h"
#include "HelpState.h"
#include "HelpWindowFixture.h"
#include "KVDocument.h"
#include "KVDraftScrollView.h"
#include "MKArrayCP.h"
#include "MKKernel.h"
#include "MKKorvelHelpView.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "ScopedLog.h"
#include "SystemBeep.h"
#include "TestSupport.h"
#include "text/WordBoundaries.h"
#include "scroll/HitTesting.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class HelpWindowTest : public HelpWindowFixture {
protected:
    // The guide is written once for the whole suite; every test reads the same file through
    // s_guide.
    static void SetUpTestSuite() {
        writeSuiteGuide(
            [](const QString& folder) { return WriteTestGuide(folder, StandardChapters()); });
    }

    // Closes the built-in window as a new run would find it: the open
    // topics are read again from the settings.
    static void closeAndRestart() {
        // Order matters: the window must close first so that it saves its settings, and then the
        // in-memory help state is dropped. The guide path is set again because resetting the state
        // clears it.
        closeAll();
        ResetHelpState();
        SetBuiltInGuidePath(s_guide);
    }
    // displayHelp's result is checked here so that a failed open is reported at once; the caller
    // still receives the window, or null.
    static MKKorvelHelpWC* open(int topic, int bookmark = kNoTopic) {
        EXPECT_TRUE(MKKorvelHelpWC::displayHelp(topic, bookmark));
        return MKKorvelHelpWC::builtInHelpWindow();
    }
    static const Pane& pane(MKKorvelHelpWC* help) { return *CurrentPane(help->doc()); }
    static std::pair<int32_t, int32_t> selection(MKKorvelHelpWC* help) {
        return {pane(help).selStart, pane(help).selLimit};
    }
    // A selection never starts in hidden text (a knot's markers, a
    // bookmark's name): the first cp at or after cp that shows.
    static int32_t visible(MKKorvelHelpWC* help, int32_t cp) {
        return int32_t(
            VisibleCpCore(help->doc(), CurrentPane(help->doc()), uint32_t(cp), true, false));
    }
    static QModelIndex indexOf(MKKorvelHelpWC* help, int topic) {
        return help->outline()->item(topic)->index();
    }
    // Takes the position of the first bookmark that indexOfCpAfter finds from the topic's start
    // and moves number entries further along the sorted bookmark starts. A number beyond the
    // topic's own bookmarks therefore lands in a later topic.
    static int32_t bookmarkCp(MKKorvelHelpWC* help, int topic, int number) {
        const MKArrayCP& marks = *help->doc()->bookmarkStarts;
        return marks.cpAtIndex(marks.indexOfCpAfter(int32_t(help->topicStart(topic))) + number);
    }

    // Each test gets its own settings folder, so settings saved by one test are never restored in
    // another.
    const ScopedSettingsFolder m_settings;
};

TEST_F(HelpWindowTest, TheFirstOpeningShowsTopicZeroWithEveryTopicOpenAndRecorded) {
    MKKorvelHelpWC* help = open(kNoTopic);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // The standard chapters give 40 topics, and 20 of them have children; those 20 are checked in
    // the loop below.
    EXPECT_EQ(help->chapterCount(), 40);
    EXPECT_EQ(help->currentTopic(), 0);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Tessly Duderud Help — Topic 0"));
    const int32_t start = int32_t(help->topicStart(0));
    EXPECT_EQ(pane(help).topCp, start);
    // The caret is empty and sits on the first visible cp of topic 0, which may lie after hidden
    // markers at the topic's start.
    EXPECT_EQ(selection(help), std::make_pair(visible(help, start), visible(help, start)));
    EXPECT_EQ(pane(help).sideMargin, 8.0f);
    EXPECT_EQ(help->doc()->kind, kHelpDoc);
    EXPECT_EQ(help->doc()->docProps.ignorem, 1);
    EXPECT_EQ(help->doc()->paperWidth, 864u);

    int expandable = 0;
    for (int topic = 0; topic < 40; ++topic) {
        QStandardItem* item = help->outline()->item(topic);
        if (!HelpTopicOutline::isExpandable(item))
            continue;
        ++expandable;
        EXPECT_TRUE(help->topicList()->isExpanded(item->index())) << topic;
        // On the first opening every expandable row is open, and its open state is also written to
        // the settings under the row's text.
        EXPECT_TRUE(HelpOpenStatus()->value(item->text()).toBool()) << topic;
    }
    EXPECT_EQ(expandable, 20);
    EXPECT_EQ(help->topicList()->selectionModel()->selectedRows(),
              QModelIndexList{indexOf(help, 0)});

    help->close();
    // Closing saves the open rows; all 20 must come back from the settings.
    const auto stored = HelpSettings::restoredOpenTopics();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 20);
}

TEST_F(HelpWindowTest, DisplayHelpShowsTheTopicAndReusesOnlyTheBuiltInWindow) {
    MKKorvelHelpWC* help = open(21);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->currentTopic(), 21);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Tessly Duderud Help — Topic 21"));
    EXPECT_EQ(pane(help).storyIndex, 21u);
    EXPECT_EQ(help->topicList()->selectionModel()->selectedRows(),
              QModelIndexList{indexOf(help, 21)});

    // A second displayHelp call reuses the same window and moves it to the new topic.
    EXPECT_EQ(open(3), help);
    EXPECT_EQ(help->currentTopic(), 3);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Tessly Duderud Help — Topic 3"));
    const int64_t entries = help->history().count();
    // kNoTopic keeps the topic already shown and adds no history entry.
    EXPECT_EQ(open(kNoTopic), help);
    EXPECT_EQ(help->currentTopic(), 3);
    EXPECT_EQ(help->history().count(), entries);

    // A window showing a file is never the built-in help window, even with
    // the same guide in it.
    help->close();
    // Deletes the closed window now, so that the file window below cannot be handed the old
    // object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MKKorvelHelpWC* file = MKKorvelHelpWC::displayFileAsHelp(s_guide);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->windowTitle(), QStringLiteral("Help — Topic 0"));
    // Opening the same file again returns the existing file window rather than creating a new one.
    EXPECT_EQ(MKKorvelHelpWC::displayFileAsHelp(s_guide), file);
    // The file window is not counted as the built-in window, so open(21) below must create a
    // separate one.
    EXPECT_EQ(MKKorvelHelpWC::builtInHelpWindow(), nullptr);
    MKKorvelHelpWC* builtIn = open(21);
    ASSERT_NE(builtIn, nullptr);
    EXPECT_NE(builtIn, file);
    EXPECT_EQ(file->currentTopic(), 0);
}

TEST_F(HelpWindowTest, ReopeningShowsTheTopicAndTopLineWhereTheReaderLeft) {
    MKKorvelHelpWC* help = open(5);
    ASSERT_NE(help, nullptr);
    const int32_t start = int32_t(help->topicStart(5));
    ASSERT_GT(int32_t(help->topicLimit(5)) - start, 400);
    // The reader left at the start of a line some 300 cps into the topic.
    QCoreApplication::processEvents();
    // grab() forces a layout so that the pane's line cache holds line starts before it is read.
    help->helpView()->grab();
    const MKArrayCP& lines = *CurrentPane(help->doc())->lineCache;
    int32_t top = -1;
    // Walks the line starts until the first one that is 300 or more cps into topic 5; the
    // ASSERT_GT above guarantees that such a line exists inside the topic.
    for (uint64_t i = 0; i < lines.count() && top < start + 300; ++i)
        top = lines.cpAtIndex(i);
    ASSERT_GE(top, start + 300);
    CurrentPane(help->doc())->topCp = top;
    // Collapsing topic 8 before the restart checks that a closed row is saved as closed, while the
    // rows that stay open remain open.
    help->topicList()->collapse(indexOf(help, 8));
    closeAndRestart();

    help = open(kNoTopic);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->currentTopic(), 5);
    EXPECT_EQ(pane(help).topCp, top);
    // After restoring, the caret is collapsed at the restored top line rather than at the topic's
    // start.
    EXPECT_EQ(selection(help), std::make_pair(top, top));
    EXPECT_FALSE(help->topicList()->isExpanded(indexOf(help, 8)));
    EXPECT_TRUE(help->topicList()->isExpanded(indexOf(help, 4)));
    EXPECT_TRUE(help->topicList()->isExpanded(indexOf(help, 0)));
}

TEST_F(HelpWindowTest, ATopicOutsideTheGuideOrAHugeZoomIsHeldToTheGuide) {
    // Topic 999 lies past the guide's 40 topics, so open falls back to topic 0. The saved position
    // of 300 then belongs to a topic that is not shown and is dropped; the top line becomes topic
    // 0's start.
    Defaults::standard().setInteger(HelpSettings::keyName(HelpSettings::Key::Topic), 999);
    Defaults::standard().setInteger(HelpSettings::keyName(HelpSettings::Key::Position), 300);
    Defaults::standard().setInteger(HelpSettings::keyName(HelpSettings::Key::Zoom), 5000);
    MKKorvelHelpWC* help = open(kNoTopic);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->currentTopic(), 0);
    EXPECT_EQ(pane(help).topCp, int32_t(help->topicStart(0)));
    // A saved zoom of 5000 is clamped to 4.0, and the pane's scale follows the view's zoom.
    EXPECT_DOUBLE_EQ(help->helpView()->zoomValue(), 4.0);
    EXPECT_EQ(pane(help).scale, 4.0f);
}

TEST_F(HelpWindowTest, BookmarksSelectTheirSentenceWithinTheTopicOnly) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const uint64_t beeps = SystemBeepCount();
    // Bookmark 1 of topic 6 is that topic's second bookmark; the case table below compares its
    // selection with SentenceLimit.
    const int32_t second = bookmarkCp(help, 6, 1);
    const struct {
        const char* name;
        int topic;
        int bookmark;
        // A negative selStart marks the cases where the jump falls back to an empty caret at the
        // topic's first visible cp.
        int32_t selStart; // -1: the topic's start, empty
    } cases[] = {
        {"the second bookmark", 6, 1, second},
        {"the first", 7, 0, bookmarkCp(help, 7, 0)},
        {"one past the topic's bookmarks", 6, 2, -1},
        {"below 0, which would reach the topic before", 7, -1, -1},
        {"no bookmark", 7, kNoTopic, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The final true passes the same flag that every jump in these tests uses; each case jumps
        // from wherever the previous case left off.
        help->jumpToTopic(c.topic, c.bookmark, true);
        EXPECT_EQ(help->currentTopic(), c.topic);
        if (c.selStart < 0) {
            const int32_t start = visible(help, int32_t(help->topicStart(c.topic)));
            EXPECT_EQ(selection(help), std::make_pair(start, start));
        } else {
            EXPECT_EQ(pane(help).selStart, visible(help, c.selStart));
            // A bookmark jump selects from the bookmark's visible cp to the end of its sentence,
            // so the selection is never empty.
            EXPECT_EQ(pane(help).selLimit,
                      int32_t(SentenceLimit(help->doc(), uint32_t(c.selStart))));
            EXPECT_GT(pane(help).selLimit, c.selStart);
        }
    }
    // Out-of-range bookmark numbers fall back silently, with no beep.
    EXPECT_EQ(SystemBeepCount(), beeps);

    // A reference to the third bookmark of topic 7, clicked anywhere.
    help->jumpToTopic(2, kNoTopic, true);
    const int64_t entries = help->history().count();
    // Any cp inside the reference works as the click point; the link goes to the bookmark and adds
    // one history entry.
    help->followLink(uint32_t(bookmarkCp(help, 7, 2)));
    EXPECT_EQ(help->currentTopic(), 7);
    EXPECT_EQ(pane(help).selStart, visible(help, bookmarkCp(help, 7, 2)));
    EXPECT_EQ(help->history().count(), entries + 1);

    help->jumpToTopic(40, kNoTopic, true);
    // Topics 40 and -1 both lie outside 0..39: each beeps once and leaves topic 7 shown.
    help->jumpToTopic(-1, kNoTopic, true);
    EXPECT_EQ(SystemBeepCount(), beeps + 2);
    EXPECT_EQ(help->currentTopic(), 7);
}

TEST_F(HelpWindowTest, HistoryBackForwardAndOutlineClicks) {
    MKKorvelHelpWC* help = open(3);
    ASSERT_NE(help, nullptr);
    help->jumpToTopic(10, kNoTopic, true);
    help->jumpToTopic(21, kNoTopic, true);
    // Three entries: the opening at 3, then 10 and 21.
    ASSERT_EQ(help->history().count(), 3);

    // navigate(true) steps back from 21 to 10 without removing entries, which leaves 21 available
    // for going forward.
    help->navigate(true);
    EXPECT_EQ(help->currentTopic(), 10);
    EXPECT_EQ(help->history().count(), 3);
    EXPECT_TRUE(help->history().canGoForward());
    EXPECT_EQ(help->topicList()->selectionModel()->selectedRows(),
              QModelIndexList{indexOf(help, 10)});

    // Jumping from an earlier point drops the forward entry (21) and records 30, so the count
    // stays at 3 (3, 10, 30).
    help->jumpToTopic(30, kNoTopic, true);
    EXPECT_EQ(help->history().count(), 3);
    EXPECT_FALSE(help->history().canGoForward());
    // Nothing lies ahead, so navigate(false) stays on 30.
    help->navigate(false);
    EXPECT_EQ(help->currentTopic(), 30);

    // A click on a row jumps there and is recorded; the next and previous
    // topic commands are recorded too.
    QTreeView* list = help->topicList();
    const QRect row = list->visualRect(indexOf(help, 4));
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(help->currentTopic(), 4);
    EXPECT_EQ(help->history().count(), 4);
    help->jumpNextChapter();
    EXPECT_EQ(help->currentTopic(), 5);
    help->jumpPreviousChapter();
    help->jumpPreviousChapter();
    EXPECT_EQ(help->currentTopic(), 3);
    // Seven entries: 3, 10, 30, then the click on 4, next to 5, previous to 4, and previous to 3.
    // Two steps back then go 3 to 4 to 5.
    EXPECT_EQ(help->history().count(), 7);
    help->navigate(true);
    help->navigate(true);
    EXPECT_EQ(help->currentTopic(), 5);
}

TEST_F(HelpWindowTest, AFileShownAsHelpTakesThePreferenceDocumentsNormalRecords) {
    KorvelDocPtr pref = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(pref);
    const PropertyRecord* normal = PropertiesAt(pref.get(), pref->normalChapterProps);
    ASSERT_NE(normal, nullptr);
    PropertyRecord chapter = *normal;
    chapter.body.chapter.cols = 3;
    // IndexForProperties returns the index of the edited record in the preference document, giving
    // it a chapter record with 3 columns that the built-in guide cannot have.
    pref->normalChapterProps = IndexForProperties(pref.get(), chapter);
    ASSERT_FALSE(IsNone(pref->normalChapterProps));
    KorvelDoc* const previous = g_prefDoc;
    g_prefDoc = pref.get();
    MKKorvelHelpWC* file = MKKorvelHelpWC::displayFileAsHelp(s_guide);
    MKKorvelHelpWC* builtIn = open(0);
    // The global preference document is restored before any ASSERT can return early, so it never
    // keeps pointing at the local pref once pref is destroyed.
    g_prefDoc = previous;
    ASSERT_NE(file, nullptr);
    ASSERT_NE(builtIn, nullptr);
    const auto cols = [](MKKorvelHelpWC* help) {
        const PropertyRecord* record = PropertiesAt(help->doc(), help->doc()->normalChapterProps);
        return record ? int(record->body.chapter.cols) : -1;
    };
    EXPECT_EQ(cols(file), 3);
    EXPECT_NE(cols(builtIn), 3);
    // The table record body of the file window must match the preference document's byte for byte.
    EXPECT_EQ(std::memcmp(&PropertiesAt(file->doc(), file->doc()->normalTableProps)->body,
                          &PropertiesAt(pref.get(), pref->normalTableProps)->body,
                          sizeof(TableBody)),
              0);
}

TEST_F(HelpWindowTest, TheOutlineTakesTheAppearancesOutlineBackground) {
    // The kernel takes the appearance when it is first used; after that the
    // colour changes only with the appearance.
    MKKernel::sharedInstance();
    // The global colour is saved and set back at the end so that later tests see the original
    // value.
    const QColor saved = g_outlineViewBackground;
    g_outlineViewBackground = QColor(30, 30, 30);
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->topicList()->palette().color(QPalette::Base), QColor(30, 30, 30));
    g_outlineViewBackground = QColor(230, 236, 245);
    // A dark-mode notification makes the open outline read the global colour again.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kDarkModeNotification));
    EXPECT_EQ(help->topicList()->palette().color(QPalette::Base), QColor(230, 236, 245));
    g_outlineViewBackground = saved;
}

TEST_F(HelpWindowTest, TheViewShowsTheTopicAndItsScrollerCoversTheTopicOnly) {
    MKKorvelHelpWC* help = open(21);
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    MKKorvelHelpView* view = help->helpView();
    const QImage topic21 = view->grab().toImage();
    EXPECT_GT(inkedRows(topic21), 40);

    const ScrollerState& vertical = help->scrollView()->state(true);
    const double length = help->topicLimit(21) - help->topicStart(21);
    // The vertical scroller spans only topic 21's cps: with a length of L the maximum position is
    // L - 1, and the position is counted from the topic's start.
    EXPECT_EQ(vertical.maxPosition, length - 1);
    EXPECT_EQ(vertical.currentPosition, 0);
    EXPECT_GT(vertical.visiblePortion, 0);
    // There is no horizontal scroll range.
    EXPECT_EQ(help->scrollView()->state(false).maxPosition, 0);

    // Scrolling keeps the knob on the pane's top line within the topic.
    // A page down through the scroller; the scroll view's "krv.scrollDone"
    // brings the knob to the new top line.
    help->scrollView()->autoScroll(4, true);
    EXPECT_GT(pane(help).topCp, int32_t(help->topicStart(21)));
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return vertical.currentPosition == pane(help).topCp - double(help->topicStart(21));
    }));

    help->jumpToTopic(22, kNoTopic, true);
    QCoreApplication::processEvents();
    EXPECT_NE(view->grab().toImage(), topic21);
    // After the jump the range is rebuilt for topic 22 and the knob returns to 0.
    EXPECT_EQ(vertical.maxPosition, double(help->topicLimit(22) - help->topicStart(22)) - 1);
    EXPECT_EQ(vertical.currentPosition, 0);
}

TEST_F(HelpWindowTest, ZoomScalesThePaneOnceAndResizingKeepsTheLinesInTheWindow) {
    MKKorvelHelpWC* help = open(21);
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    MKKorvelHelpView* view = help->helpView();
    int zoomChanges = 0;
    QObject watcher;
    NotificationCenter::defaultCenter().addObserver(
        &watcher, QString::fromLatin1(kZoomChangeNotification),
        [&zoomChanges](const Notification&) { ++zoomChanges; });

    // Setting the zoom to its current value of 1.0 posts no zoom-change notification; only a real
    // change posts one, and repeating 2.0 adds none.
    view->setZoomValue(1.0);
    EXPECT_EQ(zoomChanges, 0);
    view->setZoomValue(2.0);
    EXPECT_EQ(zoomChanges, 1);
    EXPECT_EQ(pane(help).scale, 2.0f);
    // At a scale of 2 the view's bounds, in document units, are half its widget width, within half
    // a unit.
    EXPECT_NEAR(view->bounds().width(), view->width() / 2.0, 0.5);
    view->setZoomValue(2.0);
    EXPECT_EQ(zoomChanges, 1);

    // Wrapped to the window: a narrower window gives more lines for the topic.
    view->setZoomValue(1.0);
    QCoreApplication::processEvents();
    const uint32_t wide = help->document()->draftHeight(view);
    const int width = view->width();
    help->resize(help->width() - 300, help->height());
    QCoreApplication::processEvents();
    ASSERT_LT(view->width(), width);
    // grab() lays the view out again at the new width before draftHeight is read.
    view->grab();
    EXPECT_LT(help->document()->draftHeight(view), wide);
}

TEST_F(HelpWindowTest, AGuideThatCannotBeReadOrFoundShowsNothing) {
    QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("Help.TWwrite"));
    ASSERT_TRUE(QDir().mkpath(broken));
    // The guide folder exists, but its structure.xml cannot be parsed, which gives the "Can't read
    // help file" log.
    ASSERT_TRUE(WriteFileBytes(broken + QStringLiteral("/structure.xml"), "<korvel><nonsense"));
    SetBuiltInGuidePath(broken);
    {
        const ScopedLog log;
        EXPECT_FALSE(MKKorvelHelpWC::displayHelp(21));
        EXPECT_TRUE(log.text().contains("Can't read help file: ")) << log.text().toStdString();
    }
    EXPECT_EQ(MKKorvelHelpWC::builtInHelpWindow(), nullptr);
    // The same unreadable folder opened as a file also gives no window.
    EXPECT_EQ(MKKorvelHelpWC::displayFileAsHelp(broken), nullptr);

    // An empty guide path gives the other failure, "Can't load help file", and still no window.
    SetBuiltInGuidePath(QString());
    const ScopedLog log;
    EXPECT_FALSE(MKKorvelHelpWC::displayHelp(21));
    EXPECT_TRUE(log.text().endsWith(" Can't load help file\n")) << log.text().toStdString();
    EXPECT_EQ(MKKorvelHelpWC::builtInHelpWindow(), nullptr);
}

TEST_F(HelpWindowTest, HelpFromAModalDialogBlocksItUntilTheHelpWindowCloses) {
    QDialog dialog;
    bool helpRanModally = false;
    bool returnedBeforeClose = false;
    bool returned = false;
    QWidget* modalAfter = nullptr;
    // The outer timer runs inside dialog.exec(); displayHelp is called from there while the dialog
    // is modal. The inner timer fires inside the help window's own modal loop, records the
    // modality, and closes the window.
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, [&] {
            MKKorvelHelpWC* help = MKKorvelHelpWC::builtInHelpWindow();
            ASSERT_NE(help, nullptr);
            helpRanModally = help->isRunningModal() && QApplication::activeModalWidget() == help &&
                             QGuiApplication::modalWindow() == help->windowHandle() &&
                             help->isModal();
            // returned is still false here because displayHelp has not come back yet; it returns
            // only after the help window closes.
            returnedBeforeClose = returned;
            help->close();
        });
        MKKorvelHelpWC::displayHelp(27);
        returned = true;
        modalAfter = QApplication::activeModalWidget();
        dialog.accept();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(helpRanModally);
    EXPECT_FALSE(returnedBeforeClose);
    EXPECT_TRUE(returned);
    // Once help closes, the dialog is the active modal widget again.
    EXPECT_EQ(modalAfter, &dialog);
    // Runs the deferred delete of the closed window, after which no built-in window remains.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MKKorvelHelpWC::builtInHelpWindow(), nullptr);

    // Without a modal dialog the window is an ordinary one.
    MKKorvelHelpWC* help = open(27);
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isRunningModal());
    EXPECT_FALSE(help->isModal());
}

TEST_F(HelpWindowTest, TheViewsScrollDoneBringsItsKnobToThePanesTopLine) {
    MKKorvelHelpWC* help = open(21);
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    MKKorvelHelpView* view = help->helpView();
    const ScrollerState& vertical = help->scrollView()->state(true);
    ASSERT_EQ(vertical.currentPosition, 0);
    Pane& shown = *CurrentPane(help->doc());
    ASSERT_GT(shown.lineCache->count(), 4u);

    // The engine moved the pane's top line on its own; only the
    // notification about the view tells it.
    const int32_t top = shown.lineCache->cpAtIndex(3);
    shown.topCp = top;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // A scroll-done notification from the scroll view itself is ignored; only the one sent by the
    // help view moves the knob.
    center.post(QLatin1String(kScrollDoneNotification), help->scrollView());
    EXPECT_EQ(vertical.currentPosition, 0) << "about another object";
    center.post(QLatin1String(kScrollDoneNotification), static_cast<QWidget*>(view));
    EXPECT_EQ(vertical.currentPosition, double(top - int32_t(help->topicStart(21))));
}

TEST_F(HelpWindowTest, ABookmarkJumpScrollsItsSentenceIntoViewAndFlashesItOnceDone) {
    MKKorvelHelpWC* help = open(2);
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    QCoreApplication::processEvents();
    int flashes = 0;
    // Counts the "krv.flash" notifications that the help view sends, with the help window as the
    // observer.
    NotificationCenter::defaultCenter().addObserver(
        help, QStringLiteral("krv.flash"), [&](const Notification&) { ++flashes; },
        static_cast<QWidget*>(help->helpView()));

    help->jumpToTopic(7, 0, true);
    EXPECT_EQ(flashes, 0) << "shown once the jump is done";
    // The flash is queued, so it fires only when the event loop runs after the jump.
    QCoreApplication::processEvents();
    EXPECT_EQ(flashes, 1);
    // The bookmark is in view from the topic's start: nothing scrolls.
    EXPECT_EQ(pane(help).selStart, visible(help, bookmarkCp(help, 7, 0)));
    EXPECT_EQ(pane(help).topCp, int32_t(help->topicStart(7)));
    help->helpView()->grab();
    Locator locator;
    locator.doc = help->doc();
    locator.pane = CurrentPane(help->doc());
    locator.cp = bookmarkCp(help, 7, 0);
    // IsLocationVisible checks the bookmark's cp against the laid-out lines; the grab() above
    // makes sure they exist.
    EXPECT_TRUE(IsLocationVisible(&locator, nullptr, false));
}

TEST_F(HelpWindowTest, BackSelectsTheRecordedPlaceAndBringsItIntoView) {
    MKKorvelHelpWC* help = open(21);
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    const uint32_t deep = help->topicLimit(21) - 10;
    // Selects 4 cps that start 10 cps before the end of topic 21, far below its first screen.
    help->document()->setSelection(deep, 4);
    // Stores the selection in the current history entry, so that going back restores it instead of
    // the topic's start.
    help->saveSelection();
    help->jumpToTopic(3, kNoTopic, true);
    ASSERT_EQ(pane(help).topCp, int32_t(help->topicStart(3)));

    help->navigate(true);
    EXPECT_EQ(help->currentTopic(), 21);
    EXPECT_EQ(selection(help), std::make_pair(int32_t(deep), int32_t(deep + 4)));
    // Going back scrolls so that the restored selection is in view, which moves the top line below
    // the topic's start.
    EXPECT_GT(pane(help).topCp, int32_t(help->topicStart(21)));
    help->helpView()->grab();
    Locator locator;
    locator.doc = help->doc();
    locator.pane = CurrentPane(help->doc());
    locator.cp = int32_t(deep);
    EXPECT_TRUE(IsLocationVisible(&locator, nullptr, false));
}

TEST_F(HelpWindowTest, TheDocumentIsActiveWhileItsWindowIsAndTheViewKeepsThePaneCurrent) {
    MKKorvelHelpWC* help = open(3);
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    // The document's active flag follows window activation: 1 while the help window is active, and
    // 0 while another window is.
    EXPECT_EQ(help->doc()->active, 1);
    EXPECT_FALSE(help->document()->isLoading());
    EXPECT_EQ(help->focusWidget(), help->helpView());

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(help->doc()->active, 0);
    help->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    EXPECT_EQ(help->doc()->active, 1);
}

} // namespace
