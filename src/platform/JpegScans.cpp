/*
 * Reads only a JPEG's header with libjpeg and, when the image has several scans, adds up each
 * component's samples per pixel against the most densely sampled component, then multiplies by a
 * coefficient's size. Any libjpeg error jumps back to the setjmp point, which destroys the
 * decompressor and answers none.
 */
#include "JpegScans.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace JpegScans {

namespace {

// The manager must stay first: libjpeg hands back only its address, which giveUp casts to the
// whole struct to reach the jump buffer.
struct HeaderReader {
    jpeg_error_mgr manager{};
    std::jmp_buf failed{};
};

// Takes the place of libjpeg's default error exit, which would end the process.
[[noreturn]] void giveUp(j_common_ptr info) {
    std::longjmp(reinterpret_cast<HeaderReader*>(info->err)->failed, 1);
}

void quiet(j_common_ptr) {}

} // namespace

std::optional<double> multiScanBytesPerPixel(const QByteArray& data) {
    if (data.isEmpty())
        return std::nullopt;
    HeaderReader reader;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&reader.manager);
    reader.manager.error_exit = giveUp;
    reader.manager.output_message = quiet;
    if (setjmp(reader.failed) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    // Reading the header stops at the first scan: nothing is decoded yet,
    // but each component's sampling is known.
    std::optional<double> bytes;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && jpeg_has_multiple_scans(&info)) {
        double samples = 0;
        for (int component = 0; component < info.num_components; ++component) {
            const jpeg_component_info& c = info.comp_info[component];
            // For 4:2:0 colour, Y at 2×2 of a 2×2 maximum gives 1, and Cb and Cr at 1×1 give 0.25
            // each: 1.5 samples, 3 bytes with a two-byte JCOEF.
            samples += double(c.h_samp_factor) * c.v_samp_factor /
                       (double(info.max_h_samp_factor) * info.max_v_samp_factor);
        }
        bytes = samples * double(sizeof(JCOEF));
    }
    jpeg_destroy_decompress(&info);
    return bytes;
}

} // namespace JpegScans
