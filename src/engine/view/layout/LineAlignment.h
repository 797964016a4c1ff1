// Aligning a laid-out line within its room: centred, to the right, or
// justified by stretching the spaces of the text after its last tab.
#pragma once

#include <cstdint>

struct FormattedLine;

enum ParagraphAlignment : uint32_t {
    kAlignLeft = 0,
    kAlignCentre = 1,
    kAlignJustify = 2,
    kAlignRight = 3,
};

// Where the pen stands after the line's content, with and without the
// trailing white space of its last segment.
struct LinePen {
    float x = 0;
    float trimmedX = 0;
};

// Records the content's natural right end and shares out the room between
// the trimmed pen and rightLimit: centre moves leftX and the pen by half of
// it, right by all of it; justify, when `mayJustify`, widens the text
// segments after the last tab run in proportion to their width without
// trailing white space, so that the pen reaches rightLimit.
void AlignLine(FormattedLine* line, uint32_t alignment, bool mayJustify, float rightLimit,
               LinePen* pen);
