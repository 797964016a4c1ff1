// A picture of the tab bar over the picture grid for the documentation: run
// with DUDERUD_SCREENSHOT_DIR set, on a real display (QT_QPA_PLATFORM=xcb).
#include "CollectionTabsTestWindow.h"
#include "MKKernel.h"
#include "TestSupport.h"

#include <QDir>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(CollectionTabsScreenshots, AGridWithASelectionUnderTabsWithOverflowAndLocks) {
    const QString folder = qEnvironmentVariable("DUDERUD_SCREENSHOT_DIR");
    // Without a folder the picture has nowhere to go, so the test is skipped rather than failed.
    if (folder.isEmpty())
        GTEST_SKIP() << "DUDERUD_SCREENSHOT_DIR not set";
    // Settings go to a scoped folder, and the kernel exists before any widget is built;
    // ResetKernel at the end undoes it.
    ScopedSettingsFolder settings;
    MKKernel::sharedInstance();
    CollectionTestDelegate pictures(14);
    pictures.multiple = true;
    pictures.mutableCollection = true;
    QImage badge(16, 16, QImage::Format_ARGB32_Premultiplied);
    badge.fill(Qt::transparent);
    {
        // The painter lives in its own block, so it ends painting the badge before the image is
        // copied into MKImage.
        QPainter painter(&badge);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(220, 50, 40));
        painter.setPen(QPen(Qt::white, 1.5));
        painter.drawEllipse(QRectF(1, 1, 14, 14));
    }
    pictures.badge = MKImage(badge);
    TabsTestDelegate tabs;
    tabs.width = 160;
    // Guids are the lower-cased names. The sixth tab, archive, sits flush right, and tabs 1 and 5
    // get lock levels 1 and 2.
    for (const char* name : {"Journal 2026", "Travel notes", "Recipes", "Garden", "Reading list"})
        tabs.tabs.push_back({QString::fromLatin1(name).toLower(), QString::fromLatin1(name)});
    tabs.tabs.push_back({QStringLiteral("archive"), QStringLiteral("Archive"), true});
    tabs.tabs[1].lock = 1;
    tabs.tabs[5].lock = 2;

    CollectionTabsTestWindow window(pictures, tabs, 720, 440);
    window.setWindowTitle(QStringLiteral("Picture grid and tab bar"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    window.tabs->reloadTabs();
    window.collection->reloadData();
    window.collection->selectIndexes({4, 5, 6});
    window.collection->setFocus();
    // The wait lets the window settle. With tabs 160 wide in a 720-wide window, the test expects
    // tabs from index 3 on to overflow.
    QTest::qWait(400);
    ASSERT_EQ(window.tabs->firstOverflowTab(), 3);

    const QRect frame = window.frameGeometry();
    // frameGeometry includes the window frame, and window id 0 grabs that rectangle from the whole
    // screen, so the title bar is in the picture.
    const QPixmap shot =
        window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    ASSERT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("collection-tabs.png"))));
    ResetKernel();
}

} // namespace
