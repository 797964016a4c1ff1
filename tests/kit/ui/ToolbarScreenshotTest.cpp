// Pictures of the toolbar window for the documentation: run with
// DUDERUD_SCREENSHOT_DIR set, on a real display (QT_QPA_PLATFORM=xcb).
#include "MKKernel.h"
#include "toolbar/MKToolbarEditView.h"
#include "TestSupport.h"
#include "ToolbarTestWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Skipped unless the variable names a folder for the pictures. Settings are kept in a folder of
// their own for the test.
TEST(ToolbarScreenshots, TheThreeModesAndThePanel) {
    const QString folder = qEnvironmentVariable("DUDERUD_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "DUDERUD_SCREENSHOT_DIR not set";
    ScopedSettingsFolder settings;
    MKKernel::sharedInstance();
    ToolbarTestDelegate delegate;
    ToolbarTestWindow window(delegate, 900, 360);
    window.setWindowTitle(QStringLiteral("Toolbar"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // The waits here and in shoot give the window time to show and repaint before each grab.
    QTest::qWait(400);
    auto* segments = qobject_cast<MKToolbarSegments*>(window.toolbar->viewForGuid("view"));
    ASSERT_TRUE(segments);
    segments->selectTab(2);

    // Grabs the screen over the window's frame geometry rather than the widget, so the window
    // frame appears in the picture.
    const auto shoot = [&](const QString& name) {
        QTest::qWait(300);
        const QPixmap shot = window.screen()->grabWindow(
            0, window.frameGeometry().x(), window.frameGeometry().y(),
            window.frameGeometry().width(), window.frameGeometry().height());
        ASSERT_TRUE(shot.save(QDir(folder).filePath(name)));
    };
    shoot(QStringLiteral("toolbar-icon-and-text.png"));
    window.toolbar->setDisplayMode(MKToolbarView::IconOnly);
    shoot(QStringLiteral("toolbar-icon-only.png"));
    window.toolbar->setDisplayMode(MKToolbarView::TextOnly);
    shoot(QStringLiteral("toolbar-text-only.png"));
    // Back to icon and text, and a larger window, for the customizing panel.
    window.toolbar->setDisplayMode(MKToolbarView::IconAndText);
    window.resize(1000, 480);
    window.toolbar->customizeToolbar();
    shoot(QStringLiteral("toolbar-customize.png"));
    window.toolbar->customizingView()->done();
    ResetKernel();
}

} // namespace
