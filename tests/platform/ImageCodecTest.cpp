#include "ImageCodec.h"

#include "PictureFiles.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>

namespace {

const QSize kBox(512, 512);

// Found by the picture reader's fuzzer: a GIF of 127 bytes whose first frame
// is 41 × 1 but whose logical screen, which Qt's reader makes whole, is
// 64263 × 2559 (164 megapixels, 658 MB of pixels).
QByteArray gifScreenBomb() {
    return QByteArray::fromHex(
        "47494638396107fbff090000002c002900000001000002024946383961f90401000000002c00290000"
        "000100000000100000000c0802000000e485aad6000000097048597300000ec400000ec401952b0e1b"
        "0000001b494441542891636460a8106060201eb1300830900446358c140d002224024663eb945b0000"
        "0000003b");
}

// The pictures people bring that are larger than Qt reads by itself (128 MB
// of pixels) are read into the box; and whole when no box is given.
TEST(ImageCodec, LargePhotosAndScansAreReadIntoTheBox) {
    QTemporaryDir folder;
    const struct {
        const char* name;
        QByteArray bytes;
        QSize inBox;
    } cases[] = {
        {"phone.heic", PictureFiles::heic(QSize(8064, 6048)), QSize(512, 384)},
        {"square.png", PictureFiles::encoded(QSize(6000, 6000), "png"), QSize(512, 512)},
        {"a4-600dpi.tiff", PictureFiles::encoded(QSize(4960, 7016), "tiff"), QSize(361, 512)},
        {"phone.jpg", PictureFiles::encoded(QSize(8064, 6048), "jpeg"), QSize(512, 384)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        const ImageCodec::ReadResult boxed = ImageCodec::readPicture(path, kBox);
        ASSERT_TRUE(boxed.image);
        EXPECT_EQ(boxed.image->size(), c.inBox);
        const QColor middle = boxed.image->pixelColor(c.inBox.width() / 2, c.inBox.height() / 2);
        EXPECT_GT(middle.blue(), middle.red());
    }
    const std::optional<QImage> whole = ImageCodec::readImage(cases[1].bytes);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), QSize(6000, 6000));
}

// Found by the fuzzer: a GIF of 33 bytes whose logical screen, 1017 × 64000
// (65 megapixels), Qt's reader makes whole; it is narrowed strip by strip
// and read into the box.
TEST(ImageCodec, ATallGifScreenIsReadIntoTheBox) {
    const QByteArray gif =
        QByteArray::fromHex("474946383961f90300fa0100002c3e00000000290000000100000202304401003b");
    const ImageCodec::ReadResult read = ImageCodec::readPicture(gif, kBox);
    ASSERT_TRUE(read.image);
    EXPECT_EQ(read.image->size(), QSize(8, 512));
}

// A phone's HEIC read into the box, turned into RGB a row at a time, has
// the colours libheif itself gives it, whatever they are.
TEST(ImageCodec, AHeicReadIntoTheBoxKeepsLibheifsColours) {
    const std::array<quint8, 3> samples[] = {
        {110, 160, 90}, {200, 128, 128}, {60, 90, 200}, {150, 40, 60}, {235, 240, 16}};
    for (const auto& yCbCr : samples) {
        SCOPED_TRACE(QStringLiteral("Y %1 Cb %2 Cr %3")
                         .arg(yCbCr[0])
                         .arg(yCbCr[1])
                         .arg(yCbCr[2])
                         .toStdString());
        const QByteArray bytes = PictureFiles::heic(QSize(1600, 1200), yCbCr);
        const QColor expected = PictureFiles::heicColourByLibheif(bytes);
        ASSERT_TRUE(expected.isValid());
        const ImageCodec::ReadResult read = ImageCodec::readPicture(bytes, kBox);
        ASSERT_TRUE(read.image);
        EXPECT_EQ(read.image->size(), QSize(512, 384));
        const QColor got = read.image->pixelColor(256, 192);
        EXPECT_NEAR(got.red(), expected.red(), 2);
        EXPECT_NEAR(got.green(), expected.green(), 2);
        EXPECT_NEAR(got.blue(), expected.blue(), 2);
    }
}

// Refused before a pixel is decoded by the size they declare, or because
// they are no picture or a cut-off one.
TEST(ImageCodec, RefusalsSayWhy) {
    const QByteArray photo = PictureFiles::encoded(QSize(640, 480), "jpeg");
    const QByteArray noise = QByteArray::fromHex("1f8b0800deadbeef00ff7a7a").repeated(40);
    const struct {
        const char* name;
        QByteArray bytes;
        ImageCodec::ReadFailure failure;
        qint64 largest;
    } cases[] = {
        {"bomb", PictureFiles::pngDeclaring(QSize(100000, 100000)),
         ImageCodec::ReadFailure::TooLarge, ImageCodec::kLargestPicturePixels},
        {"just over", PictureFiles::pngDeclaring(QSize(10001, 10000)),
         ImageCodec::ReadFailure::TooLarge, ImageCodec::kLargestPicturePixels},
        {"jpeg bomb", PictureFiles::jpegDeclaring(QSize(65000, 65000)),
         ImageCodec::ReadFailure::TooLarge, 16 * ImageCodec::kLargestPicturePixels},
        // Its decoder would hold every coefficient of the image, whatever
        // the scale.
        {"progressive jpeg bomb",
         PictureFiles::jpegDeclaring(QSize(30000, 30000), PictureFiles::JpegScans::Progressive),
         ImageCodec::ReadFailure::TooLarge, ImageCodec::kLargestPicturePixels},
        {"gif screen bomb", gifScreenBomb(), ImageCodec::ReadFailure::TooLarge,
         ImageCodec::kLargestPicturePixels},
        // Within 100 megapixels, but its colours whole would have its
        // decoder hold 486 MB: the limit for its kind is half.
        {"progressive jpeg, colours whole",
         PictureFiles::jpegDeclaring(QSize(9000, 9000), PictureFiles::JpegScans::Progressive,
                                     PictureFiles::JpegColours::Whole),
         ImageCodec::ReadFailure::TooLarge, 50'000'000},
        {"cut-off jpeg", photo.left(photo.size() * 2 / 3), ImageCodec::ReadFailure::Unreadable, 0},
        {"random bytes", noise, ImageCodec::ReadFailure::Unreadable, 0},
        {"empty", QByteArray(), ImageCodec::ReadFailure::Unreadable, 0},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        for (const ImageCodec::ReadResult& read :
             {ImageCodec::readPicture(path, kBox), ImageCodec::readPicture(c.bytes)}) {
            EXPECT_FALSE(read.image);
            EXPECT_EQ(read.failure, c.failure);
            EXPECT_EQ(read.largestPixels, c.largest);
        }
    }
    // The whole photo is read.
    EXPECT_TRUE(ImageCodec::readPicture(photo).image);
}

// One of this process's memory figures from /proc/self/status, in KiB.
qint64 statusKiB(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// A progressive JPEG of a few hundred bytes declaring 30000 × 30000, and the
// fuzzer's GIF, are each read in a child process whose address space is
// capped 1 GiB above what it has: they are refused by their size, and the
// child's resident memory grows by less than 64 MiB on the way.
TEST(ImageCodecDeathTest, BombsAreRefusedWithinBoundedMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        QByteArray bytes;
    } bombs[] = {
        {"bomb.jpg",
         PictureFiles::jpegDeclaring(QSize(30000, 30000), PictureFiles::JpegScans::Progressive)},
        {"bomb.gif", gifScreenBomb()},
    };
    QTemporaryDir folder;
    for (const auto& bomb : bombs) {
        SCOPED_TRACE(bomb.name);
        ASSERT_FALSE(bomb.bytes.isEmpty());
        ASSERT_LT(bomb.bytes.size(), 1024);
        const QString path = folder.filePath(QString::fromLatin1(bomb.name));
        ASSERT_TRUE(WriteFileBytes(path, bomb.bytes));
        const auto readCapped = [&path, &bomb] {
            const qint64 resident = statusKiB("VmRSS");
            const rlim_t limit = rlim_t(statusKiB("VmSize") + (1 << 20)) * 1024;
            const rlimit capped{limit, limit};
            setrlimit(RLIMIT_AS, &capped);
            bool refused = true;
            for (const ImageCodec::ReadResult& read :
                 {ImageCodec::readPicture(path, kBox), ImageCodec::readPicture(bomb.bytes, kBox)}) {
                refused = refused && !read.image &&
                          read.failure == ImageCodec::ReadFailure::TooLarge &&
                          read.largestPixels == ImageCodec::kLargestPicturePixels;
            }
            const qint64 grown = statusKiB("VmHWM") - resident;
            std::fprintf(stderr, "refused %d, grown by %lld KiB\n", int(refused), grown);
            std::_Exit(refused && grown < 64 * 1024 ? 0 : 1);
        };
        EXPECT_EXIT(readCapped(), testing::ExitedWithCode(0), "refused 1");
    }
}

} // namespace
