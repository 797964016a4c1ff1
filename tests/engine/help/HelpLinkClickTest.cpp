/*
 * Drives the built-in help window with real mouse events against one guide whose referring topic
 * ends with a cross-reference and a web link. Each test resets the help state, points it at the
 * suite's guide and opens that topic. Teardown closes every help window and runs deferred
 * deletions, so the next test starts without one. Clicks are aimed by turning a cp into a widget
 * point through the layout's hit testing. One test follows the cross-reference, goes Back from the
 * toolbar and drags a selection; the other opens the link and then Alt-clicks to select it.
 */
#include "MKKorvelHelpWC.h"

#include "document/DocumentVocabulary.h"
#include "document/KorvelDoc.h"
#include "text/EditPieces.h"
#include "HelpGuides.h"
#include "HelpState.h"
#include "HelpToolbar.h"
#include "KVDocument.h"
#include "text/Knots.h"
#include "MKArrayCP.h"
#include "MKKorvelHelpView.h"
#include "toolbar/MKToolbarSegments.h"
#include "toolbar/MKToolbarView.h"
#include "OpenedLinks.h"
#include "document/Pane.h"
#include "TestSupport.h"
#include "scroll/HitTesting.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kReferringTopic = 2;
constexpr const char* kWebLink = "https://example.org/help";

// Topic 2 ends with a cross-reference to the third bookmark of topic 7 and
// a web link.
class HelpLinkClickTest : public ::testing::Test {
protected:
    // Runs once per suite, so both tests share the guide through the static members.
    static void SetUpTestSuite() {
        RegisterDocumentVocabulary();
        s_folder = std::make_unique<QTemporaryDir>();
        std::vector<GuideChapter> chapters = StandardChapters();
        chapters[kReferringTopic].crossRef = QStringLiteral("t7b2");
        chapters[kReferringTopic].link = QLatin1String(kWebLink);
        s_guide = WriteTestGuide(s_folder->path(), chapters);
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override {
        // An empty path means the guide could not be written, and then every test stops here.
        ASSERT_FALSE(s_guide.isEmpty());
        ResetHelpState();
        SetBuiltInGuidePath(s_guide);
        ASSERT_TRUE(MKKorvelHelpWC::displayHelp(kReferringTopic));
        m_help = MKKorvelHelpWC::builtInHelpWindow();
        ASSERT_NE(m_help, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_help));
        QApplication::processEvents();
    }
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* help = qobject_cast<MKKorvelHelpWC*>(widget))
                help->close();
        }
        // Deferred deletions posted while closing are run here, before the help state is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetHelpState();
    }
    const Pane& pane() const { return *CurrentPane(m_help->doc()); }
    std::pair<int32_t, int32_t> selection() const { return {pane().selStart, pane().selLimit}; }
    // The first knot of `type` in the referring topic.
    int32_t knotInTopic(uint32_t type) const {
        for (uint32_t cp = m_help->topicStart(kReferringTopic);
             cp < m_help->topicLimit(kReferringTopic); ++cp) {
            const uint32_t index = KnotIndexAtCp(m_help->doc(), cp);
            // Cps whose kink is kLastKink are passed over, so the answer is the first other cp
            // carrying this knot type.
            if (!IsNone(index) && KnotEntryAt(m_help->doc(), index).type == type &&
                KnotEntryAt(m_help->doc(), index).kink != kLastKink)
                return int32_t(cp);
        }
        // The failure is non-fatal; -1 is answered so that callers still get a value.
        ADD_FAILURE() << "no knot of type " << type;
        return -1;
    }
    // The widget point over the character at cp.
    QPoint pointOver(int32_t cp) const {
        QApplication::processEvents();
        MKKorvelHelpView* view = m_help->helpView();
        Pane* current = CurrentPane(m_help->doc());
        Locator at;
        at.doc = m_help->doc();
        at.pane = current;
        at.cp = cp;
        QRectF rect;
        // The cp's rect gives the line's vertical centre and the horizontal range that is
        // searched.
        EXPECT_TRUE(GetRectContainingCp(&at, &rect, false));
        // Steps across the rect in half units until hit testing at the line's centre answers this
        // very cp, so a point that resolves to a neighbouring character is never used.
        for (double x = rect.left(); x < rect.right(); x += 0.5) {
            Locator locator;
            locator.doc = m_help->doc();
            locator.pane = current;
            locator.characterHit = 1;
            if (LocatePointInDoc(&locator, kLocateAnyway | kLocateCp, x, rect.center().y()) &&
                locator.cp == cp)
                return view->widgetRectFromView(QRectF(x + 1, rect.center().y(), 1, 1)).topLeft();
        }
        ADD_FAILURE() << "no point over cp " << cp;
        return {};
    }
    int32_t bookmarkCp(int topic, int number) const {
        const MKArrayCP& marks = *m_help->doc()->bookmarkStarts;
        // The index of the first bookmark after the topic's start, plus `number`, counts that
        // topic's bookmarks from 0; so (7, 2) is the third bookmark.
        return marks.cpAtIndex(marks.indexOfCpAfter(int32_t(m_help->topicStart(topic))) + number);
    }
    void click(int32_t cp, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(m_help->helpView(), Qt::LeftButton, modifiers, pointOver(cp));
    }

    const ScopedSettingsFolder m_settings;
    MKKorvelHelpWC* m_help = nullptr;
    static std::unique_ptr<QTemporaryDir> s_folder;
    static QString s_guide;
};

std::unique_ptr<QTemporaryDir> HelpLinkClickTest::s_folder;
QString HelpLinkClickTest::s_guide;

TEST_F(HelpLinkClickTest, AClickOnACrossReferenceShowsItsPlaceAndBackAndADragWorkByMouse) {
    const int32_t reference = knotInTopic(kVariableKnot);
    // Following the reference must add exactly one history entry; this count is the baseline.
    const int64_t entries = m_help->history().count();
    click(reference);
    EXPECT_EQ(m_help->currentTopic(), 7);
    const int32_t mark = bookmarkCp(7, 2);
    // The expected selection is the bookmark's cp as VisibleCpCore moves it, because a bookmark's
    // own cp need not be visible.
    EXPECT_EQ(pane().selStart, int32_t(VisibleCpCore(m_help->doc(), CurrentPane(m_help->doc()),
                                                     uint32_t(mark), true, false)));
    EXPECT_EQ(m_help->history().count(), entries + 1);

    // Back, clicked on the toolbar, returns to the reference's topic, where
    // a drag selects the words before the reference.
    MKToolbarSegments* navigate = nullptr;
    // The Back/Forward segmented control is picked out from the toolbar tools by its tag.
    for (const ToolbarTool& tool : m_help->toolbar()->tools()) {
        auto* control = qobject_cast<MKToolbarSegments*>(tool.view.data());
        if (control && int64_t(control->barTag()) == kNavigateSegments)
            navigate = control;
    }
    ASSERT_NE(navigate, nullptr);
    // A point a quarter of the way across lands in the left segment, which is Back.
    QTest::mouseClick(navigate, Qt::LeftButton, {},
                      QPoint(navigate->width() / 4, navigate->height() / 2));
    EXPECT_EQ(m_help->currentTopic(), kReferringTopic);

    MKKorvelHelpView* view = m_help->helpView();
    const QPoint from = pointOver(reference - 4);
    const QPoint to = pointOver(reference - 1);
    // The drag ends one cp before the reference, so it must select text and not follow the
    // cross-reference.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view, to + QPoint(0, 1));
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(selection(), std::make_pair(reference - 4, reference - 1));
    EXPECT_EQ(m_help->currentTopic(), kReferringTopic);
}

TEST_F(HelpLinkClickTest, AClickOnALinkOpensItAndAnAltClickSelectsIt) {
    OpenedLinks opened;
    const int32_t link = knotInTopic(kLinkKnot);
    click(link);
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QLatin1String(kWebLink))});
    EXPECT_EQ(m_help->currentTopic(), kReferringTopic);

    // With Alt held, the click selects the link's single cp instead of opening it, so the record
    // still holds only the first URL.
    click(link, Qt::AltModifier);
    EXPECT_EQ(selection(), std::make_pair(link, link + 1));
    EXPECT_EQ(opened.urls.size(), 1);
}

} // namespace
