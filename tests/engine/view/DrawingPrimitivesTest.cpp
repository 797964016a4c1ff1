/*
 * Checks the low-level drawing helpers against pixels on a Canvas at whole and fractional zooms:
 * where horizontal and vertical lines land, dash units, rectangle frames, pictures and outlines.
 * It also checks the path builders for divider diamonds and side lines, and the number helpers for
 * picture opacity and pixel snapping. Each drawing test draws, takes the image with canvas.done(),
 * then samples single pixels. Expectations are therefore given in device pixels, worked out as
 * point coordinates times zoom.
 */
#include "draw/DrawingPrimitives.h"

#include "Canvas.h"
#include "MKImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

constexpr Kolor kBlack = kBlackKolor;
// Pure red and pure blue, so a frame and its fill can be told apart by a single channel.
constexpr Kolor kPrimitiveRed = MakeKolor(255, 0, 0);
constexpr Kolor kPrimitiveBlue = MakeKolor(0, 0, 255);

} // namespace

TEST(DrawingPrimitivesTest, StraightLinesLieBesideTheirCoordinate) {
    // Device rows and columns fully covered and the clear ones either side.
    const struct {
        double zoom;
        int firstRow, lastRow;       // horizontal line (0,10)-(50,10), width 2
        int firstColumn, lastColumn; // vertical line (5,0)-(5,9), width 1
    } cases[] = {{1.0, 10, 11, 5, 5}, {1.5, 15, 17, 8, 8}};
    for (const auto& c : cases) {
        Canvas canvas(100, 40, c.zoom);
        DrawLineCore(*canvas.painter, kBlack, {}, 0, 10, 50, 10, 2);
        DrawLineCore(*canvas.painter, kBlack, {}, 5, 0, 5, 9, 1);
        const QImage& image = canvas.done();
        for (int y = c.firstRow; y <= c.lastRow; ++y) {
            EXPECT_TRUE(IsColor(image, 30, y, qRgb(0, 0, 0))) << c.zoom << " row " << y;
        }
        EXPECT_TRUE(IsWhite(image, 30, c.firstRow - 1)) << c.zoom;
        EXPECT_TRUE(IsWhite(image, 30, c.lastRow + 1)) << c.zoom;
        EXPECT_TRUE(IsColor(image, c.firstColumn, 3, qRgb(0, 0, 0))) << c.zoom;
        // Column firstColumn - 2 is checked rather than - 1, leaving room for a partly covered
        // column at a fractional zoom.
        EXPECT_TRUE(IsWhite(image, c.firstColumn - 2, 3)) << c.zoom;
        EXPECT_TRUE(IsWhite(image, c.lastColumn + 1, 3)) << c.zoom;
        // Flat caps: nothing before the start or past the end.
        EXPECT_TRUE(IsWhite(image, static_cast<int>(50 * c.zoom) + 1, c.firstRow)) << c.zoom;
    }
}

TEST(DrawingPrimitivesTest, ASlantedLineIsNotMoved) {
    Canvas canvas(40, 40, 1.0);
    DrawLineCore(*canvas.painter, kBlack, {}, 0, 0, 30, 30, 2);
    const QImage& image = canvas.done();
    // Pixels three off the diagonal on either side are clear, and the two pixels beside it match,
    // so the slanted line stays centred on its path.
    EXPECT_TRUE(IsWhite(image, 10, 13));
    EXPECT_TRUE(IsWhite(image, 13, 10));
    EXPECT_EQ(image.pixel(10, 11), image.pixel(11, 10));
}

TEST(DrawingPrimitivesTest, DashLengthsAreInPoints) {
    const std::array<double, 2> dashes{4, 2};
    Canvas canvas(40, 20, 1.0);
    DrawLineCore(*canvas.painter, kBlack, dashes, 0, 5, 30, 5, 2);
    const QImage& image = canvas.done();
    // With width 2, dash lengths counted in pen widths, as QPen normally takes them, would give 8
    // on and 4 off. Here the ink runs 0 to 3 and 6 to 9, and the gaps are 4, 5, 10 and 11, so
    // dashes are 4 points on and 2 off.
    for (const int x : {0, 3, 6, 9, 12}) {
        EXPECT_TRUE(IsColor(image, x, 5, qRgb(0, 0, 0))) << x;
    }
    for (const int x : {4, 5, 10, 11}) {
        EXPECT_TRUE(IsWhite(image, x, 5)) << x;
    }
}

TEST(DrawingPrimitivesTest, RectangleFramesAreOneDevicePixelInside) {
    // Rectangle (2,2,10,10) framed in red and filled in blue at the pane's
    // scale; the frame takes the outermost device pixel on every side.
    for (const double zoom : {1.0, 1.5, 2.0}) {
        Canvas canvas(40, 40, zoom);
        DrawRectangleCore(*canvas.painter, kPrimitiveRed, kPrimitiveBlue, false, static_cast<float>(zoom),
                          QRectF(2, 2, 10, 10));
        const QImage& image = canvas.done();
        // At zoom 1.5 the rectangle spans device 3 to 18, so first is 3, last is 17 and middle is
        // 10. The frame lies on those columns and rows, and the fill starts one pixel in.
        const int first = static_cast<int>(2 * zoom);
        const int last = static_cast<int>(12 * zoom) - 1;
        const int middle = (first + last) / 2;
        for (const auto& [x, y] : {std::pair{first, middle}, std::pair{last, middle},
                                   std::pair{middle, first}, std::pair{middle, last}}) {
            EXPECT_TRUE(IsColor(image, x, y, qRgb(255, 0, 0))) << zoom << " " << x << "," << y;
        }
        EXPECT_TRUE(IsColor(image, first + 1, middle, qRgb(0, 0, 255))) << zoom;
        EXPECT_TRUE(IsColor(image, middle, last - 1, qRgb(0, 0, 255))) << zoom;
        EXPECT_TRUE(IsWhite(image, first - 1, middle)) << zoom;
        EXPECT_TRUE(IsWhite(image, middle, last + 1)) << zoom;
    }
}

TEST(DrawingPrimitivesTest, AnIntegralRectangleGrowsToWholePoints) {
    Canvas canvas(20, 20, 1.0);
    // With integral set and no frame colour, the rectangle 1.5 to 4.5 grows outward to 1 to 5.
    // Pixels 1 to 4 are filled, while 0 and 5 stay white.
    DrawRectangleCore(*canvas.painter, kNoKolor, kPrimitiveBlue, true, 1, QRectF(1.5, 1.5, 3, 3));
    const QImage& image = canvas.done();
    EXPECT_TRUE(IsColor(image, 1, 1, qRgb(0, 0, 255)));
    EXPECT_TRUE(IsColor(image, 4, 4, qRgb(0, 0, 255)));
    EXPECT_TRUE(IsWhite(image, 5, 5));
    EXPECT_TRUE(IsWhite(image, 0, 0));
}

TEST(DrawingPrimitivesTest, DiamondOfADividerBand) {
    const struct {
        float height;
        float r;
    } cases[] = {{20, 5}, {9, 2}, {4, 1}};
    for (const auto& c : cases) {
        QPainterPath path;
        QRectF bounds;
        AddDiamondToPath(path, &bounds, 50, 100, c.height);
        // The diamond is centred at x 50 and at the band's middle, which is 100 plus half the
        // height.
        const float middle = 100 + c.height / 2;
        EXPECT_EQ(bounds, QRectF(50 - c.r, middle - c.r, 2 * c.r, 2 * c.r)) << c.height;
        EXPECT_EQ(path.boundingRect(), bounds) << c.height;
        // The path starts at the top vertex.
        EXPECT_EQ(path.elementAt(0).x, 50);
        EXPECT_EQ(path.elementAt(0).y, middle - c.r);
    }
}

TEST(DrawingPrimitivesTest, SideLinesBesideAShape) {
    const QRectF shape(100, 10, 20, 20);
    const struct {
        float width;
        bool shortened;
        float arm;
    } cases[] = {{600, false, 144}, {300, false, 100}, {300, true, 82}};
    for (const auto& c : cases) {
        QPainterPath path;
        AddSideLines(path, c.shortened, shape, c.width);
        ASSERT_EQ(path.elementCount(), 4);
        EXPECT_FLOAT_EQ(path.elementAt(0).x, 92);
        EXPECT_FLOAT_EQ(path.elementAt(1).x, 92 - c.arm) << c.width;
        EXPECT_FLOAT_EQ(path.elementAt(2).x, 128);
        EXPECT_FLOAT_EQ(path.elementAt(3).x, 128 + c.arm) << c.width;
        for (int i = 0; i < 4; ++i) {
            // y 20.25 is the shape's middle 20 plus 0.25, the same offset the divider rules use.
            EXPECT_FLOAT_EQ(path.elementAt(i).y, 20.25);
        }
    }
    // Shortened lines end where the unshortened arm from the centre would.
    QPainterPath path;
    AddSideLines(path, true, shape, 300);
    EXPECT_FLOAT_EQ(path.elementAt(1).x, 110 - 100);
}

TEST(DrawingPrimitivesTest, PictureOpacityFromTheKnotValue) {
    const struct {
        int32_t value;
        float opacity;
    } cases[] = {{0, 1}, {1, 0}, {501, 0.5f}, {1001, 1}, {1002, 1}, {32767, 1}, {-40, 0}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(PictureOpacity(c.value), c.opacity) << c.value;
    }
}

TEST(DrawingPrimitivesTest, PicturesAreDrawnUprightAtTheirOpacity) {
    // An 8 by 8 picture, red on rows 0 to 3 and blue on rows 4 to 7. Red at the top of the drawing
    // shows it is not flipped.
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    for (int y = 4; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            picture.setPixel(x, y, qRgb(0, 0, 255));
        }
    }
    const struct {
        double zoom;
        float opacity;
        QRgb top;
        QRgb bottom;
    } cases[] = {
        {1.0, 1.0f, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {1.5, 1.0f, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {1.0, 3.0f, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {1.5, 0.5f, qRgb(255, 127, 127), qRgb(127, 127, 255)},
    };
    // An opacity of 3 draws as full. At 0.5 over white, each channel lands halfway, near 127.
    for (const auto& c : cases) {
        Canvas canvas(60, 60, c.zoom);
        DrawPicture(*canvas.painter, &picture, c.opacity, QRectF(10, 10, 20, 20));
        const QImage& image = canvas.done();
        // Each channel may be off by 2 from the expected colour, to allow for scaling and
        // blending.
        const auto near = [&](int x, int y, QRgb want) {
            const QRgb got = image.pixel(x, y);
            return std::abs(qRed(got) - qRed(want)) <= 2 &&
                   std::abs(qGreen(got) - qGreen(want)) <= 2 &&
                   std::abs(qBlue(got) - qBlue(want)) <= 2;
        };
        const int at = static_cast<int>(10 * c.zoom);
        const int size = static_cast<int>(20 * c.zoom);
        // Samples sit in the centre column, 2 device pixels below the top and 3 above the bottom,
        // clear of edge blending. The columns just outside show the picture does not spill.
        EXPECT_TRUE(near(at + size / 2, at + 2, c.top)) << c.zoom << " " << c.opacity;
        EXPECT_TRUE(near(at + size / 2, at + size - 3, c.bottom)) << c.zoom << " " << c.opacity;
        EXPECT_TRUE(IsWhite(image, at - 1, at + 2)) << c.zoom;
        EXPECT_TRUE(IsWhite(image, at + size, at + 2)) << c.zoom;
    }
}

TEST(DrawingPrimitivesTest, APictureWithoutAnImageDrawsTheMissingImage) {
    const MKImage* missing = MissingPictureImage();
    ASSERT_TRUE(missing);
    const QImage& expected = missing->bitmap();
    ASSERT_EQ(expected.size(), QSize(32, 32));
    const QImage none;
    // A null pointer and a null QImage both fall back to the 32 by 32 missing picture. It is drawn
    // into a 32-point rectangle at zoom 1, so pixels compare one for one.
    for (const QImage* image : {static_cast<const QImage*>(nullptr), &none}) {
        Canvas canvas(40, 40, 1.0);
        DrawPicture(*canvas.painter, image, 1.0f, QRectF(0, 0, 32, 32));
        const QImage& drawn = canvas.done();
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{16, 16}, std::pair{0, 10}}) {
            EXPECT_EQ(drawn.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
        }
        EXPECT_TRUE(IsWhite(drawn, 35, 35));
    }
}

TEST(DrawingPrimitivesTest, BoxesSnapToDevicePixelsAtAZoomThatIsNotWhole) {
    const struct {
        float scale;
        float origin, length;
        float snappedOrigin, snappedLength;
    } cases[] = {
        {1.5f, 10.5f, 15.4f, 10.0f, 16.0f}, {1.5f, 10.2f, 15.1f, 10.0f, 15.333333f},
        {1.5f, 10.0f, 16.0f, 10.0f, 16.0f}, {1.0f, 10.5f, 15.4f, 10.5f, 15.4f},
        {2.0f, 10.3f, 15.1f, 10.3f, 15.1f},
    };
    // The origin goes down and the end goes up to whole device pixels. At scale 1.5, origin 10.2
    // is device 15.3, down to 15, which is point 10. The end 25.3 is device 37.95, up to 38, which
    // is point 25.333, so the length is 15.333. Scales 1 and 2 leave the values unchanged.
    for (const auto& c : cases) {
        float origin = c.origin;
        float length = c.length;
        SnapToDevicePixels(&origin, &length, c.scale);
        EXPECT_FLOAT_EQ(origin, c.snappedOrigin) << c.scale << " " << c.origin;
        EXPECT_FLOAT_EQ(length, c.snappedLength) << c.scale << " " << c.length;
    }
}

TEST(DrawingPrimitivesTest, OutlinesAreOneDevicePixelOnPixelEdges) {
    // A box (10.2, 4.2, 20, 10) at zoom 1.5 snaps to x 10, y 4, so its frame
    // covers device column 15 and row 6 fully; at zoom 1 it grows to whole
    // points and the frame covers column 10 and row 4.
    const struct {
        double zoom;
        int left, top;
    } cases[] = {{1.5, 15, 6}, {1.0, 10, 4}};
    for (const auto& c : cases) {
        Canvas canvas(80, 40, c.zoom);
        DrawOutline(*canvas.painter, static_cast<float>(c.zoom), QRectF(10.2, 4.2, 20, 10));
        const QImage& image = canvas.done();
        // The outline is grey 192. The pixels one column and one row inside stay white, so the
        // frame is a single device pixel wide.
        EXPECT_TRUE(IsColor(image, c.left, c.top + 5, qRgb(192, 192, 192))) << c.zoom;
        EXPECT_TRUE(IsColor(image, c.left + 5, c.top, qRgb(192, 192, 192))) << c.zoom;
        EXPECT_TRUE(IsWhite(image, c.left + 1, c.top + 5)) << c.zoom;
        EXPECT_TRUE(IsWhite(image, c.left - 1, c.top + 5)) << c.zoom;
        EXPECT_TRUE(IsWhite(image, c.left + 5, c.top + 1)) << c.zoom;
    }
}
