// Laying out one line of a pane: from a start cp, the text, tabs and line
// breaks that fit into a width, where the line breaks and why, its heights,
// spacing and alignment, and (when the line's flags ask for them) its runs.
#pragma once

#include <cstdint>

struct FormattedLine;

// Fills `line`, prepared by InitFormatLine, for the line that starts at
// startCp in a text area `widthEMU` wide.
void FormatLine(int32_t startCp, int32_t widthEMU, FormattedLine* line);
