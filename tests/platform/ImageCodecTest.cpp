#include "ImageCodec.h"

#include "PictureFiles.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

const QSize kBox(512, 512);

// A PDF of one page `points` large filled with `colour`, written by Qt.
QByteArray pdfPage(QSizeF points, QColor colour) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    QPainter painter(&writer);
    painter.fillRect(QRectF(QPointF(0, 0), points), colour);
    painter.end();
    return bytes;
}

// A PDF of the given objects, numbered from 1, the first its catalogue, with
// their table of places.
QByteArray pdfOfObjects(const QList<QByteArray>& objects) {
    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> places;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        places.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype place : places)
        pdf += QByteArray::number(place).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Root 1 0 R /Size " + QByteArray::number(objects.size() + 1) +
           " >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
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
        {"page.pdf", pdfPage(QSizeF(1000, 500), QColor(40, 120, 200)), QSize(512, 256)},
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

// The colour at `x`, `y` of the way across and down `image`.
QColor colourAt(const QImage& image, double x, double y) {
    return image.pixelColor(int(x * image.width()), int(y * image.height()));
}

// A picture of four coloured quarters, one of them half transparent, as
// Qt writes it into a TIFF.
QByteArray tiffWrittenByQt(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(220, 30, 40));
    QPainter painter(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(w, 0, size.width() - w, h, QColor(20, 200, 60, 128));
    painter.fillRect(0, h, w, size.height() - h, QColor(30, 40, 220));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(230, 210, 20));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    return writer.write(image) ? bytes : QByteArray();
}

// A TIFF larger than the box, of whatever layout and orientation, is read
// into the box the same way up and with the same colours as Qt's reader
// gives it whole, shrunk.
TEST(ImageCodec, LargeTiffsAreReadIntoTheBoxAsTheyLookWhole) {
    const QSize stored(1500, 1000);
    using PictureFiles::TiffLayout;
    const struct {
        const char* name;
        QByteArray bytes;
        QSize inBox;
    } cases[] = {
        {"strips", PictureFiles::tiffQuadrants(stored), QSize(512, 341)},
        {"16-bit", PictureFiles::tiffQuadrants(stored, TiffLayout{16, false, 1}), QSize(512, 341)},
        {"tiles", PictureFiles::tiffQuadrants(stored, TiffLayout{8, true, 1}), QSize(512, 341)},
        {"16-bit tiles", PictureFiles::tiffQuadrants(stored, TiffLayout{16, true, 1}),
         QSize(512, 341)},
        {"mirrored", PictureFiles::tiffQuadrants(stored, TiffLayout{8, false, 2}), QSize(512, 341)},
        {"upside down", PictureFiles::tiffQuadrants(stored, TiffLayout{8, false, 3}),
         QSize(512, 341)},
        {"turned clockwise", PictureFiles::tiffQuadrants(stored, TiffLayout{8, false, 6}),
         QSize(341, 512)},
        {"turned and tiled", PictureFiles::tiffQuadrants(stored, TiffLayout{8, true, 8}),
         QSize(341, 512)},
        {"written by Qt, half transparent", tiffWrittenByQt(stored), QSize(512, 341)},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        const std::optional<QImage> whole = ImageCodec::readPicture(c.bytes).image;
        ASSERT_TRUE(whole);
        for (const ImageCodec::ReadResult& boxed :
             {ImageCodec::readPicture(path, kBox), ImageCodec::readPicture(c.bytes, kBox)}) {
            ASSERT_TRUE(boxed.image);
            EXPECT_EQ(boxed.image->size(), c.inBox);
            for (const double x : {0.25, 0.75}) {
                for (const double y : {0.25, 0.75}) {
                    SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
                    const QColor got = colourAt(*boxed.image, x, y);
                    const QColor expected = colourAt(*whole, x, y);
                    EXPECT_NEAR(got.red(), expected.red(), 2);
                    EXPECT_NEAR(got.green(), expected.green(), 2);
                    EXPECT_NEAR(got.blue(), expected.blue(), 2);
                    EXPECT_NEAR(got.alpha(), expected.alpha(), 2);
                }
            }
        }
    }
}

// Refused before a pixel is decoded by the size they declare, or because
// they are no picture or a cut-off one.
TEST(ImageCodec, RefusalsSayWhy) {
    const QByteArray photo = PictureFiles::encoded(QSize(640, 480), "jpeg");
    const QByteArray noise = QByteArray::fromHex("1f8b0800deadbeef00ff7a7a").repeated(40);
    // libtiff writes a TIFF's directory after its strips: cut off, it has
    // none; with its strips overwritten, it declares a size but cannot be
    // decoded.
    const QByteArray scan = PictureFiles::tiffQuadrants(QSize(1500, 1000));
    QByteArray damagedScan = scan;
    for (qsizetype i = 0; i < scan.size() / 2; ++i)
        damagedScan[16 + i] = char((i * 7919) >> 3);
    const QByteArray smallGif =
        PictureFiles::gif({QSize(40, 30), QRect(0, 0, 40, 30)}, [](int x, int) { return x % 4; });
    // A GIF's header, its colour table and the frame's descriptor, up to its
    // codes' first bits.
    const qsizetype codesAt = 13 + 3 * 256 + 10;
    QByteArray gifWithoutCodes = smallGif.left(codesAt + 1);
    gifWithoutCodes.append('\0');
    gifWithoutCodes.append(';');
    QByteArray gifCodeSizeTooLarge = smallGif;
    gifCodeSizeTooLarge[codesAt] = char(12);
    QByteArray gifStringFirst = smallGif.left(codesAt + 1);
    gifStringFirst.append(QByteArray::fromHex("02ff01003b")); // code 511 before any string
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
        {"progressive jpeg of 120 megapixels, colours whole",
         PictureFiles::jpegDeclaring(QSize(12000, 10000), PictureFiles::JpegScans::Progressive,
                                     PictureFiles::JpegColours::Whole),
         ImageCodec::ReadFailure::TooLarge, ImageCodec::kLargestPicturePixels},
        {"gif, header only", smallGif.left(13), ImageCodec::ReadFailure::Unreadable, 0},
        {"gif without a frame", smallGif.left(13 + 3 * 256) + ";",
         ImageCodec::ReadFailure::Unreadable, 0},
        {"gif, unknown block before the frame", smallGif.left(13 + 3 * 256) + "\x07",
         ImageCodec::ReadFailure::Unreadable, 0},
        {"gif frame without codes", gifWithoutCodes, ImageCodec::ReadFailure::Unreadable, 0},
        {"gif codes over 12 bits", gifCodeSizeTooLarge, ImageCodec::ReadFailure::Unreadable, 0},
        {"gif string before any colour", gifStringFirst, ImageCodec::ReadFailure::Unreadable, 0},
        {"gif screen and frame of 400 megapixels",
         PictureFiles::gifDeclaring(QSize(20000, 20000), QRect(0, 0, 20000, 20000)),
         ImageCodec::ReadFailure::TooLarge, ImageCodec::kLargestPicturePixels},
        {"small gif screen, frame of 4 gigapixels",
         PictureFiles::gifDeclaring(QSize(512, 512), QRect(0, 0, 65535, 65535)),
         ImageCodec::ReadFailure::TooLarge, ImageCodec::kLargestPicturePixels},
        // Found by the picture reader's fuzzer: 127 bytes whose logical
        // screen is 64263 × 2559 (658 MB of pixels, which Qt's reader made
        // whole).
        {"gif screen bomb",
         QByteArray::fromHex(
             "47494638396107fbff090000002c002900000001000002024946383961f90401000000002c00290000"
             "000100000000100000000c0802000000e485aad6000000097048597300000ec400000ec401952b0e1b"
             "0000001b494441542891636460a8106060201eb1300830900446358c140d002224024663eb945b0000"
             "0000003b"),
         ImageCodec::ReadFailure::TooLarge, ImageCodec::kLargestPicturePixels},
        // 91 bytes whose one frame, 22016 × 22608 at 5888 across, Qt would
        // decode whole at 97 megapixels beside its screen.
        {"large gif frame",
         QByteArray::fromHex(
             "47494638396101100000800000000000ffffff21f90401000000002c0017000000565058"
             "380100ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
             "ffff01000002024401003bffffffffffffffff"),
         ImageCodec::ReadFailure::TooLarge, ImageCodec::kLargestPicturePixels},
        {"pdf page of 400 megapixels",
         pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20000 20000] >>"}),
         ImageCodec::ReadFailure::TooLarge, ImageCodec::kLargestPicturePixels},
        {"cut-off jpeg", photo.left(photo.size() * 2 / 3), ImageCodec::ReadFailure::Unreadable, 0},
        {"cut-off tiff", scan.left(scan.size() * 2 / 3), ImageCodec::ReadFailure::Unreadable, 0},
        {"tiff with damaged strips", damagedScan, ImageCodec::ReadFailure::Unreadable, 0},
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
    EXPECT_TRUE(ImageCodec::readPicture(smallGif).image);
}

// A progressive JPEG of a few hundred bytes declaring 30000 × 30000, and a
// GIF whose screen and frame are as large, are each read in a child process whose address space is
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
        {"bomb.gif", PictureFiles::gifDeclaring(QSize(30000, 30000), QRect(0, 0, 30000, 30000))},
    };
    QTemporaryDir folder;
    for (const auto& bomb : bombs) {
        SCOPED_TRACE(bomb.name);
        ASSERT_FALSE(bomb.bytes.isEmpty());
        ASSERT_LT(bomb.bytes.size(), 1024);
        const QString path = folder.filePath(QString::fromLatin1(bomb.name));
        ASSERT_TRUE(WriteFileBytes(path, bomb.bytes));
        const auto readCapped = [&path, &bomb] {
            const qint64 resident = ProcessStatusKiB("VmRSS");
            const rlim_t limit = rlim_t(ProcessStatusKiB("VmSize") + (1 << 20)) * 1024;
            const rlimit capped{limit, limit};
            setrlimit(RLIMIT_AS, &capped);
            bool refused = true;
            for (const ImageCodec::ReadResult& read :
                 {ImageCodec::readPicture(path, kBox), ImageCodec::readPicture(bomb.bytes, kBox)}) {
                refused = refused && !read.image &&
                          read.failure == ImageCodec::ReadFailure::TooLarge &&
                          read.largestPixels == ImageCodec::kLargestPicturePixels;
            }
            const qint64 grown = ProcessStatusKiB("VmHWM") - resident;
            std::fprintf(stderr, "refused %d, grown by %lld KiB\n", int(refused), grown);
            std::_Exit(refused && grown < 64 * 1024 ? 0 : 1);
        };
        EXPECT_EXIT(readCapped(), testing::ExitedWithCode(0), "refused 1");
    }
}

// libtiff allocates and frees a buffer for each strip it reads; under
// AddressSanitizer freed blocks wait in its quarantine instead of being used
// again, so there the resident memory grows by what was read in all.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedMemoryIsReused = false;
#else
constexpr bool kFreedMemoryIsReused = true;
#endif

// A 6000 × 6000 TIFF, in strips and in tiles (144 MB of pixels read whole),
// is read into the box in a child process whose resident memory grows by
// less than 16 MiB on the way.
TEST(ImageCodecDeathTest, ALargeTiffIsReadIntoTheBoxAStripAtATime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QSize size(6000, 6000);
    const struct {
        const char* name;
        bool tiled;
    } layouts[] = {{"strips.tiff", false}, {"tiles.tiff", true}};
    QTemporaryDir folder;
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QString path = folder.filePath(QString::fromLatin1(layout.name));
        ASSERT_TRUE(WriteFileBytes(
            path, PictureFiles::tiffQuadrants(size, PictureFiles::TiffLayout{8, layout.tiled, 1})));
        const auto readMeasured = [&path] {
            const qint64 resident = ProcessStatusKiB("VmRSS");
            const ImageCodec::ReadResult read = ImageCodec::readPicture(path, kBox);
            const bool boxed = read.image && read.image->size() == kBox &&
                               read.image->pixelColor(128, 128) == QColor(220, 30, 40);
            const qint64 grown = ProcessStatusKiB("VmHWM") - resident;
            std::fprintf(stderr, "boxed %d, grown by %lld KiB\n", int(boxed), grown);
            std::_Exit(boxed && (grown < 16 * 1024 || !kFreedMemoryIsReused) ? 0 : 1);
        };
        EXPECT_EXIT(readMeasured(), testing::ExitedWithCode(0), "boxed 1");
    }
}

// Found by the picture reader's fuzzer: a PDF of 1176 bytes whose tree of
// pages holds itself, on which the PDF engine runs for ever; and the
// smallest such tree. Each is refused once its renderer's time is up, in a
// child process ended by an alarm should the reading never return; a page
// after them is read as before.
TEST(ImageCodecDeathTest, APdfOnWhichTheEngineRunsForEverIsRefusedInTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString found =
        QStringLiteral(DUDERUD_SOURCE_DIR "/tests/platform/found/pdf-page-tree-loop.pdf");
    const QByteArray foundBytes = ReadFileBytes(found);
    ASSERT_EQ(foundBytes.size(), 1176);
    const QByteArray smallest = pdfOfObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
    const QByteArray page = pdfPage(QSizeF(300, 200), QColor(200, 40, 40));
    const auto readGuarded = [&] {
        alarm(120);
        ImageCodec::setDocumentPageTimeLimit(2000);
        bool refused = true;
        for (const ImageCodec::ReadResult& read :
             {ImageCodec::readPicture(found, kBox), ImageCodec::readPicture(foundBytes, kBox),
              ImageCodec::readPicture(smallest, kBox)}) {
            refused = refused && !read.image && read.failure == ImageCodec::ReadFailure::Unreadable;
        }
        ImageCodec::setDocumentPageTimeLimit(20'000);
        const std::optional<QImage> after = ImageCodec::readPicture(page, kBox).image;
        const bool read = after && after->size() == QSize(300, 200) &&
                          after->pixelColor(150, 100) == QColor(200, 40, 40);
        std::fprintf(stderr, "refused %d, read after %d\n", int(refused), int(read));
        std::_Exit(refused && read ? 0 : 1);
    };
    EXPECT_EXIT(readGuarded(), testing::ExitedWithCode(0), "refused 1, read after 1");
}

// A PDF's page still being drawn on another thread when the application
// quits is given up at once, so that it never holds up the program's end:
// with no time limit to speak of, the reading returns as the application
// quits, in a child process ended by an alarm should it never return.
TEST(ImageCodecDeathTest, APageBeingDrawnIsGivenUpWhenTheApplicationQuits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray pages = ReadFileBytes(
        QStringLiteral(DUDERUD_SOURCE_DIR "/tests/platform/found/pdf-page-tree-loop.pdf"));
    ASSERT_FALSE(pages.isEmpty());
    const auto quitWhileDrawing = [&pages] {
        // Within the minute of processor time the renderer gives itself.
        alarm(30);
        ImageCodec::setDocumentPageTimeLimit(3'600'000);
        std::atomic<bool> refused = false;
        std::thread reading([&] { refused = !ImageCodec::readPicture(pages, kBox).image; });
        QTimer::singleShot(1000, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        reading.join();
        std::fprintf(stderr, "refused %d\n", int(refused));
        std::_Exit(refused ? 0 : 1);
    };
    EXPECT_EXIT(quitWhileDrawing(), testing::ExitedWithCode(0), "refused 1");
}

// The processor time, in clock ticks, that the page renderer started by
// this process has used; -1 while there is none.
qint64 rendererTicks() {
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QByteArray stat = ReadFileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
        // "pid (name) state ppid …": the name may hold spaces, not ")".
        const qsizetype nameEnd = stat.lastIndexOf(')');
        if (nameEnd < 0 || !stat.contains("(duderud-pdf-pa"))
            continue;
        const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
        // State, parent, …, user time (the 14th field) and system time.
        if (fields.size() > 12 && fields[1] == self.toLatin1())
            return fields[11].toLongLong() + fields[12].toLongLong();
    }
    return -1;
}

// A copy of a person's PDF never outlives the program reading it: killed
// while its page is being drawn (the engine going round a tree of pages
// that holds itself), the program leaves no file in the temporary folder.
TEST(ImageCodecDeathTest, APdfLeavesNoCopyBehindWhenTheProgramIsKilledWhileItsPageIsDrawn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray pages = ReadFileBytes(
        QStringLiteral(DUDERUD_SOURCE_DIR "/tests/platform/found/pdf-page-tree-loop.pdf"));
    ASSERT_FALSE(pages.isEmpty());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray temporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(folder.path()));
    const auto killedWhileDrawing = [&pages] {
        alarm(60);
        ImageCodec::setDocumentPageTimeLimit(3'600'000);
        std::thread([&pages] { ImageCodec::readPicture(pages, kBox); }).detach();
        // A fifth of a second of drawing.
        while (rendererTicks() < sysconf(_SC_CLK_TCK) / 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::raise(SIGKILL);
    };
    EXPECT_EXIT(killedWhileDrawing(), testing::KilledBySignal(SIGKILL), "");
    if (temporary.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temporary);
    // The killed process made its own temporary folder inside this one,
    // as this test did before it.
    QStringList left;
    for (QDirIterator files(folder.path(), QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
         files.hasNext();)
        left.append(files.next());
    EXPECT_EQ(left, QStringList());
}

// A 61-megapixel photo exported as a progressive JPEG with its colours
// whole (9568 × 6376, 4:4:4), of four coloured quarters, is read into the
// box holding little of it: its resident memory grows by less than 64 MiB
// (libjpeg's own arrays would hold 366 MB of its coefficients). Read whole,
// it is refused by the limit of its kind, a whole number of megapixels:
// those that keep its coefficients within 300 MB.
TEST(ImageCodec, A61MegapixelProgressiveJpegWithItsColoursWholeIsReadIntoTheBoxInLittleMemory) {
    const QSize size(9568, 6376);
    const QByteArray bytes = PictureFiles::jpegCoded(
        size, PictureFiles::JpegSampling::ColoursWhole, PictureFiles::JpegScans::Progressive,
        [size](int x, int y) { return PictureFiles::quadrantColour(size, x, y).rgb(); });
    ASSERT_FALSE(bytes.isEmpty());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.jpg"));
    ASSERT_TRUE(WriteFileBytes(path, bytes));

    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "from its file" : "from its bytes");
        // The peak from here on.
        QFile peak(QStringLiteral("/proc/self/clear_refs"));
        ASSERT_TRUE(peak.open(QIODevice::WriteOnly));
        ASSERT_EQ(peak.write("5"), 1);
        peak.close();
        const qint64 resident = ProcessStatusKiB("VmRSS");
        const ImageCodec::ReadResult read =
            fromFile ? ImageCodec::readPicture(path, kBox) : ImageCodec::readPicture(bytes, kBox);
        const qint64 grown = ProcessStatusKiB("VmHWM") - resident;
        std::fprintf(stderr, "read into the box, grown by %lld KiB\n", grown);
        ASSERT_TRUE(read.image);
        EXPECT_EQ(read.image->size(), QSize(512, 341));
        for (const double x : {0.25, 0.75}) {
            for (const double y : {0.25, 0.75}) {
                SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
                const QColor got = colourAt(*read.image, x, y);
                const QColor expected = PictureFiles::quadrantColour(size, int(x * size.width()),
                                                                     int(y * size.height()));
                EXPECT_NEAR(got.red(), expected.red(), 3);
                EXPECT_NEAR(got.green(), expected.green(), 3);
                EXPECT_NEAR(got.blue(), expected.blue(), 3);
            }
        }
        EXPECT_LT(grown, 64 * 1024);
    }

    const ImageCodec::ReadResult whole = ImageCodec::readPicture(bytes);
    EXPECT_FALSE(whole.image);
    EXPECT_EQ(whole.failure, ImageCodec::ReadFailure::TooLarge);
    EXPECT_EQ(whole.largestPixels, 50'000'000);
}

} // namespace
