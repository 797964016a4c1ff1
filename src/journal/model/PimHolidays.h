// The public holidays the day view names over a day's Date field: fixed
// dates, Easter, and the n-th or last weekday of a month, some of them only
// from 1974 on, when they took their present form.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The holiday on `dayIndex`, or nothing. Where two could fall on one day
// (Easter on 1 April) the later rule in the month gives way.
std::optional<QString> HolidayName(int32_t dayIndex);
