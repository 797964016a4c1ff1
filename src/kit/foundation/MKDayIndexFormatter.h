// Turns day indexes into the short text a date field shows and reads typed
// dates back: d/m/y or m/d/y after the locale's date order, y-m-d, or the
// raw yyyymmdd form, each checked against the calendar with a reason given
// for every refusal.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class MKDayIndexFormatter {
public:
    // Whether day 0 shows as empty text instead of "<Unknown>".
    bool blankUnknown() const { return blankUnknown_; }
    void setBlankUnknown(bool blank) { blankUnknown_ = blank; }

    // FormatDayIndex without padding; day 0 per blankUnknown.
    QString stringForObjectValue(int32_t dayIndex) const;

    // The day index the text names; 0 for "", "?" and "<Unknown>". On a
    // refusal answers nothing and, when `errorDescription` is given, fills it
    // with the sentence naming the text and the reason.
    std::optional<int32_t> getObjectValue(const QString& string,
                                          QString* errorDescription = nullptr) const;

private:
    bool blankUnknown_ = false;
};
