// A number formatter that leaves zero blank: 0 shows as empty text and empty
// text reads as 0; other numbers follow the locale.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

class MKZeroBlankFormatter {
public:
    explicit MKZeroBlankFormatter(const QLocale& locale = QLocale()) : m_locale(locale) {}

    QString toString(double value) const;
    // The number in `text`, or nothing when it holds no number.
    std::optional<double> parse(const QString& text) const;

private:
    QLocale m_locale;
};
