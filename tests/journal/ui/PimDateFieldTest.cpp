#include "DateEntryList.h"
#include "DayIndex.h"
#include "Defaults.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "PimPrefController.h"
#include "PimPrefSettings.h"
#include "PimViewModes.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "fields/MKCompletionFieldEditor.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QLocale>
#include <QTest>

namespace {

// A started program showing the year 2021, whose journal holds 1, 5 and 10
// March with 1 March current, in the locale a test chooses.
class DateField : public JournalApp {
protected:
    void TearDown() override {
        JournalApp::TearDown();
        QLocale::setDefault(m_locale);
        ResetDayIndexState();
    }

    // Starts in `locale`; without a stored date order the locale's is taken.
    void startIn(const QLocale& locale, bool storedOrder) {
        QLocale::setDefault(locale);
        ResetDayIndexState();
        if (!storedOrder)
            Defaults::standard().removeObject(PrefKey(PimPref::BritishDates));
        ASSERT_TRUE(startWithEmptyJournal());
        for (const int32_t day : {20210301, 20210305, 20210310})
            dateEntries().insert(std::make_unique<PimDateEntry>(day));
        g_dayIndex = 20210301;
        controller().setView(kViewYear);
        MKUndoManager::sharedInstance().clearUndo();
    }

    // Clicks the day's Date field and answers its editor.
    static MKCompletionFieldEditor* clickDate(int32_t day) { return clickField(day, kFieldDate); }
    // Types `text` over the day's date and Return; answers whether the
    // entry moved to `to`.
    static bool moves(int32_t from, const QString& text, int32_t to) {
        MKCompletionFieldEditor* editor = clickDate(from);
        if (!editor)
            return false;
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        return dateEntries().findDay(to) && !dateEntries().findDay(from);
    }

    const QLocale m_locale;
};

// The field takes the form it shows ("2021 March 1"), the short form in the
// date order, year first and the month's name in other orders.
TEST_F(DateField, TakesTheFormItShowsAndTheShortForms) {
    startIn(QLocale(QLocale::English, QLocale::UnitedStates), true);
    const struct {
        const char* typed;
        int32_t to;
    } cases[] = {
        {"2021 March 7", 20210307},  {"March 8, 2021", 20210308}, {"9 Mar 2021", 20210309},
        {"2021-03-11", 20210311},    {"3/12/21", 20210312},       {"3.13.2021", 20210313},
        {"2021 March 14", 20210314},
    };
    int32_t from = 20210301;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_TRUE(moves(from, QString::fromUtf8(c.typed), c.to));
        from = c.to;
    }
    EXPECT_TRUE(m_alerts.messages.isEmpty()) << m_alerts.messages.join(", ").toStdString();
}

// Without a date order of the user's own the field opens and reads dates in
// the locale's order: day first in German, year first in Japanese.
TEST_F(DateField, OpensAndReadsInTheLocalesOrder) {
    const struct {
        QLocale locale;
        const char* shown;
        const char* typed;
        int32_t to;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "1/3/2021", "20.12.2021", 20211220},
        {QLocale(QLocale::French, QLocale::France), "1/3/2021", "20/12/2021", 20211220},
        {QLocale(QLocale::Japanese, QLocale::Japan), "1/3/2021", "2021/12/20", 20211220},
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/1/2021", "12/20/2021", 20211220},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        startIn(c.locale, false);
        EXPECT_EQ(PimPrefController::sharedInstance().britishDates(),
                  c.locale.language() != QLocale::English);
        MKCompletionFieldEditor* editor = clickDate(20210301);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->textCursor().selectedText(), QString::fromUtf8(c.shown));
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_NE(dateEntries().findDay(c.to), nullptr);
        EXPECT_TRUE(m_alerts.messages.isEmpty()) << m_alerts.messages.join(", ").toStdString();
        JournalApp::TearDown();
        JournalApp::SetUp();
    }
}

// After the alert the typed date is back in the field, selected, so that
// what is typed next replaces it.
TEST_F(DateField, ARefusedDateStaysSelectedForCorrection) {
    startIn(QLocale(QLocale::English, QLocale::UnitedStates), true);
    for (const char* wrong : {"31/31", "3/5/2021"}) {
        SCOPED_TRACE(wrong);
        m_alerts.messages.clear();
        MKCompletionFieldEditor* editor = clickDate(20210301);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromUtf8(wrong));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_EQ(m_alerts.messages.size(), 1);
        QTest::qWait(5);
        PimDayView* view = dayView(20210301);
        ASSERT_EQ(view->editingField(), kFieldDate);
        EXPECT_EQ(view->fieldEditor()->text(), QString::fromUtf8(wrong));
        EXPECT_EQ(view->fieldEditor()->textCursor().selectedText(), QString::fromUtf8(wrong));
        // Escape leaves it as it was.
        QTest::keyClick(view->fieldEditor(), Qt::Key_Escape);
        EXPECT_EQ(view->editingField(), std::nullopt);
    }
    MKCompletionFieldEditor* editor = clickDate(20210301);
    QTest::keyClicks(editor, QStringLiteral("3/32"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(5);
    // Typed over, the correction is stored.
    QTest::keyClicks(dayView(20210301)->fieldEditor(), QStringLiteral("3/7/2021"));
    QTest::keyClick(dayView(20210301)->fieldEditor(), Qt::Key_Return);
    EXPECT_NE(dateEntries().findDay(20210307), nullptr);
    EXPECT_EQ(dateEntries().findDay(20210301), nullptr);
}

} // namespace
