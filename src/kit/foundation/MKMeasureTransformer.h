// Turns measures into numbers of points for controls that show points, and
// numbers typed there back into measures rounded to a step.
#pragma once

#include "MKMeasure.h"

class MKMeasureTransformer {
public:
    // The rounding step, in EMU, of reverse transformations for every
    // transformer: 0 leaves measures unrounded, a negative precision takes
    // the step of the application delegate's preferred unit.
    static void setPrecision(int32_t precision);
    static int32_t precision();

    // The measure in points.
    static float transformedValue(Measure value);
    // The number of points as a measure, its magnitude rounded to the
    // nearest multiple of the step, halves upward.
    static Measure reverseTransformedValue(double points);
};
