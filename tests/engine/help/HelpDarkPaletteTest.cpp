// The shipped guide in a light and a dark palette: its headings and the help
// toolbar's tool pictures read well on their ground in both.
#include "MKKorvelHelpWC.h"

#include "GuideSource.h"
#include "GuideWriter.h"
#include "HelpWindowFixture.h"
#include "MKKernel.h"
#include "MKKorvelHelpView.h"
#include "TestSupport.h"
#include "document/Pane.h"
#include "scroll/HitTesting.h"
#include "text/LineSegments.h"
#include "text/TextStore.h"
#include "toolbar/MKToolbarView.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Converts each sRGB channel to linear light, then weights red, green and blue by the eye's
// sensitivity: white gives 1 and black gives 0.
double luminance(QColor color) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// The ratio of the lighter luminance to the darker, each plus 0.05. Black on white gives 21, any
// colour on itself gives 1, and the tests require at least 4.5.
double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast a pixel inside `rect` of the image has with `ground`.
double strongestContrast(const QImage& image, const QRect& rect, QColor ground) {
    // Starts at 1, the ratio of a colour with itself. A rectangle that falls outside the image is
    // clipped to nothing and yields 1, which fails the 4.5 check instead of passing unseen.
    double strongest = 1;
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), ground));
    return strongest;
}

// The light appearance is a default-constructed palette left as it is. The dark one sets the
// window and button grounds, the text base and the three text roles; other roles keep their
// defaults.
QPalette appearance(bool dark) {
    QPalette palette;
    if (!dark)
        return palette;
    const QColor window(45, 45, 45);
    const QColor base(30, 30, 30);
    const QColor text(225, 225, 225);
    for (const auto role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, window);
    palette.setColor(QPalette::Base, base);
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, text);
    return palette;
}

class HelpDarkPaletteTest : public HelpWindowFixture {
protected:
    static void SetUpTestSuite() {
        writeSuiteGuide(writeShippedGuide);
    }
    // Restores the palette captured at construction and lets widgets take the change. The line
    // segments are reset as well, so layouts made under the test's palette are not reused by the
    // next test.
    void TearDown() override {
        QApplication::setPalette(m_saved);
        QCoreApplication::processEvents();
        ResetLineSegments();
        HelpWindowFixture::TearDown();
    }

    // Captured when the fixture is made, before any test sets its own palette.
    const QPalette m_saved = QApplication::palette();
    const ScopedSettingsFolder m_settings;
};

TEST_F(HelpDarkPaletteTest, HeadingsAndToolPicturesReadWellInBothAppearances) {
    MKKernel::sharedInstance();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(appearance(dark));
        QCoreApplication::processEvents();
        ResetLineSegments();
        // After the palette change has been processed, the engine's dark flag has to follow it:
        // false for light and true for dark.
        ASSERT_EQ(g_darkMode, dark);
        MKKorvelHelpWC* help = showTopic(0, false);
        ASSERT_NE(help, nullptr);
        help->resize(900, 700);
        help->jumpToTopic(0, kNoTopic, false);
        QCoreApplication::processEvents();

        // A heading of the topic, drawn on the page.
        const QString heading = QStringLiteral("What you can do with Duderud");
        // The topic's raw text, from its start to its limit; an empty string when it cannot be
        // read, which the next assertion then fails.
        const QString text =
            RawTextString(help->doc(), help->topicStart(0), help->topicLimit(0)).value_or("");
        const qsizetype at = text.lastIndexOf(heading);
        ASSERT_GE(at, 0);
        // Adding the heading's offset within the topic to the topic's start gives its position in
        // the document.
        const auto first = int32_t(help->topicStart(0) + uint32_t(at));
        Pane* pane = CurrentPane(help->doc());
        Locator locator{help->doc(), pane, first};
        QRectF rect;
        IsLocationVisible(&locator, &rect, true);
        QCoreApplication::processEvents();
        // The page is grabbed only after the pending events have run, so the image shows the topic
        // as laid out for this palette.
        const QImage page = help->helpView()->grab().toImage();
        const auto rectOf = [&](int32_t cp) {
            Locator at{help->doc(), pane, cp};
            QRectF r;
            EXPECT_TRUE(GetRectContainingCp(&at, &r, false));
            return help->helpView()->widgetRectFromView(r);
        };
        // The union of the heading's first and last character rectangles, turned from view to
        // widget coordinates, covers the whole heading on the grabbed page.
        const QRect headingRect = rectOf(first) | rectOf(first + int32_t(heading.size()) - 1);
        // Heading pixels are compared with the view's Base colour, the ground the text is drawn
        // on.
        const QColor ground = help->helpView()->palette().color(QPalette::Base);
        EXPECT_GE(strongestContrast(page, headingRect, ground), 4.5);

        // The Fonts tool's picture on the toolbar.
        MKToolbarView* toolbar = help->toolbar();
        const QImage bar = toolbar->grab().toImage();
        bool found = false;
        for (const ToolbarTool& tool : toolbar->tools()) {
            if (tool.item->label != QStringLiteral("Fonts"))
                continue;
            found = true;
            const QRect image = tool.rect.toAlignedRect();
            // The toolbar's ground is sampled two pixels left of the picture at its top edge, just
            // outside the picture.
            const QColor barGround = bar.pixelColor(image.left() - 2, image.top());
            EXPECT_GE(strongestContrast(bar, image, barGround), 4.5);
        }
        // Found is checked so that a toolbar without a Fonts tool fails rather than passing with
        // no contrast check at all.
        EXPECT_TRUE(found);
        // Windows are closed between rounds, so the dark round builds a new window under the new
        // palette.
        closeAll();
    }
}

// The dark help window for the project's pictures: run with
// DUDERUD_SCREENSHOT_DIR set, on a real display (QT_QPA_PLATFORM=xcb).
TEST_F(HelpDarkPaletteTest, ScreenshotOfTheDarkHelpWindow) {
    // Runs only when the environment variable names a folder for the picture; otherwise the test
    // is skipped.
    const QString folder = qEnvironmentVariable("DUDERUD_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "DUDERUD_SCREENSHOT_DIR not set";
    MKKernel::sharedInstance();
    QApplication::setPalette(appearance(true));
    QCoreApplication::processEvents();
    ResetLineSegments();
    MKKorvelHelpWC* help = showTopic(9, false);
    ASSERT_NE(help, nullptr);
    help->resize(900, 640);
    QCoreApplication::processEvents();
    help->helpView()->grab();
    EXPECT_TRUE(help->grab().save(QDir(folder).filePath(QStringLiteral("help-window-dark.png"))));
}

} // namespace
