#include "JpegIntegrity.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace JpegIntegrity {

namespace {

struct Checker {
    jpeg_error_mgr manager{};
    std::jmp_buf failed{};
    bool damaged = false;
};

[[noreturn]] void stop(j_common_ptr info) {
    auto* checker = reinterpret_cast<Checker*>(info->err);
    checker->damaged = true;
    std::longjmp(checker->failed, 1);
}

// Level -1 is a warning. Extraneous bytes between markers and similar
// slips of many cameras are not damage to the picture; these are.
void notice(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        reinterpret_cast<Checker*>(info->err)->damaged = true;
        break;
    default:
        break;
    }
}

void silent(j_common_ptr) {}

} // namespace

bool isWhole(const QByteArray& data) {
    if (data.isEmpty())
        return false;
    Checker checker;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&checker.manager);
    checker.manager.error_exit = stop;
    checker.manager.emit_message = notice;
    checker.manager.output_message = silent;
    // As in libjpeg's own example: the decoder's memory, the line too, is
    // its own and freed by jpeg_destroy_decompress, whichever way it ends.
    if (setjmp(checker.failed) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY line =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                  info.output_width * JDIMENSION(info.output_components), 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, line, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !checker.damaged;
}

} // namespace JpegIntegrity
