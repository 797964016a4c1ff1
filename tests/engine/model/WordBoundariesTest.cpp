/*
 * Checks word and sentence bounds: over plain UTF-16 strings read through StringFetcher and over
 * documents read through FetchWordChar, where a knot marker ends a word. It also checks the
 * linear-selection update that reports each flipped stretch to a callback when a drag crosses the
 * anchor word. wordAt finds a word's start from a position and then its end from that start.
 */
#include "text/WordBoundaries.h"
#include "EngineDocs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace std::string_view_literals;

namespace {

// The end is searched from the found start, not from the position, so both bounds belong to the
// same word; false keeps trailing spaces out. The string is taken by value so that its data can be
// handed over as a mutable pointer.
std::pair<int32_t, int32_t> wordAt(std::u16string text, int32_t position) {
    auto* units = text.data();
    const auto high = static_cast<int32_t>(text.size());
    const int32_t start = StartOfWord(position, 0, high, StringFetcher, units);
    return {start, EndOfWord(start, 0, high, StringFetcher, false, units)};
}

} // namespace

TEST(WordBoundaries, WordsInPlainText) {
    const struct {
        std::u16string_view text;
        int32_t position;
        int32_t start;
        int32_t limit;
    } cases[] = {
        {u"we don't stop", 3, 3, 8},    {u"we don't stop", 5, 3, 8}, {u"we don't stop", 7, 3, 8},
        {u"we don\u2019t go", 6, 3, 8}, {u"say 'quote", 5, 5, 10},   {u"pi 3.14 ok", 5, 3, 7},
        {u"1,000 men", 1, 0, 5},        {u"end. Next", 1, 0, 3},     {u"wow!!! x", 4, 3, 7},
        {u"word  next", 5, 0, 4},       {u"alpha", 0, 0, 5},         {u"snake_case x", 3, 0, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordAt(std::u16string(c.text), c.position), std::make_pair(c.start, c.limit))
            << QString::fromUtf16(c.text.data(), c.text.size()).toStdString() << " @" << c.position;
    }
}

TEST(WordBoundaries, TrailingSpacesJoinOnlyWhenAsked) {
    std::u16string text = u"one  two";
    const auto high = static_cast<int32_t>(text.size());
    // In "one  two" the word ends at 3; asking for trailing spaces takes both of them, ending at
    // 5.
    EXPECT_EQ(EndOfWord(0, 0, high, StringFetcher, false, text.data()), 3);
    EXPECT_EQ(EndOfWord(0, 0, high, StringFetcher, true, text.data()), 5);
}

TEST(WordBoundaries, AKnotMarkerStopsTheWord) {
    // "ab" then a picture marker then "cd".
    KorvelDocPtr doc = MakeDocument(QString::fromUtf16(u"ab\u0000cd\n", 6),
                                    {{kMainStart + 2, kPictureKnot, kSingleKink}});
    // The picture marker at kMainStart + 2 bounds the word on both sides: scanning forward from
    // the start stops at +2, scanning back from +4 stops at +3, and WordLimit also gives +2.
    const auto start = static_cast<int32_t>(kMainStart);
    EXPECT_EQ(EndOfWord(start, start, start + 5, FetchWordChar, false, doc.get()), start + 2);
    EXPECT_EQ(StartOfWord(start + 4, start, start + 5, FetchWordChar, doc.get()), start + 3);
    EXPECT_EQ(WordLimit(doc.get(), nullptr, kMainStart, false), kMainStart + 2);
}

TEST(WordBoundaries, Sentences) {
    const struct {
        const char16_t* paragraph;
        uint32_t at;
        uint32_t start;
        uint32_t limit;
    } cases[] = {
        {u"One two. Three four.\n", 2, 0, 9},  {u"One two. Three four.\n", 9, 9, 20},
        {u"One two. Three four.\n", 8, 0, 9},  {u"Pi is 3.14 here. Next\n", 7, 0, 17},
        {u"He said \"hi.\" Then\n", 3, 0, 14}, {u"no marks at all\n", 4, 0, 15},
    };
    for (const auto& c : cases) {
        KorvelDocPtr doc = MakeDocument(QString::fromUtf16(c.paragraph));
        EXPECT_EQ(SentenceStart(doc.get(), kMainStart + c.at), kMainStart + c.start)
            << QString::fromUtf16(c.paragraph).toStdString() << " @" << c.at;
        EXPECT_EQ(SentenceLimit(doc.get(), kMainStart + c.at), kMainStart + c.limit)
            << QString::fromUtf16(c.paragraph).toStdString() << " @" << c.at;
    }
}

TEST(WordBoundaries, DraggingBackPastTheAnchorWordKeepsItSelected) {
    int32_t anchor = 10;
    int32_t start = 10;
    int32_t limit = 20;
    std::vector<std::pair<int32_t, int32_t>> flipped;
    // Anchor 10 and selection 10..20 are dragged to 5 with the anchor word 10..15. The result is
    // 5..15, keeping the anchor word, and the anchor moves to 15. The callback first gets the
    // dropped stretch 15..20, then the added stretch 5..10.
    const bool selected = ChangeLinearSelection(
        5, &anchor, &start, &limit, 10, 15,
        [&](int32_t from, int32_t to, KorvelDoc*) { flipped.emplace_back(from, to); }, nullptr);
    EXPECT_TRUE(selected);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(limit, 15);
    EXPECT_EQ(anchor, 15);
    EXPECT_EQ(flipped, (std::vector<std::pair<int32_t, int32_t>>{{15, 20}, {5, 10}}));
}
