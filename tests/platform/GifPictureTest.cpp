#include "BoxAverage.h"
#include "ImageCodec.h"

#include "PictureFiles.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const QSize kGifBox(512, 512);

// Qt's own reader of the GIF's first frame, as the picture would look whole.
QImage readByQt(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    return reader.read();
}

// `image` shrunk to `to` as a reader of its rows into a box shrinks it.
QImage averagedInto(const QImage& image, QSize to) {
    const QImage rows = image.convertToFormat(QImage::Format_RGBA8888);
    BoxAverage average(image.size(), to);
    for (int y = 0; y < rows.height(); ++y)
        average.addRow(rows.constScanLine(y));
    return average.result();
}

// The pixels of two pictures of one size that differ by more than
// `tolerance` in a channel, compared premultiplied, so that transparent
// pixels of any colour are alike.
int differingPixels(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (std::abs(qRed(p[col]) - qRed(q[col])) > tolerance ||
                std::abs(qGreen(p[col]) - qGreen(q[col])) > tolerance ||
                std::abs(qBlue(p[col]) - qBlue(q[col])) > tolerance ||
                std::abs(qAlpha(p[col]) - qAlpha(q[col])) > tolerance)
                ++differing;
        }
    }
    return differing;
}

int pattern(int x, int y) {
    return (x / 7 + (y / 5) * 3) % 256;
}

// Indices that repeat little, so that the table of strings fills and is
// cleared again and again.
int noise(int x, int y) {
    quint32 value = quint32(x) * 2654435761u ^ quint32(y) * 40503u;
    value ^= value >> 13;
    return int((value * 2246822519u) >> 24) % 256;
}

// A GIF's first picture, read whole and into the box, from a file and from
// bytes, looks as Qt's own reader shows it: each kind of frame, its screen
// around it, its colours and its cut-off rows. Of an interlaced frame cut
// off, Qt shows each row it has copied down over the rows its later passes
// would have drawn (but for a frame with a transparent colour).
TEST(GifPictures, FirstFramesLookAsQtsReaderShowsThem) {
    using PictureFiles::GifLayout;
    const struct {
        const char* name;
        GifLayout layout;
        int (*indexAt)(int, int);
        // The share of the file kept, as a download cut off keeps it.
        double kept = 1.0;
    } cases[] = {
        {"rows in order", {QSize(700, 500), QRect(0, 0, 700, 500)}, pattern},
        {"interlaced", {QSize(700, 500), QRect(0, 0, 700, 500), true}, pattern},
        {"interlaced, 1 row", {QSize(600, 1), QRect(0, 0, 600, 1), true}, pattern},
        {"interlaced, 3 rows", {QSize(600, 3), QRect(0, 0, 600, 3), true}, pattern},
        {"interlaced, 6 rows", {QSize(600, 6), QRect(0, 0, 600, 6), true}, pattern},
        {"interlaced, 13 rows", {QSize(600, 13), QRect(0, 0, 600, 13), true}, pattern},
        {"noise, the table cleared when full", {QSize(640, 480), QRect(0, 0, 640, 480)}, noise},
        {"noise, interlaced", {QSize(640, 480), QRect(0, 0, 640, 480), true}, noise},
        {"transparent colour", {QSize(600, 400), QRect(0, 0, 600, 400), false, false, 12}, pattern},
        {"local colours", {QSize(600, 400), QRect(0, 0, 600, 400), false, true}, pattern},
        {"frame on the background colour",
         {QSize(900, 700), QRect(150, 100, 500, 400), false, false, -1, 9},
         pattern},
        {"frame on a transparent screen",
         {QSize(900, 700), QRect(150, 100, 500, 400), true, false, 40},
         pattern},
        {"background past the colours",
         {QSize(900, 700), QRect(150, 100, 500, 400), false, false, -1, 20, 4},
         [](int x, int y) { return (x + y) % 16; }},
        {"four colours",
         {QSize(800, 300), QRect(0, 0, 800, 300), false, false, -1, 0, 2},
         [](int x, int y) { return (x / 50 + y / 50) % 4; }},
        {"frame past the screen's edges", {QSize(600, 600), QRect(300, 200, 500, 500)}, pattern},
        {"screen of no size", {QSize(0, 0), QRect(10, 5, 600, 400), false, false, -1, 7}, pattern},
        {"cut off", {QSize(700, 500), QRect(0, 0, 700, 500)}, noise, 0.57},
        // Cut off in each of the four passes, most in the middle of a row.
        {"interlaced, cut off in the first pass",
         {QSize(640, 480), QRect(0, 0, 640, 480), true},
         noise,
         0.07},
        {"interlaced, cut off in the second pass",
         {QSize(640, 480), QRect(0, 0, 640, 480), true},
         noise,
         0.19},
        {"interlaced, cut off in the third pass",
         {QSize(640, 480), QRect(0, 0, 640, 480), true},
         noise,
         0.41},
        {"interlaced, cut off in the last pass",
         {QSize(640, 480), QRect(0, 0, 640, 480), true},
         noise,
         0.83},
        // Its passes over the rows on the screen alone.
        {"interlaced frame past the screen's edges",
         {QSize(600, 600), QRect(300, 200, 500, 500), true},
         noise},
        {"interlaced frame on the background colour, cut off",
         {QSize(900, 700), QRect(150, 100, 500, 403), true, false, -1, 9},
         noise,
         0.3},
        {"interlaced frame past the screen's edges, cut off",
         {QSize(600, 600), QRect(300, 200, 500, 500), true},
         noise,
         0.3},
        {"interlaced with a transparent colour, cut off",
         {QSize(640, 480), QRect(0, 0, 640, 480), true, false, 12},
         noise,
         0.3},
    };
    struct Picture {
        std::string name;
        QByteArray bytes;
    };
    std::vector<Picture> pictures;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = PictureFiles::gif(c.layout, c.indexAt);
        bytes.truncate(qsizetype(double(bytes.size()) * c.kept));
        // The frame's first pixel has its colour, whoever reads it.
        if (c.layout.transparent != c.indexAt(0, 0)) {
            EXPECT_EQ(readByQt(bytes).pixelColor(c.layout.frame.topLeft()),
                      PictureFiles::gifColour(c.indexAt(0, 0)));
        }
        pictures.push_back({c.name, bytes});
    }
    // A download cut off: an 8 × 16 frame of four colours, interlaced, with
    // the codes of its first two passes only.
    pictures.push_back({"interlaced, its first two passes only",
                        QByteArray::fromHex(
                            "47494638396108001000810000000000ff000000ff000000ff2c000000000800100040"
                            "02088c6fa3abe2ef102a003b")});

    QTemporaryDir folder;
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const QByteArray& bytes = picture.bytes;
        const QImage byQt = readByQt(bytes);
        ASSERT_FALSE(byQt.isNull());
        const QString path = folder.filePath(QString::fromStdString(picture.name));
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        const QSize inBox = byQt.size()
                                .scaled(kGifBox, Qt::KeepAspectRatio)
                                .boundedTo(byQt.size())
                                .expandedTo(QSize(1, 1));
        const QImage expectedInBox = averagedInto(byQt, inBox);
        for (const ImageCodec::ReadResult& whole :
             {ImageCodec::readPicture(path), ImageCodec::readPicture(bytes)}) {
            ASSERT_TRUE(whole.image);
            EXPECT_EQ(differingPixels(*whole.image, byQt, 0), 0);
        }
        for (const ImageCodec::ReadResult& boxed :
             {ImageCodec::readPicture(path, kGifBox), ImageCodec::readPicture(bytes, kGifBox)}) {
            ASSERT_TRUE(boxed.image);
            EXPECT_EQ(boxed.image->size(), inBox);
            EXPECT_EQ(differingPixels(*boxed.image, expectedInBox, 0), 0);
        }
        EXPECT_EQ(ImageCodec::declaredSize(bytes), byQt.size());
    }
}

// Found by the fuzzer: a GIF of 33 bytes whose logical screen, 1017 × 64000
// (65 megapixels), Qt's reader makes whole; it is read into the box.
TEST(GifPictures, ATallScreenIsReadIntoTheBox) {
    const QByteArray gif =
        QByteArray::fromHex("474946383961f90300fa0100002c3e00000000290000000100000202304401003b");
    const ImageCodec::ReadResult read = ImageCodec::readPicture(gif, kGifBox);
    ASSERT_TRUE(read.image);
    EXPECT_EQ(read.image->size(), QSize(8, 512));
    EXPECT_EQ(ImageCodec::declaredSize(gif), QSize(1017, 64000));
}

// A GIF of 100 megapixels (400 MB of pixels read whole), in rows and
// interlaced, is read into the box in a child process whose resident memory
// grows by less than 16 MiB on the way.
TEST(GifPicturesDeathTest, AHundredMegapixelGifIsReadIntoTheBoxARowAtATime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QSize size(10000, 10000);
    // Quadrants of four colours.
    const auto quadrant = [size](int x, int y) {
        return (x < size.width() / 2 ? 0 : 1) + (y < size.height() / 2 ? 0 : 2);
    };
    QTemporaryDir folder;
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "rows in order");
        const QString path = folder.filePath(interlaced ? "interlaced.gif" : "rows.gif");
        ASSERT_TRUE(WriteFileBytes(
            path, PictureFiles::gif({size, QRect(QPoint(0, 0), size), interlaced, false, -1, 0, 2},
                                    quadrant)));
        const auto readMeasured = [&path] {
            const qint64 resident = ProcessStatusKiB("VmRSS");
            const ImageCodec::ReadResult read = ImageCodec::readPicture(path, kGifBox);
            bool boxed = read.image && read.image->size() == kGifBox;
            for (int i = 0; boxed && i < 4; ++i)
                boxed = read.image->pixelColor(128 + 256 * (i % 2), 128 + 256 * (i / 2)) ==
                        PictureFiles::gifColour(i);
            const qint64 grown = ProcessStatusKiB("VmHWM") - resident;
            std::fprintf(stderr, "boxed %d, grown by %lld KiB\n", int(boxed), grown);
            std::_Exit(boxed && grown < 16 * 1024 ? 0 : 1);
        };
        EXPECT_EXIT(readMeasured(), testing::ExitedWithCode(0), "boxed 1");
    }
}

} // namespace
