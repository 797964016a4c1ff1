/*
 * Reads a PNG from a QIODevice with libpng one row at a time and feeds each decoded row to a
 * BoxAverage, which builds the smaller picture. Every libpng failure, including a short read, goes
 * through fail's longjmp back to the setjmp in readInto, where it becomes an empty result.
 */
#include "PngStrips.h"

#include "BoxAverage.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace PngStrips {

namespace {

// Asks the device for exactly the bytes libpng wants; any shorter read becomes a libpng error and
// so ends the whole read.
void readFromDevice(png_structp png, png_bytep data, png_size_t length) {
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends early");
}

// libpng's error handler: it jumps back to readInto's setjmp with 1, so the read returns none.
[[noreturn]] void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// libpng's warnings are dropped and never stop the read.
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

} // namespace

std::optional<QImage> readInto(QIODevice& device, QSize target) {
    Reader reader;
    if (!reader.png || !reader.info || target.isEmpty())
        return std::nullopt;
    // Everything the reading fills is made before libpng may jump back here
    // on an error, and is let go of by returning.
    std::vector<png_byte> row;
    std::optional<BoxAverage> average;
    // setjmp returns 0 on the first pass; any later png_error lands back here with a nonzero
    // value.
    if (setjmp(png_jmpbuf(reader.png)) != 0)
        return std::nullopt;
    png_set_read_fn(reader.png, &device, readFromDevice);
    png_read_info(reader.png, reader.info);
    const int width = int(png_get_image_width(reader.png, reader.info));
    const int height = int(png_get_image_height(reader.png, reader.info));
    // A target wider or taller than the picture is refused, because the average only ever shrinks.
    if (png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE || width <= 0 ||
        height <= 0 || target.width() > width || target.height() > height)
        return std::nullopt;
    // Whatever its kind, each row comes as 8-bit red, green, blue, alpha.
    png_set_expand(reader.png);
    png_set_scale_16(reader.png);
    png_set_gray_to_rgb(reader.png);
    png_set_add_alpha(reader.png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(reader.png, reader.info);
    // After the transforms each pixel must take 4 bytes, so a width of 1000 needs 4000; any other
    // row size returns none rather than overrunning row.
    if (png_get_rowbytes(reader.png, reader.info) != size_t(width) * 4)
        return std::nullopt;
    row.resize(size_t(width) * 4);
    average.emplace(QSize(width, height), target);
    for (int y = 0; y < height; ++y) {
        png_read_row(reader.png, row.data(), nullptr);
        average->addRow(row.data());
    }
    png_read_end(reader.png, nullptr);
    QImage image = average->result();
    // BoxAverage's null image also counts as a failed read.
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace PngStrips
