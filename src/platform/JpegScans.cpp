#include "JpegScans.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace JpegScans {

namespace {

struct HeaderReader {
    jpeg_error_mgr manager{};
    std::jmp_buf failed{};
};

[[noreturn]] void giveUp(j_common_ptr info) {
    std::longjmp(reinterpret_cast<HeaderReader*>(info->err)->failed, 1);
}

void quiet(j_common_ptr) {}

} // namespace

bool hasMultipleScans(const QByteArray& data) {
    if (data.isEmpty())
        return false;
    HeaderReader reader;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&reader.manager);
    reader.manager.error_exit = giveUp;
    reader.manager.output_message = quiet;
    if (setjmp(reader.failed) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    // Reading the header stops at the first scan: nothing is decoded yet.
    const bool multiple =
        jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && jpeg_has_multiple_scans(&info);
    jpeg_destroy_decompress(&info);
    return multiple;
}

} // namespace JpegScans
