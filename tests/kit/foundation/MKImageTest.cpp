/*
 * Checks MKImage construction from files, encoded data, bitmaps, pasteboard data and lists of
 * names, and how a requested size and the ImageFocus drawing guard change its bitmap. solid and
 * encoded build a one-colour picture and its bytes in a given format, so a test can tell where an
 * image came from by its colour. One pair of tests runs this test program again in a child process
 * with the screen scale doubled, to check pasteboard sizing under that scale.
 */
#include "MKImage.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QImage solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

TEST(MKImage, LoadsAFileAndMeasuresItsPixels) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(solid(QSize(30, 20), Qt::red).save(path));
    auto image = MKImage::createWithContentsOfFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSizeF(30, 20));
    EXPECT_EQ(image->bitmap().pixelColor(5, 5), QColor(Qt::red));

    auto resized = MKImage::createWithContentsOfFile(path, QSizeF(15, 10));
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->bitmap().size(), QSize(15, 10));

    EXPECT_FALSE(MKImage::createWithContentsOfFile(folder.filePath(QStringLiteral("none.png"))));
    ASSERT_TRUE(WriteFileBytes(folder.filePath(QStringLiteral("text.png")), "not a picture"));
    // Bytes that do not decode must give no image, even under a name ending in .png.
    EXPECT_FALSE(MKImage::createWithContentsOfFile(folder.filePath(QStringLiteral("text.png"))));
    EXPECT_FALSE(MKImage::createWithData(QByteArray("nothing"), QSizeF(4, 4)));
}

TEST(MKImage, RequestedSizeRedrawsOnlyWhenThePixelsDiffer) {
    const QImage bitmap = solid(QSize(40, 20), Qt::blue);
    const struct {
        QSizeF requested;
        QSize pixels;
        QSizeF size;
        bool sameBitmap;
    } cases[] = {
        {QSizeF(0, 10), QSize(40, 20), QSizeF(40, 20), true},
        {QSizeF(10, 0), QSize(40, 20), QSizeF(40, 20), true},
        {QSizeF(40, 20), QSize(40, 20), QSizeF(40, 20), true},
        {QSizeF(20, 10), QSize(20, 10), QSizeF(20, 10), false},
        {QSizeF(80, 5), QSize(80, 5), QSizeF(80, 5), false},
    };
    for (const auto& c : cases) {
        MKImage image(bitmap);
        image.newImageWithRequestedSize(c.requested);
        EXPECT_EQ(image.bitmap().size(), c.pixels) << c.requested.width();
        EXPECT_EQ(image.size(), c.size) << c.requested.width();
        // Equal cache keys mean the image still shares the source QImage; a redraw makes a new
        // one.
        EXPECT_EQ(image.bitmap().cacheKey() == bitmap.cacheKey(), c.sameBitmap);
        EXPECT_EQ(image.bitmap().pixelColor(c.pixels.width() - 1, c.pixels.height() - 1),
                  QColor(Qt::blue));
    }
}

TEST(MKImage, BitmapWithAZeroSideTakesTheBitmapsOwn) {
    const QImage bitmap = solid(QSize(12, 8), Qt::green);
    auto image = MKImage::createWithCGImage(bitmap, QSizeF(0, 4));
    ASSERT_TRUE(image);
    // Only the zero side is taken from the bitmap: a 12 by 8 bitmap with requested size 0 by 4
    // becomes 12 by 4 rather than keeping its proportions.
    EXPECT_EQ(image->size(), QSizeF(12, 4));
    EXPECT_EQ(image->bitmap().size(), QSize(12, 4));
    EXPECT_FALSE(MKImage::createWithCGImage(QImage(), QSizeF(3, 3)));
}

TEST(MKImage, FocusDrawsIntoAnEmptyImageAndDoesNotNest) {
    // createWithSize gives no pixels until something draws into the image.
    auto image = MKImage::createWithSize(QSizeF(10, 6));
    EXPECT_TRUE(image->bitmap().isNull());
    {
        // Focusing allocates a 10 by 6 bitmap; a second guard on the same image stays inactive
        // while the first is alive, and the drawing reaches the bitmap once the first guard ends.
        ImageFocus focus(*image);
        ASSERT_TRUE(focus.isActive());
        ImageFocus nested(*image);
        EXPECT_FALSE(nested.isActive());
        focus.painter().fillRect(QRectF(0, 0, 5, 6), Qt::red);
    }
    ASSERT_EQ(image->bitmap().size(), QSize(10, 6));
    EXPECT_EQ(image->bitmap().pixelColor(2, 3), QColor(Qt::red));
    // Pixels that were never painted remain fully transparent.
    EXPECT_EQ(image->bitmap().pixelColor(7, 3).alpha(), 0);

    // The lock is free again once the guard is gone.
    ImageFocus again(*image);
    EXPECT_TRUE(again.isActive());

    auto empty = MKImage::createWithSize(QSizeF(0, 0));
    // An image of zero size cannot be focused, so the guard stays inactive.
    ImageFocus none(*empty);
    EXPECT_FALSE(none.isActive());
}

TEST(MKImage, PasteboardTakesTheFirstAcceptedType) {
    const QStringList& types = PasteboardImageTypes();
    ASSERT_GE(types.size(), 7);
    // The first seven types must appear in this order, and png must appear only once in the list.
    EXPECT_EQ(types.mid(0, 7), (QStringList{"image/jpeg", "image/jp2", "image/tiff", "image/gif",
                                            "image/png", "image/bmp", "image/heic"}));
    EXPECT_EQ(types.count(QStringLiteral("image/png")), 1);

    QMimeData both;
    both.setData(QStringLiteral("image/png"), encoded(solid(QSize(8, 8), Qt::red), "png"));
    both.setData(QStringLiteral("image/bmp"), encoded(solid(QSize(9, 9), Qt::blue), "bmp"));
    // PNG comes before BMP in the list, so with both present the red PNG wins.
    auto image = MKImage::createWithPasteboard(both);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitmap().pixelColor(1, 1), QColor(Qt::red));

    QMimeData broken;
    broken.setData(QStringLiteral("image/png"), QByteArray("broken"));
    broken.setData(QStringLiteral("image/bmp"), encoded(solid(QSize(9, 9), Qt::blue), "bmp"));
    // A PNG entry that fails to decode is passed over and the next accepted type, BMP, is used.
    image = MKImage::createWithPasteboard(broken);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitmap().pixelColor(1, 1), QColor(Qt::blue));

    QMimeData text;
    text.setText(QStringLiteral("words"));
    EXPECT_FALSE(MKImage::createWithPasteboard(text));
}

// Runs in a child process started with QT_SCALE_FACTOR=2 by the test below.
TEST(MKImage, PasteboardImageOnADoubleDensityScreenChild) {
    // Without the marker variable this test skips, so a normal run does not check it at the wrong
    // scale.
    if (qEnvironmentVariable("MKIMAGE_SCALED_CHILD") != QLatin1String("1"))
        GTEST_SKIP() << "runs only as the child of the scaled-screen test";
    QMimeData data;
    data.setData(QStringLiteral("image/png"), encoded(solid(QSize(200, 100), Qt::red), "png"));
    auto image = MKImage::createWithPasteboard(data);
    ASSERT_TRUE(image);
    // At scale factor 2 a 200 by 100 pixel picture is expected to report a size of 100 by 50 and
    // be redrawn to a 100 by 50 bitmap.
    EXPECT_EQ(image->size(), QSizeF(100, 50));
    EXPECT_EQ(image->bitmap().size(), QSize(100, 50));
}

TEST(MKImage, PasteboardImageOnADoubleDensityScreen) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QStringLiteral("MKIMAGE_SCALED_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // The child runs only the scaled test through --gtest_filter; its environment carries the
    // scale factor and the marker that lets that test run.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=MKImage.PasteboardImageOnADoubleDensityScreenChild")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code 0 and one passed test are not enough on their own: no SKIPPED may appear, or the
    // marker never reached the child.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_FALSE(output.contains("SKIPPED")) << output.toStdString();
}

TEST(MKImage, NamesWithoutAnImageStillGiveOne) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dot.png"));
    ASSERT_TRUE(solid(QSize(3, 3), Qt::black).save(path));
    const QList<MKImage> images =
        ImagesFromNames({path, folder.filePath(QStringLiteral("missing.png")), path});
    // A missing name still yields an image, so the result has one entry per name in the same
    // order, and a repeated path is loaded each time.
    ASSERT_EQ(images.size(), 3);
    EXPECT_EQ(images[0].bitmap().size(), QSize(3, 3));
    EXPECT_FALSE(images[1].bitmap().isNull());
    EXPECT_EQ(images[2].bitmap().size(), QSize(3, 3));
}
