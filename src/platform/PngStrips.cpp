#include "PngStrips.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace PngStrips {

namespace {

void readFromDevice(png_structp png, png_bytep data, png_size_t length) {
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends early");
}

[[noreturn]] void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void quiet(png_structp, png_const_charp) {}

// libpng's read structures, freed however the reading ends.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    Reader() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
        if (png)
            info = png_create_info_struct(png);
    }
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
};

// The sums of the picture's pixels falling on one row of the smaller one,
// alpha-weighted (premultiplied) so transparent pixels lend no colour.
struct RowSums {
    std::vector<quint64> channels; // red, green, blue, alpha by column
    std::vector<quint32> counts;
    // Whether every average written so far is opaque.
    bool opaque = true;

    void add(const png_byte* rgba, int width, int targetWidth) {
        for (int x = 0; x < width; ++x) {
            const int column = int(qint64(x) * targetWidth / width);
            const png_byte* pixel = rgba + 4 * qsizetype(x);
            const quint64 alpha = pixel[3];
            quint64* sums = channels.data() + 4 * qsizetype(column);
            sums[0] += pixel[0] * alpha;
            sums[1] += pixel[1] * alpha;
            sums[2] += pixel[2] * alpha;
            sums[3] += alpha;
            ++counts[size_t(column)];
        }
    }

    // Writes the averages into a premultiplied ARGB line and starts anew.
    void flushInto(QRgb* line, int targetWidth) {
        for (int column = 0; column < targetWidth; ++column) {
            quint64* sums = channels.data() + 4 * qsizetype(column);
            const quint64 count = std::max<quint32>(counts[size_t(column)], 1);
            const auto average = [count](quint64 sum) { return int((sum + count / 2) / count); };
            const int alpha = average(sums[3]);
            const auto premultiplied = [&](quint64 sum) {
                return int((sum + 255 * count / 2) / (255 * count));
            };
            line[column] = qRgba(premultiplied(sums[0]), premultiplied(sums[1]),
                                 premultiplied(sums[2]), alpha);
            opaque = opaque && alpha == 255;
            std::fill(sums, sums + 4, 0);
            counts[size_t(column)] = 0;
        }
    }
};

} // namespace

std::optional<QImage> readInto(QIODevice& device, QSize target) {
    Reader reader;
    if (!reader.png || !reader.info || target.isEmpty())
        return std::nullopt;
    // Everything the reading fills is made before libpng may jump back here
    // on an error, and is let go of by returning.
    std::vector<png_byte> row;
    RowSums sums;
    QImage image;
    if (setjmp(png_jmpbuf(reader.png)) != 0)
        return std::nullopt;
    png_set_read_fn(reader.png, &device, readFromDevice);
    png_read_info(reader.png, reader.info);
    const int width = int(png_get_image_width(reader.png, reader.info));
    const int height = int(png_get_image_height(reader.png, reader.info));
    if (png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE || width <= 0 ||
        height <= 0 || target.width() > width || target.height() > height)
        return std::nullopt;
    // Whatever its kind, each row comes as 8-bit red, green, blue, alpha.
    png_set_expand(reader.png);
    png_set_scale_16(reader.png);
    png_set_gray_to_rgb(reader.png);
    png_set_add_alpha(reader.png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(reader.png, reader.info);
    if (png_get_rowbytes(reader.png, reader.info) != size_t(width) * 4)
        return std::nullopt;
    row.resize(size_t(width) * 4);
    sums.channels.assign(size_t(target.width()) * 4, 0);
    sums.counts.assign(size_t(target.width()), 0);
    image = QImage(target, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    int targetRow = 0;
    for (int y = 0; y < height; ++y) {
        png_read_row(reader.png, row.data(), nullptr);
        const int rowOf = int(qint64(y) * target.height() / height);
        if (rowOf != targetRow) {
            sums.flushInto(reinterpret_cast<QRgb*>(image.scanLine(targetRow)), target.width());
            targetRow = rowOf;
        }
        sums.add(row.data(), width, target.width());
    }
    sums.flushInto(reinterpret_cast<QRgb*>(image.scanLine(targetRow)), target.width());
    png_read_end(reader.png, nullptr);
    if (sums.opaque)
        image.convertTo(QImage::Format_RGB32);
    return image;
}

} // namespace PngStrips
