// duderud-pdf-page: the first page of a PDF (or of a drawing file saved as
// PDF under another extension) rendered at 72 dots an inch into a box, for
// the picture reader. The PDF engine may run forever or ask for any amount of memory on
// a damaged or hostile file, so the reader runs it in this process of its
// own, under a time limit, and takes nothing back but the pixels; here it
// is held to a memory and a processor-time limit too, and ends with the
// program that started it.
//
//   duderud-pdf-page WIDTH HEIGHT < FILE
//
// The PDF is its standard input, a file (the reader hands it one with no
// name, so that no copy of it outlives the reader). WIDTH and HEIGHT 0
// render the page whole. On success it writes
// "WIDTH HEIGHT\n" and the rows of ARGB32 pixels as the engine draws them
// (in this machine's byte order) to its standard output and ends with 0; it
// ends with 1 when the file is no PDF it can render, 2 when its first page
// has more pixels than the largest picture, 64 when called wrongly.
#include "ImageCodec.h"
#include "PictureBox.h"

#include <QGuiApplication>
#include <QImage>
#include <QPdfDocument>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRendered = 0;
constexpr int kUnreadable = 1;
constexpr int kTooLarge = 2;
constexpr int kUsage = 64;

// The memory the engine may ask for beyond what this process holds when it
// starts: a whole page of the largest picture (400 MB) and the engine's
// copies of what the page draws.
constexpr rlim_t kMemoryBeyondStart = rlim_t(1) << 30;
// Processor time, in seconds: a backstop should the reader not end it.
constexpr rlim_t kProcessorSeconds = 60;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// This process's address space, in bytes, from /proc/self/statm.
rlim_t addressSpace() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    return read ? rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) : 0;
}

void limitItself() {
    // Ends when the program that started it ends, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit cpu{kProcessorSeconds, kProcessorSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    // AddressSanitizer reserves terabytes of address space for itself.
    if (!kAddressSanitizer) {
        const rlim_t limit = addressSpace() + kMemoryBeyondStart;
        const rlimit memory{limit, limit};
        setrlimit(RLIMIT_AS, &memory);
    }
}

bool positive(const char* text, int& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < 0 || number > 65535)
        return false;
    value = int(number);
    return true;
}

// Ends at once with `code`, whatever is still held: nothing needs undoing,
// and a leak check at the end (under the sanitizers) would take the PDF
// engine's caches for leaks and change the code.
[[noreturn]] void finish(int code) {
    std::fflush(stdout);
    std::_Exit(code);
}

} // namespace

int main(int argc, char** argv) {
    const pid_t starter = getppid();
    limitItself();
    if (getppid() != starter)
        finish(kUnreadable);
    int width = 0;
    int height = 0;
    if (argc != 3 || !positive(argv[1], width) || !positive(argv[2], height))
        finish(kUsage);
    // It shows nothing: no display is needed or opened.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QSize box = width > 0 && height > 0 ? QSize(width, height) : QSize();

    QPdfDocument document;
    if (document.load(QStringLiteral("/proc/self/fd/0")) != QPdfDocument::Error::None ||
        document.pageCount() < 1)
        finish(kUnreadable);
    const QSizeF points = document.pagePointSize(0);
    if (!(points.width() > 0 && points.height() > 0) || points.width() > 1e6 ||
        points.height() > 1e6)
        finish(kUnreadable);
    const QSize pixels(std::max(1, int(std::ceil(points.width()))),
                       std::max(1, int(std::ceil(points.height()))));
    if (qint64(pixels.width()) * pixels.height() > ImageCodec::kLargestPicturePixels)
        finish(kTooLarge);
    const QImage page =
        document.render(0, PictureBox::fitted(pixels, box)).convertToFormat(QImage::Format_ARGB32);
    if (page.isNull())
        finish(kUnreadable);
    std::printf("%d %d\n", page.width(), page.height());
    for (int y = 0; y < page.height(); ++y) {
        if (std::fwrite(page.constScanLine(y), 4, size_t(page.width()), stdout) !=
            size_t(page.width()))
            finish(kUnreadable);
    }
    finish(std::fflush(stdout) == 0 ? kRendered : kUnreadable);
}
