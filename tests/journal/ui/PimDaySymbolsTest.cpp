/*
 * Checks how a day in the year view shows and edits its weather symbols and its Flags characters.
 * The fixture builds a journal with two days and clears undo history. Each test then drives the
 * day's pop-up menus with real mouse clicks. A zero-delay timer armed before each click inspects
 * and answers the menu once it is open. Results are checked through the entry's stored values, the
 * undo title and pixels rendered by the day view.
 */
#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "PimFields.h"
#include "PimViewModes.h"
#include "day/PimDayLayout.h"
#include "day/PimDayMenus.h"
#include "day/PimDayView.h"
#include "day/PimWeatherSymbols.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

constexpr int32_t kDay = 20210301;
constexpr int kRainBit = 4;
constexpr int kBlackStarItem = 8; // flag position 7, U+2605

// A started program showing the year 2021 with 1 and 5 March, every field
// and both columns shown, 1 March current and no undo history.
class DaySymbols : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
        for (const int32_t day : {kDay, kDay + 4})
            dateEntries().insert(std::make_unique<PimDateEntry>(day));
        controller().setFieldMask(0);
        // Starting on the later day lets the tests see that a click on kDay makes kDay the current
        // day.
        g_dayIndex = kDay + 4;
        controller().setView(kViewYear);
        // Clearing undo makes undoTitle() and undo() reflect only the steps a test takes.
        MKUndoManager::sharedInstance().clearUndo();
    }

    // Dereferences without a check, so it relies on SetUp having inserted kDay.
    static PimDateEntry& entry() { return *dateEntries().findDay(kDay); }
    // An entry without a Flags value reads as an empty string.
    static QString flags() { return entry().fieldValue(kFieldFlags).value_or(QString()); }
    static QString undoTitle() {
        QString title;
        MKUndoManager::sharedInstance().validateState(true, &title);
        return title;
    }
    // Once a menu pops up: notes its checked items' data, then clicks the
    // item whose data is `choice`.
    static void whenMenuShows(int choice, QList<int>* checked) {
        // The click that opens the menu blocks in the menu's own event loop, so this zero-delay
        // timer fires while the popup is open. A failed ASSERT here only leaves the lambda, and
        // the test then fails on its later expectations.
        QTimer::singleShot(0, [choice, checked] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* chosen = nullptr;
            for (QAction* item : menu->actions()) {
                if (item->isChecked() && checked)
                    checked->append(item->data().toInt());
                // Separators are skipped so that their data value can never be taken for the
                // chosen item.
                if (!item->isSeparator() && item->data().toInt() == choice)
                    chosen = item;
            }
            ASSERT_NE(chosen, nullptr);
            // Clicking the centre of the item's geometry picks it the way a user would, so the
            // menu closes through its normal path.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        });
    }
    // Chooses `item` in the day's Flags pull-down; answers the items checked.
    static QList<int> chooseFlag(int item) {
        QList<int> checked;
        PimDayView* view = dayView(kDay);
        if (!view || !view->flagsButton())
            return {-1};
        whenMenuShows(item, &checked);
        QTest::mouseClick(view->flagsButton(), Qt::LeftButton);
        return checked;
    }
    static QImage render(PimDayView& view) {
        QImage image(view.size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        // Painting through drawDay into an image of the view's size lets tests compare pixels
        // without showing the window.
        view.drawDay(painter, image.rect(), {});
        return image;
    }
};

TEST_F(DaySymbols, RainChosenInTheWeatherMenuShowsAtTheTopOfTheColumnAndIsUndoable) {
    PimDayView* view = dayView(kDay);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->layout().slots[kSlotWeatherColumn]);
    const QRectF column = view->layout().slots[kSlotWeatherColumn]->rect;
    // The expected image is the current rendering with only the rain symbol added at the column's
    // top-left corner, at kWeatherSymbolSize square.
    QImage expected = render(*view);
    {
        QPainter painter(&expected);
        DrawWeatherSymbol(painter, kRainBit,
                          QRectF(column.topLeft(), QSizeF(kWeatherSymbolSize, kWeatherSymbolSize)));
    }

    QList<int> checked;
    whenMenuShows(kRainBit, &checked);
    // Clicking anywhere in the weather column opens the weather menu. No bit is set yet, so no
    // item is reported as checked.
    QTest::mouseClick(view, Qt::LeftButton, {}, column.center().toPoint());
    EXPECT_TRUE(checked.isEmpty());
    EXPECT_EQ(entry().weatherMask(), uint64_t(1) << kRainBit);
    EXPECT_EQ(g_dayIndex, kDay);
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Weather"));
    const QRect area = column.toAlignedRect();
    // Only the column's area is compared, so changes elsewhere in the view, such as the
    // current-day mark, do not matter.
    EXPECT_EQ(render(*view).copy(area), expected.copy(area));

    // The menu shows the symbol checked; choosing it again takes it away.
    whenMenuShows(kRainBit, &checked);
    QTest::mouseClick(view, Qt::LeftButton, {}, column.center().toPoint());
    // Choosing a checked symbol toggles its bit off, taking the mask from 1 << 4 back to 0.
    EXPECT_EQ(checked, QList<int>{kRainBit});
    EXPECT_EQ(entry().weatherMask(), 0u);

    // Undo reverts only the last change, the removal, so the rain bit comes back.
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(dateEntries().findDay(kDay)->weatherMask(), uint64_t(1) << kRainBit);
}

TEST_F(DaySymbols, TheWeatherMenuShowsEachSymbolBesideItsName) {
    PimDayView* view = dayView(kDay);
    ASSERT_NE(view, nullptr);
    const QRectF column = view->layout().slots[kSlotWeatherColumn]->rect;
    QStringList names;
    QList<bool> drawn;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* item : menu->actions()) {
            // Ampersands mark keyboard mnemonics in action text and are removed so that plain
            // names are compared.
            names << QString(item->text()).remove(u'&');
            const int bit = item->data().toInt();
            // The icon is the symbol the day shows, on a clear ground.
            QImage expected(32, 32, QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            {
                QPainter painter(&expected);
                DrawWeatherSymbol(painter, bit, QRectF(0, 0, 32, 32));
            }
            // Both images use the premultiplied format at 32 by 32, so the icon compares equal to
            // the drawn symbol pixel for pixel.
            const QImage icon = item->icon().pixmap(32, 32).toImage().convertToFormat(
                QImage::Format_ARGB32_Premultiplied);
            drawn << (!item->icon().isNull() && icon == expected);
        }
        // Closing without choosing must leave the weather mask unchanged, as the last expectation
        // checks.
        menu->close();
    });
    QTest::mouseClick(view, Qt::LeftButton, {}, column.center().toPoint());
    EXPECT_EQ(names,
              QStringList({"Sun", "Fog", "Cloud", "Lightning", "Rain", "Hail", "Snow", "Wind"}));
    EXPECT_EQ(drawn, QList<bool>(kWeatherSymbolCount, true));
    EXPECT_EQ(entry().weatherMask(), 0u);
}

TEST_F(DaySymbols, ChangesThatCannotBeRecordedChangeNothing) {
    entry().setWeatherMask(0b101);
    entry().setValue(QStringLiteral("*"), kFieldFlags);
    // Without its delegate the undo manager refuses every record.
    MKUndoManager::sharedInstance().setDelegate(nullptr);
    dayView(kDay)->setWeather(1);
    dayView(kDay)->setCode(kClearFlagsItem);
    // The delegate is restored before the expectations so that later undo records in this process
    // work again.
    MKUndoManager::sharedInstance().setDelegate(&controller());
    EXPECT_EQ(entry().weatherMask(), 0b101u);
    EXPECT_EQ(flags(), QStringLiteral("*"));
}

TEST_F(DaySymbols, TheFlagsPullDownAddsAndRemovesCharacters) {
    PimDayView* view = dayView(kDay);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->flagsButton(), nullptr);
    EXPECT_TRUE(view->flagsButton()->isVisible());
    // The pull-down sits on the Flags field's popup rectangle, aligned outward to whole pixels.
    EXPECT_EQ(view->flagsButton()->geometry(),
              PopupRectForField(view->layout().slots[kFieldFlags]->rect).toAlignedRect());

    // Nothing is checked because the Flags field starts empty. The chosen character is appended,
    // focus moves to Flags and the edit is recorded as typing.
    EXPECT_TRUE(chooseFlag(kBlackStarItem).isEmpty());
    EXPECT_EQ(flags(), QStringLiteral("\u2605"));
    EXPECT_EQ(g_dayIndex, kDay);
    EXPECT_EQ(view->focusField(), kFieldFlags);
    EXPECT_EQ(view->layout().slots[kFieldFlags]->text, QStringLiteral("\u2605"));
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Typing in Flags"));

    // Characters come after each other in the order chosen.
    chooseFlag(kFirstFlagItem); // the ditto mark
    EXPECT_EQ(flags(), QStringLiteral("\u2605\""));
    // Both characters present are reported checked, in menu order. Choosing the star again removes
    // it, so "★\"" becomes "\"".
    EXPECT_EQ(chooseFlag(kBlackStarItem), (QList<int>{kFirstFlagItem, kBlackStarItem}));
    EXPECT_EQ(flags(), QStringLiteral("\""));

    // Every occurrence goes at once.
    entry().setValue(QStringLiteral("\u2605x\u2605"), kFieldFlags);
    // The text "★x★" becomes "x", because every star is removed at once while other characters
    // stay.
    chooseFlag(kBlackStarItem);
    EXPECT_EQ(flags(), QStringLiteral("x"));

    chooseFlag(kClearFlagsItem);
    EXPECT_EQ(flags(), QString());
    // Clearing is a single undoable step, so one undo brings back "x".
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(flags(), QStringLiteral("x"));
}

// A Flags text of any length is drawn left of the pull-down, cut with an
// ellipsis when it does not fit, as the month views show it.
TEST_F(DaySymbols, AFlagsTextIsDrawnLeftOfThePullDown) {
    const auto show = [](const QString& value) -> QImage {
        entry().setValue(value, kFieldFlags);
        // Laying the entries out again is needed so the slot's text picks up the new value before
        // rendering.
        controller().window()->scrollView()->layoutEntries(true);
        PimDayView* view = dayView(kDay);
        return view ? render(*view) : QImage();
    };
    const QImage empty = show(QString());
    ASSERT_FALSE(empty.isNull());
    const QRectF field = dayView(kDay)->layout().slots[kFieldFlags]->rect;
    QRectF text = field;
    // The text area is the field with its right edge cut back to where the pull-down begins.
    text.setRight(PopupRectForField(field).left());
    const QRect area = text.toAlignedRect();
    for (const QString& value :
         {QStringLiteral("\u2605"), QStringLiteral("ab"), QStringLiteral("xyz"),
          QStringLiteral("Lovely morning by the sea \u2605")}) {
        SCOPED_TRACE(value.toStdString());
        const QImage shown = show(value);
        ASSERT_EQ(shown.size(), empty.size());
        int changed = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                changed += shown.pixel(x, y) != empty.pixel(x, y);
        }
        // Counting pixels that differ from the empty rendering shows that some text was drawn,
        // without depending on font metrics or on where the ellipsis falls.
        EXPECT_GT(changed, 0) << "nothing of the text is drawn";
        EXPECT_EQ(dayView(kDay)->layout().slots[kFieldFlags]->text, value);
    }
}

TEST_F(DaySymbols, ADayNotShowingItsFlagsHidesThePullDown) {
    ASSERT_TRUE(dayView(kDay)->flagsButton());
    controller().setFieldMask(1u << kFieldEvents);
    // Resetting with display rebuilds the day views under a mask that shows only the Events field.
    controller().resetNewEntryWithDisplay(true);
    PimDayView* view = dayView(kDay);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->layout().slots[kFieldFlags]);
    // Either no button is made or it is hidden. Both are accepted.
    EXPECT_TRUE(!view->flagsButton() || view->flagsButton()->isHidden());
}

} // namespace
