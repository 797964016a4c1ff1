/*
 * Drives SaveImageCore and the image readers end to end: each test builds a picture in memory,
 * fills a SaveImageRequest and checks what the call writes back into the request and onto disk.
 * The request is both input and output: the tests expect path to gain the format's extension, kind
 * to be chosen when left unset, rect to give the saved size and data to hold the bytes when no
 * path is set. gradient gives colours that can be predicted at any pixel, noise gives pixels that
 * compress badly, tiffCompression inspects a saved TIFF header and FileSizeLimit makes disk writes
 * fail on demand.
 */
#include "MKImageSaving.h"

#include "ImageCodec.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Red grows with x and green with y: pixel (x, y) of a w by h image has red x*255/w and green
// y*255/h. A transparent image has alpha 100 everywhere; an opaque one is converted to a format
// without alpha.
MKImage gradient(QSize size, bool transparent) {
    QImage bitmap(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            bitmap.setPixelColor(x, y,
                                 QColor(x * 255 / size.width(), y * 255 / size.height(), 128,
                                        transparent ? 100 : 255));
    }
    if (!transparent)
        bitmap.convertTo(QImage::Format_RGB32);
    return MKImage(bitmap);
}

// The fixed seed 7 gives the same pixels on every run, so two encodings can be compared byte for
// byte; OR-ing 0xff000000 makes every pixel fully opaque.
MKImage noise(QSize size) {
    QImage bitmap(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            bitmap.setPixel(x, y, random.generate() | 0xff000000u);
    }
    return MKImage(bitmap);
}

// The value of the TIFF compression tag (259) in the first directory; 0 when
// the bytes are no TIFF or have no such tag.
int tiffCompression(const QByteArray& tiff) {
    if (tiff.size() < 8)
        return 0;
    // Files starting with "II" are read as little-endian and any others as big-endian.
    const bool little = tiff.startsWith("II");
    const auto* bytes = reinterpret_cast<const uchar*>(tiff.constData());
    const auto u16 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint16>(bytes + at)
                      : qFromBigEndian<quint16>(bytes + at);
    };
    const auto u32 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint32>(bytes + at)
                      : qFromBigEndian<quint32>(bytes + at);
    };
    // The first directory's offset sits at byte 4, the size check at the top makes that read safe,
    // and every later read is checked against the array size before it happens.
    const qsizetype directory = u32(4);
    if (directory + 2 > tiff.size())
        return 0;
    const int count = u16(directory);
    for (int i = 0; i < count; ++i) {
        // Entries are 12 bytes each and follow the 2-byte count; with the directory at 8, entry i
        // starts at 10 + 12i and the value read is at entry + 8.
        const qsizetype entry = directory + 2 + i * 12;
        if (entry + 12 > tiff.size())
            return 0;
        if (u16(entry) == 259)
            return u16(entry + 8);
    }
    return 0;
}

// Keeps the process from writing files past `bytes` while it lives; such a
// write then fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is lowered, so no over-limit write can kill the process
    // in between; only the soft limit changes and the hard limit is kept from m_old, so the
    // destructor can raise the soft limit back.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The size limit is restored before the signal handler, so SIGXFSZ is never back at its old
    // action while writes are still capped.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Every kind is saved from the same path without an extension; the tests expect SaveImageCore to
// add the kind's own extension, so each case writes its own file.
TEST(ImageSaving, EveryFormatReadsBackAtTheRequestedSize) {
    QTemporaryDir folder;
    const struct {
        uint32_t kind;
        const char* extension;
    } cases[] = {
        {kImageKindJpeg, "jpg"}, {kImageKindPng, "png"},   {kImageKindTiff, "tiff"},
        {kImageKindPdf, "pdf"},  {kImageKindHeic, "heic"},
    };
    for (const auto& c : cases) {
        MKImage image = gradient(QSize(80, 60), false);
        SaveImageRequest request;
        request.path = folder.filePath(QStringLiteral("picture"));
        request.kind = c.kind;
        request.quality = 0.8;
        // An 80 by 60 picture saved at 40 by 30 must come back at 40 by 30, and rect reports that
        // size from the origin.
        ASSERT_TRUE(SaveImageCore(image, request, 40, 30)) << c.extension;
        EXPECT_EQ(*request.path, folder.filePath(QStringLiteral("picture.") + c.extension));
        EXPECT_EQ(request.fileExtension, QLatin1String(c.extension));
        EXPECT_EQ(request.rect, QRectF(0, 0, 40, 30));
        const std::optional<QImage> back = ImageCodec::readImage(*request.path);
        ASSERT_TRUE(back) << c.extension;
        EXPECT_EQ(back->size(), QSize(40, 30)) << c.extension;
        // The colours survive the encoding (lossy formats roughly).
        const QColor corner = back->pixelColor(38, 28);
        // At (38, 28) of a 40 by 30 gradient red is 38*255/40 = 242 and green is 28*255/30 = 238;
        // the tolerance of 40 allows for lossy formats.
        EXPECT_NEAR(corner.red(), 38 * 255 / 40, 40) << c.extension;
        EXPECT_NEAR(corner.green(), 28 * 255 / 30, 40) << c.extension;
    }
}

TEST(ImageSaving, PdfPageIsTheRequestedRectangleAndReadsBackUnderTheDrawingExtension) {
    QTemporaryDir folder;
    MKImage image = gradient(QSize(50, 50), true);
    SaveImageRequest request;
    request.path = folder.filePath(QStringLiteral("page.pdf"));
    request.kind = kImageKindPdf;
    // For PDF the width and height passed are expected to become the page size in points, 144 by
    // 72 here, rather than a pixel count.
    ASSERT_TRUE(SaveImageCore(image, request, 144, 72));
    QPdfDocument document;
    ASSERT_EQ(document.load(*request.path), QPdfDocument::Error::None);
    ASSERT_EQ(document.pageCount(), 1);
    EXPECT_EQ(document.pagePointSize(0), QSizeF(144, 72));
    document.close();

    // A drawing saved as PDF under the extension "ai" (in any case) is read
    // as the PDF it is.
    const QString drawing = folder.filePath(QStringLiteral("drawing.AI"));
    ASSERT_TRUE(QFile::rename(*request.path, drawing));
    // Reading a file with the upper-case AI extension must give the same 144 by 72 size as the PDF
    // it was saved as.
    auto read = MKImage::createWithContentsOfFile(drawing);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), QSizeF(144, 72));
    EXPECT_TRUE(MKImage::fileExtensions().contains(QStringLiteral("ai")));
}

TEST(ImageSaving, AutomaticKindFollowsTransparencyAndExtension) {
    QTemporaryDir folder;
    // An extension the saver keeps (jpg, png, in any case) wins over transparency and is left as
    // written; gif is replaced by tiff for a transparent image and jpg for an opaque one, and a
    // name without an extension gets png when transparent and jpg when opaque.
    const struct {
        bool transparent;
        const char* name;
        uint32_t kind;
        const char* saved;
    } cases[] = {
        {true, "a.gif", kImageKindTiff, "a.tiff"}, {false, "b.gif", kImageKindJpeg, "b.jpg"},
        {true, "c.JPG", kImageKindJpeg, "c.JPG"},  {true, "d.PNG", kImageKindPng, "d.PNG"},
        {false, "e.png", kImageKindPng, "e.png"},  {true, "f", kImageKindPng, "f.png"},
        {false, "g", kImageKindJpeg, "g.jpg"},
    };
    for (const auto& c : cases) {
        MKImage image = gradient(QSize(10, 10), c.transparent);
        SaveImageRequest request;
        request.path = folder.filePath(QLatin1String(c.name));
        ASSERT_TRUE(SaveImageCore(image, request, 0, 0)) << c.name;
        EXPECT_EQ(request.kind, c.kind) << c.name;
        EXPECT_EQ(*request.path, folder.filePath(QLatin1String(c.saved))) << c.name;
        EXPECT_TRUE(QFileInfo::exists(*request.path)) << c.name;
    }
    MKImage opaque = gradient(QSize(10, 10), false);
    SaveImageRequest inMemory;
    // Without a path the bytes land in request.data; an opaque image picks JPEG, whose data begins
    // with the FF D8 marker.
    ASSERT_TRUE(SaveImageCore(opaque, inMemory, 0, 0));
    EXPECT_EQ(inMemory.kind, kImageKindJpeg);
    EXPECT_TRUE(inMemory.data.startsWith("\xff\xd8"));
}

TEST(ImageSaving, TiffIsCompressedOnlyAtFullQuality) {
    const struct {
        double quality;
        int tag;
    } cases[] = {{1.0, 5}, {1.5, 5}, {0.5, 1}, {0.0, 1}};
    for (const auto& c : cases) {
        MKImage image = gradient(QSize(20, 20), false);
        SaveImageRequest request;
        request.kind = kImageKindTiff;
        request.quality = c.quality;
        ASSERT_TRUE(SaveImageCore(image, request, 0, 0));
        EXPECT_EQ(tiffCompression(request.data), c.tag) << c.quality;
    }
    // TiffFromImage on a transparent image also gives a TIFF whose compression tag is 5.
    EXPECT_EQ(tiffCompression(TiffFromImage(gradient(QSize(5, 5), true))), 5);
}

TEST(ImageSaving, QualityIsClampedPerFormat) {
    MKImage image = noise(QSize(32, 32));
    const auto encode = [&image](uint32_t kind, double quality) {
        SaveImageRequest request;
        request.kind = kind;
        request.quality = quality;
        EXPECT_TRUE(SaveImageCore(image, request, 0, 0)) << kind << " " << quality;
        return request.data;
    };
    // JPEG quality is clamped to 0 through 1, so 1.5 encodes like 1.0 and -1 like 0; the 0.2 case
    // proves that quality changes the bytes at all, which the noise image makes visible.
    EXPECT_EQ(encode(kImageKindJpeg, 1.5), encode(kImageKindJpeg, 1.0));
    EXPECT_EQ(encode(kImageKindJpeg, -1), encode(kImageKindJpeg, 0));
    EXPECT_NE(encode(kImageKindJpeg, 0.2), encode(kImageKindJpeg, 1.0));
    // HEIC at quality 0 must still produce bytes rather than fail.
    EXPECT_FALSE(encode(kImageKindHeic, 0).isEmpty());
}

TEST(ImageSaving, UniqueNameKeepsTheOldFileAndPlainNameReplacesIt) {
    QTemporaryDir folder;
    const QString old = folder.filePath(QStringLiteral("x.jpg"));
    ASSERT_TRUE(WriteFileBytes(old, "old bytes"));

    MKImage image = gradient(QSize(10, 10), false);
    SaveImageRequest unique;
    unique.path = old;
    unique.kind = kImageKindJpeg;
    unique.uniqueName = true;
    // With uniqueName set and x.jpg already present, the save goes to x-1.jpg and the old file
    // keeps its bytes.
    ASSERT_TRUE(SaveImageCore(image, unique, 0, 0));
    EXPECT_EQ(*unique.path, folder.filePath(QStringLiteral("x-1.jpg")));
    EXPECT_EQ(ReadFileBytes(old), QByteArray("old bytes"));
    EXPECT_TRUE(ImageCodec::readImage(*unique.path));

    SaveImageRequest replace;
    replace.path = old;
    replace.kind = kImageKindJpeg;
    // Without uniqueName the same path is kept and the old file is replaced by a real JPEG.
    ASSERT_TRUE(SaveImageCore(image, replace, 0, 0));
    EXPECT_EQ(*replace.path, old);
    EXPECT_TRUE(ImageCodec::readImage(old));
}

TEST(ImageSaving, FailedWriteLeavesTheOldFileUntouched) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("x.png"));
    const QByteArray oldBytes(3000, 'o');
    ASSERT_TRUE(WriteFileBytes(path, oldBytes));

    MKImage image = noise(QSize(300, 300));
    SaveImageRequest request;
    request.path = path;
    request.kind = kImageKindPng;
    {
        // A 300 by 300 noise PNG is far larger than 4096 bytes, so the write hits the limit; the
        // limit is lifted at the end of the block so the reads below are not capped.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(SaveImageCore(image, request, 0, 0));
    }
    // The failed save must flag its destination, keep the 3000 old bytes and leave no other file
    // in the folder.
    EXPECT_TRUE(request.destinationFailed);
    EXPECT_EQ(ReadFileBytes(path), oldBytes);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.png")});
}

TEST(ImageSaving, ImageCopyIsReencodedAtTheRequestedSize) {
    MKImage image = gradient(QSize(40, 20), false);
    // The copy is expected to be re-encoded at 20 by 10 pixels, not just given a new nominal size.
    auto copy = MKImage::createWithImage(image, QSizeF(20, 10));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->bitmap().size(), QSize(20, 10));
    MKImage empty;
    // A default MKImage has no pixels, so no copy can be made of it.
    EXPECT_FALSE(MKImage::createWithImage(empty));
}

TEST(ImageSaving, ReadingIntoABoxKeepsTheProportionsInEveryFormat) {
    QTemporaryDir folder;
    MKImage image = gradient(QSize(1000, 750), false);
    for (const uint32_t kind : {kImageKindJpeg, kImageKindPng, kImageKindTiff, kImageKindHeic}) {
        SaveImageRequest request;
        request.path = folder.filePath(QStringLiteral("picture"));
        request.kind = kind;
        ASSERT_TRUE(SaveImageCore(image, request, 0, 0));
        // A 1000 by 750 picture read into a 300 by 300 box scales by 0.3 to 300 by 225, keeping
        // its proportions.
        const ImageCodec::ReadResult read = ImageCodec::readPicture(*request.path, QSize(300, 300));
        ASSERT_TRUE(read.image) << request.fileExtension.toStdString();
        EXPECT_EQ(read.image->size(), QSize(300, 225)) << request.fileExtension.toStdString();
        // A box larger than the picture gives the picture's own size, so reading never enlarges.
        EXPECT_EQ(ImageCodec::readPicture(*request.path, QSize(2000, 2000)).image->size(),
                  QSize(1000, 750));
    }
}
