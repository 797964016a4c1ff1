/*
 * Checks the control-word layer the RTF exporter writes with. It covers the row table that ties
 * each row to a word and an atom, writing one word with its value in each value mode, escaping
 * text and field arguments into ASCII, the colour list, and turning the difference between two
 * property records into words. Each case builds a fresh RtfWriter and compares its output string.
 * The writer's delimiter flag links the steps: a word leaves it set, so text written next begins
 * with a space.
 */
#include "export/RtfControlWords.h"
#include "properties/AtomTables.h"
#include "properties/Properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string_view>

using namespace std::literals;

TEST(RtfControlWords, TheTableKeepsItsRowOrderAndTheEngineWordsNameTheirAtoms) {
    // Row 0 has no word, which is why the atom check below starts at row 1.
    EXPECT_EQ(rtfKeyInfos[0].word, nullptr);
    // Each entry records its own row, so a row number taken from an entry and the index used to
    // reach that entry agree.
    for (uint32_t row = 0; row < kRtfKeyCount; ++row)
        EXPECT_EQ(rtfKeyInfos[row].row, row);
    // Rows spread across the table catch an insertion or removal that would shift the numbering of
    // every later word.
    const struct {
        uint32_t row;
        const char* word;
    } pinned[] = {{1, "absh"},  {101, "krvlalpha"}, {212, "krvlxs"}, {227, "generator"},
                  {300, "par"}, {301, "pard"},      {432, "xe"}};
    for (const auto& p : pinned)
        EXPECT_STREQ(rtfKeyInfos[p.row].word, p.word) << p.row;
    // Where the atom tables give the atom a word, it is the row's word.
    uint32_t checked = 0;
    for (uint32_t row = 1; row < kRtfKeyCount; ++row) {
        const RtfKeyInfo& info = rtfKeyInfos[row];
        // Rows with no group, or with atom 0, are tied to no atom and are skipped.
        if (info.group == kNoRtfGroup || info.atom == 0)
            continue;
        // ASSERT rather than EXPECT stops the loop before an out-of-range group or atom reaches
        // the atom tables.
        ASSERT_LT(info.group, kGroupCount) << info.word;
        ASSERT_LT(info.atom, atomCounts[info.group]) << info.word;
        const char* atomWord = atomTablePointers[info.group][info.atom].rtfWord;
        // Atoms with no RTF word are not compared, and only compared rows add to checked.
        if (atomWord) {
            EXPECT_STREQ(atomWord, info.word) << row;
            ++checked;
        }
    }
    // A lower bound on comparisons keeps the loop from passing while checking almost nothing.
    EXPECT_GT(checked, 30u);
}

TEST(RtfControlWords, WordsAndValuesByMode) {
    // Flag-off words drop the value when it is 1 and write 0 otherwise. Flag-on words drop it at 0
    // and write 1 for any other value, so 5 gives \nocolbal1. Measures go from EMU to twips at 635
    // per twip: 914400 gives 1440, -12700 gives -20, and 634, just under one twip, gives 0.
    const struct {
        uint32_t row;
        int64_t value;
        uint32_t mode;
        const char* expected;
    } cases[] = {
        {RtfRow("b"), 1, kRtfNoValue, "\\b"},
        {RtfRow("b"), 1, kRtfFlagOff, "\\b"},
        {RtfRow("b"), 0, kRtfFlagOff, "\\b0"},
        {RtfRow("nocolbal"), 0, kRtfFlagOn, "\\nocolbal"},
        {RtfRow("nocolbal"), 5, kRtfFlagOn, "\\nocolbal1"},
        {RtfRow("li"), 914400, kRtfMeasure, "\\li1440"},
        {RtfRow("li"), -12700, kRtfMeasure, "\\li-20"},
        {RtfRow("li"), 634, kRtfMeasure, "\\li0"},
        {RtfRow("fs"), -3, kRtfInteger, "\\fs-3"},
        {RtfRow("par"), 0, kRtfNoValue, "\\\n"},
    };
    for (const auto& c : cases) {
        RtfWriter writer;
        EmitControlAndValue(writer, c.row, c.value, c.mode);
        EXPECT_EQ(writer.output.toStdString(), c.expected) << c.expected;
        // Every word but par leaves the delimiter set so that following text is split from it by a
        // space; par ends in a newline, which already ends the word.
        EXPECT_EQ(writer.delimiter, c.row != RtfRow("par")) << c.expected;
    }
}

TEST(RtfControlWords, TextIsEscapedIntoAscii) {
    const struct {
        std::u16string_view text;
        bool afterWord;
        const char* expected;
    } cases[] = {
        {u"plain", false, "plain"},
        {u"plain", true, " plain"},
        {u"a{b}c\\d", false, "a\\{b\\}c\\\\d"},
        {u"{x", true, " \\{x"},
        {u"\u00f8", false, "\\u248"},
        {u"\u00f81", false, "\\u248 1"},
        {u"a\tb", false, "a\\tab b"},
        {u"x\ny", false, "x\\\ny"},
        {u"a\u0000b\u0001c"sv, false, "abc"},
        {u"\u00a0\u2011", false, "\\~\\_"},
        {u"\u2013\u2014\u2018\u2019\u201c\u201d\u2022\u2028", false,
         "\\endash\\emdash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\line"},
        {u"\u0003", false, "\\'03"},
        {u"\U0001F600", false, "\\u55357\\u56832"},
    };
    for (const auto& c : cases) {
        RtfWriter writer;
        // With delimiter set as if a word had just been written, the output starts with a space.
        writer.delimiter = c.afterWord;
        EmitEscapedText(writer, QStringView(c.text.data(), qsizetype(c.text.size())));
        EXPECT_EQ(writer.output.toStdString(), c.expected) << c.expected;
    }
}

TEST(RtfControlWords, AFieldArgumentCannotEndItsQuotationOrItsGroup) {
    RtfWriter writer;
    // The argument is escaped twice: first for the quoted field instruction, where the quote and
    // the backslash each gain a backslash, then for RTF, which doubles those backslashes and
    // escapes the braces. So one backslash comes out as four, and the quote as two backslashes and
    // the quote.
    EmitFieldArgument(writer, u"http://a/\"{x}\\\u00f8");
    EXPECT_EQ(writer.output.toStdString(), "http://a/\\\\\"\\{x\\}\\\\\\\\\\u248");
}

TEST(RtfControlWords, ColoursAreListedOnceAndNoColourIsIndexZero) {
    RtfWriter writer;
    // Black is registered first and lands at index 0.
    RegisterColor(writer, kBlackKolor, false);
    const Kolor red = MakeKolor(255, 0, 0);
    RegisterColor(writer, red, false);
    // Registering red a second time adds nothing.
    RegisterColor(writer, red, false);
    // Without the flag, kNoKolor is not listed.
    RegisterColor(writer, kNoKolor, false);
    EXPECT_EQ(writer.colors, QList<Kolor>({kBlackKolor, red}));
    // With the flag set, kNoKolor is appended as the value 0.
    RegisterColor(writer, kNoKolor, true);
    EXPECT_EQ(writer.colors, QList<Kolor>({kBlackKolor, red, 0u}));
    EXPECT_EQ(IndexForColor(writer, red), 1u);
    EXPECT_EQ(IndexForColor(writer, kBlackKolor), 0u);
    // kNoKolor and a colour never registered both fall back to index 0, the same index as black.
    EXPECT_EQ(IndexForColor(writer, kNoKolor), 0u);
    EXPECT_EQ(IndexForColor(writer, MakeKolor(1, 2, 3)), 0u);
}

namespace {

// One case: the group to set up, a change made to the base record, a further change made to the
// target copy, and the words expected for that difference.
struct DifferenceCase {
    const char* name;
    uint32_t group;
    std::function<void(PropertyRecord&)> base;
    std::function<void(PropertyRecord&)> target;
    const char* expected;
};

} // namespace

TEST(RtfControlWords, DifferencesBetweenRecordsBecomeControlWords) {
    const Kolor red = MakeKolor(255, 0, 0);
    const DifferenceCase cases[] = {
        {"bold on, italic off", kCharGroup, [](auto& r) { r.body.chr.italic = 1; },
         [](auto& r) {
             r.body.chr.bold = 1;
             r.body.chr.italic = 0;
         },
         "\\b\\i0"},
        {"left indent", kParaGroup, [](auto&) {}, [](auto& r) { r.body.para.indentl = 914400; },
         "\\li1440"},
        {"size", kCharGroup, [](auto&) {}, [](auto& r) { r.body.chr.size = 48; }, "\\fs24"},
        {"border left and right", kParaGroup, [](auto&) {},
         [](auto& r) { r.body.para.border.btype = 3; }, "\\brdrl\\krvlbdrlr"},
        {"border box", kParaGroup, [](auto&) {}, [](auto& r) { r.body.para.border.btype = 7; },
         "\\box"},
        {"border bottom", kParaGroup, [](auto&) {}, [](auto& r) { r.body.para.border.btype = 5; },
         "\\brdrb"},
        {"opaque black is the default colour", kCharGroup,
         [red](auto& r) { r.body.chr.color = red; },
         [](auto& r) { r.body.chr.color = kBlackKolor; }, "\\cf0"},
        {"registered colour", kCharGroup, [](auto&) {}, [red](auto& r) { r.body.chr.color = red; },
         "\\cf1"},
        {"no character colour still writes its word", kCharGroup, [](auto&) {},
         [](auto& r) { r.body.chr.color = kNoKolor; }, "\\cf0"},
        {"no border colour writes nothing", kParaGroup,
         [red](auto& r) { r.body.para.border.color = red; },
         [](auto& r) { r.body.para.border.color = kNoKolor; }, ""},
        {"smaller and lowered", kCharGroup, [](auto&) {},
         [](auto& r) {
             r.body.chr.relsize = -1;
             r.body.chr.sub = 12700;
         },
         "\\sub\\krvlrelsize-1\\dn2"},
        {"smaller and raised", kCharGroup, [](auto&) {},
         [](auto& r) {
             r.body.chr.relsize = -1;
             r.body.chr.sub = -12700;
         },
         "\\super\\krvlrelsize-1\\up2"},
        {"offset back to 0", kCharGroup, [](auto& r) { r.body.chr.sub = 6350; },
         [](auto& r) { r.body.chr.sub = 0; }, "\\up0"},
        {"no capitals", kCharGroup, [](auto& r) { r.body.chr.caps = 3; },
         [](auto& r) { r.body.chr.caps = 0; }, "\\krvlnocap\\caps0\\scaps0"},
        {"expansion", kCharGroup, [](auto&) {}, [](auto& r) { r.body.chr.expand = 6350; },
         "\\expnd2\\expndtw10"},
        {"centred", kParaGroup, [](auto&) {}, [](auto& r) { r.body.para.align = 1; }, "\\qc"},
        {"alignment past the list", kParaGroup, [](auto& r) { r.body.para.align = 1; },
         [](auto& r) { r.body.para.align = 9; }, "\\ql"},
        {"right tab with dots", kParaGroup, [](auto&) {},
         [](auto& r) {
             r.body.para.tabCount = 1;
             // The low bits hold the position in EMU, so 914400 comes out as \tx1440. The bits set
             // at 29 and 26 are expected as \tqr and \tldot.
             r.body.para.tabs[0] = (2u << 29) | (1u << 26) | 914400u;
         },
         "\\tldot\\tqr\\tx1440"},
        {"bar tab", kParaGroup, [](auto&) {},
         [](auto& r) {
             r.body.para.tabCount = 1;
             // The value 4 in the top bits is expected as a bar tab: \tb with the position and no
             // \tx.
             r.body.para.tabs[0] = (4u << 29) | 12700u;
         },
         "\\tb20"},
        {"line spacing multiple", kParaGroup, [](auto&) {},
         [](auto& r) { r.body.para.multiple = 12700; }, "\\sl240\\slmult1"},
        {"first-line format", kParaGroup, [](auto&) {}, [](auto& r) { r.body.para.format1 = 4; },
         "{\\*\\krvlfirstline \\i}"},
        {"table column width", kTableGroup, [](auto&) {},
         [](auto& r) { r.body.table.widths[1] = 127000; }, "\\colno1\\colw200"},
        {"pushed top margin", kDocGroup, [](auto& r) { r.body.doc.hpush = 1; },
         [](auto& r) {
             // hpush is set in the base as well, so only top differs, and its 12700 EMU is written
             // negated as \margt-20.
             r.body.doc.hpush = 1;
             r.body.doc.top = 12700;
         },
         "\\margt-20"},
    };
    for (const DifferenceCase& c : cases) {
        PropertyRecord base;
        // The base starts from the group's base properties and takes its own change. The target is
        // a copy, so only the target's change separates the two records.
        SetBaseProperties(c.group, &base);
        c.base(base);
        PropertyRecord target = base;
        c.target(target);
        RtfWriter writer;
        // Black and red are registered before the diff, so red resolves to \cf1 and black to \cf0.
        RegisterColor(writer, kBlackKolor, false);
        RegisterColor(writer, red, false);
        EmitProps(writer, target, base);
        EXPECT_EQ(writer.output.toStdString(), c.expected) << c.name;
    }
}
