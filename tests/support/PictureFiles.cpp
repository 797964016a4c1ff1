/*
 * Builds picture files in memory for tests: whole images encoded through libheif, libjpeg, libtiff
 * and Qt's image writers, and hand-assembled PNG, JPEG and GIF bytes whose headers declare a size
 * or frame that their data do not fill. heicColourByLibheif reads a HEIC back through libheif to
 * give the colour at its centre. PNG bytes are put together from chunks that carry their own
 * CRC-32. GIF bytes come from gifCodes, which LZW-codes a frame's palette indices into a code
 * writer that packs variable-width codes into length-prefixed sub-blocks, with palettes taken from
 * gifColour. Only tiffQuadrants touches disk, in a temporary folder that is removed on return.
 */
#include "PictureFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <libheif/heif.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// After cstdio, which it needs.
#include <jpeglib.h>

namespace PictureFiles {

namespace {

// A libheif writer callback: `userdata` is the QByteArray given to heif_context_write, and every
// piece the encoder writes is appended to it in order.
heif_error appendTo(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// The reflected CRC-32 that PNG chunks carry, computed one bit at a time. `0u - (crc & 1u)` is all
// ones when the low bit is set and zero otherwise, so the polynomial is XORed in only on those
// bits.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays out a PNG chunk as the data's length in big-endian order, then the type and data, then the
// CRC of the type and data together; the length counts the data only.
QByteArray chunk(const char* type, const QByteArray& data) {
    QByteArray body = QByteArray(type) + data;
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + crc;
}

} // namespace

// A picture of one flat colour, given as Y, Cb and Cr, at quality 30.
QByteArray heic(QSize size, std::array<quint8, 3> yCbCr) {
    return heic(
        size, [yCbCr](int plane, int, int) { return yCbCr[size_t(plane)]; }, 30);
}

// `sample` is called once per stored sample, with coordinates in that plane's own resolution.
// Chroma planes are half size, rounded up, so a 5 × 3 picture has a 5 × 3 Y plane and 3 × 2 Cb and
// Cr planes. An encoding failure returns empty bytes.
QByteArray heic(QSize size, const std::function<quint8(int plane, int x, int y)>& sample,
                int quality) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, quality);
    heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
    heif_image* image = nullptr;
    heif_image_create(size.width(), size.height(), heif_colorspace_YCbCr, heif_chroma_420, &image);
    const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int plane = 0; plane < 3; ++plane) {
        const int divisor = plane == 0 ? 1 : 2;
        const int width = (size.width() + divisor - 1) / divisor;
        const int height = (size.height() + divisor - 1) / divisor;
        heif_image_add_plane(image, channels[plane], width, height, 8);
        int stride = 0;
        uint8_t* pixels = heif_image_get_plane(image, channels[plane], &stride);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * size_t(stride) + size_t(x)] = sample(plane, x, y);
        }
    }
    QByteArray bytes;
    if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
        heif_error_Ok) {
        heif_writer writer{1, &appendTo};
        heif_context_write(context, &writer, &bytes);
    }
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

// Decodes to interleaved RGBA and reads the pixel at the centre, rounding down, so a 5 × 3 picture
// gives pixel (2, 1). Any failure leaves the QColor invalid; whatever was obtained is released
// either way.
QColor heicColourByLibheif(const QByteArray& bytes) {
    QColor colour;
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_memory_without_copy(context, bytes.constData(), size_t(bytes.size()),
                                                   nullptr)
                .code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
                .code == heif_error_Ok) {
        int stride = 0;
        const uint8_t* plane =
            heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        const int x = heif_image_get_width(image, heif_channel_interleaved) / 2;
        const int y = heif_image_get_height(image, heif_channel_interleaved) / 2;
        // Four bytes a pixel; alpha is ignored.
        const uint8_t* pixel = plane + qsizetype(y) * stride + 4 * x;
        colour = QColor(pixel[0], pixel[1], pixel[2]);
    }
    if (image)
        heif_image_release(image);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(context);
    return colour;
}

// One flat colour at `size`, in any format Qt's image writers know.
QByteArray encoded(QSize size, const char* format, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

// A valid PNG signature and header that announce `size` as 8-bit RGB, with the three remaining
// header bytes zero, followed by too little pixel data for any size that is not empty.
QByteArray pngDeclaring(QSize size) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = 8; // bits a sample
    header[9] = 2; // RGB
    // A zlib stream of one empty stored block: far too little for the image.
    const QByteArray data = QByteArray::fromHex("7801010000ffff00000001");
    return QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header) + chunk("IDAT", data) +
           chunk("IEND", {});
}

// A real 16 × 16 JPEG whose frame header is then rewritten to announce `size`, so the
// entropy-coded data cover far less than the header declares. Returns empty bytes if the frame
// marker cannot be found.
QByteArray jpegDeclaring(QSize size, JpegScans scans, JpegColours colours) {
    const bool progressive = scans == JpegScans::Progressive;
    QImage image(QSize(16, 16), QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    // The frame header, baseline FFC0 or progressive FFC2: length,
    // precision, height, width.
    const qsizetype frame = bytes.indexOf(QByteArray::fromHex(progressive ? "ffc2" : "ffc0"));
    if (frame < 0)
        return {};
    // Sizes are written as 16-bit values, so each side must fit in 65535.
    qToBigEndian<quint16>(quint16(size.height()), bytes.data() + frame + 5);
    qToBigEndian<quint16>(quint16(size.width()), bytes.data() + frame + 7);
    // The luma's sampling factors, 2 × 2 as written: 1 × 1 makes the
    // colours' 1 × 1 whole.
    if (colours == JpegColours::Whole)
        bytes[frame + 11] = char(0x11);
    return bytes;
}

// Encodes a real JPEG through libjpeg, pixel by pixel from `colourAt`. Grey takes only the red
// channel. The chroma components keep the 1 × 1 sampling that jpeg_set_defaults gives them, and
// the luma's factors set the ratio: ColoursWhole gives 1 × 1, ColoursHalved 2 × 2, and any other
// colour sampling 2 × 1.
QByteArray jpegCoded(QSize size, JpegSampling sampling, JpegScans scans,
                     const std::function<QRgb(int x, int y)>& colourAt, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // libjpeg allocates `out` and grows it as needed; once the bytes are copied, it is released
    // with free.
    jpeg_mem_dest(&info, &out, &outSize);
    const bool grey = sampling == JpegSampling::Grey;
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (!grey) {
        info.comp_info[0].h_samp_factor = sampling == JpegSampling::ColoursWhole ? 1 : 2;
        info.comp_info[0].v_samp_factor = sampling == JpegSampling::ColoursHalved ? 2 : 1;
    }
    if (scans == JpegScans::Progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(size.width()) * size_t(info.input_components));
    // One scanline at a time; libjpeg advances next_scanline for each one written.
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < size.width(); ++x) {
            const QRgb colour = colourAt(x, y);
            if (grey) {
                row[size_t(x)] = JSAMPLE(qRed(colour));
            } else {
                row[size_t(x) * 3] = JSAMPLE(qRed(colour));
                row[size_t(x) * 3 + 1] = JSAMPLE(qGreen(colour));
                row[size_t(x) * 3 + 2] = JSAMPLE(qBlue(colour));
            }
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

// The picture's four quarters in four distinct colours: red top left, green top right, blue bottom
// left, yellow bottom right. Halves use integer division, so with a width of 5, x = 2 is already
// on the right.
QColor quadrantColour(QSize size, int x, int y) {
    const bool right = x >= size.width() / 2;
    const bool bottom = y >= size.height() / 2;
    if (bottom)
        return right ? QColor(230, 210, 20) : QColor(30, 40, 220);
    return right ? QColor(20, 200, 60) : QColor(220, 30, 40);
}

// libtiff writes to a path, so the file is written in a temporary folder, closed so that
// everything is flushed, and then read back. Three channels, LZW, in strips or in 256 × 256 tiles.
// Any failed write returns empty bytes.
QByteArray tiffQuadrants(QSize size, TiffLayout layout) {
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("q.tiff")));
    TIFF* tiff = TIFFOpen(path.constData(), "w");
    if (!tiff)
        return {};
    const uint32_t width = uint32_t(size.width());
    const uint32_t height = uint32_t(size.height());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.orientation);
    const int bytes = layout.bitsPerSample / 8;
    // The stored pixels from `x` of row `y`, `count` of them, into `out`.
    const auto fill = [&](uint32_t x, uint32_t y, uint32_t count, uchar* out) {
        for (uint32_t i = 0; i < count; ++i) {
            const QColor colour = quadrantColour(size, int(x + i), int(y));
            const int channels[] = {colour.red(), colour.green(), colour.blue()};
            for (int c = 0; c < 3; ++c) {
                uchar* sample = out + (size_t(i) * 3 + c) * bytes;
                if (bytes == 2) {
                    // Multiplying by 257 spreads 0–255 over 0–65535, so 255 becomes 65535. The
                    // sample is copied in native byte order.
                    const quint16 wide = quint16(channels[c] * 257);
                    std::memcpy(sample, &wide, 2);
                } else {
                    *sample = uchar(channels[c]);
                }
            }
        }
    };
    bool written = true;
    if (layout.tiled) {
        const uint32_t side = 256;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
        // Tiles are always whole, so the parts of edge tiles past the picture are cleared to zero
        // before each tile is filled.
        std::vector<uchar> tile(size_t(side) * side * 3 * bytes);
        for (uint32_t ty = 0; ty < height && written; ty += side) {
            for (uint32_t tx = 0; tx < width && written; tx += side) {
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = ty; y < std::min(height, ty + side); ++y)
                    fill(tx, y, std::min(side, width - tx),
                         tile.data() + size_t(y - ty) * side * 3 * bytes);
                written = TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0) >= 0;
            }
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        std::vector<uchar> row(size_t(width) * 3 * bytes);
        for (uint32_t y = 0; y < height && written; ++y) {
            fill(0, y, width, row.data());
            written = TIFFWriteScanline(tiff, row.data(), y, 0) >= 0;
        }
    }
    TIFFClose(tiff);
    QFile file(QString::fromLocal8Bit(path));
    if (!written || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

namespace {

// GIF stores 16-bit values low byte first.
void appendLittleEndian16(QByteArray& bytes, int value) {
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}

// Codes packed from the lowest bit, cut into sub-blocks of 255 bytes.
class GifCodeWriter {
public:
    // Codes are packed from the lowest bit up, and whole bytes leave as soon as they are complete.
    // At most 7 bits stay pending, so a 12-bit code never overflows the 32-bit buffer.
    void write(int code, int bits) {
        m_bits |= quint32(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_bytes.append(char(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    // The last partial byte is flushed, then the bytes are cut into blocks, each led by its length
    // and the last followed by a zero-length block. 300 bytes become 255, 45, 0.
    QByteArray subBlocks() {
        if (m_count > 0)
            m_bytes.append(char(m_bits & 0xff));
        QByteArray blocks;
        for (qsizetype at = 0; at < m_bytes.size(); at += 255) {
            const QByteArray block = m_bytes.mid(at, 255);
            blocks.append(char(block.size()));
            blocks.append(block);
        }
        blocks.append('\0');
        return blocks;
    }

private:
    QByteArray m_bytes;
    quint32 m_bits = 0;
    int m_count = 0;
};

// The frame's indices, in the order given, LZW-coded.
QByteArray gifCodes(int minimumCodeSize, qint64 count, const std::function<int(qint64)>& indexAt) {
    // Indices must lie below `clear`. Codes after clear and end-of-information start at clear + 2,
    // so 0 can mean an empty table slot.
    const int clear = 1 << minimumCodeSize;
    const int symbols = clear;
    constexpr int kCodes = 4096;
    // One slot for each pair of a prefix code and a following index: 4096 × 256 slots when indices
    // take 8 bits.
    std::vector<quint16> table(size_t(kCodes) * size_t(symbols), 0);
    // The slots that were filled, so that a reset clears only those instead of the whole table.
    std::vector<size_t> used;
    GifCodeWriter writer;
    int codeSize = minimumCodeSize + 1;
    int next = clear + 2;
    writer.write(clear, codeSize);
    // With no pixels the stream is just clear followed by end-of-information.
    if (count == 0) {
        writer.write(clear + 1, codeSize);
        return writer.subBlocks();
    }
    int prefix = indexAt(0);
    for (qint64 i = 1; i < count; ++i) {
        const int index = indexAt(i);
        const size_t entry = size_t(prefix) * size_t(symbols) + size_t(index);
        if (table[entry] != 0) {
            prefix = table[entry];
            continue;
        }
        writer.write(prefix, codeSize);
        if (next < kCodes) {
            table[entry] = quint16(next++);
            used.push_back(entry);
            // Widths grow once the next code to be assigned passes the current width's range. With
            // a minimum of 2, codes start at 3 bits with next = 6, and after code 8 is assigned
            // they are 4 bits.
            if (next > (1 << codeSize) && codeSize < 12)
                ++codeSize;
        } else {
            // With all 4096 codes taken, a clear is sent and the table, the next code and the
            // width start over.
            writer.write(clear, codeSize);
            for (const size_t at : used)
                table[at] = 0;
            used.clear();
            next = clear + 2;
            codeSize = minimumCodeSize + 1;
        }
        prefix = index;
    }
    writer.write(prefix, codeSize);
    writer.write(clear + 1, codeSize);
    return writer.subBlocks();
}

// A palette of 1 << bits entries of three bytes each, coloured by gifColour.
QByteArray gifColourTable(int bits) {
    QByteArray table;
    for (int i = 0; i < (1 << bits); ++i) {
        const QColor colour = gifColour(i);
        table.append(char(colour.red()));
        table.append(char(colour.green()));
        table.append(char(colour.blue()));
    }
    return table;
}

} // namespace

QColor gifColour(int index) {
    // A fixed colour for each index: index 0 gives (20, 140, 255), and index 1 gives (57, 231,
    // 254).
    return QColor((index * 37 + 20) % 256, (index * 91 + 140) % 256, 255 - index % 256);
}

// Builds a GIF89a from `layout`, with the palette either global or local to the frame. `indexAt`
// is called with coordinates inside the frame and must return indices below 1 << minimumCodeSize.
QByteArray gif(const GifLayout& layout, const std::function<int(int x, int y)>& indexAt) {
    const int bits = layout.minimumCodeSize;
    QByteArray bytes("GIF89a");
    appendLittleEndian16(bytes, layout.screen.width());
    appendLittleEndian16(bytes, layout.screen.height());
    // The size field in these flags is bits − 1, so the table holds 1 << bits colours.
    bytes.append(char(layout.localColours ? 0x00 : 0x80 | (bits - 1)));
    bytes.append(char(layout.background));
    bytes.append('\0');
    if (!layout.localColours)
        bytes.append(gifColourTable(bits));
    if (layout.transparent >= 0) {
        bytes.append(QByteArray::fromHex("21f90401000000"));
        // The extension's last byte before its terminator is set to the transparent index.
        bytes[bytes.size() - 1] = char(layout.transparent);
        bytes.append('\0');
    }
    const QRect frame = layout.frame;
    bytes.append(',');
    appendLittleEndian16(bytes, frame.x());
    appendLittleEndian16(bytes, frame.y());
    appendLittleEndian16(bytes, frame.width());
    appendLittleEndian16(bytes, frame.height());
    bytes.append(
        char((layout.localColours ? 0x80 | (bits - 1) : 0x00) | (layout.interlaced ? 0x40 : 0x00)));
    if (layout.localColours)
        bytes.append(gifColourTable(bits));
    // The rows in the order they are stored: interlaced, in four passes.
    std::vector<int> rows;
    if (layout.interlaced) {
        // For a height of 10 the rows go 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = first; y < frame.height(); y += step)
                rows.push_back(y);
    } else {
        for (int y = 0; y < frame.height(); ++y)
            rows.push_back(y);
    }
    const qint64 width = frame.width();
    bytes.append(char(bits));
    bytes.append(gifCodes(bits, width * qint64(rows.size()), [&](qint64 i) {
        // Pixel i of the stream lies in column i % width of the i / width-th stored row.
        return indexAt(int(i % width), rows[size_t(i / width)]);
    }));
    // A second frame, which a reader of the first leaves alone.
    bytes.append(QByteArray::fromHex("2c0000000002000200"));
    bytes.append(char(bits));
    // The second frame's pixels are all index 3, which must lie below 1 << bits, so it needs a
    // minimum code size of at least 2.
    bytes.append(gifCodes(bits, 4, [](qint64) { return 3; }));
    bytes.append(';');
    return bytes;
}

// A GIF whose frame declares `frame` but whose data code a single pixel, index 0, at a minimum
// code size of 1.
QByteArray gifDeclaring(QSize screen, QRect frame) {
    QByteArray bytes("GIF89a");
    appendLittleEndian16(bytes, screen.width());
    appendLittleEndian16(bytes, screen.height());
    bytes.append(QByteArray::fromHex("800000ff0000000000"));
    bytes.append(',');
    appendLittleEndian16(bytes, frame.x());
    appendLittleEndian16(bytes, frame.y());
    appendLittleEndian16(bytes, frame.width());
    appendLittleEndian16(bytes, frame.height());
    bytes.append('\0');
    bytes.append(char(1));
    bytes.append(gifCodes(1, 1, [](qint64) { return 0; }));
    bytes.append(';');
    return bytes;
}

} // namespace PictureFiles
