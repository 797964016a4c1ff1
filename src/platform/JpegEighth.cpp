#include "JpegEighth.h"

#include "BoxAverage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace JpegEighth {

namespace {

// What of a compact array's window is written back when it moves.
enum class Window { Unwritten, Averages, OtherCoefficients };

// The coefficients of one component, in place of libjpeg's own array of
// them: every block whole, or compact.
struct CoefficientArray {
    JDIMENSION blocksPerRow = 0;
    JDIMENSION rows = 0;
    JDIMENSION maxAccess = 0;
    bool whole = false;
    // Whole: every row; compact: the rows handed out last (the window).
    JBLOCK* blocks = nullptr;
    JBLOCKROW* rowPointers = nullptr;
    // Compact: each block's first coefficient, and a bit for each of its
    // other coefficients that is not zero.
    JCOEF* averages = nullptr;
    quint64* nonzero = nullptr;
    JDIMENSION windowStart = 0;
    JDIMENSION windowRows = 0;
    Window window = Window::Unwritten;
};

struct Decoder {
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    bool damaged = false;
    jpeg_decompress_struct info{};
    bool created = false;
    // One for each component, in the order libjpeg asks for them.
    std::array<CoefficientArray, MAX_COMPONENTS> arrays{};
    int requested = 0;

    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder() {
        if (created)
            jpeg_destroy_decompress(&info);
        for (CoefficientArray& array : arrays) {
            std::free(array.blocks);
            std::free(array.rowPointers);
            std::free(array.averages);
            std::free(array.nonzero);
        }
    }
};

Decoder& decoderOf(j_common_ptr info) {
    return *static_cast<Decoder*>(info->client_data);
}

[[noreturn]] void stopDecoding(j_common_ptr info) {
    Decoder& decoder = decoderOf(info);
    decoder.damaged = true;
    std::longjmp(decoder.failed, 1);
}

[[noreturn]] void failWith(j_common_ptr info, int code) {
    info->err->msg_code = code;
    (*info->err->error_exit)(info);
    std::abort();
}

// Level -1 is a warning; these ones are damage to the picture.
void noticeDamage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        decoderOf(info).damaged = true;
        break;
    default:
        break;
    }
}

void silence(j_common_ptr) {}

JDIMENSION roundedUp(JDIMENSION value, int multiple) {
    return (value + JDIMENSION(multiple) - 1) / JDIMENSION(multiple) * JDIMENSION(multiple);
}

// Whether a component is drawn one pixel a block, from its blocks' first
// coefficients alone: libjpeg's decoder at an eighth draws a component of
// colours at half the width and height from 2 × 2 of its coefficients
// instead of enlarging it.
bool drawnFromAverages(const jpeg_component_info& component) {
    return component.DCT_scaled_size == 1;
}

// The blocks of `component` libjpeg's decoder asks an array of, across and
// down: whole units of its sampling factors.
JDIMENSION blocksAcross(const jpeg_component_info& component) {
    return roundedUp(component.width_in_blocks, component.h_samp_factor);
}

JDIMENSION blocksDown(const jpeg_component_info& component) {
    return roundedUp(component.height_in_blocks, component.v_samp_factor);
}

constexpr qint64 kCompactBlockBytes = qint64(sizeof(JCOEF) + sizeof(quint64));

jvirt_barray_ptr requestArray(j_common_ptr common, int, boolean, JDIMENSION blocksPerRow,
                              JDIMENSION rows, JDIMENSION maxAccess) {
    Decoder& decoder = decoderOf(common);
    if (decoder.requested >= MAX_COMPONENTS || maxAccess == 0 || rows == 0)
        failWith(common, JERR_BAD_VIRTUAL_ACCESS);
    // The decoder asks for more rows at a time than a small picture has
    // (five units of a progressive file's sampling); it never reaches past
    // the last row, so no access is larger than the array.
    maxAccess = std::min(maxAccess, rows);
    const int index = decoder.requested++;
    CoefficientArray& array = decoder.arrays[size_t(index)];
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    const jpeg_component_info* component =
        index < info->num_components ? &info->comp_info[index] : nullptr;
    array.blocksPerRow = blocksPerRow;
    array.rows = rows;
    array.maxAccess = maxAccess;
    // Kept whole unless it is surely the component it is asked for.
    array.whole = !component || !drawnFromAverages(*component) ||
                  blocksAcross(*component) != blocksPerRow || blocksDown(*component) != rows;
    const size_t blocks = size_t(blocksPerRow) * rows;
    array.rowPointers = static_cast<JBLOCKROW*>(std::calloc(maxAccess, sizeof(JBLOCKROW)));
    if (array.whole) {
        array.blocks = static_cast<JBLOCK*>(std::calloc(blocks, sizeof(JBLOCK)));
    } else {
        array.blocks =
            static_cast<JBLOCK*>(std::calloc(size_t(blocksPerRow) * maxAccess, sizeof(JBLOCK)));
        array.averages = static_cast<JCOEF*>(std::calloc(blocks, sizeof(JCOEF)));
        array.nonzero = static_cast<quint64*>(std::calloc(blocks, sizeof(quint64)));
    }
    if (!array.rowPointers || !array.blocks ||
        (!array.whole && (!array.averages || !array.nonzero)))
        failWith(common, JERR_OUT_OF_MEMORY);
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

void writeBack(CoefficientArray& array) {
    const size_t first = size_t(array.windowStart) * array.blocksPerRow;
    const size_t count = size_t(array.windowRows) * array.blocksPerRow;
    if (array.window == Window::Averages) {
        for (size_t i = 0; i < count; ++i)
            array.averages[first + i] = array.blocks[i][0];
    } else if (array.window == Window::OtherCoefficients) {
        for (size_t i = 0; i < count; ++i) {
            quint64 bits = 0;
            for (int k = 1; k < DCTSIZE2; ++k)
                bits |= quint64(array.blocks[i][k] != 0) << k;
            array.nonzero[first + i] = bits;
        }
    }
    array.window = Window::Unwritten;
}

JBLOCKARRAY accessArray(j_common_ptr common, jvirt_barray_ptr pointer, JDIMENSION start,
                        JDIMENSION count, boolean writable) {
    CoefficientArray& array = *reinterpret_cast<CoefficientArray*>(pointer);
    if (start > array.rows || count > array.rows - start || count > array.maxAccess)
        failWith(common, JERR_BAD_VIRTUAL_ACCESS);
    if (array.whole) {
        for (JDIMENSION row = 0; row < count; ++row)
            array.rowPointers[row] = array.blocks + size_t(start + row) * array.blocksPerRow;
        return array.rowPointers;
    }
    writeBack(array);
    // A progressive JPEG's scans of the other coefficients read those of a
    // block that are not zero differently (and leave the first alone); its
    // other scans, and drawing, want the first coefficient only.
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    const bool others = writable && info->progressive_mode && info->Ss > 0;
    const size_t first = size_t(start) * array.blocksPerRow;
    const size_t blocks = size_t(count) * array.blocksPerRow;
    std::memset(array.blocks, 0, blocks * sizeof(JBLOCK));
    for (size_t i = 0; i < blocks; ++i) {
        if (others) {
            for (quint64 bits = array.nonzero[first + i]; bits != 0; bits &= bits - 1)
                array.blocks[i][std::countr_zero(bits)] = 1;
        } else {
            array.blocks[i][0] = array.averages[first + i];
        }
    }
    for (JDIMENSION row = 0; row < count; ++row)
        array.rowPointers[row] = array.blocks + size_t(row) * array.blocksPerRow;
    array.windowStart = start;
    array.windowRows = count;
    array.window = !writable ? Window::Unwritten
                   : others  ? Window::OtherCoefficients
                             : Window::Averages;
    return array.rowPointers;
}

// Makes `decoder` read `data` with these arrays and reads its header,
// asking for an eighth of its size. Call after setjmp on its `failed`.
void startReading(Decoder& decoder, const QByteArray& data) {
    decoder.info.err = jpeg_std_error(&decoder.errors);
    decoder.errors.error_exit = stopDecoding;
    decoder.errors.emit_message = noticeDamage;
    decoder.errors.output_message = silence;
    decoder.info.client_data = &decoder;
    jpeg_create_decompress(&decoder.info);
    decoder.created = true;
    decoder.info.mem->request_virt_barray = requestArray;
    decoder.info.mem->access_virt_barray = accessArray;
    jpeg_mem_src(&decoder.info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&decoder.info, TRUE);
    decoder.info.scale_num = 1;
    decoder.info.scale_denom = 8;
    // Estimating coefficients a scan has not given yet would read them.
    decoder.info.do_block_smoothing = FALSE;
}

} // namespace

QSize eighthOf(QSize size) {
    return QSize((size.width() + 7) / 8, (size.height() + 7) / 8);
}

std::optional<qint64> heldBytes(const QByteArray& data) {
    if (data.isEmpty())
        return std::nullopt;
    Decoder decoder;
    if (setjmp(decoder.failed) != 0)
        return std::nullopt;
    startReading(decoder, data);
    jpeg_calc_output_dimensions(&decoder.info);
    if (!jpeg_has_multiple_scans(&decoder.info))
        return 0;
    qint64 bytes = 0;
    for (int i = 0; i < decoder.info.num_components; ++i) {
        const jpeg_component_info& component = decoder.info.comp_info[i];
        const qint64 blocks = qint64(blocksAcross(component)) * blocksDown(component);
        bytes +=
            blocks * (drawnFromAverages(component) ? kCompactBlockBytes : qint64(sizeof(JBLOCK)));
    }
    return bytes;
}

bool isWhole(const QByteArray& data) {
    if (data.isEmpty())
        return false;
    Decoder decoder;
    std::vector<JSAMPLE> line;
    if (setjmp(decoder.failed) != 0)
        return false;
    startReading(decoder, data);
    decoder.info.dct_method = JDCT_IFAST;
    decoder.info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&decoder.info);
    line.resize(size_t(decoder.info.output_width) * size_t(decoder.info.output_components));
    JSAMPROW row = line.data();
    while (decoder.info.output_scanline < decoder.info.output_height)
        jpeg_read_scanlines(&decoder.info, &row, 1);
    jpeg_finish_decompress(&decoder.info);
    return !decoder.damaged;
}

Result readInto(const QByteArray& data, QSize size) {
    if (data.isEmpty() || size.isEmpty())
        return {};
    Decoder decoder;
    std::vector<JSAMPLE> line;
    std::optional<BoxAverage> average;
    if (setjmp(decoder.failed) != 0)
        return {};
    startReading(decoder, data);
    bool cmyk = false;
    switch (decoder.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        decoder.info.out_color_space = JCS_EXT_RGBA;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        decoder.info.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        return {Outcome::Unsupported, {}};
    }
    jpeg_start_decompress(&decoder.info);
    const QSize eighth(int(decoder.info.output_width), int(decoder.info.output_height));
    if (decoder.info.output_components != 4 || size.width() > eighth.width() ||
        size.height() > eighth.height())
        return {};
    average.emplace(eighth, size);
    line.resize(size_t(eighth.width()) * 4);
    JSAMPROW row = line.data();
    while (decoder.info.output_scanline < decoder.info.output_height) {
        if (jpeg_read_scanlines(&decoder.info, &row, 1) != 1)
            return {};
        if (cmyk) {
            // Inverted, as Adobe writes it and Qt's reader takes it.
            for (JSAMPLE* pixel = row; pixel < row + line.size(); pixel += 4) {
                const int k = pixel[3];
                pixel[0] = JSAMPLE(k * pixel[0] / 255);
                pixel[1] = JSAMPLE(k * pixel[1] / 255);
                pixel[2] = JSAMPLE(k * pixel[2] / 255);
                pixel[3] = 255;
            }
        }
        average->addRow(row);
    }
    jpeg_finish_decompress(&decoder.info);
    if (decoder.damaged)
        return {};
    QImage image = average->result();
    if (image.isNull())
        return {};
    return {Outcome::Read, std::move(image)};
}

} // namespace JpegEighth
