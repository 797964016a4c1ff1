// Mark texts and glyphs, and the leader grid.
#include "draw/LineMarks.h"

#include "FormatString.h"
#include "layout/FormattedLine.h"

#include <algorithm>
#include <cmath>

namespace {

// Smallest distance between leader glyphs, however narrow the glyph.
constexpr float kMinLeaderStep = 9.0f;
constexpr float kBoundsPadShare = 0.25f;
constexpr float kSizePadShare = 0.3125f;

} // namespace

// Only codes 1 to 3 have a glyph, and every other code gives 0.
char16_t LeaderChar(uint32_t leader) {
    switch (leader) {
    case 1:
        return u'.';
    case 2:
        return u'-';
    case 3:
        return u'=';
    default:
        return 0;
    }
}

LeaderPlacement PlaceLeader(float runX, float runWidth, float boxX, float glyphWidth,
                            float boundingWidth, float fontSize) {
    LeaderPlacement placement;
    // A font of size 12 with no bounding width gives a pad of 0.3125 × 12 = 3.75.
    placement.pad = boundingWidth != 0 ? kBoundsPadShare * boundingWidth : kSizePadShare * fontSize;
    // A step is a glyph plus a pad on each side: 3 + 2 × 3.75 = 10.5, which is above 9.
    placement.step = std::max(kMinLeaderStep, 2 * placement.pad + glyphWidth);
    // Puts the first glyph on the step grid from boxX. With boxX 0, runX 20 and step 10.5,
    // floor(29.5 / 10.5) = 2 gives 21.
    const float first =
        std::floor((runX - boxX + placement.step - 1) / placement.step) * placement.step + boxX;
    // The last glyph must end a pad before the run's end. A run ending at 60 gives 60 − 6.75 =
    // 53.25, so the positions are 21, 31.5, 42 and 52.5. If first is past last, there are no
    // positions.
    const float last = (runX + runWidth) - (glyphWidth + placement.pad);
    for (float x = first; x <= last; x += placement.step) {
        placement.positions.push_back(x);
    }
    return placement;
}

QString KnotMarkText(uint32_t markClass, uint32_t knotType) {
    char16_t sign = 0;
    switch (markClass) {
    case kMarkSingleKnot:
        sign = u'\u2022';
        break;
    case kMarkKnotBegin:
        sign = u'<';
        break;
    case kMarkKnotEnd:
        sign = u'>';
        break;
    case kMarkKnotMiddle:
        sign = u'|';
        break;
    default:
        return {};
    }
    // The sign followed by the type in at least two upper-case hexadecimal digits, for example
    // "|0A" for a middle marker of type 10.
    return FormatString(u"%C%02X", {uint32_t(sign), knotType});
}

char16_t MarkGlyph(uint32_t markClass, uint32_t code, char16_t classZeroGlyph) {
    // Class 0 returns the caller's glyph and any other non-character class returns 0.
    if (markClass == 0) {
        return classZeroGlyph;
    }
    if (markClass != kMarkCharacter) {
        return 0;
    }
    switch (code) {
    case 0x20:
        return u'\u00B7';
    // No-break space, non-breaking hyphen and narrow no-break space all show as an underscore.
    case 0xA0:
    case 0x2011:
    case 0x202F:
        return u'_';
    case 9:
        return kTabMarkGlyph;
    case 10:
        return u'\u00B6';
    case 11:
        return u'\u25FB';
    case 12:
        return u'\u25EB';
    case 0x2028:
        return u'\u21A9';
    case 0:
        return u'\u2016';
    default:
        return 0;
    }
}
