/*
 * Exercises the text helpers against one fixed 13-point font: measuring a string's size, finding
 * the height a string wraps to in a given width, fitting a rectangle inside bounds, flipping a
 * painter upside down, and drawing a centred placeholder string into an image whose pixels are
 * then scanned. It also checks that ClosePanels hides open colour and font dialogs and cuts their
 * signal connections without creating any dialog. Finally it checks the HTML that LinkText builds
 * and the frame that AdjustScrollViewForLink gives a text edit. The link tests call
 * MKKernel::sharedInstance before they read the system fonts.
 */
#include "MKTextHelpers.h"
#include "Fonts.h"
#include "MKKernel.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// All sizes are compared against measurements in this one font, never against fixed pixel values,
// so the tests hold whatever the font's metrics turn out to be.
const QFont kTextFont = FontWithPointSize(QStringLiteral("DejaVu Sans"), 13);

// The bool from the || adds 0 or 1 for each top-level widget, so only font and colour dialogs are
// counted and other windows are ignored.
int countDialogs() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += qobject_cast<QFontDialog*>(w) || qobject_cast<QColorDialog*>(w);
    return count;
}

TEST(TextHelpers, SizeOfNoTextHasZeroWidth) {
    EXPECT_EQ(SizeOfTextInFont(QString(), kTextFont).width(), 0.0);
    const QSizeF blank = SizeOfTextInFont(QStringLiteral(" "), kTextFont);
    EXPECT_GT(blank.width(), 0.0);
    EXPECT_DOUBLE_EQ(blank.height(), QFontMetricsF(kTextFont).height());
    EXPECT_GT(SizeOfTextInFont(QStringLiteral("Duderud"), kTextFont).width(), blank.width());
}

// The height of a blank in a 200-point width is one line, and the tests below use it as their
// unit. Empty text and a short line must give exactly that height.
TEST(TextHelpers, EmptyTextIsAsHighAsOneBlank) {
    const double blank = StringHeightInWidth(QStringLiteral(" "), kTextFont, 200);
    EXPECT_GT(blank, 0.0);
    EXPECT_DOUBLE_EQ(StringHeightInWidth(QString(), kTextFont, 200), blank);
    EXPECT_DOUBLE_EQ(StringHeightInWidth(QStringLiteral("One line"), kTextFont, 200), blank);
}

TEST(TextHelpers, LongTextInANarrowWidthTakesSeveralLines) {
    const QString text = QStringLiteral("a few words that cannot fit on one short line");
    const double line = StringHeightInWidth(QStringLiteral(" "), kTextFont, 80);
    EXPECT_GE(StringHeightInWidth(text, kTextFont, 80), 3 * line);
    // The width less 4 points is what wraps: the text's own width plus 4 fits it.
    const double width = SizeOfTextInFont(text, kTextFont).width();
    // ceil plus 4 leaves at least the text's full width after the inset. For example, a width of
    // 300.4 gives 305, leaving 301, so the text fits on one line. Plus 2 gives 303, leaving 299,
    // so it wraps.
    EXPECT_DOUBLE_EQ(StringHeightInWidth(text, kTextFont, std::ceil(width) + 4), line);
    EXPECT_GT(StringHeightInWidth(text, kTextFont, std::ceil(width) + 2), line);
    // No room beyond the inset: one word a line.
    EXPECT_GT(StringHeightInWidth(text, kTextFont, 4), 9 * line);
}

TEST(TextHelpers, AWordWiderThanTheWidthBreaksInside) {
    const QString word = QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis");
    const double line = StringHeightInWidth(QStringLiteral(" "), kTextFont, 80);
    const double wordWidth = SizeOfTextInFont(word, kTextFont).width();
    // A third of the word's width holds at most a third of it a line.
    const double third = std::ceil(wordWidth / 3) + 4;
    // Worked example: a word 600 wide gives a width of 204, leaving 200 after the inset. Each line
    // then holds at most a third of the word, which yields three lines, or four when the breaks
    // fall unevenly.
    EXPECT_GE(StringHeightInWidth(word, kTextFont, third), 3 * line);
    EXPECT_LE(StringHeightInWidth(word, kTextFont, third), 4 * line);
    // Words that fit still break between words, not inside them.
    const QString words = QStringLiteral("short words");
    const double shortWidth = SizeOfTextInFont(QStringLiteral("words"), kTextFont).width();
    // The width holds "words" alone, so the two words split at the blank, giving exactly two
    // lines, and neither word is cut.
    EXPECT_DOUBLE_EQ(StringHeightInWidth(words, kTextFont, std::ceil(shortWidth) + 4), 2 * line);
    // A line break in the text starts a line.
    EXPECT_DOUBLE_EQ(StringHeightInWidth(QStringLiteral("a\nb"), kTextFont, 200), 2 * line);
}

TEST(TextHelpers, CenterRectangleFitsWithoutEnlarging) {
    const struct {
        QRectF item;
        QRectF bounds;
        QRectF expected;
    } cases[] = {
        {{0, 0, 1024, 768}, {0, 0, 512, 512}, {0, 64, 512, 384}},
        {{0, 0, 300, 200}, {0, 0, 512, 512}, {106, 156, 300, 200}},
        {{0, 0, 100, 1000}, {10, 20, 200, 200}, {100, 20, 20, 200}},
        {{5, 5, 3, 3}, {0, 0, 10, 10}, {3, 3, 3, 3}},
        {{0, 0, 0, 0}, {0, 0, 10, 10}, {5, 5, 0, 0}},
    };
    // Each case is scaled down to fit while keeping its aspect ratio, is never scaled up, and is
    // centred in its bounds. For example, 1024x768 in 512x512 halves to 512x384, and the 128 spare
    // pixels put y at 64. 300x200 keeps its size at (512-300)/2 = 106 and 156. In the
    // (10,20,200,200) bounds, 100x1000 scales by 0.2 to 20x200 at x = 10+90 = 100. A centred
    // offset of 3.5 comes out as 3, and a zero-size item lands on the centre point.
    for (const auto& c : cases) {
        QRectF rect = c.item;
        CenterRectangle(rect, c.bounds);
        EXPECT_EQ(rect, c.expected) << c.item.width() << "x" << c.item.height();
    }
}

TEST(TextHelpers, FlipContextTurnsTheRectangleUpsideDown) {
    QImage image(10, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The flip maps y 0..5 onto 15..20 of the 20-high rectangle. That is why pixel (5,17) turns
    // black and (5,2) stays white.
    FlipContext(painter, QRectF(0, 0, 10, 20));
    painter.fillRect(QRectF(0, 0, 10, 5), Qt::black);
    painter.end();
    EXPECT_EQ(image.pixelColor(5, 17), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(5, 2), QColor(Qt::white));
}

TEST(TextHelpers, EmptySelectionStringIsCentredInItsColour) {
    QImage image(400, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawEmptySelectionString(painter, QStringLiteral("No selection"), QColor(Qt::red),
                             QRectF(0, 0, 400, 200));
    painter.end();

    // ink is the bounding box of every non-white pixel. Anti-aliased edges are not pure red, so
    // the test asks only that at least one pixel is exactly the given colour.
    QRect ink;
    bool red = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel != QColor(Qt::white))
                ink |= QRect(x, y, 1, 1);
            red = red || pixel == QColor(Qt::red);
        }
    }
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(red);
    // The left margin is compared with the right margin to within 3 pixels, and the ink's vertical
    // centre must lie within 8 pixels of the image's middle at 100.
    EXPECT_NEAR(ink.left(), image.width() - 1 - ink.right(), 3);
    EXPECT_NEAR(ink.center().y(), 100, 8);
    EXPECT_GT(ink.height(), 14); // 24-point letters
}

TEST(TextHelpers, ClosePanelsCreatesNoDialog) {
    // No font or colour dialog may exist before or after the call, so ClosePanels must not create
    // one just to close it.
    ASSERT_EQ(countDialogs(), 0);
    ClosePanels();
    EXPECT_EQ(countDialogs(), 0);
}

TEST(TextHelpers, ClosePanelsHidesOpenDialogsAndCutsTheirListeners) {
    QColorDialog colors;
    QFontDialog fonts;
    int colorReports = 0;
    int fontReports = 0;
    QObject::connect(&colors, &QColorDialog::currentColorChanged, [&] { ++colorReports; });
    QObject::connect(&fonts, &QFontDialog::currentFontChanged, [&] { ++fontReports; });
    colors.show();
    fonts.show();

    ClosePanels();
    EXPECT_FALSE(colors.isVisible());
    EXPECT_FALSE(fonts.isVisible());
    // Changing the values after ClosePanels must not reach the counters, which shows the
    // connections were cut and the dialogs were not only hidden.
    colors.setCurrentColor(Qt::green);
    fonts.setCurrentFont(FontWithPointSize(QStringLiteral("DejaVu Serif"), 30));
    EXPECT_EQ(colorReports, 0);
    EXPECT_EQ(fontReports, 0);
}

TEST(TextHelpers, LinkTextIsAnUnderlinedLinkEndingInABlank) {
    MKKernel::sharedInstance();
    for (const bool small : {false, true}) {
        QTextDocument document;
        document.setHtml(LinkText(QStringLiteral("https://example.org/a?b=1&c=2"),
                                  QStringLiteral("Read <more>"), Qt::AlignHCenter, small));
        // The label's angle brackets come back as literal text, so LinkText escapes the label. A
        // trailing blank follows the link.
        EXPECT_EQ(document.toPlainText(), QStringLiteral("Read <more> "));
        QTextCursor cursor(&document);
        // Position 1 lies inside the first character of the link, so the char format read there is
        // the anchor's. The font's pixel size must equal the rounded point size of whichever
        // system font the small flag picks.
        cursor.setPosition(1);
        const QTextCharFormat format = cursor.charFormat();
        EXPECT_TRUE(format.isAnchor());
        EXPECT_EQ(format.anchorHref(), QStringLiteral("https://example.org/a?b=1&c=2"));
        EXPECT_TRUE(format.fontUnderline());
        EXPECT_EQ(format.font().pixelSize(),
                  qRound(FontPointSize(small ? g_smallSystemFont : g_systemFont)));
        EXPECT_EQ(cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
}

TEST(TextHelpers, AdjustScrollViewForLinkFitsTheLinkKeepingTopAndCentre) {
    MKKernel::sharedInstance();
    const QString link = LinkText(QStringLiteral("https://example.org"), QStringLiteral("Home"),
                                  Qt::AlignLeft, false);
    for (const bool centre : {false, true}) {
        QWidget window;
        QTextEdit* view = new QTextEdit(&window);
        view->setGeometry(100, 50, 300, 80);
        AdjustScrollViewForLink(view, link, centre);
        const QRect frame = view->geometry();
        // The frame shrinks in both directions but its top stays at 50. When centred, the frame's
        // middle stays at 100 + 300/2 = 250; otherwise its left edge stays at 100.
        EXPECT_EQ(frame.y(), 50);
        EXPECT_LT(frame.width(), 300);
        EXPECT_GT(frame.width(), 4);
        EXPECT_LT(frame.height(), 80);
        if (centre)
            EXPECT_NEAR(frame.x() + frame.width() / 2.0, 250, 1);
        else
            EXPECT_EQ(frame.x(), 100);
    }
}

} // namespace
