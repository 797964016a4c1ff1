/*
 * Converts point sizes into clamped quarter points; NaN counts as 4 pt, so 10.3 pt gives 41.
 * Character records get default font index 0 at 48 quarter points.
 */
#include "FontNames.h"

#include "PropertyRecord.h"

#include <algorithm>
#include <cmath>

uint16_t QuarterPointsForPointSize(double points) {
    if (std::isnan(points))
        points = kMinCharPoints;
    return static_cast<uint16_t>(
        std::trunc(std::clamp(points, kMinCharPoints, kMaxCharPoints) * 4));
}

void SetDefaultFont(KorvelDoc*, PropertyRecord* chr) {
    chr->body.chr.font = 0;
    chr->body.chr.size = 48;
}
