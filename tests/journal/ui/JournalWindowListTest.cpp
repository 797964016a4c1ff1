#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "toolbar/MKToolbarView.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimViewModes.h"
#include "day/PimDayView.h"
#include "list/PimBaseContainerView.h"
#include "list/PimBaseEntryView.h"
#include "list/PimScrollView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// The started program's window shows the controller's days in its list.
class JournalWindowList : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(start());
        dateEntries().clear();
        for (int32_t year = 2019; year <= 2023; ++year) {
            auto entry = std::make_unique<PimDateEntry>(year * 10000 + 704);
            entry->setValue(QStringLiteral("Fireworks %1").arg(year), kFieldEvents);
            dateEntries().insert(std::move(entry));
        }
        g_viewMode = kViewSameDay;
        g_dayIndex = 20210704;
    }

    static PimScrollView& list() { return *controller().window()->scrollView(); }
    static QList<int32_t> shownDays() {
        QList<int32_t> days;
        const PimBaseContainerView* container = list().containerView();
        for (uint64_t position = 0; position < container->entryCount(); ++position)
            days.append(container->dayAtPosition(position));
        return days;
    }
};

TEST_F(JournalWindowList, ListFollowsTheChosenDaysAndTheFilter) {
    controller().selectDays();
    EXPECT_EQ(shownDays(), controller().dayIndexes());
    EXPECT_EQ(shownDays().size(), 5);
    EXPECT_EQ(list().verticalState().maxPosition, 5u);
    const auto* first = static_cast<const PimDayView*>(list().containerView()->entryViewAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->layout().slots[kFieldEvents]);

    // Only the Date row: the Events row goes and the day views shrink.
    const int tall = first->height();
    controller().setFieldMask(1u << kFieldDate);
    controller().resetNewEntryWithDisplay(true);
    EXPECT_FALSE(first->layout().slots[kFieldEvents]);
    EXPECT_LT(first->height(), tall);

    // A search shows its days with the find text marked.
    controller().findQuick(QStringLiteral("fireworks 2020"));
    controller().setFieldMask(0);
    list().layoutEntries(true);
    ASSERT_EQ(shownDays(), QList<int32_t>{20200704});
    EXPECT_EQ(first->layout().slots[kFieldEvents]->highlights.size(), 1);
}

TEST_F(JournalWindowList, TypingASearchKeepsTheSearchField) {
    PimJournalWindow* window = controller().window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // With the focus in the list the current day takes it.
    list().setFocus();
    controller().selectDays();
    EXPECT_TRUE(list().isAncestorOf(QApplication::focusWidget()));

    // The test screen is narrow: without labels the toolbar keeps its
    // search field in sight.
    window->toolbar()->setDisplayMode(MKToolbarView::IconOnly);
    ASSERT_TRUE(window->searchField()->isVisible());
    window->searchField()->setFocus();
    QTest::keyClicks(window->searchField(), QStringLiteral("fireworks 202"));
    QTest::keyClick(window->searchField(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window->searchField());
    EXPECT_EQ(shownDays(), (QList<int32_t>{20230704, 20220704, 20210704, 20200704}));
}

} // namespace
