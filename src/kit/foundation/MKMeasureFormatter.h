// Shows measures in a unit of the user's choice and reads typed lengths with
// units ("2.5 cm", "1 1/2 in", "5'3"), enforcing a range; a validator lets a
// line edit use it.
#pragma once

#include "MKMeasure.h"

#include <QString>
#include <QValidator>
#include <QVariant>

#include <optional>

// The outcome of reading a typed length: the measure, or the message that
// says why the text is not one.
struct MeasureParseResult {
    Measure value = 0;
    QString error;
    bool ok() const { return error.isNull(); }
};

class MKMeasureFormatter {
public:
    Measure minimum() const { return m_minimum; }
    void setMinimum(Measure minimum) { m_minimum = minimum; }
    Measure maximum() const { return m_maximum; }
    void setMaximum(Measure maximum) { m_maximum = maximum; }
    int32_t preferredUnit() const { return m_preferredUnit; }
    void setPreferredUnit(int32_t unit) { m_preferredUnit = unit; }
    // A scalar formatter shows plain numbers of points and takes no unit.
    bool scalar() const { return m_scalar; }
    void setScalar(bool scalar) { m_scalar = scalar; }
    bool showUnits() const { return m_showUnits; }
    void setShowUnits(bool showUnits) { m_showUnits = showUnits; }

    // The measure as this formatter shows it.
    QString toString(Measure value) const;
    // A number or a text shown as the measure it carries (measureValue());
    // nothing for any other value.
    std::optional<QString> toString(const QVariant& object) const;
    QString minimumString() const { return toString(m_minimum); }
    QString maximumString() const { return toString(m_maximum); }

    // Reads `text`: a number with an optional "-", decimals or a fraction
    // (3/4, 1 3/4), feet and inches (5'3) and a unit suffix; "-" alone is
    // the unset measure and empty text is 0. Errors are "Illegal character
    // in number.", "Denominator is zero.", "Number is too large." and the
    // two range messages.
    MeasureParseResult parse(const QString& text) const;

private:
    Measure m_minimum = 0;
    Measure m_maximum = kMeasureLargest;
    int32_t m_preferredUnit = kUnitPreferred;
    bool m_scalar = false;
    bool m_showUnits = true;
};

// Accepts what the formatter reads and lets everything else stand while it
// is being typed; the reason of the last refusal is kept for the caller.
class MKMeasureValidator : public QValidator {
public:
    explicit MKMeasureValidator(const MKMeasureFormatter& formatter, QObject* parent = nullptr)
        : QValidator(parent), m_formatter(formatter) {}

    const MKMeasureFormatter& formatter() const { return m_formatter; }
    QString lastError() const { return m_lastError; }
    State validate(QString& input, int& position) const override;

private:
    MKMeasureFormatter m_formatter;
    mutable QString m_lastError;
};
