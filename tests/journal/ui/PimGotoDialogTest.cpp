#include "dialogs/PimGotoDialog.h"

#include "AccessibleEvents.h"
#include "ActionRouter.h"
#include "DateEntryList.h"
#include "DayIndex.h"
#include "Defaults.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "ScopedLog.h"
#include "SystemBeep.h"
#include "day/PimDayView.h"
#include "dialogs/PimDateEdit.h"
#include "list/PimScrollView.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` on the Go to dialog once it is up and waiting.
void whenDialogShows(std::function<void(PimGotoDialog&)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<PimGotoDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

void click(PimGotoDialog& dialog, QDialogButtonBox::StandardButton which) {
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
}

TEST(PimGotoDialog, ShowsTheDayItStartsFromAndCancelGivesNoDay) {
    const ScopedSettingsFolder settings;
    const ScopedLog log;
    PimPrefController::sharedInstance().setDidShowHelp(false);
    QDate shown;
    bool calendar = false;
    QDate first, last;
    bool openAfterHelp = false;
    whenDialogShows([&](PimGotoDialog& dialog) {
        shown = dialog.date();
        calendar = dialog.dateEdit()->calendarPopup();
        first = dialog.dateEdit()->minimumDate();
        last = dialog.dateEdit()->maximumDate();
        QTest::mouseClick(dialog.helpButton(), Qt::LeftButton);
        openAfterHelp = dialog.isVisible();
        click(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(PimGotoDialog::getGotoDay(20240229), 0);
    EXPECT_EQ(shown, QDate(2024, 2, 29));
    EXPECT_TRUE(calendar);
    EXPECT_EQ(first, QDate(1900, 1, 1));
    EXPECT_EQ(last, QDate(2100, 12, 31));
    // The help button leaves the dialog up and, with no guide to show, logs.
    EXPECT_TRUE(openAfterHelp);
    EXPECT_TRUE(log.text().contains("Can't load help file")) << log.text().toStdString();
    EXPECT_TRUE(PimPrefController::sharedInstance().didShowHelp());
}

TEST(PimGotoDialog, OKGivesTheChosenDayAndTheRangeHoldsTypedDates) {
    const struct {
        QDate typed;
        int32_t day;
    } cases[] = {
        {QDate(2025, 12, 31), 20251231},
        {QDate(1900, 1, 1), 19000101},
        {QDate(1850, 6, 1), 19000101}, // before the range: its first day
        {QDate(2200, 1, 1), 21001231}, // after it: its last day
    };
    for (const auto& c : cases) {
        whenDialogShows([&](PimGotoDialog& dialog) {
            dialog.setDate(c.typed);
            click(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_EQ(PimGotoDialog::getGotoDay(20240229), c.day) << c.typed.toString().toStdString();
    }
}

// The dialog, shown and active, starting at 14 December 2026 as the
// journal's current day, with dates typed month first.
class GotoTyping : public ::testing::Test {
protected:
    void SetUp() override {
        PimPrefController::sharedInstance().setBritishDates(false);
        ASSERT_NO_FATAL_FAILURE(showAt(QDate(2026, 12, 14)));
    }
    void showAt(const QDate& date) {
        m_dialog.setResult(QDialog::Rejected);
        m_dialog.setDate(date);
        m_dialog.show();
        m_dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
        m_dialog.dateEdit()->setFocus(Qt::TabFocusReason);
    }
    // Types the keys into whatever has the keyboard, with Shift pressed
    // for capitals as a keyboard does.
    static void type(const QString& keys) {
        for (const QChar c : keys) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            if (c.isUpper())
                QTest::keyPress(QApplication::focusWidget(), Qt::Key_Shift);
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1(),
                            c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
            if (c.isUpper())
                QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Shift, Qt::ShiftModifier);
        }
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    QString shown() const {
        return m_dialog.dateEdit()
            ->findChild<QLineEdit*>(QStringLiteral("qt_spinbox_lineedit"))
            ->text();
    }

    const ScopedSettingsFolder m_settings;
    PimGotoDialog m_dialog;
};

// Whole dates typed in the forms the journal reads, then Return, give that
// day and close the dialog with OK.
TEST_F(GotoTyping, AWholeTypedDateIsTakenByReturn) {
    const struct {
        const char* typed;
        QDate date;
    } cases[] = {
        {"March 3 2020", QDate(2020, 3, 3)}, {"March 3, 2020", QDate(2020, 3, 3)},
        {"2020-03-03", QDate(2020, 3, 3)},   {"3/3/2020", QDate(2020, 3, 3)},
        {"3.4.2020", QDate(2020, 3, 4)},     {"4 July 1990", QDate(1990, 7, 4)},
        {"3 March 2020", QDate(2020, 3, 3)}, {"2026 December 24", QDate(2026, 12, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_NO_FATAL_FAILURE(showAt(QDate(2026, 12, 14)));
        type(QString::fromUtf8(c.typed));
        press(Qt::Key_Return);
        EXPECT_EQ(m_dialog.date(), c.date);
        EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(m_dialog.isVisible());
    }
}

// Tab goes month, day, year, then on to the buttons; each section takes
// what is typed over it, the month its name or its number.
TEST_F(GotoTyping, TabMovesThroughTheSectionsAndTypingSetsEach) {
    PimDateEdit* edit = m_dialog.dateEdit();
    EXPECT_EQ(edit->currentSection(), QDateTimeEdit::MonthSection);
    type(QStringLiteral("March"));
    EXPECT_EQ(edit->currentSection(), QDateTimeEdit::MonthSection);
    press(Qt::Key_Tab);
    EXPECT_EQ(edit->currentSection(), QDateTimeEdit::DaySection);
    type(QStringLiteral("3"));
    press(Qt::Key_Tab);
    EXPECT_EQ(edit->currentSection(), QDateTimeEdit::YearSection);
    type(QStringLiteral("2020"));
    EXPECT_EQ(shown(), QStringLiteral("March 3, 2020"));
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(),
              m_dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    // Back into the field: the year, then the day, then the month.
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->currentSection(), QDateTimeEdit::YearSection);
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    EXPECT_EQ(edit->currentSection(), QDateTimeEdit::MonthSection);
    // A number typed over the month's name is the month.
    type(QStringLiteral("7"));
    EXPECT_EQ(shown(), QStringLiteral("July 3, 2020"));
    press(Qt::Key_Tab);
    press(Qt::Key_Backtab);
    type(QStringLiteral("1"));
    EXPECT_EQ(shown(), QStringLiteral("January 3, 2020"));
    type(QStringLiteral("2"));
    EXPECT_EQ(shown(), QStringLiteral("December 3, 2020"));
    // A separator moves on as Tab does.
    type(QStringLiteral(" 9"));
    EXPECT_EQ(shown(), QStringLiteral("December 9, 2020"));
    EXPECT_EQ(edit->currentSection(), QDateTimeEdit::DaySection);
}

// A typed text that names no date keeps the dialog open at OK, with a beep
// and the text selected; Escape gives the sections back unchanged and closes.
TEST_F(GotoTyping, ATypedTextThatIsNoDateStaysForCorrection) {
    PimDateEdit* edit = m_dialog.dateEdit();
    type(QStringLiteral("2/30/2020"));
    ASSERT_TRUE(edit->isTyping());
    const uint64_t beeps = SystemBeepCount();
    press(Qt::Key_Return);
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    auto* typed = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->selectedText(), QStringLiteral("2/30/2020"));
    // Clicking OK is refused the same way.
    QTest::mouseClick(m_dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(SystemBeepCount(), beeps + 2);
    type(QStringLiteral("2/28/2020"));
    QTest::mouseClick(m_dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.date(), QDate(2020, 2, 28));

    ASSERT_NO_FATAL_FAILURE(showAt(QDate(2020, 2, 28)));
    type(QStringLiteral("1999-"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(edit->isTyping());
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(shown(), QStringLiteral("February 28, 2020"));
}

// One Escape closes the dialog, as in every other dialog, whether a whole
// date was typed, part of one, or nothing; the date typed is not taken.
TEST_F(GotoTyping, OneEscapeClosesTheDialogWhateverWasTyped) {
    for (const char* typed : {"3/3/2019", "1999-", "Mar", ""}) {
        SCOPED_TRACE(typed);
        ASSERT_NO_FATAL_FAILURE(showAt(QDate(2020, 2, 28)));
        type(QString::fromLatin1(typed));
        const QSignalSpy rejected(&m_dialog, &QDialog::rejected);
        press(Qt::Key_Escape);
        EXPECT_FALSE(m_dialog.isVisible());
        EXPECT_EQ(rejected.count(), 1);
        EXPECT_FALSE(m_dialog.dateEdit()->isTyping());
    }
}

// What a person types or pastes, as the keyboard's text: any script.
void typeText(const QString& text) {
    for (const QChar c : text) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
    }
}

// The dialog under a locale of the table, with no date order stored, so
// that dates are read in the locale's order.
class GotoInLocale : public GotoTyping {
protected:
    void SetUp() override {}
    void TearDown() override {
        QLocale::setDefault(m_before);
        ResetDayIndexState();
        ResetPrefController();
    }
    void startIn(const QLocale& locale) {
        QLocale::setDefault(locale);
        ResetDayIndexState();
        Defaults::standard().removeObject(PrefKey(PimPref::BritishDates));
        ResetPrefController();
        ASSERT_NO_FATAL_FAILURE(showAt(QDate(2026, 12, 14)));
    }
    const QLocale m_before;
};

// A date as the locale writes it (Egyptian Arabic puts a right-to-left mark
// after its day and month) is taken typed and pasted, and a paste is taken
// at once, before anything was typed, in any locale.
TEST_F(GotoInLocale, ADateAsTheLocaleWritesItIsTakenTypedOrPasted) {
    const QDate date(2025, 3, 25);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const QString written = arabic.toString(date, QLocale::ShortFormat);
    ASSERT_TRUE(written.contains(QChar(0x200F))) << written.toStdString();
    QString unmarked = written;
    unmarked.remove(QChar(0x200F));
    const struct {
        QLocale locale;
        QString text;
        bool pasted;
    } cases[] = {
        {arabic, written, false},
        {arabic, written, true},
        {arabic, unmarked, false},
        {arabic, unmarked, true},
        {QLocale(QLocale::Hebrew, QLocale::Israel),
         QLocale(QLocale::Hebrew, QLocale::Israel).toString(date, QLocale::ShortFormat), true},
        {QLocale(QLocale::Hindi, QLocale::India), QStringLiteral("25/3/2025"), true},
        {QLocale(QLocale::Thai, QLocale::Thailand), QStringLiteral("\u200E25/3/2025 "), true},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("March 25, 2025"), true},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("3/25/2025"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + (c.pasted ? " pasted " : " typed ") +
                     c.text.toStdString());
        ASSERT_NO_FATAL_FAILURE(startIn(c.locale));
        if (c.pasted) {
            QGuiApplication::clipboard()->setText(c.text);
            press(Qt::Key_V, Qt::ControlModifier);
            // Taken at once: the field shows the date before Return.
            EXPECT_FALSE(m_dialog.dateEdit()->isTyping());
            EXPECT_EQ(m_dialog.date(), date);
        } else {
            ASSERT_NO_FATAL_FAILURE(typeText(c.text));
        }
        press(Qt::Key_Return);
        EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
        EXPECT_EQ(m_dialog.date(), date);
    }
}

// A pasted text that names no date stays as typed, for correction.
TEST_F(GotoTyping, APasteThatNamesNoDateStaysForCorrection) {
    QGuiApplication::clipboard()->setText(QStringLiteral("2/30/2020"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(m_dialog.dateEdit()->isTyping());
    EXPECT_EQ(m_dialog.dateEdit()->typedText(), QStringLiteral("2/30/2020"));
    EXPECT_EQ(m_dialog.date(), QDate(2026, 12, 14));
    press(Qt::Key_Return);
    EXPECT_TRUE(m_dialog.isVisible());
}

// The date shows in the journal's English form in any locale.
TEST(PimGotoDialogLocale, ShowsTheDateInTheJournalsEnglishForm) {
    const QLocale before;
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Japanese, QLocale::Japan),
          QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        PimGotoDialog dialog;
        dialog.setDate(QDate(2026, 12, 15));
        EXPECT_EQ(
            dialog.dateEdit()->findChild<QLineEdit*>(QStringLiteral("qt_spinbox_lineedit"))->text(),
            QStringLiteral("December 15, 2026"));
        EXPECT_EQ(dialog.dateEdit()->calendarWidget()->locale().language(), QLocale::English);
    }
    QLocale::setDefault(before);
}

class GotoCommand : public JournalApp {};

TEST_F(GotoCommand, TheMenuItemShowsTheChosenDay) {
    ASSERT_TRUE(startWithEmptyJournal());
    for (const int32_t day : {20210301, 20210305})
        dateEntries().insert(std::make_unique<PimDateEntry>(day));
    g_dayIndex = 20210301;
    controller().setView(kViewYear);

    QAction* item = nullptr;
    for (QAction* top : controller().window()->menuBar()->actions()) {
        for (QAction* a : top->menu() ? top->menu()->actions() : QList<QAction*>()) {
            if (ActionRouter::actionOf(a) == QLatin1String("gotoDay:")) {
                ActionRouter::validateMenu(top->menu());
                item = a;
            }
        }
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Go to Date…"));
    ASSERT_TRUE(item->isEnabled());

    // Cancel moves nothing.
    whenDialogShows([](PimGotoDialog& dialog) { click(dialog, QDialogButtonBox::Cancel); });
    item->trigger();
    EXPECT_EQ(g_dayIndex, 20210301);
    // The offscreen platform does not hand activation back when a dialog closes.
    controller().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));

    QDate shown;
    whenDialogShows([&](PimGotoDialog& dialog) {
        shown = dialog.date();
        dialog.setDate(QDate(2021, 3, 5));
        click(dialog, QDialogButtonBox::Ok);
    });
    item->trigger();
    EXPECT_EQ(shown, QDate(2021, 3, 1));
    EXPECT_EQ(g_dayIndex, 20210305);
    EXPECT_TRUE(controller().dayIndexes().contains(20210305));
}

// Opened from a month column whose day has the keyboard, the dialog's field
// is the one thing a reader is told has it: no hidden calendar cell, no
// step on the way.
TEST_F(GotoCommand, OpenedFromAMonthTheFieldIsToldOnceToHaveTheKeyboard) {
    ASSERT_TRUE(startWithEmptyJournal());
    for (const int32_t day : {20210301, 20210305})
        dateEntries().insert(std::make_unique<PimDateEntry>(day));
    g_dayIndex = 20210305;
    controller().setView(kViewAllMonths);
    QCoreApplication::processEvents();
    controller().window()->scrollView()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);

    AccessibleEvents events;
    QList<AccessibleEvents::Event> told;
    QWidget* field = nullptr;
    whenDialogShows([&](PimGotoDialog& dialog) {
        field = dialog.dateEdit();
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        QCoreApplication::processEvents();
        told = events.ofType(QAccessible::Focus);
        click(dialog, QDialogButtonBox::Cancel);
    });
    controller().gotoDay();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().shown);
    EXPECT_EQ(told.front().name, QStringLiteral("Go to the day:"));
}

// Go to Date offers the day that has the keyboard: the day the arrows
// framed in a month column, the day a field is edited on, the day that
// keeps the keyboard through a change of view.
TEST_F(GotoCommand, OffersTheDayThatHasTheKeyboard) {
    ASSERT_TRUE(startWithEmptyJournal());
    for (const int32_t day : {20251201, 20251217, 20261102, 20261116, 20261216})
        dateEntries().insert(std::make_unique<PimDateEntry>(day));
    const auto key = [](int key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    };
    const struct {
        const char* what;
        int32_t start;
        int32_t mode;
        std::function<void()> keys;
        QDate offered;
    } cases[] = {
        {"All Months, Down three times", 20251217, kViewAllMonths,
         [&] {
             for (int press = 0; press < 3; ++press)
                 key(Qt::Key_Down);
         },
         QDate(2025, 12, 20)},
        {"All Months, Left to the month before", 20261216, kViewAllMonths,
         [&] { key(Qt::Key_Left); }, QDate(2026, 11, 16)},
        {"a day, then Ctrl+Alt+5", 20261216, kViewYear,
         [&] { key(Qt::Key_5, Qt::ControlModifier | Qt::AltModifier); }, QDate(2026, 12, 16)},
        {"a day, then Ctrl+Alt+2 and Ctrl+Alt+5", 20261116, kViewYear,
         [&] {
             key(Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
             key(Qt::Key_5, Qt::ControlModifier | Qt::AltModifier);
         },
         QDate(2026, 11, 16)},
        {"a field edited, Up to the day before", 20261116, kViewYear,
         [&] {
             key(Qt::Key_Up);
             dayView(20261102)->editField(kFieldLunch);
         },
         QDate(2026, 11, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_dayIndex = c.start;
        controller().setView(c.mode);
        controller().window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
        QCoreApplication::processEvents();
        c.keys();
        QCoreApplication::processEvents();
        QDate shown;
        whenDialogShows([&shown](PimGotoDialog& dialog) {
            shown = dialog.date();
            click(dialog, QDialogButtonBox::Cancel);
        });
        QAction* item = menuItem("gotoDay:");
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(shown, c.offered);
    }
}

} // namespace
