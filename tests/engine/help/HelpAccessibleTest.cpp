// What a screen reader finds in the help window's document view: the topic
// shown, its text with the selection, and its links, which it can follow.
#include "MKKorvelHelpViewAccessible.h"

#include "AccessibleEvents.h"
#include "HelpGuides.h"
#include "HelpToolbar.h"
#include "HelpWindowFixture.h"
#include "MKComboAccessible.h"
#include "MKKorvelHelpView.h"
#include "MKKorvelHelpWC.h"
#include "OpenedLinks.h"
#include "TestSupport.h"
#include "select/Selection.h"
#include "toolbar/MKToolbarAccessible.h"
#include "toolbar/MKToolbarView.h"

#include <QAccessible>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// This chapter gets both a cross-reference and a web link. The tests rely on them being the view's
// only two link children, with the reference first and the web link second.
constexpr int kTopicWithReferences = 2;

QString WriteReferringGuide(const QString& folder) {
    std::vector<GuideChapter> chapters = StandardChapters();
    chapters[kTopicWithReferences].crossRef = QStringLiteral("t7b2");
    chapters[kTopicWithReferences].link = QStringLiteral("https://example.org/guide");
    return WriteTestGuide(folder, chapters);
}

class HelpAccessibleTest : public HelpWindowFixture {
protected:
    // The guide is written once for the whole suite. The view's factory is installed right after,
    // before any test asks for an interface, so queryAccessibleInterface on the help view returns
    // the Document interface the tests check.
    static void SetUpTestSuite() {
        writeSuiteGuide(WriteReferringGuide);
        QAccessible::installFactory(MKKorvelHelpViewAccessibleFactory);
    }
    // The factory is removed before the base teardown, so suites that run later get Qt's own
    // interfaces for the help view.
    static void TearDownTestSuite() {
        QAccessible::removeFactory(MKKorvelHelpViewAccessibleFactory);
        HelpWindowFixture::TearDownTestSuite();
    }
    const ScopedSettingsFolder m_settings;
};

TEST_F(HelpAccessibleTest, TheViewIsADocumentOfTheTopicWithItsTextSelectionAndLinks) {
    MKKorvelHelpWC* help = showTopic(kTopicWithReferences, true);
    ASSERT_NE(help, nullptr);
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(help->helpView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::Document);
    // The document's accessible name is the outline's name for the shown topic; the last check of
    // this test sees it follow a jump to topic 7.
    EXPECT_EQ(view->text(QAccessible::Name), help->outline()->name(kTopicWithReferences));
    // It is in the window's tree.
    EXPECT_GE(view->parent()->indexOfChild(view), 0);

    const QString text = view->text(QAccessible::Value);
    EXPECT_TRUE(text.contains(QStringLiteral("for more."))) << text.toStdString();
    QAccessibleTextInterface* reading = view->textInterface();
    ASSERT_NE(reading, nullptr);
    // Character count matches the length of the Value text. Offsets from the text interface, such
    // as the selection below, therefore index into that same string.
    EXPECT_EQ(reading->characterCount(), text.size());
    // The selection, in the offsets of that text.
    const int32_t more = cpOf(help, QStringLiteral("more"));
    // cpOf gives the document position of "more", and the selection spans its 4 units. The text
    // interface has to report a selection whose text is "more" and put the cursor at its start.
    SelectCpsCore(help->doc(), more, more + 4, false, false);
    int start = 0;
    int end = 0;
    reading->selection(0, &start, &end);
    EXPECT_EQ(reading->text(start, end), QStringLiteral("more"));
    EXPECT_EQ(reading->cursorPosition(), start);

    // The cross-reference and the web link, in text order.
    ASSERT_EQ(view->childCount(), 2);
    // Children are ordered as the links appear in the text: the cross-reference comes before the
    // web link.
    QAccessibleInterface* reference = view->child(0);
    QAccessibleInterface* web = view->child(1);
    EXPECT_EQ(reference->role(), QAccessible::Link);
    EXPECT_EQ(web->role(), QAccessible::Link);
    EXPECT_FALSE(reference->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(web->text(QAccessible::Name), QStringLiteral("the web"));
    EXPECT_EQ(view->indexOfChild(web), 1);
    EXPECT_FALSE(web->rect().isEmpty());

    // Records the URLs that a link press asks to open, so pressing the web link can be checked
    // without anything being launched.
    OpenedLinks opened;
    web->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/guide"))});
    reference->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Pressing the cross-reference moves the window to topic 7. The same view interface then
    // reports the new topic's name, so it stays valid across the jump.
    EXPECT_EQ(help->currentTopic(), 7);
    EXPECT_EQ(view->text(QAccessible::Name), help->outline()->name(7));
}

// Tab from link to link tells a reader each time: the link takes the
// focus, and the text's caret moves to the link's first character.
TEST_F(HelpAccessibleTest, TabToALinkSendsItsFocusAndTheCaretMove) {
    MKKorvelHelpWC* help = showTopic(kTopicWithReferences, true);
    ASSERT_NE(help, nullptr);
    MKKorvelHelpView* view = help->helpView();
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->childCount(), 2);
    view->setFocus();
    // Focus arrives through the event loop, so the test waits for it before sending Tab; a Tab
    // sent earlier would not reach the view.
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->hasFocus(); }));
    // A caret at position 0 puts both links ahead of it, so the first Tab lands on link 0 and the
    // second on link 1.
    SelectCpsCore(help->doc(), 0, 0, false, false);
    // Collects the accessibility events sent from here on. The loop clears them after each Tab, so
    // each round sees only the events of its own key press.
    AccessibleEvents events;
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        QTest::keyClick(view, Qt::Key_Tab);
        ASSERT_TRUE(view->focusedLink().has_value());
        QAccessibleInterface* link = text->child(index);
        EXPECT_TRUE(link->state().focused);
        const QList<AccessibleEvents::Event> focus = events.ofType(QAccessible::Focus);
        // Exactly one Focus event per Tab, and it is about the link interface itself, not the
        // text.
        ASSERT_EQ(focus.size(), 1);
        EXPECT_EQ(focus.front().about, link);
        const QList<AccessibleEvents::Event> caret = events.ofType(QAccessible::TextCaretMoved);
        ASSERT_FALSE(caret.isEmpty());
        EXPECT_EQ(caret.back().about, text);
        // The last caret event carries the same position the text interface now reports. Together
        // with the next check, this means the caret sits on the link and the link's text is
        // selected.
        EXPECT_EQ(caret.back().cursor, text->textInterface()->cursorPosition());
        int start = 0;
        int end = 0;
        text->textInterface()->selection(0, &start, &end);
        EXPECT_EQ(text->textInterface()->text(start, end), link->text(QAccessible::Name));
        EXPECT_FALSE(events.ofType(QAccessible::StateChanged).isEmpty());
        events.clear();
    }
}

// The zoom pop-up is read as "Zoom", its magnification as its value.
TEST_F(HelpAccessibleTest, TheZoomPopUpIsNamedZoom) {
    MKKorvelHelpWC* help = showTopic(3, true);
    ASSERT_NE(help, nullptr);
    auto* zoom =
        qobject_cast<QComboBox*>(help->toolbar()->viewForAction(QLatin1String(kChangeZoomAction)));
    ASSERT_NE(zoom, nullptr);
    // This factory is installed only within this test and removed at its end, so the combo boxes
    // of other tests keep Qt's own interface.
    QAccessible::installFactory(MKComboAccessibleFactory);
    // An interface made before the factory came is made again.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(zoom))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    // This asks again after the old interface was deleted, so the new factory makes the interface
    // that is checked.
    QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(zoom);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->text(QAccessible::Name), QStringLiteral("Zoom"));
    EXPECT_EQ(popup->text(QAccessible::Value), zoom->currentText());
    // The interface is deleted before its factory is removed, so no cached interface made by that
    // factory outlives this test.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(popup));
    QAccessible::removeFactory(MKComboAccessibleFactory);
}

// The arrows of the toolbar are named by what they do, and press as a
// click does.
TEST_F(HelpAccessibleTest, TheToolbarArrowsAreNamedByTheirCommands) {
    // The factory is installed before the window is shown, so the toolbar's interfaces are made by
    // it from the start.
    QAccessible::installFactory(MKToolbarAccessibleFactory);
    MKKorvelHelpWC* help = showTopic(3, true);
    ASSERT_NE(help, nullptr);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(help->toolbar());
    ASSERT_NE(bar, nullptr);
    QStringList names;
    QAccessibleInterface* next = nullptr;
    // Two levels are walked: the named arrows are children of the toolbar's children, not direct
    // children of the bar.
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* tool = bar->child(i);
        for (int t = 0; t < tool->childCount(); ++t) {
            names << tool->child(t)->text(QAccessible::Name);
            if (names.back() == QStringLiteral("Next Topic"))
                next = tool->child(t);
        }
    }
    // The factory goes away once the names are collected; `next` was obtained earlier and is still
    // pressed below.
    QAccessible::removeFactory(MKToolbarAccessibleFactory);
    for (const char* name :
         {"Back", "Forward", "Previous Topic", "Next Topic", "Find Previous", "Find Next"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    ASSERT_NE(next, nullptr);
    next->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Topic 3 was shown, so Next Topic leads to topic 4, just as the toolbar button does when
    // clicked.
    EXPECT_EQ(help->currentTopic(), 4);
}

} // namespace
