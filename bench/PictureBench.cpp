// Reading the large pictures people bring into the stored size, each in a
// new process so that its peak memory is its own: a phone's 48-megapixel
// HEIC, a 100-megapixel 16-bit PNG, an A4 page scanned at 600 dots per
// inch into a TIFF (35 megapixels) and a 100-megapixel GIF, beside their
// yardstick, a baseline JPEG of as many pixels read the same way (decoded at an eighth by
// libjpeg, the cheapest picture to read). The child times its own read and
// reports what the read added to its memory at its peak (VmHWM less the
// resident memory before). Prints the ratios at the end.
#include "ChildFigures.h"
#include "ImageCodec.h"
#include "PictureFiles.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const QSize kPhone(8064, 6048);
const QSize kHundred(10000, 10000);
const QSize kScan(4960, 7016);

// A smooth picture, so that the encoders do real work on every row.
quint8 shade(int x, int y, int channel) {
    return quint8((x / 7 + y / 5 + channel * 80) & 0xff);
}

bool writeJpeg(const QString& path, QSize size) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(size.width()) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < size.width(); ++x) {
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + size_t(c)] = shade(x, y, c);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// 16 bits a sample, red, green, blue and alpha, written row by row.
bool writePng16(const QString& path, QSize size) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 16,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(size.width()) * 8);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            png_byte* pixel = row.data() + size_t(x) * 8;
            for (int c = 0; c < 3; ++c) {
                pixel[2 * c] = shade(x, y, c);
                pixel[2 * c + 1] = quint8(x);
            }
            pixel[6] = pixel[7] = 0xff;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// 8 bits a sample, red, green and blue, LZW-compressed in strips, written
// row by row.
bool writeTiff(const QString& path, QSize size) {
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<uchar> row(size_t(size.width()) * 3);
    bool written = true;
    for (int y = 0; y < size.height() && written; ++y) {
        for (int x = 0; x < size.width(); ++x) {
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + size_t(c)] = shade(x, y, c);
        }
        written = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tiff);
    return written;
}

// 8-bit 4:2:0 of the same smooth shades, coded by libheif at quality 50.
bool writeHeic(const QString& path, QSize size) {
    const QByteArray bytes = PictureFiles::heic(
        size, [](int plane, int x, int y) { return shade(x, y, plane == 0 ? 1 : 2); }, 50);
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// 256 colours of the same smooth shades, rows in order.
bool writeGif(const QString& path, QSize size) {
    const QByteArray bytes = PictureFiles::gif({size, QRect(QPoint(0, 0), size)},
                                               [](int x, int y) { return shade(x, y, 0); });
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Pictures {
    QTemporaryDir folder;
    QString heic, heicJpeg, png, pngJpeg, tiff, tiffJpeg, gif;
    bool made = false;
};

const Pictures& pictures() {
    static Pictures made = [] {
        Pictures p;
        p.heic = p.folder.filePath(QStringLiteral("phone.heic"));
        p.heicJpeg = p.folder.filePath(QStringLiteral("phone.jpg"));
        p.png = p.folder.filePath(QStringLiteral("hundred.png"));
        p.pngJpeg = p.folder.filePath(QStringLiteral("hundred.jpg"));
        p.tiff = p.folder.filePath(QStringLiteral("scan.tiff"));
        p.tiffJpeg = p.folder.filePath(QStringLiteral("scan.jpg"));
        p.gif = p.folder.filePath(QStringLiteral("hundred.gif"));
        p.made = writeHeic(p.heic, kPhone) && writeJpeg(p.heicJpeg, kPhone) &&
                 writePng16(p.png, kHundred) && writeJpeg(p.pngJpeg, kHundred) &&
                 writeTiff(p.tiff, kScan) && writeJpeg(p.tiffJpeg, kScan) &&
                 writeGif(p.gif, kHundred);
        return p;
    }();
    return made;
}

// Reads `path` into the box in a new process: the child's own read time
// and what the read added to its memory at the peak.
void readInChild(const QString& path, benchmark::State& state) {
    if (!pictures().made) {
        state.SkipWithError("the pictures could not be made");
        return;
    }
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--read"), path});
    double added = 0;
    for (auto _ : state) {
        std::array<QByteArray, 2> figures;
        if (!RunChildForFigures(child, state, "the child did not read the picture", figures))
            return;
        state.SetIterationTime(figures[0].toDouble() / 1e9);
        added = figures[1].toDouble();
    }
    state.counters["added_MB"] = added / 1024;
}

void BM_ReadHeic48(benchmark::State& state) {
    readInChild(pictures().heic, state);
}
void BM_ReadJpeg48(benchmark::State& state) {
    readInChild(pictures().heicJpeg, state);
}
void BM_ReadPng100(benchmark::State& state) {
    readInChild(pictures().png, state);
}
void BM_ReadJpeg100(benchmark::State& state) {
    readInChild(pictures().pngJpeg, state);
}
void BM_ReadTiff35(benchmark::State& state) {
    readInChild(pictures().tiff, state);
}
void BM_ReadJpeg35(benchmark::State& state) {
    readInChild(pictures().tiffJpeg, state);
}
void BM_ReadGif100(benchmark::State& state) {
    readInChild(pictures().gif, state);
}
BENCHMARK(BM_ReadHeic48)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadJpeg48)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadPng100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadJpeg100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadTiff35)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadJpeg35)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadGif100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The child's side: the picture read as a pasted or dropped file is.
int readChild(const QString& path) {
    // As the picture sheet does first, the declared size read: this loads
    // the format's libraries, which are then not counted in the read.
    if (!ImageCodec::declaredSize(path))
        return 1;
    const long before = residentKiB();
    const auto start = std::chrono::steady_clock::now();
    const ImageCodec::ReadResult read = ImageCodec::readPicture(path, QSize(512, 512));
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
    if (!read.image)
        return 1;
    std::printf("%lld %ld\n", static_cast<long long>(nanoseconds), PeakKiB() - before);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
        QGuiApplication app(argc, argv);
        return readChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio(QStringLiteral("BM_ReadHeic48/iterations:3/manual_time"),
                        QStringLiteral("BM_ReadJpeg48/iterations:3/manual_time"));
    reporter.printRatio(QStringLiteral("BM_ReadPng100/iterations:3/manual_time"),
                        QStringLiteral("BM_ReadJpeg100/iterations:3/manual_time"));
    reporter.printRatio(QStringLiteral("BM_ReadTiff35/iterations:3/manual_time"),
                        QStringLiteral("BM_ReadJpeg35/iterations:3/manual_time"));
    reporter.printRatio(QStringLiteral("BM_ReadGif100/iterations:3/manual_time"),
                        QStringLiteral("BM_ReadJpeg100/iterations:3/manual_time"));
    benchmark::Shutdown();
    return 0;
}
