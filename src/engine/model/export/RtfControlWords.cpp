/*
 * Appends RTF syntax for text and formatting to an RtfWriter, with every emitter keeping
 * writer.delimiter up to date, so a space is written after a control word only when plain text
 * follows it. EmitKeywordsForMolecule reads each packed atom of a change set, takes its value by
 * the length in its atom table row, and hands it to emitAtom. emitAtom chooses by the row's RTF
 * code: a fixed word list, a colour table index, emitSpecial for atoms that need several words or
 * other record fields, or the row's word with its value. Colours must be registered before
 * formatting is written, because IndexForColor answers 0 for a colour it has not seen.
 */
#include "export/RtfControlWords.h"

#include "properties/AtomTables.h"
#include "EngineTypes.h"
#include "properties/Molecules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Indexed by the border line style value; emitAtom writes the first word for any value outside
// 0..6.
constexpr const char* kLineStyleWords[] = {"brdrs",      "brdrdb",   "brdrdot",    "brdrdash",
                                           "brdrwavydb", "brdrwavy", "krvlbdrgrad"};
// One standard word for each of the 16 border kinds. Several kinds share a standard word and are
// told apart only by the engine word at the same index in kEngineBorderWords.
constexpr const char* kBorderKindWords[] = {
    "brdrnil", "brdrl",   "brdrr", "brdrl", "brdrt", "brdrb",   "brdrt",   "box",
    "brdrbtw", "brdrbtw", "box",   "box",   "box",   "brdrbtw", "brdrbtw", "brdrbtw"};
// The engine's own word that follows a border kind's standard word; null
// where the standard word says it all.
constexpr const char* kEngineBorderWords[] = {
    nullptr,         nullptr,         nullptr,          "krvlbdrlr",     nullptr,      nullptr,
    "krvlbdrtb",     nullptr,         nullptr,          "box",           "krvlbdrrow", "krvlbdrcol",
    "krvlbdrrowcol", "krvlbdrrowone", "krvlbdrrowoneb", "krvlbdrrowcols"};
// Indexed through wordFor, so an underline value outside the list writes "ulnone".
constexpr const char* kRtfUnderlineWords[] = {"ulnone", "ul", "ulw", "uldb", "uld", "uldash", "ulth"};
// Entry 0 is also what emitSpecial compares against to decide whether to switch off caps and small
// caps explicitly.
constexpr const char* kCapitalsWords[] = {"krvlnocap", "caps", "krvllower", "scaps",
                                          "krvltitlecap"};
// Indexed by the 3-bit leader field of a tab word. Entry 0 is null and only leaders 1..5 are
// written.
constexpr const char* kRtfTabLeaderWords[] = {nullptr, "tldot", "tlhyph", "tleq", "tlul", "tlth"};
// Indexed by the 3-bit type field of a tab word. Type 0 writes no alignment word, and type 4 is
// written as "tb" in place of "tx" by emitTabStop.
constexpr const char* kRtfTabAlignWords[] = {nullptr, "tqc", "tqr", "tqdec", "tb"};
constexpr const char* kParaAlignWords[] = {"ql", "qc", "qj", "qr"};
constexpr const char* kSectionBreakWords[] = {"sbkpage", "sbkcol", "sbkeven", "sbkodd", "sbknone"};
// Alignment values 0 and 2 both write trql.
constexpr const char* kTableAlignWords[] = {"trql", "trqc", "trql", "trqr"};
// Indexed by a chapter atom's value; emitAtom writes nothing for a value outside the list, and
// does not fall back to entry 0.
constexpr const char* kPageNumberWords[] = {
    "pgndec",       "pgnucrm",       "pgnlcrm",   "pgnucltr",  "pgnlcltr",  "krvlncord",
    "krvlncordtxt", "krvlnccardtxt", "krvlncchi", "krvlnchex", "krvlncoct", "krvlncbin"};

// Keeps one engine word slot for each border kind, so the same index is valid in both lists.
static_assert(std::size(kEngineBorderWords) == std::size(kBorderKindWords));

// A word of a list by value; values past the list count as 0.
template <size_t N> const char* wordFor(const char* const (&words)[N], int64_t value) {
    // Negative values also fall back to entry 0. With kRtfUnderlineWords, both -1 and 9 give
    // "ulnone".
    return value >= 0 && static_cast<size_t>(value) < N ? words[value] : words[0];
}

// Decimal text, with a leading minus sign for a negative value.
void appendNumber(QString& out, int64_t value) {
    out += QString::number(value);
}

// A real colour writes its colour table index. A value that is no colour writes nothing, except
// for character atom 15, paragraph or table atom 30, and frame atom 22, which write their word
// with 0, the table's entry 0.
void emitColorAtom(RtfWriter& writer, const AtomDescriptor& row, uint32_t group, Kolor value) {
    if (IsKolorColor(value)) {
        EmitWordAndValue(writer, row.rtfWord, IndexForColor(writer, value), kRtfInteger);
        return;
    }
    const bool writesNone = (group == kCharGroup && row.code == 15) ||
                            ((group == kParaGroup || group == kTableGroup) && row.code == 30) ||
                            (group == kFrameGroup && row.code == 22);
    if (writesNone)
        EmitWordAndValue(writer, row.rtfWord, 0, kRtfInteger);
}

// The tab word packs the position in the bits of kTabPositionMask, the leader in bits 26–28 and
// the type in bits 29–31. For example, type 2 with leader 1 writes "\tldot\tqr\tx" and the
// position in twips; a type 4 bar tab writes its leader and then "\tb" and the position, with no
// "\tx".
void emitTabStop(RtfWriter& writer, uint32_t tab) {
    const uint32_t position = tab & kTabPositionMask;
    const uint32_t leader = (tab >> 26) & 7;
    const uint32_t type = (tab >> 29) & 7;
    if (leader >= 1 && leader <= 5)
        EmitWord(writer, kRtfTabLeaderWords[leader]);
    if (type == 4) {
        EmitWordAndValue(writer, "tb", position, kRtfMeasure);
        return;
    }
    if (type >= 1 && type <= 3)
        EmitWord(writer, kRtfTabAlignWords[type]);
    EmitWordAndValue(writer, "tx", position, kRtfMeasure);
}

// Handles atoms whose RTF code is 22. Most cases return by themselves. Chapter atoms 13..22, table
// atoms 15..24 and table atoms 35..49 break out of the group switch and reach the colno/colw pair
// at the end, which uses row.subIndex as the column number.
void emitSpecial(RtfWriter& writer, const AtomDescriptor& row, uint32_t group, int64_t value,
                 const PropertyRecord& record) {
    const uint32_t atom = row.code;
    switch (group) {
    case kCharGroup:
        switch (atom) {
        case 5:
            EmitWord(writer, wordFor(kRtfUnderlineWords, value));
            return;
        case 7:
            EmitWord(writer, wordFor(kCapitalsWords, value));
            // Comparing pointers catches both value 0 and every out-of-range value, because
            // wordFor maps those to entry 0; caps and scaps are then written with 0 to turn them
            // off.
            if (wordFor(kCapitalsWords, value) == kCapitalsWords[0]) {
                EmitWordAndValue(writer, "caps", 0, kRtfFlagOff);
                EmitWordAndValue(writer, "scaps", 0, kRtfFlagOff);
            }
            return;
        case 10:
            // A negative relative size with a nonzero sub field is preceded by "sub" when sub is
            // positive and by "super" when it is negative.
            if (value < 0 && record.body.chr.sub != 0)
                EmitWord(writer, record.body.chr.sub > 0 ? "sub" : "super");
            EmitWordAndValue(writer, "krvlrelsize", value, kRtfInteger);
            return;
        case 12:
            // The atom's value is halved, truncated toward zero, before it is written as fs.
            EmitWordAndValue(writer, "fs", value / 2, kRtfInteger);
            return;
        case 13:
            // 3175 EMU is a quarter of the 12700 EMU per point that EmuToTwips uses, so expnd
            // counts quarter points, clamped to -7..56. For example, a value of 12700 writes
            // expnd4 and expndtw20.
            EmitWordAndValue(writer, "expnd", std::clamp<int64_t>(value / 3175, -7, 56),
                             kRtfInteger);
            EmitWordAndValue(writer, "expndtw", value, kRtfMeasure);
            return;
        case 14: {
            // Counts half-points. A count of 1 or more writes dn with that count; a count of zero
            // or below writes up with the count negated, so a value of 0 writes up0.
            const int64_t halfPoints = value * 2 / kEmuPerPoint;
            if (halfPoints >= 1)
                EmitWordAndValue(writer, "dn", halfPoints, kRtfInteger);
            else
                EmitWordAndValue(writer, "up", -halfPoints, kRtfInteger);
            return;
        }
        default:
            return;
        }
    case kParaGroup:
        switch (atom) {
        case 3:
            EmitWord(writer, wordFor(kParaAlignWords, value));
            return;
        case 11: {
            // Values above 22 are read as 3, and value 7 writes scaps; any other value names the
            // character atom at that index, with negative values using index 0. A row with no RTF
            // word leaves the engine destination empty.
            const int64_t named = value > 22 ? 3 : value;
            const char* word =
                named == 7 ? "scaps"
                           : atomTablePointers[kCharGroup][std::max<int64_t>(named, 0)].rtfWord;
            EmitRaw(writer, u"{\\*");
            EmitControlWord(writer, RtfRow("krvlfirstline"));
            EmitRaw(writer, u" ");
            if (word)
                EmitWord(writer, word);
            EmitRaw(writer, u"}");
            return;
        }
        case kSetTabAtom:
            // The atom's value is the packed tab word that emitTabStop takes apart.
            emitTabStop(writer, static_cast<uint32_t>(value));
            return;
        case 37:
            // A value of 0 writes sl0 and slmult0. Otherwise the value is read in kEmuPerPoint
            // units and scaled by 12 points and 20 twips, so a value equal to kEmuPerPoint writes
            // sl240 and slmult1, which RTF reads as single spacing.
            EmitWordAndValue(writer, "sl",
                             value == 0 ? 0
                                        : static_cast<int64_t>(
                                              std::trunc(double(value) * 12 / kEmuPerPoint * 20)),
                             kRtfInteger);
            EmitWordAndValue(writer, "slmult", value != 0 ? 1 : 0, kRtfInteger);
            return;
        default:
            return;
        }
    case kChapterGroup:
        // Atom 2 is the section break, atom 6 the engine's page number position, and atoms 13..22
        // the column widths written after the switch.
        if (atom == 2)
            EmitWord(writer, wordFor(kSectionBreakWords, value));
        else if (atom == 6)
            EmitWordAndValue(writer, "krvlpgnpos", value, kRtfInteger);
        else if (atom >= 13 && atom <= 22)
            break;
        return;
    case kTableGroup:
        if (atom == 4) {
            EmitWord(writer, wordFor(kTableAlignWords, value));
            return;
        }
        if ((atom >= 15 && atom <= 24) || (atom >= 35 && atom <= 49))
            break;
        return;
    case kDocGroup:
        if (atom == 20 || atom == 22) {
            // Atom 20 is negated when the record's hpush flag is set, and atom 22 when its fpush
            // flag is set; the value is converted to twips before the sign is applied.
            const bool pushed = atom == 20 ? record.body.doc.hpush : record.body.doc.fpush;
            const int32_t twips = EmuToTwips(value);
            EmitWordAndValue(writer, row.rtfWord, pushed ? -twips : twips, kRtfInteger);
        } else if (atom == 28 && writer.emitBackgroundPicture) {
            EmitRaw(writer, u"{\\*");
            EmitControlWord(writer, RtfRow("krvlbackpic"));
            writer.emitBackgroundPicture(writer, static_cast<uint32_t>(value));
            EmitRaw(writer, u"}\n");
        }
        return;
    default:
        return;
    }
    // Column widths of chapters and tables.
    EmitWordAndValue(writer, "colno", row.subIndex, kRtfInteger);
    EmitWordAndValue(writer, "colw", value, kRtfMeasure);
}

void emitAtom(RtfWriter& writer, const AtomDescriptor& row, uint32_t group, int64_t value,
              const PropertyRecord& record) {
    // RTF codes 0 and 23 write nothing. The default branch passes rtfCode as the value mode, so a
    // row's RTF code doubles as its RtfValueMode; for example, 2 writes a flag that is off, and 15
    // writes a measure in twips.
    switch (row.rtfCode) {
    case 0:
    case 23:
        return;
    case 5:
        // Any line style outside 0..6 writes "brdrs".
        EmitWord(writer, value > 6 || value < 0 ? kLineStyleWords[0] : kLineStyleWords[value]);
        return;
    case 6: {
        // A kind outside 0..15 becomes 0, which writes "brdrnil". The engine word follows when
        // that kind has one; for example, kind 3 writes "\brdrl\krvlbdrlr".
        const int64_t kind = value > 15 || value < 0 ? 0 : value;
        EmitWord(writer, kBorderKindWords[kind]);
        if (kEngineBorderWords[kind])
            EmitWord(writer, kEngineBorderWords[kind]);
        return;
    }
    case 7:
        // A width of zero is written as a hairline, not as brdrw0.
        if (value == 0)
            EmitWord(writer, "brdrhair");
        else
            EmitWordAndValue(writer, "brdrw", value, kRtfMeasure);
        return;
    case 9:
        emitColorAtom(writer, row, group, static_cast<Kolor>(value));
        return;
    case 17:
        if (group == kChapterGroup && value >= 0 &&
            value < static_cast<int64_t>(std::size(kPageNumberWords)))
            EmitWord(writer, kPageNumberWords[value]);
        return;
    case 22:
        emitSpecial(writer, row, group, value, record);
        return;
    default:
        if (row.rtfWord)
            EmitWordAndValue(writer, row.rtfWord, value, row.rtfCode);
        return;
    }
}

// A control character as "\'" and two lowercase hexadecimal digits.
void emitHexEscape(RtfWriter& writer, char16_t unit) {
    // Only the low byte of the unit is written. For example, U+000B becomes "\'0b". The escape
    // ends itself, so no delimiter is needed after it.
    constexpr char digits[] = "0123456789abcdef";
    writer.output += QStringLiteral("\\'");
    writer.output += QLatin1Char(digits[(unit >> 4) & 0xF]);
    writer.output += QLatin1Char(digits[unit & 0xF]);
    writer.delimiter = false;
}

// The control word that stands for a typographic character; null for others.
const char* typographicWord(char16_t unit) {
    // U+2028 maps to "line", so a line separator in the text becomes a line break in RTF.
    constexpr struct {
        char16_t unit;
        const char* word;
    } words[] = {{0x2013, "endash"}, {0x2014, "emdash"},    {0x2018, "lquote"},
                 {0x2019, "rquote"}, {0x201C, "ldblquote"}, {0x201D, "rdblquote"},
                 {0x2022, "bullet"}, {0x2028, "line"}};
    for (const auto& w : words)
        if (w.unit == unit)
            return w.word;
    return nullptr;
}

// Plain ASCII text, with the space a preceding control word asks for.
void appendPlain(RtfWriter& writer, QStringView text) {
    // Empty text changes nothing, and a pending delimiter is kept for whatever comes next.
    if (text.isEmpty())
        return;
    // For example, "\b" followed by the text "x" is written as "\b x", so the reader does not take
    // "bx" as one word.
    if (writer.delimiter)
        writer.output += QLatin1Char(' ');
    writer.output += text;
    writer.delimiter = false;
}

void emitUnicode(RtfWriter& writer, char16_t unit) {
    EmitWordAndValue(writer, "u", unit, kRtfInteger);
}

} // namespace

void EmitRaw(RtfWriter& writer, QStringView syntax) {
    // Raw syntax ends any preceding word, so no space is owed afterwards.
    writer.output += syntax;
    writer.delimiter = false;
}

void EmitWord(RtfWriter& writer, const char* word) {
    // The word is left open: the next plain text must start with a space.
    writer.output += QLatin1Char('\\');
    writer.output += QLatin1String(word);
    writer.delimiter = true;
}

// A value is appended directly after the word, and the delimiter stays set. For example, with
// kRtfFlagOff a value of 0 writes "\b0" and a value of 1 writes "\b"; kRtfFlagOn writes "1" only
// for a nonzero value.
void EmitWordAndValue(RtfWriter& writer, const char* word, int64_t value, uint32_t mode) {
    EmitWord(writer, word);
    switch (mode) {
    case kRtfNoValue:
        return;
    case kRtfFlagOff:
        if (value == 0)
            writer.output += QLatin1Char('0');
        return;
    case kRtfFlagOn:
        if (value != 0)
            writer.output += QLatin1Char('1');
        return;
    case kRtfMeasure:
        appendNumber(writer.output, EmuToTwips(value));
        return;
    default:
        appendNumber(writer.output, value);
        return;
    }
}

void EmitControlWord(RtfWriter& writer, uint32_t row) {
    // Row 0 and rows past the table write nothing.
    if (row == 0 || row >= kRtfKeyCount)
        return;
    // In RTF a backslash followed by a line feed reads as \par, and it also breaks the output into
    // lines.
    if (row == RtfRow("par")) {
        EmitRaw(writer, u"\\\n");
        return;
    }
    EmitWord(writer, rtfKeyInfos[row].word);
}

void EmitControlAndValue(RtfWriter& writer, uint32_t row, int64_t value, uint32_t mode) {
    if (row == 0 || row >= kRtfKeyCount)
        return;
    // The value is dropped for par.
    if (row == RtfRow("par")) {
        EmitControlWord(writer, row);
        return;
    }
    EmitWordAndValue(writer, rtfKeyInfos[row].word, value, mode);
}

int32_t EmuToTwips(int64_t emu) {
    // 12700 EMU make a point and 20 twips make a point, so 12700 EMU gives 20 and 6350 gives 10.
    // The quotient is truncated toward zero, so -6000 EMU gives -9.
    return static_cast<int32_t>(static_cast<float>(emu) / 12700.0f * 20.0f);
}

void EmitEscapedText(RtfWriter& writer, QStringView text) {
    // Printable ASCII is collected in runs and written in one piece when a unit that needs
    // handling ends the run. For example, "a{b" is written as "a\{b".
    qsizetype plainStart = 0;
    const auto flush = [&](qsizetype end) {
        appendPlain(writer, text.sliced(plainStart, end - plainStart));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0x20 && unit < 0x7F && unit != u'\\' && unit != u'{' && unit != u'}')
            continue;
        flush(i);
        // The next run starts after the unit just handled, so that unit is never copied as plain
        // text.
        plainStart = i + 1;
        switch (unit) {
        case 0x0000:
        // Knot markers are dropped from the output.
        case 0x0001:
            break;
        case u'\\':
        case u'{':
        case u'}':
            // A pending control word still gets its space before the escaped symbol.
            if (writer.delimiter)
                writer.output += QLatin1Char(' ');
            writer.output += QLatin1Char('\\');
            writer.output += QChar(unit);
            writer.delimiter = false;
            break;
        case u'\t':
            EmitWord(writer, "tab");
            break;
        // A line feed in the text becomes a paragraph end, written the same way EmitControlWord
        // writes par.
        case u'\n':
            EmitRaw(writer, u"\\\n");
            break;
        case 0x00A0:
            EmitRaw(writer, u"\\~");
            break;
        case 0x2011:
            EmitRaw(writer, u"\\_");
            break;
        default:
            if (const char* word = typographicWord(unit))
                EmitWord(writer, word);
            else if (unit < 0x20)
                emitHexEscape(writer, unit);
            else
                emitUnicode(writer, unit);
            break;
        }
    }
    flush(text.size());
}

void EmitFieldArgument(RtfWriter& writer, QStringView text) {
    // For example, the target a\b is written as a\\\\b, so the field code receives the escaped
    // backslash \\.
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        switch (unit) {
        case u'\\':
            // The field's escape for a backslash, each backslash escaped for RTF.
            EmitRaw(writer, u"\\\\\\\\");
            break;
        case u'"':
            // Written as an RTF-escaped backslash followed by the quote, so the field code sees an
            // escaped quote and the quotation does not end.
            EmitRaw(writer, u"\\\\\"");
            break;
        case u'{':
            EmitRaw(writer, u"\\{");
            break;
        case u'}':
            EmitRaw(writer, u"\\}");
            break;
        default:
            if (unit < 0x20) {
                emitHexEscape(writer, unit);
            } else if (unit > 0x7E) {
                emitUnicode(writer, unit);
            } else {
                appendPlain(writer, QStringView(&c, 1));
            }
            break;
        }
    }
}

void RegisterColor(RtfWriter& writer, Kolor color, bool keepNone) {
    // Duplicates are ignored, so a colour's index is the position of its first registration. With
    // keepNone, any value that is no colour is stored once as 0.
    if (!IsKolorColor(color)) {
        if (!keepNone)
            return;
        color = 0;
    }
    if (!writer.colors.contains(color))
        writer.colors.append(color);
}

uint32_t IndexForColor(const RtfWriter& writer, Kolor color) {
    // A value that is no colour maps to 0 without a lookup.
    if (!IsKolorColor(color))
        return 0;
    const qsizetype index = writer.colors.indexOf(color);
    return index < 0 ? 0 : static_cast<uint32_t>(index);
}

void RegisterCharProps(RtfWriter& writer, const CharBody& chr, std::vector<uint8_t>* fontsUsed) {
    // A font index outside fontsUsed is not marked. The text colour is kept as 0 when the record
    // has none, while a background that is no colour is not registered.
    if (fontsUsed && chr.font < fontsUsed->size())
        (*fontsUsed)[chr.font] = 1;
    RegisterColor(writer, chr.color, true);
    RegisterColor(writer, chr.back, false);
}

void EmitProps(RtfWriter& writer, const PropertyRecord& record, const PropertyRecord& base) {
    // The molecule holds only the fields that differ, so an identical record writes nothing.
    const MoleculePtr molecule = MoleculeWithDifferences(record, base);
    if (molecule && molecule->count != 0)
        EmitKeywordsForMolecule(writer, *molecule, record);
}

void EmitKeywordsForMolecule(RtfWriter& writer, const Molecule& molecule,
                             const PropertyRecord& record) {
    // Each atom starts with a 16-bit header: bits 0–7 hold the id, bits 8–11 the group, and bits
    // 12–15 the atom's size in bytes including the header. For example, header 0x6103 is id 3 of
    // group 1, six bytes long. The walk stops at a size below 4 or one that runs past used, and an
    // atom of an unknown group or id is stepped over by its size.
    uint32_t offset = 0;
    while (offset + 2 <= molecule.used) {
        uint16_t header;
        std::memcpy(&header, molecule.atoms + offset, sizeof header);
        const uint32_t id = header & 0xFFu;
        const uint32_t group = (header >> 8) & 0xFu;
        const uint32_t size = (header >> 12) & 0xFu;
        if (size < 4 || offset + size > molecule.used)
            return;
        if (group < kGroupCount && id < atomCounts[group]) {
            const AtomDescriptor& row = atomTablePointers[group][id];
            const uint8_t* bytes = molecule.atoms + offset + 2;
            int64_t value = 0;
            // A 4-byte value is read only when the atom holds at least six bytes. Colour and tab
            // words are read as unsigned values so their high bits stay as they are; other 4-byte
            // and 2-byte values are read signed, 1-byte values unsigned, and any other length
            // gives 0.
            if (row.length == 4 && size >= 6) {
                int32_t word;
                std::memcpy(&word, bytes, sizeof word);
                value = row.valueKind == kAtomColor || row.valueKind == kAtomTabWord
                            ? int64_t(static_cast<uint32_t>(word))
                            : int64_t(word);
            } else if (row.length == 1) {
                value = bytes[0];
            } else if (row.length == 2) {
                int16_t half;
                std::memcpy(&half, bytes, sizeof half);
                value = half;
            }
            emitAtom(writer, row, group, value, record);
        }
        offset += size;
    }
}
