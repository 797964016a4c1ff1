// Feeds typed lengths to MKMeasureFormatter in every unit and setting, and
// checks that a length read is inside the formatter's range, that every
// refusal says one of the formatter's messages, and that every measure can
// be shown again.
//
// Input: the text (UTF-8, or UTF-16 when the last byte's low bit is set);
// the last byte also chooses the unit and the settings.
#include "MKMeasureFormatter.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool isFormatterMessage(const QString& error) {
    return error == u"Illegal character in number." || error == u"Denominator is zero." ||
           error == u"Number is too large." ||
           error.startsWith(u"Value is smaller than the minimum of ") ||
           error.startsWith(u"Value is larger than the maximum of ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t flags = data[size - 1];
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size - 1));
    const QString text =
        (flags & 1) ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                         bytes.size() / 2)
                    : QString::fromUtf8(bytes);

    MKMeasureFormatter formatter;
    formatter.setPreferredUnit((flags >> 1) % (kUnitPreferred + 1));
    formatter.setScalar(flags & 32);
    formatter.setShowUnits(!(flags & 64));
    if (flags & 128) {
        formatter.setMinimum(-kMeasureLargest);
        formatter.setMaximum(100 * kEmuPerPoint);
    }

    // Whatever the text, its first bytes as a measure show in every unit.
    Measure value = 0;
    std::memcpy(&value, bytes.constData(), std::min<size_t>(sizeof value, bytes.size()));
    for (int32_t unit = 0; unit <= kUnitPreferred; ++unit) {
        if (FormatMeasureCore(value, flags % 8, flags & 32, flags & 64, unit).isEmpty())
            std::abort();
    }
    const MeasureParseResult result = formatter.parse(text);
    if (!result.ok()) {
        if (!isFormatterMessage(result.error))
            std::abort();
        return 0;
    }
    if (result.value != kMeasureUnset &&
        (result.value < formatter.minimum() || result.value > formatter.maximum()))
        std::abort();
    if (formatter.toString(result.value).isEmpty())
        std::abort();

    return 0;
}
