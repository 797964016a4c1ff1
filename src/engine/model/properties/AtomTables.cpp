/*
 * Builds one constant table of atom descriptors per property group. In each table the row index is
 * the atom id, and each row records the byte offset of the field the atom sets in that group's
 * body struct, together with its native-format word and its RTF word and code. Small constexpr
 * helpers fill the nine-member aggregate in a fixed order. static_asserts check at build time that
 * every row's code equals its index and that each table keeps its size. The tables are exported
 * through atomTablePointers and atomCounts, both indexed by group number.
 */
#include "properties/AtomTables.h"

#include <cstddef>
#include <iterator>

namespace {

// Placeholder row for an unused id: length 0, no value, offset -1 and no words. It keeps every
// later row's index equal to its code.
constexpr AtomDescriptor none(uint8_t code) {
    return {code, 0, kAtomNoValue, -1, nullptr, nullptr, 0, nullptr, 0};
}

// General row for an atom that copies one field. The size_t offset narrows to int32_t so that -1
// can mean "no field". displayText is always null here, and the RTF word, RTF code and subIndex
// default to null and 0.
constexpr AtomDescriptor field(uint8_t code, uint8_t length, uint32_t kind, size_t offset,
                               const char* xml, const char* rtf = nullptr, uint32_t rtfCode = 0,
                               uint32_t sub = 0) {
    // Braced order must match AtomDescriptor's members: code, length, valueKind, offset,
    // displayText, rtfWord, rtfCode, xmlWord, subIndex.
    return {code, length, kind, static_cast<int32_t>(offset), nullptr, rtf, rtfCode, xml, sub};
}

// A character flag that also names a first-line format.
constexpr AtomDescriptor charFormat(uint8_t code, uint8_t length, uint32_t kind, size_t offset,
                                    const char* xml, const char* rtf, uint32_t rtfCode,
                                    const char* display) {
    // The only helper that sets displayText, so only character rows built here carry a first-line
    // format word.
    return {code, length, kind, static_cast<int32_t>(offset), display, rtf, rtfCode, xml, 0};
}

// An atom with a role but no field of its own.
constexpr AtomDescriptor role(uint8_t code, uint8_t length, uint32_t kind = kAtomNoValue,
                              const char* xml = nullptr, const char* rtf = nullptr,
                              uint32_t rtfCode = 0) {
    // Offset -1 because the atom acts by its role and has no field to copy into. A role row may
    // still declare a value length and kind, as the tab-word rows do.
    return {code, length, kind, -1, nullptr, rtf, rtfCode, xml, 0};
}

// Byte offsets into the group bodies. The border variants add the embedded BorderProps offset to
// the member's offset inside it; for example, PBORDER(color) is offsetof(ParaBody, border) +
// offsetof(BorderProps, color). All of these macros are undefined after the tables.
#define CHR(member) offsetof(CharBody, member)
#define PARA(member) offsetof(ParaBody, member)
#define PBORDER(member) (offsetof(ParaBody, border) + offsetof(BorderProps, member))
#define CHAP(member) offsetof(ChapterBody, member)
#define FRAME(member) offsetof(FrameBody, member)
#define FBORDER(member) (offsetof(FrameBody, border) + offsetof(BorderProps, member))
#define TABLE(member) offsetof(TableBody, member)
#define TBORDER(member) (offsetof(TableBody, border) + offsetof(BorderProps, member))
#define LIST(member) offsetof(ListBody, member)
#define BORDER(member) offsetof(BorderProps, member)
#define DOC(member) offsetof(DocBody, member)

// Character group, ids 0-22. Ids 2 and 19 are the reset and size-step roles named in CharAtom. Id
// 19 declares a 2-byte value but has no field. Id 20 is unused, and ids 6 and 22 have no
// native-format word.
constexpr AtomDescriptor kCharAtoms[] = {
    none(0),
    field(1, 2, kAtomInteger, CHR(style), "style", "cs", 16),
    role(2, 0, kAtomNoValue, nullptr, "plain"),
    charFormat(3, 1, kAtomFlag, CHR(bold), "bold", "b", 2, "bold"),
    charFormat(4, 1, kAtomFlag, CHR(italic), "italic", "i", 2, "italic"),
    charFormat(5, 4, kAtomEnum, CHR(underline), "underline", "ul", 22, "underline"),
    field(6, 1, kAtomFlag, CHR(marked), nullptr),
    field(7, 4, kAtomEnum, CHR(caps), "caps", nullptr, 22),
    charFormat(8, 1, kAtomFlag, CHR(outline), "outline", "outl", 2, "outline"),
    charFormat(9, 1, kAtomFlag, CHR(strike), "strike", "strike", 2, "strike-through"),
    field(10, 2, kAtomRelSize, CHR(relsize), "relsize", nullptr, 22),
    field(11, 2, kAtomFontIndex, CHR(font), "font", "f", 16),
    field(12, 2, kAtomFontSize, CHR(size), "size", "fs", 22),
    field(13, 4, kAtomMeasure, CHR(expand), "expand", nullptr, 22),
    field(14, 4, kAtomMeasure, CHR(sub), "sub", nullptr, 22),
    field(15, 4, kAtomColor, CHR(color), "color", "cf", 9),
    field(16, 4, kAtomColor, CHR(back), "back", "cb", 9),
    charFormat(17, 1, kAtomFlag, CHR(shadow), "shadow", "shad", 2, "shadow"),
    charFormat(18, 1, kAtomFlag, CHR(nolink), "nolink", "krvlnolink", 2, "no link"),
    role(19, 2),
    none(20),
    charFormat(21, 1, kAtomFlag, CHR(unleaded), "unleaded", "krvlunleaded", 2, "no leading"),
    field(22, 1, kAtomFlag, CHR(spareFlag), nullptr),
};

// Paragraph group, ids 0-38. Ids 23, 24 and 32 carry a 4-byte tab word without a field, and id 33
// clears tabs with no value. Border rows 25-30 and 35-36 address the BorderProps embedded in
// ParaBody.
constexpr AtomDescriptor kParaAtoms[] = {
    none(0),
    field(1, 2, kAtomInteger, PARA(style), "style", "s", 16),
    role(2, 0, kAtomNoValue, nullptr, "pard"),
    field(3, 4, kAtomEnum, PARA(align), "align", nullptr, 22),
    field(4, 1, kAtomInteger, PARA(drop), "drop", "dropcapli", 16),
    none(5),
    field(6, 1, kAtomFlag, PARA(pagetop), "pagetop", "pagebb", 2),
    field(7, 1, kAtomFlag, PARA(pagebot), "pagebot", "krvlbotpg", 2),
    field(8, 1, kAtomFlag, PARA(keep), "keep", "keep", 2),
    field(9, 1, kAtomFlag, PARA(keepnext), "keepnext", "keepn", 2),
    field(10, 1, kAtomFlag, PARA(big1), "big1", "krvlbig", 2),
    field(11, 1, kAtomCharAtomWord, PARA(format1), "format1", nullptr, 22),
    field(12, 1, kAtomFlag, PARA(hdrtab), "hdrtab", "krvllcrt", 2),
    none(13),
    none(14),
    field(15, 10, kAtomAffixText, PARA(prefix), "prefix", "krvlprefix", 23),
    field(16, 10, kAtomAffixText, PARA(suffix), "suffix", "krvlsuffix", 23),
    field(17, 4, kAtomMeasure, PARA(indent1), "indent1", "fi", 15),
    field(18, 4, kAtomMeasure, PARA(indentl), "indentl", "li", 15),
    field(19, 4, kAtomMeasure, PARA(indentr), "indentr", "ri", 15),
    field(20, 4, kAtomMeasure, PARA(before), "before", "sb", 15),
    field(21, 4, kAtomMeasure, PARA(after), "after", "sa", 15),
    field(22, 4, kAtomLineHeight, PARA(height), "height", "sl", 15),
    role(23, 4, kAtomTabWord, "tabdel", nullptr, 22),
    role(24, 4, kAtomTabWord, "tab", nullptr, 22),
    field(25, 4, kAtomEnum, PBORDER(btype), "btype", nullptr, 6),
    field(26, 4, kAtomEnum, PBORDER(bline), "bline", nullptr, 5),
    field(27, 4, kAtomBorderWidth, PBORDER(bwidth), "bwidth", nullptr, 7),
    field(28, 4, kAtomMeasure, PBORDER(boff), "boff", "brsp", 15),
    field(29, 4, kAtomColor, PBORDER(color), "color", "brdrcf", 9),
    field(30, 4, kAtomColor, PBORDER(back), "back", "cfpat", 9),
    none(31),
    role(32, 4, kAtomTabWord, nullptr, nullptr, 22),
    role(33, 0),
    field(34, 1, kAtomFlag, PARA(nospell), "nospell", "noproof", 2),
    field(35, 4, kAtomMeasure, PBORDER(bthick), "bthick", "krvlbdrthick", 15),
    field(36, 4, kAtomColor, PBORDER(incolor), "incolor", "krvlbdrinner", 9),
    field(37, 4, kAtomMultiple, PARA(multiple), "multiple", nullptr, 22),
    field(38, 1, kAtomFlag, PARA(check), "check", "krvlchecked", 2),
};

// Column `column` lives at `column` 32-bit slots past ChapterBody::c. For example, column 3 (code
// 16) sits 12 bytes past c, with native word "c4" and subIndex 3. In these constant initialisers,
// a column of 10 or more reads past `words`, which fails compilation.
constexpr AtomDescriptor chapterColumn(uint8_t code, uint32_t column) {
    constexpr const char* words[] = {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"};
    return field(code, 4, kAtomMeasure, CHAP(c) + column * sizeof(int32_t), words[column], "colw",
                 22, column);
}

// Chapter group, ids 0-34. Codes 13-22 are the ten column widths in order. Id 34 copies an 80-byte
// block.
constexpr AtomDescriptor kChapterAtoms[] = {
    none(0),
    field(1, 2, kAtomInteger, CHAP(style), "style", "ds", 16),
    field(2, 4, kAtomEnum, CHAP(chapstart), "chapstart", nullptr, 22),
    field(3, 1, kAtomFlag, CHAP(title), "title", "titlepg", 2),
    none(4),
    field(5, 1, kAtomFlag, CHAP(balance), "balance", "nocolbal", 3),
    field(6, 4, kAtomEnum, CHAP(pagepos), "pagepos", nullptr, 22),
    field(7, 4, kAtomEnum, CHAP(nof), "nof", nullptr, 17),
    field(8, 2, kAtomInteger, CHAP(pagenum), "pagenum", "pgnstarts", 16),
    field(9, 1, kAtomInteger, CHAP(cols), "cols", "cols", 16),
    field(10, 1, kAtomFlag, CHAP(colline), "colline", "linebetcol", 2),
    field(11, 1, kAtomFlag, CHAP(custom), "custom"),
    field(12, 4, kAtomMeasure, CHAP(between), "between", "colsx", 15),
    chapterColumn(13, 0),
    chapterColumn(14, 1),
    chapterColumn(15, 2),
    chapterColumn(16, 3),
    chapterColumn(17, 4),
    chapterColumn(18, 5),
    chapterColumn(19, 6),
    chapterColumn(20, 7),
    chapterColumn(21, 8),
    chapterColumn(22, 9),
    field(23, 4, kAtomMeasure, CHAP(hoff), "hoff", "headery", 15),
    field(24, 4, kAtomMeasure, CHAP(foff), "foff", "footery", 15),
    none(25),
    none(26),
    field(27, 1, kAtomFlag, CHAP(header1), "header1", "krvlnodblhdr", 2),
    none(28),
    none(29),
    none(30),
    none(31),
    field(32, 1, kAtomFlag, CHAP(mirrorp), "mirrorp", nullptr, 2),
    field(33, 1, kAtomFlag, CHAP(framesTB), "framesTB", "krvlfrtb", 2),
    field(34, 80, kAtomBlock, CHAP(tb), "tb", nullptr, 22),
};

// Frame group, ids 0-25, where ids 0 and 1 are unused. Rows 17-24 address the BorderProps embedded
// in FrameBody.
constexpr AtomDescriptor kFrameAtoms[] = {
    none(0),
    none(1),
    field(2, 4, kAtomInteger, FRAME(image), "image"),
    field(3, 4, kAtomEnum, FRAME(wrap), "wrap", nullptr, 22),
    field(4, 1, kAtomFlag, FRAME(tight), "tight", nullptr, 22),
    field(5, 4, kAtomMeasure, FRAME(y), "y", "dfrmtxty", 15),
    field(6, 4, kAtomMeasure, FRAME(xoff), "xoff", "dfrmtxtx", 15),
    field(7, 4, kAtomPage, FRAME(pageanchor), "pageanchor", "krvlfpage", 16),
    field(8, 4, kAtomBookmark, FRAME(bookmark), "bookmark"),
    field(9, 4, kAtomMeasure, FRAME(top), "top"),
    field(10, 4, kAtomMeasure, FRAME(left), "left"),
    field(11, 4, kAtomMeasure, FRAME(height), "height", "absh", 15),
    field(12, 4, kAtomMeasure, FRAME(width), "width", "absw", 15),
    field(13, 4, kAtomEnum, FRAME(xbase), "xbase", nullptr, 22),
    field(14, 4, kAtomEnum, FRAME(x), "x", nullptr, 22),
    field(15, 4, kAtomEnum, FRAME(ybase), "ybase", nullptr, 22),
    field(16, 4, kAtomEnum, FRAME(ypos), "ypos", nullptr, 22),
    field(17, 4, kAtomEnum, FBORDER(btype), "btype", nullptr, 6),
    field(18, 4, kAtomEnum, FBORDER(bline), "bline", nullptr, 5),
    field(19, 4, kAtomBorderWidth, FBORDER(bwidth), "bwidth", nullptr, 7),
    field(20, 4, kAtomMeasure, FBORDER(boff), "boff", "brsp", 15),
    field(21, 4, kAtomColor, FBORDER(color), "color", "brdrcf", 9),
    field(22, 4, kAtomColor, FBORDER(back), "back", "cfpat", 9),
    field(23, 4, kAtomMeasure, FBORDER(bthick), "bthick", "krvlbdrthick", 15),
    field(24, 4, kAtomColor, FBORDER(incolor), "incolor", "krvlbdrinner", 9),
    field(25, 4, kAtomInteger, FRAME(opacity), "opacity", "krvlfrpopacity", 16),
};

// Same scheme as chapterColumn, but over TableBody::widths with 25 words. The valid columns are
// therefore 0-24, and column c sits at widths + 4*c.
constexpr AtomDescriptor tableColumn(uint8_t code, uint32_t column) {
    constexpr const char* words[] = {"c1",  "c2",  "c3",  "c4",  "c5",  "c6",  "c7",  "c8",  "c9",
                                     "c10", "c11", "c12", "c13", "c14", "c15", "c16", "c17", "c18",
                                     "c19", "c20", "c21", "c22", "c23", "c24", "c25"};
    return field(code, 4, kAtomMeasure, TABLE(widths) + column * sizeof(int32_t), words[column],
                 "colw", 22, column);
}

// Table group, ids 0-51. Column widths come in two runs: codes 15-24 are columns 0-9, and codes
// 35-49 are columns 10-24. The column is therefore not always code minus 15; for example, code 35
// is column 10 at widths + 40.
constexpr AtomDescriptor kTableAtoms[] = {
    none(0),
    field(1, 2, kAtomInteger, TABLE(style), "style", "krvlts", 16),
    field(2, 1, kAtomFlag, TABLE(titlerow), "titlerow", "trhdr", 2),
    field(3, 1, kAtomFlag, TABLE(keep), "keep", "krvltblkeep", 2),
    field(4, 4, kAtomEnum, TABLE(align), "align", nullptr, 22),
    field(5, 1, kAtomInteger, TABLE(cols), "cols", "cols", 16),
    field(6, 4, kAtomMeasure, TABLE(top), "top", "krvltbltop", 15),
    field(7, 4, kAtomMeasure, TABLE(left), "left", "trleft", 15),
    field(8, 4, kAtomMeasure, TABLE(bottom), "bottom", "krvltblbottom", 15),
    field(9, 4, kAtomMeasure, TABLE(right), "right", "krvltblright", 15),
    field(10, 4, kAtomMeasure, TABLE(before), "before", "krvlcellt", 15),
    field(11, 4, kAtomMeasure, TABLE(cleft), "cleft", "krvlcelll", 15),
    field(12, 4, kAtomMeasure, TABLE(after), "after", "krvlcellb", 15),
    field(13, 4, kAtomMeasure, TABLE(cright), "cright", "krvlcellr", 15),
    field(14, 4, kAtomLineHeight, TABLE(height), "height", "krvltblline", 15),
    tableColumn(15, 0),
    tableColumn(16, 1),
    tableColumn(17, 2),
    tableColumn(18, 3),
    tableColumn(19, 4),
    tableColumn(20, 5),
    tableColumn(21, 6),
    tableColumn(22, 7),
    tableColumn(23, 8),
    tableColumn(24, 9),
    field(25, 4, kAtomEnum, TBORDER(btype), "btype", nullptr, 6),
    field(26, 4, kAtomEnum, TBORDER(bline), "bline", nullptr, 5),
    field(27, 4, kAtomBorderWidth, TBORDER(bwidth), "bwidth", nullptr, 7),
    field(28, 4, kAtomMeasure, TBORDER(boff), "boff", "brsp", 15),
    field(29, 4, kAtomColor, TBORDER(color), "color", "brdrcf", 9),
    field(30, 4, kAtomColor, TBORDER(back), "back", "cfpat", 9),
    field(31, 4, kAtomMeasure, TBORDER(bthick), "bthick", "krvlbdrthick", 15),
    field(32, 4, kAtomColor, TBORDER(incolor), "incolor", "krvlbdrinner", 9),
    field(33, 1, kAtomFlag, TABLE(insideonly), "insideonly", "krvlinside", 2),
    field(34, 1, kAtomFlag, TABLE(autofit), "autofit", "krvlautotbl", 2),
    tableColumn(35, 10),
    tableColumn(36, 11),
    tableColumn(37, 12),
    tableColumn(38, 13),
    tableColumn(39, 14),
    tableColumn(40, 15),
    tableColumn(41, 16),
    tableColumn(42, 17),
    tableColumn(43, 18),
    tableColumn(44, 19),
    tableColumn(45, 20),
    tableColumn(46, 21),
    tableColumn(47, 22),
    tableColumn(48, 23),
    tableColumn(49, 24),
    field(50, 1, kAtomFlag, TABLE(stripe), "stripe", "krvlstripe", 2),
    field(51, 4, kAtomColor, TABLE(stripecolor), "stripecolor", "krvlstripeclr", 9),
};

// Each level's marker is a whole ListMarker (12 value bytes), stepping by sizeof(ListMarker).
// Every level shares the word "mark" and is told apart only by subIndex = level. There is no RTF
// word.
constexpr AtomDescriptor listMarker(uint8_t code, uint32_t level) {
    return field(code, 12, kAtomListMarker, LIST(mark) + level * sizeof(ListMarker), "mark",
                 nullptr, 0, level);
}

// List group, ids 0-13. Codes 5-13 are the markers for levels 0-8.
constexpr AtomDescriptor kListAtoms[] = {
    none(0),
    field(1, 2, kAtomInteger, LIST(style), "style"),
    field(2, 1, kAtomFlag, LIST(levels), "levels"),
    field(3, 1, kAtomFlag, LIST(left), "left"),
    field(4, 4, kAtomMeasure, LIST(indent), "indent"),
    listMarker(5, 0),
    listMarker(6, 1),
    listMarker(7, 2),
    listMarker(8, 3),
    listMarker(9, 4),
    listMarker(10, 5),
    listMarker(11, 6),
    listMarker(12, 7),
    listMarker(13, 8),
};

// Border group for a standalone BorderProps, ids 0-8. It uses the same words and RTF codes as the
// border rows embedded in the paragraph, frame and table groups.
constexpr AtomDescriptor kBorderAtoms[] = {
    none(0),
    field(1, 4, kAtomEnum, BORDER(btype), "btype", nullptr, 6),
    field(2, 4, kAtomEnum, BORDER(bline), "bline", nullptr, 5),
    field(3, 4, kAtomBorderWidth, BORDER(bwidth), "bwidth", nullptr, 7),
    field(4, 4, kAtomMeasure, BORDER(boff), "boff", "brsp", 15),
    field(5, 4, kAtomColor, BORDER(color), "color", "brdrcf", 9),
    field(6, 4, kAtomColor, BORDER(back), "back", "cfpat", 9),
    field(7, 4, kAtomMeasure, BORDER(bthick), "bthick", "krvlbdrthick", 15),
    field(8, 4, kAtomColor, BORDER(incolor), "incolor", "krvlbdrinner", 9),
};

// Document group, ids 0-34. Id 14 has no native-format word, and ids 15-17 are unused.
constexpr AtomDescriptor kDocAtoms[] = {
    none(0),
    field(1, 4, kAtomMeasure, DOC(deftab), "deftab", "deftab", 15),
    field(2, 4, kAtomMeasure, DOC(gutter), "gutter", "gutter", 15),
    field(3, 2, kAtomInteger, DOC(pagenum), "pagenum", "pgnstart", 16),
    field(4, 1, kAtomFlag, DOC(mirrorh), "mirrorh", "facingp", 2),
    field(5, 1, kAtomFlag, DOC(mirrorl), "mirrorl", "margmirror", 2),
    field(6, 1, kAtomFlag, DOC(ignorem), "ignorem", "krvlignoremarg", 2),
    field(7, 1, kAtomFlag, DOC(widow), "widow", "widowctrl", 2),
    field(8, 1, kAtomFlag, DOC(noconv), "noconv", "krvlnoconv", 2),
    field(9, 1, kAtomFlag, DOC(nixprint), "nixprint"),
    field(10, 1, kAtomFlag, DOC(noback), "noback", "krvlnoback", 2),
    field(11, 4, kAtomColor, DOC(btcolor), "btcolor", "krvlbtcolor", 9),
    field(12, 1, kAtomFlag, DOC(noquotes), "noquotes", "krvlnoquote", 2),
    field(13, 1, kAtomFlag, DOC(backup), "backup", "makebackup", 2),
    field(14, 4, kAtomEnum, DOC(spareEnum), nullptr),
    none(15),
    none(16),
    none(17),
    field(18, 1, kAtomFlag, DOC(hdrempty), "hdrempty", "krvlnoemptyhdr", 2),
    field(19, 1, kAtomFlag, DOC(nowrap), "nowrap", "krvlnodocwrap", 2),
    field(20, 4, kAtomMeasure, DOC(top), "top", "margt", 22),
    field(21, 4, kAtomMeasure, DOC(left), "left", "margl", 15),
    field(22, 4, kAtomMeasure, DOC(bottom), "bottom", "margb", 22),
    field(23, 4, kAtomMeasure, DOC(right), "right", "margr", 15),
    field(24, 1, kAtomFlag, DOC(hpush), "hpush"),
    field(25, 1, kAtomFlag, DOC(fpush), "fpush"),
    field(26, 1, kAtomFlag, DOC(nopreview), "nopreview", "krvlnopreview", 2),
    field(27, 4, kAtomColor, DOC(back), "back", "krvlbackclr", 9),
    field(28, 4, kAtomInteger, DOC(image), "image", nullptr, 22),
    field(29, 1, kAtomFlag, DOC(tile), "tile", "krvltileback", 2),
    field(30, 1, kAtomFlag, DOC(fill), "fill", "krvlfillpage", 2),
    field(31, 4, kAtomInteger, DOC(opacity), "opacity", "krvlbackopacity", 16),
    field(32, 1, kAtomFlag, DOC(nospell), "nospell", "krvlnospell", 2),
    field(33, 4, kAtomInteger, DOC(scale), "scale", "krvlbackscale", 16),
    field(34, 1, kAtomFlag, DOC(hidebmk), "hidebmk", "krvlhidebmk", 2),
};

#undef CHR
#undef PARA
#undef PBORDER
#undef CHAP
#undef FRAME
#undef FBORDER
#undef TABLE
#undef TBORDER
#undef LIST
#undef BORDER
#undef DOC

// Compares each row's code with its index at compile time. Dropping none(20) from kCharAtoms, for
// example, would put code 21 at index 20 and return false.
template <size_t N> constexpr bool rowsAreNumbered(const AtomDescriptor (&rows)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (rows[i].code != i)
            return false;
    return true;
}
// Any table whose row codes drift from their positions stops the build, so lookups by id can index
// a table directly.
static_assert(rowsAreNumbered(kCharAtoms) && rowsAreNumbered(kParaAtoms) &&
              rowsAreNumbered(kChapterAtoms) && rowsAreNumbered(kFrameAtoms) &&
              rowsAreNumbered(kTableAtoms) && rowsAreNumbered(kListAtoms) &&
              rowsAreNumbered(kBorderAtoms) && rowsAreNumbered(kDocAtoms));

} // namespace

// Slot order is the group number. Slot 6 holds null and its count below is 0, so a lookup for that
// group must not index the pointer.
const AtomDescriptor* const atomTablePointers[kGroupCount] = {
    kCharAtoms, kParaAtoms, kChapterAtoms, kFrameAtoms, kTableAtoms,
    kListAtoms, nullptr,    kBorderAtoms,  kDocAtoms};

// Counts come from std::size, so they always match the tables above.
const uint32_t atomCounts[kGroupCount] = {std::size(kCharAtoms),
                                          std::size(kParaAtoms),
                                          std::size(kChapterAtoms),
                                          std::size(kFrameAtoms),
                                          std::size(kTableAtoms),
                                          std::size(kListAtoms),
                                          0,
                                          std::size(kBorderAtoms),
                                          std::size(kDocAtoms)};
// Pins each table's length, so adding or removing a row fails to build until this check is
// updated.
static_assert(std::size(kCharAtoms) == 23 && std::size(kParaAtoms) == 39 &&
              std::size(kChapterAtoms) == 35 && std::size(kFrameAtoms) == 26 &&
              std::size(kTableAtoms) == 52 && std::size(kListAtoms) == 14 &&
              std::size(kBorderAtoms) == 9 && std::size(kDocAtoms) == 35);
