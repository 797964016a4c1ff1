#include "MKMeasureTransformer.h"

#include <array>
#include <cmath>

namespace {

int32_t g_precision = 0;

// Rounding steps of units 1 to 7: 0.01 inch, 1/32 inch, 0.01 inch, 0.1 mm,
// 0.01 cm, 0.001 m, 0.1 percent.
constexpr std::array<int64_t, 7> kUnitSteps = {9144, 28575, 9144, 3600, 3600, 36000, 1270};

// The step of the delegate's preferred unit; 0 when no delegate keeps one.
int64_t preferredStep() {
    const DistanceUnitSource* source = DistanceUnitDelegate();
    if (!source)
        return 0;
    const int32_t unit = source->currentDistanceUnit();
    return unit >= 1 && unit <= 7 ? kUnitSteps[unit - 1] : kEmuPerPoint;
}

} // namespace

void MKMeasureTransformer::setPrecision(int32_t precision) {
    g_precision = precision;
}

int32_t MKMeasureTransformer::precision() {
    return g_precision;
}

float MKMeasureTransformer::transformedValue(Measure value) {
    return float(value) / float(kEmuPerPoint);
}

Measure MKMeasureTransformer::reverseTransformedValue(double points) {
    const float emu = float(points) * float(kEmuPerPoint);
    // Numbers no measure can hold come back as the nearest one that can.
    if (std::isnan(emu))
        return kMeasureUnset;
    if (emu >= float(kMeasureLargest))
        return kMeasureLargest;
    if (emu <= -float(kMeasureLargest))
        return -kMeasureLargest;
    const int64_t measure = int64_t(emu);
    if (measure == kMeasureUnset || g_precision == 0)
        return Measure(measure);
    const int64_t step = g_precision > 0 ? g_precision : preferredStep();
    if (step == 0)
        return Measure(measure);
    const int64_t magnitude =
        std::min((std::abs(measure) + step / 2) / step * step, int64_t(kMeasureLargest));
    return Measure(measure < 0 ? -magnitude : magnitude);
}
