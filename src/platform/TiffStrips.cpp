#include "TiffStrips.h"

#include "BoxAverage.h"
#include "ImageCodec.h"

#include <QRgb>
#include <QtEndian>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <vector>

namespace TiffStrips {

namespace {

tmsize_t readFromDevice(thandle_t handle, void* data, tmsize_t length) {
    return tmsize_t(static_cast<QIODevice*>(handle)->read(static_cast<char*>(data), length));
}

tmsize_t refuseWriting(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t seekDevice(thandle_t handle, toff_t offset, int whence) {
    auto* device = static_cast<QIODevice*>(handle);
    const qint64 base = whence == SEEK_CUR   ? device->pos()
                        : whence == SEEK_END ? device->size()
                                             : 0;
    const qint64 to = base + qint64(offset);
    if (to < 0 || !device->seek(to))
        return toff_t(-1);
    return toff_t(to);
}

int keepOpen(thandle_t) {
    return 0;
}

toff_t deviceSize(thandle_t handle) {
    return toff_t(static_cast<QIODevice*>(handle)->size());
}

int noMapping(thandle_t, void**, toff_t*) {
    return 0;
}

void noUnmapping(thandle_t, void*, toff_t) {}

// libtiff's warnings and errors would go to the standard error; the reading's
// outcome says what became of the picture.
int quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// libtiff's open file and the colour conversion it sets up, let go of however
// the reading ends.
struct Reader {
    TIFF* tiff = nullptr;
    TIFFRGBAImage rgba{};
    bool converting = false;

    explicit Reader(QIODevice& device) {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options)
            return;
        TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
        // No single buffer libtiff makes may exceed the largest picture's
        // pixels, whatever sizes a damaged file declares.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options,
                                            tmsize_t(ImageCodec::kLargestPicturePixels * 4));
        tiff = TIFFClientOpenExt("picture", "rm", &device, readFromDevice, refuseWriting,
                                 seekDevice, keepOpen, deviceSize, noMapping, noUnmapping, options);
        TIFFOpenOptionsFree(options);
    }
    ~Reader() {
        if (converting)
            TIFFRGBAImageEnd(&rgba);
        if (tiff)
            TIFFClose(tiff);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
};

// The rows each call decodes: a strip, or a row of tiles, never more than
// the picture.
uint32_t rowsAtATime(TIFF* tiff, uint32_t height) {
    uint32_t rows = 0;
    if (TIFFIsTiled(tiff))
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    return std::clamp<uint32_t>(rows, 1, height);
}

} // namespace

Result readInto(QIODevice& device, QSize target) {
    if (target.isEmpty() || !device.seek(0))
        return {};
    Reader reader(device);
    if (!reader.tiff)
        return {};
    char message[1024] = {};
    if (!TIFFRGBAImageOK(reader.tiff, message))
        return {std::nullopt, Outcome::Unsupported};
    if (!TIFFRGBAImageBegin(&reader.rgba, reader.tiff, 1, message))
        return {};
    reader.converting = true;
    // libtiff turns rows over to the orientation asked for, by default the
    // bottom row first within each strip; asking for the file's own
    // orientation gives the rows as stored, top first.
    reader.rgba.req_orientation = reader.rgba.orientation;
    const uint32_t width = reader.rgba.width;
    const uint32_t height = reader.rgba.height;
    if (width == 0 || height == 0 || target.width() > qint64(width) ||
        target.height() > qint64(height))
        return {};
    const uint32_t rows = rowsAtATime(reader.tiff, height);
    std::vector<uint32_t> strip(size_t(width) * rows);
    BoxAverage average(QSize(int(width), int(height)), target);
    for (uint32_t row = 0; row < height; row += rows) {
        const uint32_t count = std::min(rows, height - row);
        reader.rgba.row_offset = int(row);
        reader.rgba.col_offset = 0;
        if (!TIFFRGBAImageGet(&reader.rgba, strip.data(), width, count))
            return {};
        // Each pixel is red in its low byte up to alpha in its high byte,
        // premultiplied; the average takes straight colours.
        for (uint32_t y = 0; y < count; ++y) {
            uint32_t* line = strip.data() + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x) {
                if (TIFFGetA(line[x]) != 0xff)
                    line[x] = qUnpremultiply(line[x]);
            }
            if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
                for (uint32_t x = 0; x < width; ++x)
                    line[x] = qbswap(line[x]);
            }
            average.addRow(reinterpret_cast<const uchar*>(line));
        }
    }
    QImage image = average.result();
    if (image.isNull())
        return {};
    return {std::move(image), Outcome::Read};
}

} // namespace TiffStrips
