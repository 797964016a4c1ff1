#include "GifStrips.h"

#include "BoxAverage.h"

#include <QRgb>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace GifStrips {

namespace {

// Codes are at most 12 bits wide, so the table of strings has 4096 entries.
constexpr int kLargestCodeBits = 12;
constexpr int kCodes = 1 << kLargestCodeBits;
// A frame's codes start at least this many bits wide, less one.
constexpr int kLargestMinimumCodeSize = kLargestCodeBits - 1;

// What a GIF says before its first frame's codes, and that frame's place.
struct Head {
    QSize declaredScreen;
    std::vector<QRgb> globalColours;
    int background = -1; // with global colours only
    int transparent = -1;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    std::vector<QRgb> localColours;
    int minimumCodeSize = 0;
    qint64 codesAt = 0; // the first data sub-block's size byte
    Layout layout;
};

int littleEndian16(const QByteArray& bytes, int at) {
    return quint8(bytes[at]) | quint8(bytes[at + 1]) << 8;
}

bool readColours(QIODevice& device, int count, std::vector<QRgb>& colours) {
    const QByteArray bytes = device.read(qint64(count) * 3);
    if (bytes.size() != qsizetype(count) * 3)
        return false;
    colours.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        colours[size_t(i)] =
            qRgb(quint8(bytes[3 * i]), quint8(bytes[3 * i + 1]), quint8(bytes[3 * i + 2]));
    return true;
}

// Passes the data sub-blocks of an extension up to the empty one ending them.
bool skipSubBlocks(QIODevice& device) {
    for (;;) {
        char size = 0;
        if (!device.getChar(&size))
            return false;
        if (size == 0)
            return true;
        if (device.read(quint8(size)).size() != quint8(size))
            return false;
    }
}

std::optional<Head> readHead(QIODevice& device) {
    if (!device.seek(0))
        return std::nullopt;
    const QByteArray screen = device.read(13);
    if (screen.size() < 13 || !isGif(screen))
        return std::nullopt;
    Head head;
    head.declaredScreen = QSize(littleEndian16(screen, 6), littleEndian16(screen, 8));
    const quint8 screenFlags = quint8(screen[10]);
    if (screenFlags & 0x80) {
        if (!readColours(device, 2 << (screenFlags & 7), head.globalColours))
            return std::nullopt;
        head.background = quint8(screen[11]);
    }
    // Extensions up to the first frame; the last graphic control before it
    // says which of its colours is transparent.
    for (;;) {
        char introducer = 0;
        if (!device.getChar(&introducer))
            return std::nullopt;
        if (introducer == ',')
            break;
        char label = 0;
        if (introducer != '!' || !device.getChar(&label))
            return std::nullopt;
        if (label == '\xf9') {
            char size = 0;
            if (!device.getChar(&size))
                return std::nullopt;
            if (size == 0)
                continue;
            const QByteArray control = device.read(quint8(size));
            if (control.size() != quint8(size))
                return std::nullopt;
            head.transparent =
                control.size() >= 4 && (quint8(control[0]) & 1) ? quint8(control[3]) : -1;
        }
        if (!skipSubBlocks(device))
            return std::nullopt;
    }
    const QByteArray frame = device.read(9);
    if (frame.size() < 9)
        return std::nullopt;
    head.left = littleEndian16(frame, 0);
    head.top = littleEndian16(frame, 2);
    head.width = littleEndian16(frame, 4);
    head.height = littleEndian16(frame, 6);
    const quint8 frameFlags = quint8(frame[8]);
    head.interlaced = frameFlags & 0x40;
    if ((frameFlags & 0x80) && !readColours(device, 2 << (frameFlags & 7), head.localColours))
        return std::nullopt;
    char minimumCodeSize = 0;
    if (!device.getChar(&minimumCodeSize) || minimumCodeSize < 1 ||
        minimumCodeSize > kLargestMinimumCodeSize)
        return std::nullopt;
    head.minimumCodeSize = minimumCodeSize;
    head.codesAt = device.pos();

    // A screen of no width or height takes the frame's.
    const int width =
        head.declaredScreen.width() > 0 ? head.declaredScreen.width() : head.left + head.width;
    const int height =
        head.declaredScreen.height() > 0 ? head.declaredScreen.height() : head.top + head.height;
    if (width <= 0 || height <= 0)
        return std::nullopt;
    head.layout.picture = QSize(width, height);
    head.layout.frame = QSize(head.width, head.height);
    return head;
}

// The pixels of a frame from its codes, from a given place in the file:
// several may read the same codes from their own places, each keeping its
// own position, table of strings and bytes read ahead.
class Codes {
public:
    Codes(QIODevice& device, qint64 at, int minimumCodeSize)
        : m_device(device), m_at(at), m_minimumCodeSize(minimumCodeSize),
          m_clear(1 << minimumCodeSize) {
        restart();
    }

    // The next `count` colour indices into `out`; fewer once the codes end
    // or one is damaged.
    int read(quint16* out, int count) {
        int produced = 0;
        while (produced < count) {
            if (m_pending > 0) {
                const int taken = std::min(m_pending, count - produced);
                for (int i = 0; i < taken; ++i)
                    out[produced + i] = m_string[size_t(m_pending - 1 - i)];
                m_pending -= taken;
                produced += taken;
                continue;
            }
            if (m_ended || !decodeOne())
                break;
        }
        return produced;
    }

    // Passes `count` indices; false when the codes end first.
    bool skip(qint64 count) {
        std::array<quint16, 4096> scratch;
        while (count > 0) {
            const int asked = int(std::min<qint64>(count, qint64(scratch.size())));
            if (read(scratch.data(), asked) != asked)
                return false;
            count -= asked;
        }
        return true;
    }

private:
    void restart() {
        m_codeSize = m_minimumCodeSize + 1;
        m_next = m_clear + 2;
        m_previous = -1;
    }

    // The next byte of the file, read ahead in chunks; -1 at its end.
    int fileByte() {
        if (m_chunkAt == m_chunk.size()) {
            if (!m_device.seek(m_at))
                return -1;
            m_chunk = m_device.read(16 * 1024);
            m_chunkAt = 0;
            m_at += m_chunk.size();
            if (m_chunk.isEmpty())
                return -1;
        }
        return quint8(m_chunk[m_chunkAt++]);
    }

    // The next byte of the codes' sub-blocks; -1 after the last.
    int codeByte() {
        while (m_blockLeft == 0) {
            const int size = fileByte();
            if (size <= 0)
                return -1;
            m_blockLeft = size;
        }
        --m_blockLeft;
        return fileByte();
    }

    int nextCode() {
        while (m_bitCount < m_codeSize) {
            const int byte = codeByte();
            if (byte < 0)
                return -1;
            m_bits |= quint32(byte) << m_bitCount;
            m_bitCount += 8;
        }
        const int code = int(m_bits & ((1u << m_codeSize) - 1));
        m_bits >>= m_codeSize;
        m_bitCount -= m_codeSize;
        return code;
    }

    // Decodes codes up to the next string of pixels, left reversed in
    // m_string; false once there are none.
    bool decodeOne() {
        for (;;) {
            int code = nextCode();
            if (code < 0 || code == m_clear + 1) {
                m_ended = true;
                return false;
            }
            if (code == m_clear) {
                restart();
                continue;
            }
            if (m_previous < 0) {
                // The first code after a clear is a colour of its own.
                if (code > m_clear) {
                    m_ended = true;
                    return false;
                }
                m_string[0] = quint16(code);
                m_pending = 1;
                m_first = quint16(code);
                m_previous = code;
                return true;
            }
            if (code > m_next || (code == m_next && m_next == kCodes)) {
                m_ended = true;
                return false;
            }
            const int read = code;
            int length = 0;
            if (code == m_next) {
                // A string not yet in the table: the previous one and its
                // own first pixel.
                m_string[size_t(length++)] = m_first;
                code = m_previous;
            }
            // Every entry's prefix is an earlier entry, so this ends.
            while (code > m_clear) {
                m_string[size_t(length++)] = m_suffix[size_t(code)];
                code = m_prefix[size_t(code)];
            }
            m_string[size_t(length++)] = quint16(code);
            m_first = quint16(code);
            m_pending = length;
            if (m_next < kCodes) {
                m_prefix[size_t(m_next)] = quint16(m_previous);
                m_suffix[size_t(m_next)] = m_first;
                ++m_next;
                if (m_next >= (1 << m_codeSize) && m_codeSize < kLargestCodeBits)
                    ++m_codeSize;
            }
            m_previous = read;
            return true;
        }
    }

    QIODevice& m_device;
    qint64 m_at;
    QByteArray m_chunk;
    qsizetype m_chunkAt = 0;
    int m_blockLeft = 0;
    quint32 m_bits = 0;
    int m_bitCount = 0;
    const int m_minimumCodeSize;
    const int m_clear;
    int m_codeSize = 0;
    int m_next = 0;
    int m_previous = -1;
    quint16 m_first = 0;
    bool m_ended = false;
    std::array<quint16, kCodes> m_prefix{};
    std::array<quint16, kCodes> m_suffix{};
    // The string being handed out, last pixel first, and how much is left.
    std::array<quint16, kCodes + 1> m_string{};
    int m_pending = 0;
};

// An interlaced frame's rows come in four passes: every eighth from the
// first, every eighth from the fifth, every fourth from the third, then
// every second from the second.
int passOf(int row) {
    if (row % 8 == 0)
        return 0;
    if (row % 8 == 4)
        return 1;
    return row % 4 == 2 ? 2 : 3;
}

qint64 rowsBeforePass(int pass, int height) {
    const qint64 rows[] = {(height + 7) / 8, (height + 3) / 8, (height + 1) / 4, height / 2};
    qint64 before = 0;
    for (int p = 0; p < pass; ++p)
        before += rows[p];
    return before;
}

using Rgba = std::array<uchar, 4>;

Rgba rgba(QRgb colour, uchar alpha) {
    return {uchar(qRed(colour)), uchar(qGreen(colour)), uchar(qBlue(colour)), alpha};
}

} // namespace

bool isGif(const QByteArray& head) {
    return head.startsWith("GIF87a") || head.startsWith("GIF89a");
}

std::optional<Layout> layout(QIODevice& device) {
    const std::optional<Head> head = readHead(device);
    if (!head)
        return std::nullopt;
    return head->layout;
}

std::optional<QImage> readInto(QIODevice& device, QSize target) {
    const std::optional<Head> head = readHead(device);
    if (!head)
        return std::nullopt;
    const QSize picture = head->layout.picture;
    if (target.isEmpty() || target.width() > picture.width() || target.height() > picture.height())
        return std::nullopt;

    // A colour for each index. Without a transparent colour the picture is
    // opaque: an index past the colours is white, and with no colours at
    // all every pixel is black. With one, those are transparent.
    const bool transparency = head->transparent >= 0;
    const uchar opaque = 255;
    const uchar none = transparency ? 0 : opaque;
    const std::vector<QRgb>& colours =
        head->localColours.empty() ? head->globalColours : head->localColours;
    const Rgba missing = colours.empty() ? Rgba{0, 0, 0, none} : Rgba{255, 255, 255, none};
    std::vector<Rgba> colourOf(size_t(kCodes), missing);
    for (size_t i = 0; i < colours.size(); ++i)
        colourOf[i] = rgba(colours[i], opaque);
    if (transparency)
        colourOf[size_t(head->transparent)] = Rgba{0, 0, 0, 0};

    // The screen around a frame that does not cover it.
    const bool covered = head->left == 0 && head->top == 0 && head->width >= picture.width() &&
                         head->height >= picture.height();
    Rgba background{0, 0, 0, none};
    if (!transparency && !covered && head->background >= 0)
        background = size_t(head->background) < head->globalColours.size()
                         ? rgba(head->globalColours[size_t(head->background)], opaque)
                         : Rgba{255, 255, 255, opaque};

    // The frame's pixels that fall on the screen, in a row's place.
    const int shown = std::clamp(picture.width() - head->left, 0, head->width);
    std::vector<quint16> indices(size_t(head->width));
    std::vector<uchar> pixels(size_t(shown) * 4);

    // A frame whose codes give no pixel at all is no picture.
    const auto codesFrom = [&device, &head] {
        return std::make_unique<Codes>(device, head->codesAt, head->minimumCodeSize);
    };
    if (head->width > 0 && head->height > 0) {
        quint16 first = 0;
        if (codesFrom()->read(&first, 1) != 1)
            return std::nullopt;
    }

    // The screen above the frame and below it cost a row of the box each;
    // the frame's rows their pixels on the screen. There is one reader for
    // the rows in order, or one for each pass, put at its pass's first row
    // when first wanted.
    const int frameTop = std::min(head->top, picture.height());
    const int frameBottom = std::min(head->top + head->height, picture.height());
    BoxAverage average(picture, target);
    average.addRows(background.data(), frameTop);
    std::array<std::unique_ptr<Codes>, 4> passes;
    // Qt's reader lays an interlaced frame's passes over those of its rows
    // that are on the screen, and drops the codes left once they are drawn.
    const int interlacedRows = frameBottom - frameTop;
    // An interlaced frame without a transparent colour has each whole row
    // of its first three passes copied down over the rows below it that
    // later passes draw (7, 3 and 1 rows), as Qt's reader shows it: where
    // the codes end early, the rows still to come show those copies. The
    // last whole row of each of these passes is kept to copy from.
    const bool copiedDown = head->interlaced && !transparency;
    struct WholeRow {
        int row = -1;
        std::vector<uchar> pixels;
    };
    std::array<WholeRow, 3> wholeRows;
    constexpr std::array<int, 3> kRowsCopiedDown = {7, 3, 1};
    for (int y = frameTop; y < frameBottom; ++y) {
        const int frameRow = y - head->top;
        const int pass = head->interlaced ? passOf(frameRow) : 0;
        std::unique_ptr<Codes>& codes = passes[size_t(pass)];
        if (!codes) {
            codes = codesFrom();
            if (head->interlaced)
                codes->skip(qint64(head->width) * rowsBeforePass(pass, interlacedRows));
        }
        const int decoded = codes->read(indices.data(), head->width);
        const int read = std::min(decoded, shown);
        uchar* at = pixels.data();
        for (int x = 0; x < read; ++x, at += 4)
            std::memcpy(at, colourOf[indices[size_t(x)]].data(), 4);
        if (!copiedDown) {
            average.addRow(background.data(), head->left, pixels.data(), read);
            continue;
        }
        // The copy that lies under this row: that of the latest pass.
        const WholeRow* under = nullptr;
        for (int earlier = pass - 1; earlier >= 0 && !under; --earlier) {
            const WholeRow& whole = wholeRows[size_t(earlier)];
            if (whole.row >= 0 && frameRow - whole.row <= kRowsCopiedDown[size_t(earlier)])
                under = &whole;
        }
        if (under && read < shown)
            std::memcpy(pixels.data() + size_t(read) * 4, under->pixels.data() + size_t(read) * 4,
                        size_t(shown - read) * 4);
        average.addRow(background.data(), head->left, pixels.data(), under ? shown : read);
        if (pass < 3 && decoded == head->width) {
            WholeRow& whole = wholeRows[size_t(pass)];
            whole.row = frameRow;
            whole.pixels = pixels;
        }
    }
    average.addRows(background.data(), picture.height() - frameBottom);
    QImage image = average.result();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace GifStrips
