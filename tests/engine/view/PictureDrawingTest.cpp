/*
 * Checks DrawOrFindPicture: where a picture is placed by its alignment, how its opacity blends,
 * what is drawn for a missing picture and for marks, and how a border surrounds it. The fixture
 * builds a document whose first cp carries a picture knot and stores a 10 by 10 red image as
 * picture 0. It then prepares a line with baseline 30 and a 30 by 30 picture run pointing at that
 * knot. setKnot rewrites the knot's picture, alignment and opacity before each case. With a null
 * painter the call is used only for the rectangle it returns.
 */
#include "draw/PictureDrawing.h"

#include "Canvas.h"
#include "EngineDocs.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "MKArrayCP.h"
#include "MKImage.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "draw/DrawingPrimitives.h"
#include "layout/BorderGeometry.h"
#include "layout/FormattedLine.h"

#include <gtest/gtest.h>

namespace {

class PictureDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The first unit is the character the picture knot sits on, followed by "x" and a
        // paragraph mark.
        m_doc = MakeDocument(QString(QChar(0)) + QStringLiteral("x\n"),
                             {{kMainStart, kPictureKnot, kSingleKink}});
        ASSERT_TRUE(m_doc);
        // The knot's index is shared by setKnot and by the run, so both refer to the same entry.
        m_index = m_doc->knots->indexOfCp(int32_t(kMainStart));
        QImage red(10, 10, QImage::Format_ARGB32);
        red.fill(Qt::red);
        // The 10-point red image is drawn into a 30-point run, so it is scaled up.
        m_doc->pictures.push_back(PictureEntry{red, {}, {}, {}, {}, 0, 0});
        m_line.document = m_doc.get();
        m_line.pane = &m_pane;
        m_line.baseline = 30;
        m_pane.scale = 1;
        m_run.kind = kRunPicture;
        m_run.firstCp = int32_t(kMainStart);
        m_run.knotIndex = uint32_t(m_index);
        m_run.width = 30;
        m_run.height = 30;
        // With opacity 0 the picture is drawn fully opaque, as the opacity test's first case
        // shows.
        setKnot(0, kPictureAlignTop, 0);
    }
    // The entry is read, changed in three fields and written back, so its other fields, such as
    // propIndex, are kept.
    void setKnot(int32_t picture, int32_t alignment, int16_t opacity) {
        KnotEntry entry{};
        m_doc->knots->getEntry(&entry, m_index);
        entry.a = picture;
        entry.b = alignment;
        entry.d = opacity;
        m_doc->knots->replaceEntryAtIndex(m_index, &entry);
    }

    KorvelDocPtr m_doc;
    uint64_t m_index = 0;
    Pane m_pane{};
    FormattedLine m_line;
    LineRun m_run;
};

} // namespace

// Top puts the picture at the line's top, 100. Bottom gives 100 + 40 − 30 = 110. Centre gives
// floor(30 + 100 − 15) = 115. Full gives 100 + 30 − 30 = 100. In every case x 20.3 comes back as
// 20.
TEST_F(PictureDrawingTest, PicturesArePlacedByTheirAlignment) {
    // A line box at top 100, 40 high, baseline 30; a 30-point picture at x 20.3.
    const struct {
        int32_t alignment;
        double y;
    } cases[] = {{kPictureAlignTop, 100},
                 {kPictureAlignBottom, 110},
                 {kPictureAlignCentre, std::floor(30 + 100.0 - 15)},
                 {kPictureAlignFull, 30 + 100.0 - 30}};
    for (const auto& c : cases) {
        setKnot(0, c.alignment, 0);
        EXPECT_EQ(DrawOrFindPicture(nullptr, m_line, m_run, 20.3f, 100, 40),
                  QRectF(20, c.y, 30, 30))
            << c.alignment;
    }
}

// Opacity 0 and −1000 both give solid red. 501 gives a green near 127, red over white at about
// half strength. The white pixel just left of x 10 shows that nothing is drawn outside the
// picture.
TEST_F(PictureDrawingTest, PicturesAreDrawnAtTheKnotsOpacity) {
    const struct {
        int16_t value;
        QRgb color;
    } cases[] = {{0, qRgb(255, 0, 0)}, {501, qRgb(255, 127, 127)}, {-1000, qRgb(255, 0, 0)}};
    for (const double zoom : {1.0, 1.5}) {
        for (const auto& c : cases) {
            setKnot(0, kPictureAlignTop, c.value);
            Canvas canvas(int(60 * zoom), int(50 * zoom), zoom);
            m_pane.scale = float(zoom);
            const QRectF rect = DrawOrFindPicture(canvas.painter.get(), m_line, m_run, 10, 5, 40);
            const QImage& image = canvas.done();
            EXPECT_EQ(rect, QRectF(10, 5, 30, 30));
            // Point (25, 20) lies inside the picture's rectangle from (10, 5) to (40, 35), at
            // either zoom.
            const QRgb got = image.pixel(int(25 * zoom), int(20 * zoom));
            EXPECT_NEAR(qGreen(got), qGreen(c.color), 2) << c.value << " " << zoom;
            EXPECT_EQ(qRed(got), 255) << c.value;
            EXPECT_TRUE(IsWhite(image, int(10 * zoom) - 1, int(20 * zoom))) << c.value;
        }
    }
}

TEST_F(PictureDrawingTest, MissingPicturesAndMarks) {
    // Index 7 names no stored picture, so the image from MissingPictureImage is drawn in its
    // place. The two sampled pixels compare against it.
    setKnot(7, kPictureAlignTop, 0); // no such picture
    m_run.width = 32;
    m_run.height = 32;
    Canvas canvas(60, 50, 1.0);
    DrawOrFindPicture(canvas.painter.get(), m_line, m_run, 0, 0, 40);
    const QImage& missing = canvas.done();
    const QImage& expected = MissingPictureImage()->bitmap();
    EXPECT_EQ(missing.pixel(16, 16), expected.pixel(16, 16));
    EXPECT_EQ(missing.pixel(3, 3), expected.pixel(3, 3));

    setKnot(0, kPictureAlignTop, 0);
    // With marks shown, a grey pixel appears at the picture's left edge. With plainPane set, that
    // mark is left out and the picture's red shows there.
    m_pane.showMarks = 1;
    Canvas marked(60, 50, 1.0);
    DrawOrFindPicture(marked.painter.get(), m_line, m_run, 0, 0, 40);
    EXPECT_TRUE(IsColor(marked.done(), 0, 10, qRgb(192, 192, 192)));
    m_line.plainPane = 1;
    Canvas plain(60, 50, 1.0);
    DrawOrFindPicture(plain.painter.get(), m_line, m_run, 0, 0, 40);
    EXPECT_TRUE(IsColor(plain.done(), 0, 10, qRgb(255, 0, 0)));
}

// The border record is attached to the knot through propIndex. The run is 34 wide, 30 for the
// picture plus borderWidth 4. The picture rectangle moves 2 in, from (10, 5) to (12, 7).
TEST_F(PictureDrawingTest, ABorderedPictureIsDrawnWithinItsBorder) {
    // A Single 1-point blue box with offset 1 takes 2 points a side; the
    // 30-point picture sits 2 points in, the line 1 to 2 points outside it.
    PropertyRecord record;
    SetBaseProperties(kBorderGroup, &record);
    record.body.border.btype = kBorderBox;
    record.body.border.bline = kBorderLineSingle;
    record.body.border.bwidth = 12700;
    record.body.border.boff = 12700;
    record.body.border.color = MakeKolor(0, 0, 255);
    record.body.border.incolor = kNoKolor;
    record.body.border.back = kNoKolor;
    KnotEntry entry{};
    m_doc->knots->getEntry(&entry, m_index);
    entry.propIndex = IndexForProperties(m_doc.get(), record);
    ASSERT_FALSE(IsNone(entry.propIndex));
    m_doc->knots->replaceEntryAtIndex(m_index, &entry);
    m_run.width = 34;
    m_run.borderWidth = 4;
    for (const double zoom : {1.0, 1.5}) {
        m_pane.scale = float(zoom);
        Canvas canvas(int(60 * zoom), int(60 * zoom), zoom);
        const QRectF rect = DrawOrFindPicture(canvas.painter.get(), m_line, m_run, 10, 5, 40);
        const QImage& image = canvas.done();
        EXPECT_EQ(rect, QRectF(12, 7, 30, 30));
        const auto at = [&](double x, double y) {
            // The mask drops alpha, so only the colour channels are compared.
            return image.pixel(int(x * zoom), int(y * zoom)) & 0xFFFFFF;
        };
        EXPECT_EQ(at(25, 20), qRgb(255, 0, 0) & 0xFFFFFF) << zoom;
        // The left line covers x 10–11, the top y 5–6, the right x 43–44 and the bottom y 38–39.
        // Each sample point lies in the middle of one of them.
        EXPECT_EQ(at(10.5, 20), qRgb(0, 0, 255) & 0xFFFFFF) << zoom;          // left line
        EXPECT_EQ(at(25, 5.5), qRgb(0, 0, 255) & 0xFFFFFF) << zoom;           // top line
        EXPECT_EQ(at(43.5, 20), qRgb(0, 0, 255) & 0xFFFFFF) << zoom;          // right line
        EXPECT_EQ(at(25, 38.5), qRgb(0, 0, 255) & 0xFFFFFF) << zoom;          // bottom line
        // y 6.5 falls between the top line and the picture, in the 1-point offset, which stays
        // white.
        EXPECT_TRUE(IsWhite(image, int(25 * zoom), int(6.5 * zoom))) << zoom; // the offset
    }
}
