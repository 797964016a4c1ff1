/*
 * HEIF pictures are read and written through libheif, whose functions are looked up once at run
 * time by heif(). isHeif checks the "ftyp" box before asking libheif, and openPrimary parses the
 * bytes in place into a context and its primary image's handle, which size and read then use. read
 * first tries a row-by-row YCbCr path for opaque 8-bit 4:2:0 pictures and otherwise decodes to
 * RGBA, wrapping libheif's plane and copying or scaling it. write converts the image to RGB or
 * RGBA, copies its rows into a libheif image, encodes it with HEVC and streams the result to a
 * QIODevice through writeToDevice. Each libheif object is owned by a unique_ptr whose deleter
 * calls back through heif().
 */
#include "HeifFormat.h"

#include "BoxAverage.h"
#include "LazyLibrary.h"
#include "YCbCrRows.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <vector>

namespace HeifFormat {

namespace {

// libheif with its codecs, opened the first time a HEIF picture is read or
// written.
struct HeifLibrary {
    // Each field is named after the libheif function that heif() resolves into it; none may be
    // called unless complete is true.
    LAZY_FUNCTION(heif_check_filetype);
    LAZY_FUNCTION(heif_context_alloc);
    LAZY_FUNCTION(heif_context_encode_image);
    LAZY_FUNCTION(heif_context_free);
    LAZY_FUNCTION(heif_context_get_encoder_for_format);
    LAZY_FUNCTION(heif_context_get_primary_image_handle);
    LAZY_FUNCTION(heif_context_read_from_memory_without_copy);
    LAZY_FUNCTION(heif_context_write);
    LAZY_FUNCTION(heif_decode_image);
    LAZY_FUNCTION(heif_encoder_release);
    LAZY_FUNCTION(heif_encoder_set_lossy_quality);
    LAZY_FUNCTION(heif_image_add_plane);
    LAZY_FUNCTION(heif_image_create);
    LAZY_FUNCTION(heif_image_get_plane);
    LAZY_FUNCTION(heif_image_get_chroma_format);
    LAZY_FUNCTION(heif_image_get_height);
    LAZY_FUNCTION(heif_image_get_nclx_color_profile);
    LAZY_FUNCTION(heif_image_get_plane_readonly);
    LAZY_FUNCTION(heif_image_get_width);
    LAZY_FUNCTION(heif_image_handle_get_chroma_bits_per_pixel);
    LAZY_FUNCTION(heif_image_handle_get_height);
    LAZY_FUNCTION(heif_image_handle_get_luma_bits_per_pixel);
    LAZY_FUNCTION(heif_image_handle_get_width);
    LAZY_FUNCTION(heif_image_handle_has_alpha_channel);
    LAZY_FUNCTION(heif_image_handle_release);
    LAZY_FUNCTION(heif_image_release);
    LAZY_FUNCTION(heif_nclx_color_profile_free);
    // Set only when every function above was found, and each public entry point tests it, directly
    // or through openPrimary, before calling any of them.
    bool complete = false;
};

// The lambda runs once, on the first call, under C++'s thread-safe static initialisation. The &&
// chain stops at the first missing symbol and leaves complete false, so a libheif lacking any one
// function is treated as absent rather than half used. The library object is static, so it lives
// for the rest of the program.
const HeifLibrary& heif() {
    static const HeifLibrary library = [] {
        static LazyLibrary file({"libheif.so.1"}, "libheif1");
        HeifLibrary found;
        found.complete = LAZY_RESOLVE(file, found, heif_check_filetype) &&
                         LAZY_RESOLVE(file, found, heif_context_alloc) &&
                         LAZY_RESOLVE(file, found, heif_context_encode_image) &&
                         LAZY_RESOLVE(file, found, heif_context_free) &&
                         LAZY_RESOLVE(file, found, heif_context_get_encoder_for_format) &&
                         LAZY_RESOLVE(file, found, heif_context_get_primary_image_handle) &&
                         LAZY_RESOLVE(file, found, heif_context_read_from_memory_without_copy) &&
                         LAZY_RESOLVE(file, found, heif_context_write) &&
                         LAZY_RESOLVE(file, found, heif_decode_image) &&
                         LAZY_RESOLVE(file, found, heif_encoder_release) &&
                         LAZY_RESOLVE(file, found, heif_encoder_set_lossy_quality) &&
                         LAZY_RESOLVE(file, found, heif_image_add_plane) &&
                         LAZY_RESOLVE(file, found, heif_image_create) &&
                         LAZY_RESOLVE(file, found, heif_image_get_plane) &&
                         LAZY_RESOLVE(file, found, heif_image_get_chroma_format) &&
                         LAZY_RESOLVE(file, found, heif_image_get_height) &&
                         LAZY_RESOLVE(file, found, heif_image_get_nclx_color_profile) &&
                         LAZY_RESOLVE(file, found, heif_image_get_plane_readonly) &&
                         LAZY_RESOLVE(file, found, heif_image_get_width) &&
                         LAZY_RESOLVE(file, found, heif_image_handle_get_chroma_bits_per_pixel) &&
                         LAZY_RESOLVE(file, found, heif_image_handle_get_height) &&
                         LAZY_RESOLVE(file, found, heif_image_handle_get_luma_bits_per_pixel) &&
                         LAZY_RESOLVE(file, found, heif_image_handle_get_width) &&
                         LAZY_RESOLVE(file, found, heif_image_handle_has_alpha_channel) &&
                         LAZY_RESOLVE(file, found, heif_image_handle_release) &&
                         LAZY_RESOLVE(file, found, heif_image_release) &&
                         LAZY_RESOLVE(file, found, heif_nclx_color_profile_free);
        return found;
    }();
    return library;
}

// These run only on objects libheif handed out, which needs complete to be true, so heif() is
// already resolved when they are called.
struct ContextDeleter {
    void operator()(heif_context* context) const { heif().heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif().heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif().heif_image_release(image); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* encoder) const { heif().heif_encoder_release(encoder); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;
using Encoder = std::unique_ptr<heif_encoder, EncoderDeleter>;

bool ok(const heif_error& error) {
    return error.code == heif_error_Ok;
}

// libheif's writer callback: userdata is the QIODevice that write() passes to heif_context_write.
// A short write comes back as an encoding error, which makes heif_context_write fail and write()
// return false. The message strings are literals, so they outlive the call.
heif_error writeToDevice(heif_context*, const void* data, size_t size, void* userdata) {
    auto* device = static_cast<QIODevice*>(userdata);
    if (device->write(static_cast<const char*>(data), qint64(size)) != qint64(size))
        return {heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "write failed"};
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

} // namespace

bool isHeif(const QByteArray& data) {
    // Every HEIF file starts with its "ftyp" box; anything else is not one,
    // and is told apart without opening libheif.
    if (data.size() < 12 || data.mid(4, 4) != "ftyp" || !heif().complete)
        return false;
    // libheif sees at most the first 64 bytes: a 12-byte head passes all 12, a whole file in
    // memory passes only 64.
    return heif().heif_check_filetype(reinterpret_cast<const uint8_t*>(data.constData()),
                                      int(std::min<qsizetype>(data.size(), 64))) ==
           heif_filetype_yes_supported;
}

namespace {

// A file's context and its primary image's handle (released in that order
// reversed, the handle first).
struct Primary {
    Context context;
    Handle handle;
};

// The primary image of the file; none when libheif is missing or the file
// has no image it can read.
std::optional<Primary> openPrimary(const QByteArray& data) {
    if (!heif().complete)
        return std::nullopt;
    // The context reads from memory without a copy and keeps pointing into data, so the QByteArray
    // must outlive the returned Primary; size() and read() both keep it for their whole call.
    Context context(heif().heif_context_alloc());
    if (!context || !ok(heif().heif_context_read_from_memory_without_copy(
                        context.get(), data.constData(), size_t(data.size()), nullptr)))
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (!ok(heif().heif_context_get_primary_image_handle(context.get(), &rawHandle)))
        return std::nullopt;
    // The handle is wrapped only once libheif has filled it, so a failure leaves nothing to
    // release but the context.
    return Primary{std::move(context), Handle(rawHandle)};
}

} // namespace

std::optional<QSize> size(const QByteArray& data) {
    const std::optional<Primary> primary = openPrimary(data);
    if (!primary)
        return std::nullopt;
    // Only the handle's dimensions are read, so no pixel is decoded here.
    return QSize(heif().heif_image_handle_get_width(primary->handle.get()),
                 heif().heif_image_handle_get_height(primary->handle.get()));
}

namespace {

// The colour matrix of a decoded image: its own colour description, else
// libheif's default (BT.601, full range). None for a matrix it does not know.
std::optional<YCbCrRows::Matrix> matrixOf(const heif_image* image) {
    heif_color_profile_nclx* nclx = nullptr;
    if (!ok(heif().heif_image_get_nclx_color_profile(image, &nclx)) || !nclx)
        return YCbCrRows::Matrix{};
    // The profile is freed on both outcomes of matrixFor, including when it knows no such matrix.
    const std::optional<YCbCrRows::Matrix> matrix =
        YCbCrRows::matrixFor(int(nclx->matrix_coefficients), nclx->full_range_flag != 0);
    heif().heif_nclx_color_profile_free(nclx);
    return matrix;
}

// An opaque 8-bit 4:2:0 image, as phones make them, decoded as it is coded
// and turned into RGB a row at a time while it is scaled to `scaledSize`:
// no RGBA copy of its whole size is made. None when the image is of another
// kind or its colour matrix is not known; an empty image when it cannot be
// decoded.
std::optional<QImage> readScaledFromYCbCr(heif_image_handle* handle, QSize size,
                                          QSize scaledSize) {
    // Returning none here makes read() fall back to a full RGBA decode, whereas an empty QImage
    // means the decode itself failed, and read() then gives up without trying again.
    if (heif().heif_image_handle_has_alpha_channel(handle) ||
        heif().heif_image_handle_get_luma_bits_per_pixel(handle) != 8 ||
        heif().heif_image_handle_get_chroma_bits_per_pixel(handle) != 8)
        return std::nullopt;
    heif_image* rawImage = nullptr;
    if (!ok(heif().heif_decode_image(handle, &rawImage, heif_colorspace_YCbCr, heif_chroma_420,
                                     nullptr)))
        return QImage();
    Image decoded(rawImage);
    const std::optional<YCbCrRows::Matrix> matrix = matrixOf(decoded.get());
    // A matrix it does not know, or a chroma layout other than the one asked for, also falls back
    // to the RGBA path rather than failing.
    if (!matrix || heif().heif_image_get_chroma_format(decoded.get()) != heif_chroma_420)
        return std::nullopt;
    int lumaStride = 0;
    int blueStride = 0;
    int redStride = 0;
    const uint8_t* luma =
        heif().heif_image_get_plane_readonly(decoded.get(), heif_channel_Y, &lumaStride);
    const uint8_t* blue =
        heif().heif_image_get_plane_readonly(decoded.get(), heif_channel_Cb, &blueStride);
    const uint8_t* red =
        heif().heif_image_get_plane_readonly(decoded.get(), heif_channel_Cr, &redStride);
    // Colour planes hold one sample per 2 × 2 block, rounded up: a 4033 × 3025 picture needs 2017
    // × 1513. Row y takes colour row y / 2, so the last row, 3024, reads colour row 1512, and the
    // planes are checked to hold at least that many rows and columns.
    const int colourWidth = (size.width() + 1) / 2;
    const int colourHeight = (size.height() + 1) / 2;
    if (!luma || !blue || !red ||
        heif().heif_image_get_width(decoded.get(), heif_channel_Y) != size.width() ||
        heif().heif_image_get_height(decoded.get(), heif_channel_Y) != size.height() ||
        heif().heif_image_get_width(decoded.get(), heif_channel_Cb) < colourWidth ||
        heif().heif_image_get_height(decoded.get(), heif_channel_Cb) < colourHeight ||
        heif().heif_image_get_width(decoded.get(), heif_channel_Cr) < colourWidth ||
        heif().heif_image_get_height(decoded.get(), heif_channel_Cr) < colourHeight)
        return QImage();
    // One RGBA row buffer is reused for every row: for a picture 4032 pixels wide, that is 16128
    // bytes instead of an RGBA copy of the whole image.
    BoxAverage average(size, scaledSize);
    std::vector<uchar> row(size_t(size.width()) * 4);
    for (int y = 0; y < size.height(); ++y) {
        YCbCrRows::toRgba(luma + qsizetype(y) * lumaStride, blue + qsizetype(y / 2) * blueStride,
                          red + qsizetype(y / 2) * redStride, size.width(), *matrix, row.data());
        average.addRow(row.data());
    }
    return average.result();
}

} // namespace

std::optional<QImage> read(const QByteArray& data, QSize scaledSize) {
    const std::optional<Primary> primary = openPrimary(data);
    if (!primary)
        return std::nullopt;
    heif_image_handle* handle = primary->handle.get();
    const int width = heif().heif_image_handle_get_width(handle);
    const int height = heif().heif_image_handle_get_height(handle);
    // Sizes of zero or below are turned away before any decode or allocation.
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // The row path is tried only when a different, valid size is asked for; at full size the RGBA
    // decode below is used directly.
    if (scaledSize.isValid() && scaledSize != QSize(width, height)) {
        if (std::optional<QImage> image =
                readScaledFromYCbCr(handle, QSize(width, height), scaledSize)) {
            if (image->isNull())
                return std::nullopt;
            return image;
        }
    }
    heif_image* rawImage = nullptr;
    if (!ok(heif().heif_decode_image(handle, &rawImage, heif_colorspace_RGB,
                                     heif_chroma_interleaved_RGBA, nullptr)))
        return std::nullopt;
    Image decoded(rawImage);
    int stride = 0;
    const uint8_t* plane =
        heif().heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    // The view below is built from the handle's width and height, so the decoded plane must match
    // them exactly.
    if (!plane || heif().heif_image_get_width(decoded.get(), heif_channel_interleaved) != width ||
        heif().heif_image_get_height(decoded.get(), heif_channel_interleaved) != height)
        return std::nullopt;
    // The decoded pixels are looked at in place: only the image handed back
    // is a copy, at its final size, scaled a few rows at a time.
    const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    // The view points into libheif's memory, which is released when decoded goes out of scope at
    // return, so either branch yields a new image that owns its pixels.
    QImage image = scaledSize.isValid() && scaledSize != view.size()
                       ? BoxAverage::scaled(view, scaledSize)
                       : view.copy();
    if (image.isNull())
        return std::nullopt;
    return image;
}

bool write(const QImage& image, int quality, QIODevice& device) {
    if (image.isNull() || !heif().complete)
        return false;
    // Alpha decides both the Qt format and the libheif chroma below, so that 4 or 3 bytes per
    // pixel match on both sides.
    const bool alpha = image.hasAlphaChannel();
    const QImage source =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    Context context(heif().heif_context_alloc());
    if (!context)
        return false;
    heif_encoder* rawEncoder = nullptr;
    if (!ok(heif().heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC,
                                                       &rawEncoder)))
        return false;
    Encoder encoder(rawEncoder);
    // Out-of-range qualities are pinned: 150 becomes 100 and -5 becomes 0.
    if (!ok(heif().heif_encoder_set_lossy_quality(encoder.get(), std::clamp(quality, 0, 100))))
        return false;
    heif_image* rawImage = nullptr;
    if (!ok(heif().heif_image_create(
            source.width(), source.height(), heif_colorspace_RGB,
            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage)))
        return false;
    Image picture(rawImage);
    if (!ok(heif().heif_image_add_plane(picture.get(), heif_channel_interleaved, source.width(),
                                        source.height(), 8)))
        return false;
    int stride = 0;
    uint8_t* plane = heif().heif_image_get_plane(picture.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return false;
    // QImage lines are padded to 4 bytes and libheif's stride is its own, so only each row's
    // pixels are copied, one row at a time: a 3-pixel RGB row copies 9 bytes out of a 12-byte
    // line.
    const size_t rowBytes = size_t(source.width()) * (alpha ? 4 : 3);
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, source.constScanLine(y), rowBytes);
    // Encoding only adds the picture to the context; nothing reaches the device until
    // heif_context_write.
    if (!ok(heif().heif_context_encode_image(context.get(), picture.get(), encoder.get(), nullptr,
                                             nullptr)))
        return false;
    // The device travels to writeToDevice as its userdata, and the result is false if any write
    // falls short.
    heif_writer writer{1, &writeToDevice};
    return ok(heif().heif_context_write(context.get(), &writer, &device));
}

} // namespace HeifFormat
