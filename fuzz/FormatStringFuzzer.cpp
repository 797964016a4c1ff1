// Feeds formats from documents to FormatString with typed arguments of every
// kind, and checks that no format, whatever widths, precisions or
// conversions it asks for, makes the text grow beyond what its pieces allow.
//
// Input: the format (UTF-8, or UTF-16 when the last byte's low bit is set),
// a zero byte, then arguments, each a kind byte followed by its bytes.
#include "FormatString.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// The longest text one conversion can give without its string argument:
// 64 pad characters beside the words of the largest 64-bit number.
constexpr qsizetype kLongestConversion = 64 + 256;
constexpr size_t kLongestTextArgument = 32;

uint64_t readWord(const uint8_t*& at, const uint8_t* end) {
    uint64_t word = 0;
    for (int i = 0; i < 8 && at < end; ++i)
        word = word << 8 | *at++;
    return word;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t flags = data[size - 1];
    const uint8_t* end = data + size - 1;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size - 1));
    if (!split)
        split = end;
    const QByteArray formatBytes(reinterpret_cast<const char*>(data), split - data);
    const QString format =
        (flags & 1) ? QString::fromUtf16(reinterpret_cast<const char16_t*>(formatBytes.constData()),
                                         formatBytes.size() / 2)
                    : QString::fromUtf8(formatBytes);

    // Pointed-to values live in deques, which never move their elements.
    std::deque<int64_t> signedValues;
    std::deque<uint64_t> unsignedValues;
    std::deque<std::string> byteTexts;
    std::vector<FormatArg> arguments;
    qsizetype longestText = 0;
    for (const uint8_t* at = split < end ? split + 1 : end; at < end && arguments.size() < 64;) {
        const uint8_t kind = *at++;
        const uint64_t word = readWord(at, end);
        switch (kind % 10) {
        case 0:
            arguments.emplace_back(int64_t(word));
            break;
        case 1:
            arguments.emplace_back(word);
            break;
        case 2: {
            float number;
            const uint32_t bits = uint32_t(word);
            std::memcpy(&number, &bits, sizeof number);
            arguments.emplace_back(number);
            break;
        }
        case 3:
        case 4: {
            const size_t length = std::min<size_t>(word % (kLongestTextArgument + 1), end - at);
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(at), length);
            longestText = std::max(longestText, text.size());
            arguments.emplace_back(kind % 10 == 3 ? text : QString());
            at += length;
            break;
        }
        case 5: {
            const size_t length = std::min<size_t>(word % (kLongestTextArgument + 1), end - at);
            byteTexts.emplace_back(reinterpret_cast<const char*>(at), length);
            longestText = std::max(longestText, qsizetype(length));
            arguments.emplace_back(byteTexts.back().c_str());
            at += length;
            break;
        }
        case 6:
            arguments.emplace_back(&signedValues.emplace_back(int64_t(word)));
            break;
        case 7:
            arguments.emplace_back(&unsignedValues.emplace_back(word));
            break;
        case 8:
            arguments.emplace_back(static_cast<const uint64_t*>(nullptr));
            break;
        default:
            arguments.emplace_back(static_cast<const char*>(nullptr));
            break;
        }
    }

    const QString text = FormatString(format, arguments);
    const qsizetype conversions = format.count(u'%');
    if (text.size() > format.size() + conversions * (kLongestConversion + longestText))
        std::abort();
    return 0;
}
