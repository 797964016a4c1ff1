// The shortcuts the program lists, typed on a real X server (keys through
// its XTEST extension) under layouts that put the digits on the Shift level:
// in French, Belgian and Czech, Ctrl+Shift with the key of 0 is Ctrl+0,
// Fields › All Fields, and Ctrl+Alt+Shift with the keys of 1 to 6 is
// Ctrl+Alt with the digit, the six views, as Qt's shortcut matching reads the
// layout. With a screen reader listening (the journal_ui_screen_reader test),
// whose bridge hands each key on to the program later, each runs the same.
// These run on a private Xvfb display through Qt's xcb platform (the
// journal_ui_x11 test too); elsewhere they are skipped.
#include "JournalState.h"
#include "PimViewModes.h"
#include "X11JournalFixture.h"
#include "XLayout.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QStandardPaths>
#include <QTest>

#include <array>
#include <string>

namespace {

class X11LayoutShortcuts : public X11JournalKeys {
protected:
    // Finds the digit keys and the first letter key of the bottom row by
    // what they type in US English, the layout the display has.
    void SetUp() override {
        X11JournalKeys::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            << "setxkbmap sets the layouts (scripts/install-deps.sh installs it)";
        ASSERT_EQ(CurrentKeyboardLayout(), QStringLiteral("-layout us"));
        for (size_t digit = 0; digit < m_digits.size(); ++digit) {
            m_digits[digit] = m_keys.keycodeOf(uint32_t('0' + digit));
            ASSERT_NE(m_digits[digit], 0);
        }
        m_letter = m_keys.keycodeOf('z');
        ASSERT_NE(m_letter, 0);
        m_changedLayout = true;
    }

    // US English again, for the tests after.
    void TearDown() override {
        if (m_changedLayout) {
            EXPECT_TRUE(
                UseKeyboardLayout(QStringLiteral("-layout us"), m_letter, QStringLiteral("z")));
        }
        X11JournalKeys::TearDown();
    }

    std::array<uint8_t, 7> m_digits{};
    uint8_t m_letter = 0;
    bool m_changedLayout = false;
};

TEST_F(X11LayoutShortcuts, ShortcutsTypedWithShiftRunWhereTheLayoutPutsTheDigitsThere) {
    const struct {
        const char* layout;
        // What the first letter key of the bottom row types.
        const char* letter;
    } layouts[] = {{"fr", "w"}, {"be", "w"}, {"cz", "y"}};
    // The key of each digit: 0 with Ctrl+Shift, the views' with Ctrl+Alt+Shift.
    const struct {
        int digit;
        const char* command;
    } shortcuts[] = {
        {0, "Fields > All Fields"},
        {kViewMonth, "View > Month"},
        {kViewYear, "View > Year"},
        {kViewSameDay, "View > Same Day Every Year"},
        {kViewWeekday, "View > Same Weekday"},
        {kViewAllMonths, "View > All Months"},
        {kViewMonthEveryYear, "View > This Month Every Year"},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.layout);
        ASSERT_TRUE(UseKeyboardLayout(QStringLiteral("-layout %1").arg(QLatin1String(l.layout)),
                                      m_letter, QString::fromUtf8(l.letter)));
        for (const auto& s : shortcuts) {
            SCOPED_TRACE(s.command);
            if (s.digit == 0) {
                menuItem("showFirstLine:")->trigger();
                ASSERT_NE(controller().fieldMask(), 0U);
                ASSERT_TRUE(m_keys.tapKey(m_digits[0], {XKeyboard::ControlL, XKeyboard::ShiftL}));
                EXPECT_TRUE(QTest::qWaitFor([] { return controller().fieldMask() == 0; }))
                    << "did not run";
            } else {
                controller().setView(s.digit == kViewMonth ? kViewYear : kViewMonth);
                ASSERT_NE(g_viewMode, s.digit);
                ASSERT_TRUE(
                    m_keys.tapKey(m_digits[size_t(s.digit)],
                                  {XKeyboard::ControlL, XKeyboard::AltL, XKeyboard::ShiftL}));
                EXPECT_TRUE(QTest::qWaitFor([&s] { return g_viewMode == s.digit; }))
                    << "did not run";
            }
        }
    }
}

} // namespace
