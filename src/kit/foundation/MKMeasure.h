// Lengths held as whole numbers of EMU and the units they are shown in: the
// unit table, the preferred unit, and the one function that turns a measure
// into text.
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>

// A signed number of EMU: 914400 per inch, 12700 per point, 360000 per
// centimetre; a percentage is 12700 per percent.
using Measure = int32_t;
// The measure that means "not set"; shown as "-".
inline constexpr Measure kMeasureUnset = 0x7FFFFFFF;
// The largest measure that holds a value.
inline constexpr Measure kMeasureLargest = 0x7FFFFFFE;

inline constexpr int32_t kEmuPerPoint = 12700;
inline constexpr int32_t kEmuPerInch = 914400;

// An index into the unit table.
enum MeasureUnit : int32_t {
    kUnitPoints = 0,
    kUnitInches = 1,
    kUnitInchFractions = 2,
    kUnitFeetAndInches = 3,
    kUnitMillimetres = 4,
    kUnitCentimetres = 5,
    kUnitMetres = 6,
    kUnitPercent = 7,
    kUnitPixels = 8,
    kUnitPicas = 9,
    kUnitEm = 10,
    kUnitEx = 11,
    kUnitCount = 12,
    // Stands for the preferred unit; resolved by PreferredMeasureUnit.
    kUnitPreferred = 13,
};

// One row of the unit table.
struct MeasureUnitInfo {
    const char16_t* suffix;
    int32_t emuPerUnit;
    bool rounded; // decimals rounded to hundredths of the unit
};

// The row of `unit`; rows outside the table read as points.
const MeasureUnitInfo& MeasureUnitRow(int32_t unit);

// An application delegate that keeps a preferred unit of distance derives
// from this as well as from Responder.
class DistanceUnitSource {
public:
    virtual ~DistanceUnitSource() = default;
    virtual int32_t currentDistanceUnit() const = 0;
};

// The application delegate when it keeps a preferred unit, else null.
const DistanceUnitSource* DistanceUnitDelegate();
// The application delegate's unit when it keeps one, else points; a unit
// outside the table reads as points too.
int32_t PreferredMeasureUnit();
// `unit`, with kUnitPreferred and units outside the table resolved.
int32_t ResolveMeasureUnit(int32_t unit);

// The measure `value` as text in `unit` (kUnitPreferred allowed): with at
// most `precision` decimals when `precision` > 0, in points without a suffix
// when `scalar` (percent stays percent), and with the unit's suffix when
// `showUnits`. Whole numbers of points below 9 points are shown in points in
// every unit but pixels and percent. Never fails.
QString FormatMeasureCore(Measure value, int32_t precision, bool scalar, bool showUnits,
                          int32_t unit);

// A measure carried as a number, as settings values and table cells carry it.
QVariant numberWithMeasure(Measure value);
// The measure a number carries: its integer value, held to the measures
// that hold a value; text gives the integer it begins with, anything else 0.
Measure measureValue(const QVariant& number);
