#include "JpegEighth.h"

#include "PictureFiles.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

// Qt's own reader of a JPEG at an eighth of its size: libjpeg decoding it at
// that scale, holding every coefficient.
QImage eighthByQt(const QByteArray& bytes, QSize eighth) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setScaledSize(eighth);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// The pixels of two pictures of one size that are not the same.
int pixelsApart(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int apart = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            apart += p[col] != q[col] ? 1 : 0;
    }
    return apart;
}

// Colours that change from pixel to pixel, so that every band of a block's
// coefficients is coded and refined.
QRgb detailed(int x, int y) {
    quint32 value = quint32(x) * 2654435761u ^ quint32(y) * 40503u;
    value ^= value >> 13;
    const int grain = int((value * 2246822519u) >> 26);
    return qRgb((x * 3 + y + grain) & 255, ((x ^ y) * 5 + grain * 2) & 255,
                (x / 9 * 40 + y / 7 * 25) & 255);
}

// Read at an eighth of its size holding of most blocks their averages alone,
// a JPEG of several scans gives the very pixels libjpeg gives holding all of
// its coefficients, whatever its sampling and quality; one of a single scan
// too. Cut off, it is damaged.
TEST(JpegEighth, AnEighthIsTheOneLibjpegGivesHoldingEveryCoefficient) {
    using PictureFiles::JpegSampling;
    using PictureFiles::JpegScans;
    const QSize size(640, 480);
    const QSize eighth(80, 60);
    const struct {
        const char* name;
        JpegSampling sampling;
        JpegScans scans;
        int quality;
        // Of each component's blocks: 10 bytes for its average and which of
        // the others are not zero, or 128 for all of them.
        qint64 held;
    } cases[] = {
        {"colours whole", JpegSampling::ColoursWhole, JpegScans::Progressive, 92, 80 * 60 * 3 * 10},
        {"colours whole, low quality", JpegSampling::ColoursWhole, JpegScans::Progressive, 40,
         80 * 60 * 3 * 10},
        {"colours halved", JpegSampling::ColoursHalved, JpegScans::Progressive, 92,
         80 * 60 * 10 + 2 * 40 * 30 * 128},
        {"colours at half width", JpegSampling::ColoursHalfAcross, JpegScans::Progressive, 92,
         80 * 60 * 10 + 2 * 40 * 60 * 10},
        {"grey", JpegSampling::Grey, JpegScans::Progressive, 92, 80 * 60 * 10},
        {"one scan", JpegSampling::ColoursHalved, JpegScans::One, 92, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes =
            PictureFiles::jpegCoded(size, c.sampling, c.scans, detailed, c.quality);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(JpegEighth::heldBytes(bytes), c.held);
        EXPECT_EQ(JpegEighth::eighthOf(size), eighth);
        const JpegEighth::Result read = JpegEighth::readInto(bytes, eighth);
        ASSERT_EQ(read.outcome, JpegEighth::Outcome::Read);
        const QImage byQt = eighthByQt(bytes, eighth);
        ASSERT_EQ(byQt.size(), eighth);
        EXPECT_EQ(pixelsApart(read.image, byQt), 0);
        EXPECT_TRUE(JpegEighth::isWhole(bytes));

        const QByteArray cutOff = bytes.left(bytes.size() * 3 / 4);
        EXPECT_EQ(JpegEighth::readInto(cutOff, eighth).outcome, JpegEighth::Outcome::Damaged);
        EXPECT_FALSE(JpegEighth::isWhole(cutOff));
    }
}

// A progressive JPEG of fewer block rows than libjpeg's decoder asks for at
// a time (five units of its sampling) is read and whole as a large one is.
TEST(JpegEighth, ASmallProgressiveJpegIsReadAsALargeOneIs) {
    using PictureFiles::JpegSampling;
    using PictureFiles::JpegScans;
    const struct {
        const char* name;
        QSize size;
        JpegSampling sampling;
    } cases[] = {
        {"8 x 8, colours whole", {8, 8}, JpegSampling::ColoursWhole},
        {"16 x 16, colours halved", {16, 16}, JpegSampling::ColoursHalved},
        {"40 x 32, colours halved", {40, 32}, JpegSampling::ColoursHalved},
        {"64 x 24, colours at half width", {64, 24}, JpegSampling::ColoursHalfAcross},
        {"8 x 16, grey", {8, 16}, JpegSampling::Grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes =
            PictureFiles::jpegCoded(c.size, c.sampling, JpegScans::Progressive, detailed, 92);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(JpegEighth::isWhole(bytes));
        const QSize eighth = JpegEighth::eighthOf(c.size);
        const JpegEighth::Result read = JpegEighth::readInto(bytes, eighth);
        ASSERT_EQ(read.outcome, JpegEighth::Outcome::Read);
        EXPECT_EQ(pixelsApart(read.image, eighthByQt(bytes, eighth)), 0);
    }
}

} // namespace
