/*
 * Installs the Return behaviour with PressFocusedButtonsWithReturn, builds a plain widget window
 * holding a push button, a tool button and a check box, and steps the keyboard focus across them.
 * After each Return or Enter press it compares click counters that keep adding up from one step to
 * the next.
 */
#include "MKButtonKeys.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// In a window that is no dialog, Return and Enter press the push or tool
// button that has the keyboard; a check box keeps its state (Space sets it).
TEST(ButtonKeys, ReturnPressesThePushOrToolButtonThatHasTheKeyboard) {
    // Installed first, before any widget of the test exists.
    PressFocusedButtonsWithReturn();
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* push = new QPushButton(QStringLiteral("Print"));
    auto* tool = new QToolButton;
    tool->setText(QStringLiteral("Landscape"));
    // Set so that setFocus with a tab reason below can give the tool button the keyboard.
    tool->setFocusPolicy(Qt::TabFocus);
    auto* box = new QCheckBox(QStringLiteral("Both sides"));
    layout->addWidget(push);
    layout->addWidget(tool);
    layout->addWidget(box);
    window.show();
    window.activateWindow();
    // Key clicks go to the focused widget only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int pushed = 0;
    int tooled = 0;
    QObject::connect(push, &QPushButton::clicked, [&pushed] { ++pushed; });
    QObject::connect(tool, &QToolButton::clicked, [&tooled] { ++tooled; });
    const struct {
        QAbstractButton* button;
        Qt::Key key;
        int pushed;
        int tooled;
    } steps[] = {
        {push, Qt::Key_Return, 1, 0},
        {tool, Qt::Key_Return, 1, 1},
        {tool, Qt::Key_Enter, 1, 2},
        {box, Qt::Key_Return, 1, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button->text().toStdString());
        step.button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(step.button->hasFocus());
        QTest::keyClick(step.button, step.key);
        EXPECT_EQ(pushed, step.pushed);
        EXPECT_EQ(tooled, step.tooled);
    }
    // Return on the check box neither counted as a click nor toggled it.
    EXPECT_FALSE(box->isChecked());
}

} // namespace
