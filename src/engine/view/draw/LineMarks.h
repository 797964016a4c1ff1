// What a line shows for invisible characters and knot markers while marks are
// shown, and where the glyphs of a tab leader go.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The leader glyph of a tab word's leader code (bits 26-28): "." "-" "=" for
// codes 1-3; 0 for codes without a glyph (0 none, 4 and 5 rules, 6 and 7 nothing).
char16_t LeaderChar(uint32_t leader);
// The leader code of a tab word.
constexpr uint32_t TabLeader(uint32_t tabWord) {
    return (tabWord >> 26) & 7;
}

// Where the glyphs of a dotted, dashed or doubled leader go along a tab run.
struct LeaderPlacement {
    float pad;
    float step;
    std::vector<float> positions;
};
// Glyphs `glyphWidth` wide, padded by a quarter of the font's bounding-box
// width (or 0.3125 of its size when that width is 0), at least 9 points
// apart, on a grid anchored at the line box's left edge boxX, each ending a
// pad short of the run's end.
LeaderPlacement PlaceLeader(float runX, float runWidth, float boxX, float glyphWidth,
                            float boundingWidth, float fontSize);

// The text of a knot marker's mark (MarkClass 1 to 4): its class's sign and
// the knot type as two hexadecimal digits, "<06" for a link's begin marker;
// empty for any other class.
QString KnotMarkText(uint32_t markClass, uint32_t knotType);
// The glyph of a character mark (class 5, code the character; a tab run is
// class 5, code 9); 0 for a character that shows nothing. Class 0 shows
// `classZeroGlyph`.
char16_t MarkGlyph(uint32_t markClass, uint32_t code, char16_t classZeroGlyph = 0);
// The tab arrow, drawn at the run's left edge; every other glyph is centred.
inline constexpr char16_t kTabMarkGlyph = u'\u2192';
