// Feeds arbitrary bytes to the picture reader as a paste or a drop reaches
// it: the bytes of a file whose format is found from the bytes, read into
// the 512 × 512 box a day's picture is stored in. A picture it hands back
// must fit that box; run under -rss_limit_mb and -timeout, an input that
// makes it ask for unbounded memory or time is a finding too. A PDF is
// rendered by a process of its own (duderud-pdf-page), given 3 seconds here
// so that twice that (libFuzzer runs an input again when it suspects a leak)
// stays within the timeout: a page its engine never finishes is refused, as
// in the program.
#include "ImageCodec.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Qt's image plugins and QtPdf want an application, as in the program.
    static const bool setUp = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_picture_reader";
        static char* argv[] = {name, nullptr};
        static QGuiApplication application(argc, argv);
        ImageCodec::setDocumentPageTimeLimit(3000);
        return true;
    }();
    (void)setUp;
    const QSize box(512, 512);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ImageCodec::ReadResult read = ImageCodec::readPicture(bytes, box);
    if (read.image && (read.image->isNull() || read.image->width() > box.width() ||
                       read.image->height() > box.height()))
        std::abort();
    if (!read.image && read.failure == ImageCodec::ReadFailure::TooLarge &&
        read.largestPixels <= 0)
        std::abort();
    return 0;
}
