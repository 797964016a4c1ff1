/*
 * Converts numbers to and from locale text, with zero and empty text standing for each other.
 */
#include "MKZeroBlankFormatter.h"

QString MKZeroBlankFormatter::toString(double value) const {
    // -0.0 equals 0.0 here, so it shows blank too.
    if (value == 0.0)
        return QString();
    return m_locale.toString(value);
}

std::optional<double> MKZeroBlankFormatter::parse(const QString& text) const {
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = m_locale.toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}
