// The help window used from the keyboard alone: its menus by mnemonics and
// F10, history and topics by keys from every part of the window, and the
// links of the text by Tab and Return.
#include "MKKorvelHelpWC.h"

#include "HelpGuides.h"
#include "HelpWindowFixture.h"
#include "KVDocument.h"
#include "MKKorvelHelpView.h"
#include "OpenedLinks.h"
#include "TestSupport.h"
#include "document/Pane.h"
#include "select/Selection.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "toolbar/MKToolbarView.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

constexpr int kTopicWithLinks = 2;
constexpr const char* kLinkedPage = "https://example.org/help";

QString WriteLinkedGuide(const QString& folder) {
    std::vector<GuideChapter> chapters = StandardChapters();
    chapters[kTopicWithLinks].crossRef = QStringLiteral("t7b2");
    chapters[kTopicWithLinks].link = QLatin1String(kLinkedPage);
    return WriteTestGuide(folder, chapters);
}

class HelpKeyboardTest : public HelpWindowFixture {
protected:
    static void SetUpTestSuite() { writeSuiteGuide(WriteLinkedGuide); }

    MKKorvelHelpWC* open(int topic) { return showTopic(topic, true); }
    static const Pane& pane(MKKorvelHelpWC* help) { return *CurrentPane(help->doc()); }
    // The first cp of each link of the shown topic, in text order.
    static QList<int32_t> linksOfTopic(MKKorvelHelpWC* help) {
        QList<int32_t> links;
        const int topic = help->currentTopic();
        for (uint32_t cp = help->topicStart(topic); cp < help->topicLimit(topic); ++cp) {
            const uint32_t index = KnotIndexAtCp(help->doc(), cp);
            if (IsNone(index))
                continue;
            const KnotEntry& entry = KnotEntryAt(help->doc(), index);
            if ((entry.type == kLinkKnot && entry.kink == kFirstKink) ||
                entry.type == kVariableKnot)
                links << int32_t(cp);
        }
        return links;
    }
    static QLineEdit* searchField(MKKorvelHelpWC* help) {
        return help->toolbar()->findChild<QLineEdit*>();
    }

    const ScopedSettingsFolder m_settings;
};

// Each menu's title and each item's text carries a mnemonic, and no two
// entries of one menu (or of the bar) share one.
TEST_F(HelpKeyboardTest, EveryMenuAndItemHasAMnemonicUniqueInItsMenu) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    const auto check = [](const QList<QAction*>& entries, const QString& where) {
        QSet<QChar> letters;
        for (const QAction* entry : entries) {
            if (entry->isSeparator())
                continue;
            const QString text = entry->text();
            const qsizetype amp = text.indexOf(u'&');
            ASSERT_GE(amp, 0) << where.toStdString() << ": " << text.toStdString();
            ASSERT_LT(amp + 1, text.size());
            const QChar letter = text.at(amp + 1).toLower();
            EXPECT_FALSE(letters.contains(letter))
                << where.toStdString() << ": " << text.toStdString();
            letters.insert(letter);
        }
    };
    QMenuBar* bar = help->commandMenuBar();
    ASSERT_NE(bar, nullptr);
    check(bar->actions(), QStringLiteral("bar"));
    int menus = 0;
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        // The bar's own overflow menu has no name.
        if (menu->objectName().isEmpty())
            continue;
        check(menu->actions(), menu->objectName());
        ++menus;
    }
    EXPECT_EQ(menus, 5); // Edit, Speech, Find, View, Window
}

// F10 and Alt with a menu's letter open the menu; its letters choose items,
// also a search option and the speech submenu's.
TEST_F(HelpKeyboardTest, F10AndAltLettersOpenTheMenusAndLettersChooseTheirItems) {
    MKKorvelHelpWC* help = open(0);
    ASSERT_NE(help, nullptr);
    QTest::keyClick(help->helpView(), Qt::Key_F10);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), QStringLiteral("Edit"));
    QTest::keyClick(popup, Qt::Key_Escape);
    QTest::keyClick(popup, Qt::Key_Escape);
    ProcessEventsUntil([] { return QApplication::activePopupWidget() == nullptr; }, 1000);

    // Find › Whole Word: Alt+F, W.
    const uint32_t mask = help->searchOptionMask();
    QTest::keyClick(help->helpView(), Qt::Key_F, Qt::AltModifier);
    popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), QStringLiteral("Find"));
    QTest::keyClick(popup, Qt::Key_W);
    EXPECT_TRUE(
        ProcessEventsUntil([] { return QApplication::activePopupWidget() == nullptr; }, 1000));
    EXPECT_EQ(help->searchOptionMask(), mask ^ 1u);

    // View › Next Topic: Alt+V, N.
    QTest::keyClick(help->helpView(), Qt::Key_V, Qt::AltModifier);
    popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_N);
    EXPECT_EQ(help->currentTopic(), 1);
}

// Back and Forward, and the previous and next topic, have keys that work
// wherever the focus is: in the text, in the topic outline (where Alt+Left
// used to go to the parent topic) and in the search field.
TEST_F(HelpKeyboardTest, HistoryAndTopicKeysWorkFromEveryPartOfTheWindow) {
    MKKorvelHelpWC* help = open(3);
    ASSERT_NE(help, nullptr);
    const struct {
        const char* where;
        QWidget* widget;
    } places[] = {
        {"text", help->helpView()}, {"outline", help->topicList()}, {"search", searchField(help)}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        ASSERT_NE(place.widget, nullptr);
        help->jumpToTopic(3, kNoTopic, true);
        help->jumpToTopic(6, kNoTopic, true);
        place.widget->setFocus();
        QTest::keyClick(place.widget, Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(help->currentTopic(), 3);
        place.widget->setFocus();
        QTest::keyClick(place.widget, Qt::Key_Right, Qt::AltModifier);
        EXPECT_EQ(help->currentTopic(), 6);
        place.widget->setFocus();
        QTest::keyClick(place.widget, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(help->currentTopic(), 7);
        place.widget->setFocus();
        QTest::keyClick(place.widget, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(help->currentTopic(), 6);
    }
}

// Tab goes from link to link of the text, each selected and framed, and on
// to the next widget after the last; Shift+Tab goes back; Return follows
// the focused link as a click does.
TEST_F(HelpKeyboardTest, TabWalksTheLinksAndReturnFollowsTheFocusedOne) {
    MKKorvelHelpWC* help = open(kTopicWithLinks);
    ASSERT_NE(help, nullptr);
    MKKorvelHelpView* view = help->helpView();
    const QList<int32_t> links = linksOfTopic(help);
    ASSERT_EQ(links.size(), 2);
    view->setFocus();
    for (const int32_t link : links) {
        QTest::keyClick(view, Qt::Key_Tab);
        ASSERT_TRUE(view->hasFocus());
        ASSERT_TRUE(view->focusedLink().has_value());
        EXPECT_EQ(int32_t(view->focusedLink()->start), link);
        EXPECT_EQ(pane(help).selStart, link);
        EXPECT_FALSE(view->linkFocusRect().isEmpty());
    }
    // The focus mark is drawn: a frame just outside the link's selection.
    const QImage shown = view->grab().toImage();
    const QRect frame = view->widgetRectFromView(view->linkFocusRect()).adjusted(-2, -1, 2, 1);
    const QColor base = view->palette().color(QPalette::Base);
    int marked = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        marked += shown.pixelColor(frame.left() * shown.width() / view->width(),
                                   y * shown.height() / view->height()) != base;
    EXPECT_GT(marked, frame.height() / 3);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Backtab);
    ASSERT_TRUE(view->focusedLink().has_value());
    EXPECT_EQ(int32_t(view->focusedLink()->start), links.front());

    // The first link is the cross-reference: Return shows its place.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(help->currentTopic(), 7);
    QTest::keyClick(view, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(help->currentTopic(), kTopicWithLinks);

    // The web link opens; after it Tab leaves the text.
    OpenedLinks opened;
    view->setFocus();
    SelectCpsCore(help->doc(), links.front(), links.front(), false, false);
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_Tab);
    ASSERT_TRUE(view->focusedLink().has_value());
    QTest::keyClick(view, Qt::Key_Enter);
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QLatin1String(kLinkedPage))});
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_FALSE(view->hasFocus());
    // Return without a focused link does nothing.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(help->currentTopic(), kTopicWithLinks);
}

} // namespace
