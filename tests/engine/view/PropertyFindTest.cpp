/*
 * Checks the search for the next stretch whose properties match those fetched at a cp: character
 * properties, character style alone, or paragraph properties. It covers wrap-around, searching
 * from the start, giving up, cancelling, and selecting the hit or only recording it. In "aa bb
 * cc\nxx\nyy\n", offsets 3–5 and 6–8 are bold, 0–3 has style 7, and the paragraph 9–12 is centred.
 * searchFor fills the global find state. Each test then sets the caret and calls NextPropertiesHit
 * or FindProperties, and TearDown resets the find state so no case sees another's.
 */
#include "find/PropertyFind.h"

#include "EngineDocs.h"
#include "document/FindState.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int32_t kPropertyFindStart = int32_t(kMainStart);

// "bb" and "cc" bold, "aa " in another character style, "xx" centred.
const QString kPropertyText = QStringLiteral("aa bb cc\nxx\nyy\n");

class PropertyFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_doc = MakeDocument(kPropertyText);
        ASSERT_TRUE(m_doc);
        ASSERT_TRUE(SetupPane(m_doc.get(), nullptr, kMainPane, 0));
        m_pane = CurrentPane(m_doc.get());
        m_pane->selectedObject = kNone;
        // Offsets count from the text's start: "bb" is 3–5 and "cc" is 6–8.
        changeChars(3, 5, [](CharBody& c) { c.bold = 1; });
        changeChars(6, 8, [](CharBody& c) { c.bold = 1; });
        // changeChars fetches the properties at the range's start, so "aa " keeps its non-bold
        // properties while taking style 7.
        changeChars(0, 3, [](CharBody& c) { c.style = 7; });
        PropertyRecord para{};
        FetchParaProps(m_doc.get(), nullptr, kMainStart + 9, nullptr, &para);
        para.body.para.align = 1;
        // The change is applied over one cp of "xx", but the cases expect the whole paragraph 9–12
        // to match.
        ASSERT_TRUE(ApplyPropsToRange(range(9, 10), para));
    }
    void TearDown() override { ResetFindState(); }
    DocRange range(int32_t start, int32_t limit) const {
        return {m_doc.get(), uint32_t(kPropertyFindStart + start), uint32_t(kPropertyFindStart + limit)};
    }
    // The current properties at start are fetched, one field is changed through the callback, and
    // the result is applied over [start, limit).
    void changeChars(int32_t start, int32_t limit, const std::function<void(CharBody&)>& change) {
        PropertyRecord chars{};
        FetchCharProps(m_doc.get(), uint32_t(kPropertyFindStart + start), nullptr, &chars);
        change(chars.body.chr);
        ASSERT_TRUE(ApplyPropsToRange(range(start, limit), chars));
    }
    // Searches for the properties found at `at`, of the given kind.
    void searchFor(uint32_t findType, int32_t at, uint32_t options) {
        FindState& state = CurrentFindState();
        state.findType = findType;
        state.findOptions = options;
        if (findType == kFindParaProps) {
            FetchParaProps(m_doc.get(), nullptr, uint32_t(kPropertyFindStart + at), nullptr, &state.findProps);
        } else {
            FetchCharProps(m_doc.get(), uint32_t(kPropertyFindStart + at), nullptr, &state.findProps);
        }
    }

    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
};

} // namespace

TEST_F(PropertyFindTest, TheNextStretchWithTheSearchedPropertiesIsFound) {
    // The style cases expect a hit running to the text's end.
    const int32_t end = int32_t(kPropertyText.size());
    const struct {
        uint32_t findType;
        int32_t propsAt;
        int32_t caret;
        bool fromStart;
        uint32_t options;
        int32_t start; // -1: none
        int32_t limit;
    } cases[] = {
        {kFindCharProps, 3, 0, false, 0, 3, 5},
        {kFindCharProps, 3, 4, false, 0, 4, 5},
        {kFindCharProps, 3, 5, false, 0, 6, 8},
        {kFindCharProps, 3, 8, false, 0, -1, -1},
        {kFindCharProps, 3, 8, false, kFindWrapAround, 3, 5},
        {kFindCharProps, 3, 8, true, 0, 3, 5},
        // Runs that differ in other properties join when only the style counts.
        {kFindCharStyle, 3, 0, false, 0, 3, end},
        {kFindCharStyle, 0, 0, false, 0, 0, 3},
        {kFindParaProps, 9, 0, false, 0, 9, 12},
        {kFindParaProps, 9, 10, false, 0, 9, 12},
        {kFindParaProps, 9, 12, false, 0, -1, -1},
        {kFindParaProps, 9, 12, false, kFindWrapAround, 9, 12},
    };
    for (const auto& c : cases) {
        searchFor(c.findType, c.propsAt, c.options);
        // The caret is an empty selection, which is where the search begins.
        m_pane->selStart = m_pane->selLimit = kPropertyFindStart + c.caret;
        const std::optional<DocRange> hit = NextPropertiesHit(m_doc.get(), c.fromStart, nullptr);
        // The hit is turned back into offsets, with −1 standing for no hit.
        const int32_t start = hit ? int32_t(hit->start) - kPropertyFindStart : -1;
        const int32_t limit = hit ? int32_t(hit->limit) - kPropertyFindStart : -1;
        EXPECT_EQ(start, c.start) << c.findType << " from " << c.caret << " options " << c.options;
        EXPECT_EQ(limit, c.limit) << c.findType << " from " << c.caret << " options " << c.options;
    }
}

TEST_F(PropertyFindTest, ASearchWithNoMatchGivesUpAfterGoingRoundOnceOrWhenCancelled) {
    // Adding italic, which no text has, leaves nothing to match. The wrap-around search then has
    // to stop after one full round.
    searchFor(kFindCharProps, 3, kFindWrapAround);
    CurrentFindState().findProps.body.chr.italic = 1;
    m_pane->selStart = m_pane->selLimit = kPropertyFindStart + 4;
    EXPECT_FALSE(NextPropertiesHit(m_doc.get(), false, nullptr));
    searchFor(kFindCharProps, 3, kFindWrapAround);
    const bool cancel = true;
    // A cancel flag that is already set ends the search with no hit even though one exists. The
    // same search without the flag then finds it.
    EXPECT_FALSE(NextPropertiesHit(m_doc.get(), false, &cancel));
    EXPECT_TRUE(NextPropertiesHit(m_doc.get(), false, nullptr));
}

TEST_F(PropertyFindTest, TheHitIsSelectedOrOnlyRecorded) {
    // The centred paragraph 9–12 is searched for from the text's start.
    searchFor(kFindParaProps, 9, 0);
    m_pane->selStart = m_pane->selLimit = kPropertyFindStart;
    // A document without a window keeps its selection when only recording.
    EXPECT_TRUE(FindProperties(m_doc.get(), false, nullptr, true));
    EXPECT_EQ(m_pane->selStart, kPropertyFindStart);
    // Without recording, the hit becomes the pane's selection.
    EXPECT_TRUE(FindProperties(m_doc.get(), false, nullptr, false));
    EXPECT_EQ(m_pane->selStart, kPropertyFindStart + 9);
    EXPECT_EQ(m_pane->selLimit, kPropertyFindStart + 12);
}
