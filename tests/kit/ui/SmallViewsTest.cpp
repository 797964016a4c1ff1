/*
 * Checks three small views by drawing them and reading pixels. The first is a container's
 * background fill. The second is the focus ring a content view draws around the scroll area
 * holding the focus widget. The third is a disclosure triangle turned by its value. Colour tests
 * run once per entry in kAppearances, each applied through apply. apply sets the palette and then
 * makes the kernel again; TearDown restores the saved palette and resets the kernel.
 */
#include "views/MKContainerView.h"
#include "fields/MKDisclosureCell.h"
#include "views/MKFocusRingContentView.h"
#include "MKKernel.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A palette to test under: Window is the expected background and Highlight the expected ring
// colour.
struct SmallViewAppearance {
    const char* name;
    QColor window;
    QColor highlight;
};
const SmallViewAppearance kAppearances[] = {
    {"light", QColor(239, 239, 239), QColor(48, 140, 198)},
    {"dark", QColor(40, 40, 40), QColor(30, 100, 200)},
};

class SmallViewsTest : public ::testing::Test {
protected:
    // Saved so TearDown can restore whatever palette a test sets.
    void SetUp() override { m_original = QApplication::palette(); }
    void TearDown() override {
        QApplication::setPalette(m_original);
        ResetKernel();
    }
    // The kernel is reset and made again after the palette is set, so it is made under that
    // palette.
    static void apply(const SmallViewAppearance& appearance) {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, appearance.window);
        palette.setColor(QPalette::Highlight, appearance.highlight);
        QApplication::setPalette(palette);
        ResetKernel();
        MKKernel::sharedInstance();
    }
    QPalette m_original;
};

TEST_F(SmallViewsTest, ContainerFillsWithItsColourOrThePanelBackground) {
    // No colour and a transparent colour both give the appearance's panel background; only an
    // opaque colour is drawn as given.
    const struct {
        const char* what;
        std::optional<QColor> color;
        QColor light;
        QColor dark;
    } cases[] = {
        {"none", std::nullopt, QColor(230, 230, 230), QColor(38, 38, 38)},
        {"clear", QColor(Qt::transparent), QColor(230, 230, 230), QColor(38, 38, 38)},
        {"red", QColor(Qt::red), QColor(Qt::red), QColor(Qt::red)},
    };
    for (const SmallViewAppearance& appearance : kAppearances) {
        apply(appearance);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(appearance.name) + " " + c.what);
            MKContainerView view;
            view.resize(40, 30);
            view.setBackgroundColor(c.color);
            const QImage image = view.grab().toImage();
            const QColor expected = QByteArray(appearance.name) == "dark" ? c.dark : c.light;
            // Two opposite corners show that the fill covers the whole 40 by 30 view.
            EXPECT_EQ(image.pixelColor(0, 0), expected);
            EXPECT_EQ(image.pixelColor(39, 29), expected);
        }
    }
}

// A window holding a content view (200 x 200) with a scroll area whose
// document takes the keyboard, a line edit, and below the content view a
// widget that can take the keyboard too.
struct FocusWindow {
    // window is declared first, so it exists when the members below are made with it as parent.
    // document gets its parent only through setWidget.
    QWidget window;
    MKFocusRingContentView* content = new MKFocusRingContentView(&window);
    QScrollArea* area = new QScrollArea(content);
    QWidget* document = new QWidget;
    QLineEdit* edit = new QLineEdit(content);
    QWidget* outside = new QWidget(&window);

    FocusWindow() {
        window.resize(200, 250);
        content->setGeometry(0, 0, 200, 200);
        area->setGeometry(50, 50, 100, 60);
        document->resize(300, 300);
        document->setFocusPolicy(Qt::StrongFocus);
        area->setWidget(document);
        edit->setGeometry(20, 160, 100, 24);
        outside->setGeometry(0, 200, 200, 50);
        outside->setFocusPolicy(Qt::StrongFocus);
        window.show();
        window.activateWindow();
    }
};

TEST_F(SmallViewsTest, FocusRingSurroundsTheScrollAreaOfTheFocusWidget) {
    for (const SmallViewAppearance& appearance : kAppearances) {
        SCOPED_TRACE(appearance.name);
        apply(appearance);
        FocusWindow w;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        w.document->setFocus();
        ASSERT_EQ(w.window.focusWidget(), w.document);
        // The frame is the area's rect, 100 by 60 at (50, 50), grown by one point on every side.
        EXPECT_EQ(w.content->focusRingFrame(), QRectF(49, 49, 102, 62));

        const QImage image = w.content->grab().toImage();
        // The area spans x 50..149, y 50..109; one point of gap, then the ring.
        for (const QPoint ring :
             {QPoint(47, 80), QPoint(152, 80), QPoint(100, 47), QPoint(100, 111), QPoint(46, 46)})
            EXPECT_EQ(image.pixelColor(ring), appearance.highlight) << ring.x() << "," << ring.y();
        for (const QPoint clear : {QPoint(49, 80), QPoint(45, 80), QPoint(155, 80), QPoint(5, 5)})
            EXPECT_EQ(image.pixelColor(clear), appearance.window) << clear.x() << "," << clear.y();
    }
}

TEST_F(SmallViewsTest, NoFocusRingForAControlOrOutsideTheContentView) {
    apply(kAppearances[0]);
    FocusWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    // The static_cast gives the braced list a single element type, QWidget*, so the loop can
    // deduce it.
    for (QWidget* focus : {static_cast<QWidget*>(w.edit), w.outside}) {
        focus->setFocus();
        ASSERT_EQ(w.window.focusWidget(), focus);
        // An empty frame means no ring is drawn for a line edit or for a widget outside the
        // content view.
        EXPECT_FALSE(w.content->focusRingFrame());
        const QImage image = w.content->grab().toImage();
        EXPECT_EQ(image.pixelColor(47, 80), kAppearances[0].window);
        EXPECT_EQ(image.pixelColor(100, 47), kAppearances[0].window);
    }
}

// drawCell starts from white, so any other colour counts as drawn.
bool inked(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) != Qt::white;
}

QImage drawCell(double value, const QSize& size, const QRectF& frame) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    MKDisclosureCell cell;
    cell.setFloatValue(value);
    QPainter painter(&image);
    cell.drawInteriorWithFrame(painter, frame);
    return image;
}

// The value times 90 degrees turns the triangle clockwise from pointing right. So 0.5 gives 45
// degrees: (7, 17), two points right and two down of the centre (5, 15), is inked, and (2, 12) is
// not.
TEST_F(SmallViewsTest, DisclosureTrianglePointsWhereItsValueTurnsIt) {
    EXPECT_EQ(MKDisclosureCell::bestSize(), QSizeF(10, 10));
    // Frame 10 x 30 in a wider image: radius 5 about (5, 15).
    const QRectF frame(0, 0, 10, 30);
    const struct {
        double value;
        QPoint inside;
        QPoint outside;
    } cases[] = {
        {0.0, {8, 15}, {1, 15}}, // right
        {1.0, {5, 18}, {5, 11}}, // down
        {2.0, {1, 15}, {8, 15}}, // left
        {0.5, {7, 17}, {2, 12}}, // 45 degrees, down and right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QImage image = drawCell(c.value, QSize(20, 30), frame);
        EXPECT_TRUE(inked(image, c.inside.x(), c.inside.y()));
        EXPECT_FALSE(inked(image, c.outside.x(), c.outside.y()));
        // In every case the centre pixel is grey 128.
        EXPECT_EQ(image.pixelColor(5, 15), QColor(128, 128, 128));
        // Radius 5, not 15: nothing beyond the frame's narrow side.
        for (int x = 11; x < 20; ++x)
            EXPECT_FALSE(inked(image, x, 15));
    }
}

} // namespace
