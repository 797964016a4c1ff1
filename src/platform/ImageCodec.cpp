#include "ImageCodec.h"

#include "BoxAverage.h"
#include "GifStrips.h"
#include "HeifFormat.h"
#include "JpegEighth.h"
#include "JpegScans.h"
#include "PictureBox.h"
#include "PngStrips.h"
#include "TiffStrips.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTransform>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ImageCodec {

namespace {

// Qt's own limit on the memory of a decoded image: the largest picture at 4
// bytes a pixel (8-bit colour with alpha). It guards the formats whose size
// cannot be known before decoding, and those Qt decodes at more than 8 bits
// a colour (a 16-bit TIFF, an interlaced 16-bit PNG), which are refused
// above 47 megapixels; the others are refused earlier.
constexpr int kAllocationLimitMegabytes = int(kLargestPicturePixels * 4 / (1024 * 1024)) + 1;

// The most memory the coefficients of a JPEG of several scans may take:
// those of the largest picture in colour with its colours at half width and
// height (1.5 samples a pixel, two bytes each), 300 MB, a little more at
// the edges of its blocks.
// libjpeg holds them all to decode it at any size, so one decoded whole, or
// at more than an eighth of its size, may have as many pixels as keep them
// within this, in whole megapixels: 100 with its colours at half size, 50
// with them whole. At an eighth (JpegEighth) far less is held: any such
// JPEG up to the largest picture is read into a box.
constexpr qint64 kJpegCoefficientBudget = kLargestPicturePixels * 3;

// The most pixels of a JPEG of several scans read by libjpeg's own arrays,
// at `bytesPerPixel` of coefficients.
qint64 largestMultiScanPixels(double bytesPerPixel) {
    const qint64 megapixels =
        qint64(std::floor(double(kJpegCoefficientBudget) / bytesPerPixel / 1e6));
    return std::min(kLargestPicturePixels, megapixels * 1'000'000);
}

// How long a PDF's first page may take to render.
std::atomic<int> pdfPageMilliseconds{20'000};

ReadResult refused() {
    return {};
}

ReadResult tooLarge(qint64 largestPixels) {
    return {std::nullopt, ReadFailure::TooLarge, largestPixels};
}

bool exceeds(QSize size, qint64 largestPixels) {
    return qint64(size.width()) * size.height() > largestPixels;
}

using PictureBox::fitted;

// Scaled a few rows at a time: never a second copy of the whole size.
ReadResult scaledInto(QImage image, QSize box) {
    if (image.isNull())
        return refused();
    const QSize size = fitted(image.size(), box);
    if (size != image.size())
        image = BoxAverage::scaled(image, size);
    if (image.isNull())
        return refused();
    return {std::move(image)};
}

// A GIF's first picture, read a row at a time into the box whatever its
// size (Qt's reader makes its whole logical screen first), and refused when
// its screen, or its first frame, has more pixels than the largest picture:
// each costs the time of its pixels.
ReadResult readGif(QIODevice& device, QSize box) {
    const std::optional<GifStrips::Layout> layout = GifStrips::layout(device);
    if (!layout)
        return refused();
    if (exceeds(layout->picture, kLargestPicturePixels) ||
        exceeds(layout->frame, kLargestPicturePixels))
        return tooLarge(kLargestPicturePixels);
    std::optional<QImage> image = GifStrips::readInto(device, fitted(layout->picture, box));
    if (!image)
        return refused();
    return {std::move(*image)};
}

// `image`, as its file stores it, turned the way its orientation says, as
// Qt's reader turns a picture it reads whole: mirrored or flipped first,
// then a quarter turn clockwise.
QImage turned(QImage image, QImageIOHandler::Transformations transformation) {
    image =
        std::move(image).mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                  transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// A TIFF larger than `box` read a strip at a time into it; read whole and
// shrunk when its kind of samples is one only Qt's reader turns into colour.
ReadResult readTiffInto(QImageReader& reader, QSize size, QSize box) {
    const QImageIOHandler::Transformations transformation = reader.transformation();
    const QSize target = transformation.testFlag(QImageIOHandler::TransformationRotate90)
                             ? fitted(size, box.transposed())
                             : fitted(size, box);
    QIODevice* device = reader.device();
    TiffStrips::Result read = TiffStrips::readInto(*device, target);
    if (read.image)
        return scaledInto(turned(std::move(*read.image), transformation), box);
    if (read.outcome == TiffStrips::Outcome::Damaged || !device->seek(0))
        return refused();
    QImageReader whole(device, "tiff");
    whole.setAutoTransform(true);
    return scaledInto(whole.read(), box);
}

// A JPEG of several scans of `size` read into `box` at an eighth of its
// size, holding little of its coefficients: when the box takes no more than
// that eighth, or when `overBudget` (its coefficients held whole would pass
// the budget), then enlarged to the box. None when it is for libjpeg's own
// arrays after all: no box, a larger one within the budget, or colours only
// Qt's reader turns into RGB.
std::optional<ReadResult> readJpegEighth(QImageReader& reader, QSize size, QSize box,
                                         const QByteArray& data, bool overBudget) {
    if (!box.isValid())
        return std::nullopt;
    const QImageIOHandler::Transformations transformation = reader.transformation();
    const QSize target = transformation.testFlag(QImageIOHandler::TransformationRotate90)
                             ? fitted(size, box.transposed())
                             : fitted(size, box);
    const QSize eighth = JpegEighth::eighthOf(size);
    const bool withinEighth =
        target.width() <= eighth.width() && target.height() <= eighth.height();
    if (!withinEighth && !overBudget)
        return std::nullopt;
    const std::optional<qint64> held = JpegEighth::heldBytes(data);
    if (!held)
        return refused();
    if (*held > kJpegCoefficientBudget)
        return std::nullopt;
    JpegEighth::Result read = JpegEighth::readInto(data, target.boundedTo(eighth));
    switch (read.outcome) {
    case JpegEighth::Outcome::Damaged:
        return refused();
    case JpegEighth::Outcome::Unsupported:
        return std::nullopt;
    case JpegEighth::Outcome::Read:
        break;
    }
    if (read.image.size() != target)
        read.image = read.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaledInto(turned(std::move(read.image), transformation), box);
}

// `jpegBytes` gives the file's bytes when it turns out to be a JPEG, to be
// looked into for its scans and checked for damage.
ReadResult readFrom(QImageReader& reader, QSize box, const std::function<QByteArray()>& jpegBytes) {
    // Set once: pictures are read on more than one thread.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(kAllocationLimitMegabytes);
        return true;
    }();
    (void)limited;
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const bool jpeg = reader.format() == "jpeg";
    const QByteArray jpegData = jpeg ? jpegBytes() : QByteArray();
    qint64 largest = jpeg ? kLargestJpegPixels : kLargestPicturePixels;
    if (const std::optional<double> perPixel =
            jpeg ? JpegScans::multiScanBytesPerPixel(jpegData) : std::nullopt;
        perPixel && size.isValid()) {
        // A JPEG of several scans (a progressive one) is held whole by
        // libjpeg, coefficients of the full size, at any scale.
        if (exceeds(size, kLargestPicturePixels))
            return tooLarge(kLargestPicturePixels);
        largest = largestMultiScanPixels(*perPixel);
        if (std::optional<ReadResult> read =
                readJpegEighth(reader, size, box, jpegData, exceeds(size, largest)))
            return std::move(*read);
    }
    if (size.isValid() && exceeds(size, largest))
        return tooLarge(largest);
    if (jpeg && size.isValid()) {
        // The orientation tag turns the image after it is decoded at this size.
        const bool turned =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        QSize target = turned ? fitted(size, box.transposed()) : fitted(size, box);
        if (exceeds(target, kLargestPicturePixels)) {
            // The decoder scales by eighths; another factor would decode at
            // the next eighth up, larger than the limit.
            const int eighths =
                int(std::floor(8 * std::sqrt(double(kLargestPicturePixels) /
                                             (double(size.width()) * double(size.height())))));
            target = QSize(int(std::ceil(size.width() * eighths / 8.0)),
                           int(std::ceil(size.height() * eighths / 8.0)));
        }
        if (target != size)
            reader.setScaledSize(target);
    }
    if (reader.format() == "png" && size.isValid() && fitted(size, box) != size &&
        reader.transformation() == QImageIOHandler::TransformationNone) {
        // Read row by row into the box; an interlaced PNG is read whole.
        QIODevice* device = reader.device();
        if (!device->seek(0))
            return refused();
        if (std::optional<QImage> image = PngStrips::readInto(*device, fitted(size, box)))
            return {std::move(*image)};
        if (!device->seek(0))
            return refused();
        QImageReader whole(device, "png");
        return scaledInto(whole.read(), box);
    }
    if (reader.format() == "tiff" && size.isValid() && fitted(size, box) != size)
        return readTiffInto(reader, size, box);
    QImage image = reader.read();
    if (image.isNull() || (jpeg && !JpegEighth::isWhole(jpegData)))
        return refused();
    return scaledInto(std::move(image), box);
}

bool isPdf(const QByteArray& data) {
    return data.startsWith("%PDF-");
}

// The program that renders a PDF's first page: beside this program, in
// libexec/duderud beside its folder (as installed), or where it was built.
QString pdfPageProgram() {
    static const QString program = [] {
        QStringList candidates;
        if (QCoreApplication::instance()) {
            const QString folder = QCoreApplication::applicationDirPath();
            candidates << folder + QStringLiteral("/duderud-pdf-page")
                       << folder + QStringLiteral("/../libexec/duderud/duderud-pdf-page");
        }
        candidates << QStringLiteral(DUDERUD_PDF_PAGE_PROGRAM);
        for (const QString& candidate : std::as_const(candidates)) {
            if (QFileInfo(candidate).isExecutable())
                return QFileInfo(candidate).absoluteFilePath();
        }
        return QString();
    }();
    return program;
}

// The renderers drawing a page now, by process id. When the application
// quits they are ended at once, so that a page still being drawn on a
// reading thread never holds up the program's end.
struct Renderers {
    std::mutex mutex;
    std::set<qint64> running;
    bool quitting = false;
};

Renderers& renderers() {
    static Renderers all;
    return all;
}

void endRenderersAtQuit() {
    static std::once_flag connected;
    std::call_once(connected, [] {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QObject::connect(
            application, &QCoreApplication::aboutToQuit, application,
            [] {
                Renderers& all = renderers();
                const std::lock_guard lock(all.mutex);
                all.quitting = true;
                for (const qint64 pid : all.running)
                    ::kill(pid_t(pid), SIGKILL);
            },
            Qt::DirectConnection);
    });
}

// A file with no name holding `data`, from its start; -1 when none can be
// made. It is gone with the last descriptor of it, however this program
// ends: a copy of a person's PDF never outlives it.
int unnamedCopy(const QByteArray& data) {
    int fd = ::memfd_create("duderud-pdf", MFD_CLOEXEC);
    if (fd < 0)
        fd = ::open(QFile::encodeName(QDir::tempPath()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                    0600);
    if (fd < 0)
        return -1;
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        written += n;
    }
    return fd;
}

// The first page rendered at 72 dots per inch, by duderud-pdf-page: the PDF
// engine may run forever or ask for any memory on a damaged or hostile
// file, so it runs in a process of its own, given a time limit here and
// ended when it passes it. The bytes reach it as its standard input, a
// file with no name.
ReadResult readPdf(const QByteArray& data, QSize box) {
    const QString program = pdfPageProgram();
    if (program.isEmpty()) {
        static std::once_flag told;
        std::call_once(told, [] {
            qWarning("duderud-pdf-page is neither beside the program nor in libexec/duderud: "
                     "pictures in PDF files cannot be read");
        });
        return refused();
    }
    const int copy = unnamedCopy(data);
    if (copy < 0)
        return refused();
    QProcess renderer;
    renderer.setProgram(program);
    const QSize asked = box.isValid() ? box : QSize(0, 0);
    renderer.setArguments({QString::number(asked.width()), QString::number(asked.height())});
    // Opened again from its start, as the renderer's own.
    renderer.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(copy));
    renderer.setStandardErrorFile(QProcess::nullDevice());
    endRenderersAtQuit();
    renderer.start(QIODevice::ReadOnly);
    ::close(copy);
    const qint64 pid = renderer.waitForStarted() ? renderer.processId() : 0;
    if (pid > 0) {
        Renderers& all = renderers();
        const std::lock_guard lock(all.mutex);
        all.running.insert(pid);
        if (all.quitting)
            ::kill(pid_t(pid), SIGKILL);
    }
    const bool finished = renderer.waitForFinished(pdfPageMilliseconds.load());
    if (pid > 0) {
        Renderers& all = renderers();
        const std::lock_guard lock(all.mutex);
        all.running.erase(pid);
    }
    if (!finished) {
        if (renderer.state() == QProcess::NotRunning) {
            qWarning().noquote() << QStringLiteral("%1 could not be started: %2")
                                        .arg(program, renderer.errorString());
            return refused();
        }
        renderer.kill();
        renderer.waitForFinished();
        qWarning("A PDF's page was given up: it took longer than %d ms to draw",
                 pdfPageMilliseconds.load());
        return refused();
    }
    if (renderer.exitStatus() != QProcess::NormalExit)
        return refused();
    if (renderer.exitCode() == 2)
        return tooLarge(kLargestPicturePixels);
    if (renderer.exitCode() != 0)
        return refused();
    const QByteArray output = renderer.readAllStandardOutput();
    const qsizetype headerEnd = output.indexOf('\n');
    const QList<QByteArray> header = output.left(headerEnd).split(' ');
    bool wide = false;
    bool high = false;
    const QSize size(header.value(0).toInt(&wide), header.value(1).toInt(&high));
    if (headerEnd < 0 || header.size() != 2 || !wide || !high || size.isEmpty() ||
        exceeds(size, kLargestPicturePixels) ||
        (box.isValid() && (size.width() > box.width() || size.height() > box.height())) ||
        output.size() - headerEnd - 1 != qsizetype(size.width()) * size.height() * 4)
        return refused();
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return refused();
    const char* rows = output.constData() + headerEnd + 1;
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(image.scanLine(y), rows + qsizetype(y) * size.width() * 4,
                    size_t(size.width()) * 4);
    return {std::move(image)};
}

ReadResult readHeif(const QByteArray& data, QSize box) {
    const std::optional<QSize> size = HeifFormat::size(data);
    if (!size || size->isEmpty())
        return refused();
    if (exceeds(*size, kLargestPicturePixels))
        return tooLarge(kLargestPicturePixels);
    std::optional<QImage> image = HeifFormat::read(data, fitted(*size, box));
    if (!image)
        return refused();
    return {std::move(image)};
}

ReadResult readBytes(const QByteArray& data, QSize box) {
    if (isPdf(data))
        return readPdf(data, box);
    if (HeifFormat::isHeif(data))
        return readHeif(data, box);
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return refused();
    if (GifStrips::isGif(data))
        return readGif(buffer, box);
    QImageReader reader(&buffer);
    return readFrom(reader, box, [&data] { return data; });
}

std::optional<QSize> sizeReadFrom(QIODevice& device) {
    if (GifStrips::isGif(device.peek(6))) {
        const std::optional<GifStrips::Layout> layout = GifStrips::layout(device);
        return layout ? std::optional<QSize>(layout->picture) : std::nullopt;
    }
    QImageReader reader(&device);
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    return size;
}

bool writePdf(const QImage& image, QSizeF page, QIODevice& device) {
    if (page.isEmpty())
        return false;
    QPdfWriter writer(&device);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (!writer.setPageSize(QPageSize(page, QPageSize::Point)))
        return false;
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QRectF rect(QPointF(0, 0), page);
    painter.setClipRect(rect);
    painter.drawImage(rect, image);
    return painter.end();
}

} // namespace

ReadResult readPicture(const QString& path, QSize box) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused();
    const QByteArray head = file.peek(64);
    if (isPdf(head) || HeifFormat::isHeif(head))
        return readBytes(file.readAll(), box);
    if (GifStrips::isGif(head))
        return readGif(file, box);
    QImageReader reader(&file);
    return readFrom(reader, box, [&path] {
        QFile again(path);
        return again.open(QIODevice::ReadOnly) ? again.readAll() : QByteArray();
    });
}

std::optional<QSize> declaredSize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.peek(64);
    if (isPdf(head))
        return std::nullopt;
    if (HeifFormat::isHeif(head))
        return HeifFormat::size(file.readAll());
    return sizeReadFrom(file);
}

std::optional<QSize> declaredSize(const QByteArray& data) {
    if (isPdf(data))
        return std::nullopt;
    if (HeifFormat::isHeif(data))
        return HeifFormat::size(data);
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return sizeReadFrom(buffer);
}

ReadResult readPicture(const QByteArray& data, QSize box) {
    return readBytes(data, box);
}

std::optional<QImage> readImage(const QString& path) {
    return readPicture(path).image;
}

std::optional<QImage> readImage(const QByteArray& data) {
    return readPicture(data).image;
}

bool isDocumentPage(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && isPdf(file.read(8));
}

bool isDocumentPage(const QByteArray& data) {
    return isPdf(data);
}

void setDocumentPageTimeLimit(int milliseconds) {
    pdfPageMilliseconds = std::max(1, milliseconds);
}

QStringList readableMimeTypes() {
    QStringList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        types.append(QString::fromLatin1(type));
    for (const char* extra : {"image/heic", "image/heif", "application/pdf"}) {
        if (!types.contains(QLatin1String(extra)))
            types.append(QLatin1String(extra));
    }
    return types;
}

QStringList readableExtensions() {
    QStringList extensions;
    for (const QByteArray& extension : QImageReader::supportedImageFormats())
        extensions.append(QString::fromLatin1(extension));
    for (const char* extra : {"heic", "heif", "pdf", "ai"}) {
        if (!extensions.contains(QLatin1String(extra)))
            extensions.append(QLatin1String(extra));
    }
    return extensions;
}

bool writeImage(const QImage& image, const WriteOptions& options, QIODevice& device) {
    if (image.isNull())
        return false;
    const int percent = int(std::lround(std::clamp(options.quality, 0.0, 1.0) * 100));
    switch (options.format) {
    case Format::Heic:
        return HeifFormat::write(image, percent, device);
    case Format::Pdf:
        return writePdf(image, options.pageSize, device);
    case Format::Jpeg:
    case Format::Png:
    case Format::Tiff:
        break;
    }
    QImageWriter writer(&device, options.format == Format::Jpeg  ? "jpeg"
                                 : options.format == Format::Png ? "png"
                                                                 : "tiff");
    if (options.format == Format::Jpeg)
        writer.setQuality(percent);
    // The TIFF writer reads its compression as 0 = none, 1 = LZW.
    if (options.format == Format::Tiff)
        writer.setCompression(options.quality >= 1.0 ? 1 : 0);
    // JPEG holds no transparency: composite over white rather than black.
    if (options.format == Format::Jpeg && image.hasAlphaChannel()) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        return writer.write(opaque);
    }
    return writer.write(image);
}

} // namespace ImageCodec
