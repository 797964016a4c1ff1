// Keys typed on a real X server (through its XTEST extension) reach what a
// person means them for, with or without a window manager: a submenu
// opened by keys offers the commands the pointer's would; a change of view
// keeps the day with the keyboard; a click on the journal window behind the
// picture sheet leaves the keys with the sheet; and after the alert that a
// damaged journal brings at the start, the current day has the keyboard.
// These run on a private Xvfb display through Qt's xcb platform (the
// journal_ui_x11 and journal_ui_wm tests); elsewhere they are skipped.
#include "DateEntryList.h"
#include "DayIndex.h"
#include "JournalState.h"
#include "PimDateEntry.h"
#include "PimViewModes.h"
#include "X11JournalFixture.h"
#include "XKeyboard.h"
#include "XPointer.h"
#include "alerts/MKAlert.h"
#include "day/PimDayView.h"
#include "day/PimImageDialog.h"
#include "list/PimMonthView.h"
#include "list/PimScrollView.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

constexpr uint32_t kUp = 0xff52;
constexpr uint32_t kDown = 0xff54;

class X11KeysReach : public X11JournalKeys {
protected:


    // Entries for `days`, then the journal showing `current` as Same Day
    // Every Year does, with the keyboard on it.
    static void showDays(const QList<int32_t>& days, int32_t current) {
        for (const int32_t day : days) {
            if (!dateEntries().findDay(day))
                dateEntries().insert(std::make_unique<PimDateEntry>(day));
        }
        controller().showDay(current);
        ASSERT_EQ(g_dayIndex, current);
        ASSERT_NE(currentDayView(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([] {
            const QWidget* focus = QApplication::focusWidget();
            return focus && (focus == currentDayView() || currentDayView()->isAncestorOf(focus));
        }));
    }

    // The day the keyboard is on in the journal window: the framed day of
    // a month column, or the day whose view (or field) has it; 0 when none.
    static int32_t dayWithKeyboard() {
        for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (const auto* column = qobject_cast<const PimMonthView*>(w))
                return column->focusedDay();
            if (const auto* day = dynamic_cast<const PimDayView*>(w))
                return day->dayIndex();
        }
        return 0;
    }

    XPointer m_pointer;
};

// Alt and the menu's letter open it, Down reaches the submenu, Right or
// Return opens that: each item is enabled as when the pointer opens the
// same submenu.
TEST_F(X11KeysReach, ASubmenuOpenedByKeysEnablesItsItemsAsThePointerDoes) {
    showDays({g_dayIndex}, g_dayIndex);
    const struct {
        const char* menu;
        uint32_t letter;
        const char* submenu;
        uint32_t opens;
        QStringList items;
    } cases[] = {
        {"Edit",
         'e',
         "Spelling",
         XKeyboard::Right,
         {"Show Spelling and Grammar", "Check Document Now", "Check Spelling While Typing"}},
        {"Entry",
         'n',
         "Add Relative Entry",
         XKeyboard::Return,
         {"Tomorrow", "Today", "Yesterday", "Two Days Ago"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.submenu);
        QMenu* top = menu(QString::fromLatin1(c.menu));
        ASSERT_NE(top, nullptr);
        QMenu* sub = nullptr;
        for (QAction* item : top->actions()) {
            if (item->menu() && plainTitle(item->text()) == QLatin1String(c.submenu))
                sub = item->menu();
        }
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(m_keys.tap(c.letter, {XKeyboard::AltL}));
        ASSERT_TRUE(QTest::qWaitFor([top] { return top->isVisible(); }));
        for (qsizetype step = 0;
             step < top->actions().size() && top->activeAction() != sub->menuAction(); ++step) {
            const QAction* before = top->activeAction();
            ASSERT_TRUE(m_keys.tap(kDown));
            ASSERT_TRUE(QTest::qWaitFor([top, before] { return top->activeAction() != before; }));
        }
        ASSERT_EQ(top->activeAction(), sub->menuAction());
        ASSERT_TRUE(m_keys.tap(c.opens));
        ASSERT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }));
        for (const QAction* item : sub->actions()) {
            if (item->isSeparator())
                continue;
            EXPECT_TRUE(c.items.contains(plainTitle(item->text()))) << item->text().toStdString();
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        }
        ASSERT_TRUE(m_keys.tap(XKeyboard::Escape));
        ASSERT_TRUE(m_keys.tap(XKeyboard::Escape));
        top->close();
        ASSERT_TRUE(QTest::qWaitFor([top, sub] { return !top->isVisible() && !sub->isVisible(); }));
    }
}

// From a month view the day framed there stays the current day in the view
// chosen with Ctrl+Alt and its number, whether the arrows moved the frame or not.
TEST_F(X11KeysReach, AChangeOfViewFromAMonthViewKeepsTheFramedDay) {
    constexpr int32_t start = 20261216;
    QList<int32_t> days;
    for (int32_t day = 20261101; day <= 20261231; day = AddToDayIndex(day, 0, 0, 1))
        days << day;
    for (int32_t day = 20251201; day <= 20251231; ++day)
        days << day;
    const struct {
        int months;
        int ups;
        int view;
        int32_t expected;
    } cases[] = {
        {kViewAllMonths, 3, kViewMonth, 20261213},
        {kViewAllMonths, 3, kViewYear, 20261213},
        {kViewAllMonths, 0, kViewSameDay, start},
        {kViewAllMonths, 3, kViewWeekday, 20261213},
        {kViewAllMonths, 3, kViewMonthEveryYear, 20261213},
        {kViewMonthEveryYear, 2, kViewSameDay, 20261214},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "view " << c.months << ", Up " << c.ups << " times, then view " << c.view);
        showDays(days, start);
        ASSERT_TRUE(m_keys.tap(uint32_t('0' + c.months), {XKeyboard::ControlL, XKeyboard::AltL}));
        ASSERT_TRUE(QTest::qWaitFor([&c] { return g_viewMode == c.months; }));
        ASSERT_TRUE(QTest::qWaitFor([] { return dayWithKeyboard() == start; }));
        for (int up = 0; up < c.ups; ++up) {
            const int32_t before = dayWithKeyboard();
            ASSERT_TRUE(m_keys.tap(kUp));
            ASSERT_TRUE(QTest::qWaitFor([before] { return dayWithKeyboard() == before - 1; }));
        }
        ASSERT_TRUE(m_keys.tap(uint32_t('0' + c.view), {XKeyboard::ControlL, XKeyboard::AltL}));
        ASSERT_TRUE(QTest::qWaitFor([&c] { return g_viewMode == c.view; }));
        EXPECT_TRUE(QTest::qWaitFor([&c] { return dayWithKeyboard() == c.expected; }))
            << dayWithKeyboard();
        if (!ShowingMonths(c.view)) {
            EXPECT_EQ(g_dayIndex, c.expected);
        }
    }
}

// A click on the journal window while the picture sheet is up: Escape and
// Return still end the sheet, which kept the keyboard.
TEST_F(X11KeysReach, AClickOnTheWindowBehindThePictureSheetLeavesTheKeysWithTheSheet) {
    showDays({g_dayIndex}, g_dayIndex);
    ASSERT_TRUE(m_pointer.isReady());
    for (const uint32_t key : {uint32_t(XKeyboard::Escape), uint32_t(XKeyboard::Return)}) {
        SCOPED_TRACE(key == XKeyboard::Escape ? "Escape" : "Return");
        QPointer<QDialog> sheet = PimImageDialog::editImage(*currentDayView());
        ASSERT_TRUE(sheet);
        const auto sheetWindow = xcb_window_t(sheet->winId());
        ASSERT_TRUE(keyboardSettlesOn(sheetWindow));
        // A place on the journal window the sheet does not cover.
        QWidget* const parts[] = {controller().window()->header(),
                                  controller().window()->scrollView()};
        std::optional<QPoint> place;
        for (QWidget* part : parts) {
            for (const QPoint at : {part->rect().center(),
                                    part->rect().bottomLeft() + QPoint(part->width() / 8, -4)}) {
                const QPoint global = part->mapToGlobal(at);
                if (!place && !sheet->frameGeometry().contains(global))
                    place = global;
            }
        }
        ASSERT_TRUE(place.has_value());
        ASSERT_TRUE(m_pointer.click(*place, XPointer::Left));
        EXPECT_TRUE(keyboardSettlesOn(sheetWindow));
        ASSERT_TRUE(m_keys.tap(key));
        EXPECT_TRUE(QTest::qWaitFor([&sheet] { return !sheet || !sheet->isVisible(); }));
        if (sheet)
            sheet->reject();
        ASSERT_TRUE(QTest::qWaitFor([&sheet] { return !sheet; }));
        ASSERT_TRUE(keyboardSettlesOn(xcb_window_t(window()->winId())));
    }
}

// A journal damaged in the day before its current day, 6 July 2023, so that
// the days up to the damage are read and the current day is not: after
// Return or Escape at the alert the list has the keyboard at the day's
// place, as the current day's view has it after an ordinary start.
TEST_F(X11KeysReach, AfterTheDamageAlertAtTheStartTheCurrentDayHasTheKeyboard) {
    const auto journal = [](const QByteArray& damage) {
        QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<journal version=\"1\">\n"
                       "\t<date>20230706</date>\n\t<view>2</view>\n\t<entries>\n");
        for (int day = 1; day <= 6; ++day) {
            const QByteArray date = QByteArray::number(20230700 + day);
            xml += "\t\t<entry date=\"" + date + "\">\n\t\t\t<lunch>Lunch of " + date +
                   (day == 5 ? damage : QByteArray()) + "</lunch>\n\t\t</entry>\n";
        }
        return xml + "\t</entries>\n</journal>\n";
    };
    const struct {
        const char* name;
        QByteArray damage;
        uint32_t key;
    } cases[] = {
        {"a bare ampersand, Return", " & more", XKeyboard::Return},
        {"an open comment, Escape", " <!-- more", XKeyboard::Escape},
    };
    m_alerts.enabled = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(journalFolder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(journalFolder()));
        ASSERT_TRUE(WriteFileBytes(journalPath(), journal(c.damage)));
        // The alert runs inside the start; the key is typed once the X
        // server gives it the keyboard.
        QStringList seen;
        QTimer typist;
        typist.setInterval(20);
        QObject::connect(&typist, &QTimer::timeout, [this, &c, &seen] {
            auto* alert = dynamic_cast<MKAlertController*>(QApplication::activeModalWidget());
            if (!alert || !alert->isVisible() || keyboardWindow() != xcb_window_t(alert->winId()))
                return;
            if (seen.isEmpty()) {
                seen << alert->messageField()->text();
                m_keys.tap(c.key);
            }
        });
        typist.start();
        ASSERT_TRUE(restart());
        typist.stop();
        ASSERT_EQ(seen.value(0), QStringLiteral("The journal file is damaged."));
        ASSERT_EQ(g_dayIndex, 20230706);
        ASSERT_FALSE(dateEntries().findDay(20230706));
        ASSERT_TRUE(dateEntries().findDay(20230705));
        const auto journalWindow = xcb_window_t(window()->winId());
        EXPECT_TRUE(keyboardSettlesOn(journalWindow));
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == window(); }));
        EXPECT_TRUE(QTest::qWaitFor([] {
            return QApplication::focusWidget() == controller().window()->scrollView();
        })) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "no widget");
    }
}

} // namespace
