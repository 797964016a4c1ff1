/*
 * Checks the object finds, which step from the pane's selection to the next or previous divider,
 * picture, checkbox, link or bookmark reference, with or without wrapping around. ObjectFindTest
 * builds a document from text whose '#' and '|' become the 0 and 1 marker characters, sets up a
 * main pane, and places carets or selections as offsets from kObjectFindStart. The finds read
 * their options from the shared CurrentFindState, which each case sets and TearDown resets.
 * CheckboxFindTest adds list properties, list styles and paragraph prefixes so that some
 * paragraphs count as checkbox paragraphs.
 */
#include "find/ObjectFind.h"

#include "text/Bookmarks.h"
#include "EngineDocs.h"
#include "document/FindState.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "text/Lists.h"
#include "MKArrayCP.h"
#include "MKArrayString.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "properties/StyleText.h"
#include "find/CheckboxFind.h"
#include "find/LinkFind.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

constexpr int32_t kObjectFindStart = int32_t(kMainStart);

class ObjectFindTest : public ::testing::Test {
protected:
    // The find state is shared rather than owned by the fixture, so options set in one test would
    // otherwise carry into the next.
    void TearDown() override { ResetFindState(); }
    void open(const QString& text, const std::vector<TestMarker>& markers) {
        QString withMarkers = text;
        // '#' becomes the 0 character and '|' the 1 character, and the markers passed in must sit
        // on them.
        withMarkers.replace(u'#', QChar(0)).replace(u'|', QChar(1));
        m_doc = MakeDocument(withMarkers, markers);
        ASSERT_TRUE(m_doc);
        ASSERT_TRUE(SetupPane(m_doc.get(), nullptr, kMainPane, 0));
        m_pane = CurrentPane(m_doc.get());
        // No object starts out selected.
        m_pane->selectedObject = kNone;
    }
    // Sets a caret, where at is an offset from the start of the main text.
    void caret(int32_t at) { m_pane->selStart = m_pane->selLimit = kObjectFindStart + at; }
    KnotEntry& entryAt(uint32_t cp) {
        return *static_cast<KnotEntry*>(m_doc->knots->entryAtIndex(KnotIndexAtCp(m_doc.get(), cp)));
    }
    // Returns a hit's start as an offset from kObjectFindStart, or -1 when nothing was found.
    static int32_t offset(const std::optional<DocRange>& hit) {
        return hit ? int32_t(hit->start) - kObjectFindStart : -1;
    }
    // The hit's start and limit as offsets; -1 for both when none.
    static std::pair<int32_t, int32_t> offsets(const std::optional<DocRange>& hit) {
        if (!hit)
            return {-1, -1};
        return {int32_t(hit->start) - kObjectFindStart, int32_t(hit->limit) - kObjectFindStart};
    }

    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
};

} // namespace

TEST_F(ObjectFindTest, DividersAreFoundFromTheSelectionAndWrapOnlyWhenAsked) {
    // Dividers sit at offsets 1 and 3. A caret at 1 lies before the first divider, so a backward
    // find from there finds nothing unless it wraps, which reaches 3. fromStart ignores the caret
    // at 4 and finds 1.
    open(QStringLiteral("a#b#c\n"), {{kMainStart + 1, kDividerKnot, kSingleKink},
                                     {kMainStart + 3, kDividerKnot, kSingleKink}});
    const struct {
        int32_t caret;
        bool forward;
        bool fromStart;
        uint32_t options;
        int32_t hit;
    } cases[] = {{0, true, false, 0, 1},
                 {2, true, false, 0, 3},
                 {4, true, false, 0, -1},
                 {4, true, false, kFindWrapAround, 1},
                 {4, false, false, 0, 3},
                 {1, false, false, 0, -1},
                 {1, false, false, kFindWrapAround, 3},
                 {4, true, true, 0, 1}};
    // Each case sets its own caret and options, and every hit is one cp long.
    for (const auto& c : cases) {
        caret(c.caret);
        CurrentFindState().findOptions = c.options;
        const std::optional<DocRange> hit =
            FindDivider(m_doc.get(), c.forward, c.fromStart, nullptr);
        EXPECT_EQ(offset(hit), c.hit) << c.caret << " " << c.forward << " " << c.options;
        if (hit) {
            EXPECT_EQ(hit->limit, hit->start + 1);
        }
    }
    // A cancel flag that is already true stops the find, even with a divider right after the
    // caret.
    const bool cancel = true;
    caret(0);
    EXPECT_FALSE(FindDivider(m_doc.get(), true, false, &cancel));
}

TEST_F(ObjectFindTest, APictureFindThatTakesAnyObjectFindsEveryPicture) {
    open(QStringLiteral("a#b\n"), {{kMainStart + 1, kPictureKnot, kSingleKink}});
    // The picture knot's entry field a is varied from case to case.
    entryAt(kMainStart + 1).a = 2;
    const struct {
        bool anyObject;
        int32_t pictureValue;
        uint32_t selectedObject;
        bool fromStart;
        int32_t hit;
    } cases[] = {{false, 2, kNone, false, -1}, {true, 2, kNone, false, 1},
                 {false, 0, kNone, false, 1},  {false, 0, 0, false, -1},
                 {false, 0, 0, true, 1},       {true, 2, 0, false, 1}};
    // With knotIndex false, a picture whose a is 2 is skipped and one with a = 0 is found; with
    // knotIndex true, it is found either way. With selectedObject 0, a find from the caret misses
    // the picture unless fromStart is set, while knotIndex true still finds it.
    for (const auto& c : cases) {
        CurrentFindState().knotIndex = c.anyObject;
        entryAt(kMainStart + 1).a = c.pictureValue;
        m_pane->selectedObject = c.selectedObject;
        caret(0);
        EXPECT_EQ(offset(FindPicture(m_doc.get(), true, c.fromStart, nullptr)), c.hit)
            << c.anyObject << " " << c.pictureValue << " " << c.selectedObject;
    }
}

TEST_F(ObjectFindTest, OnlyANotesPaneFindsObjectsInsideNotes) {
    // The text is a, the note's start at 1, x, a divider at 3, y, the note's end at 5, then b. The
    // divider lies inside the note, and b at 6 lies outside it.
    open(QStringLiteral("a#x#y|b\n"), {{kMainStart + 1, kNoteKnot, kFirstKink},
                                       {kMainStart + 3, kDividerKnot, kSingleKink},
                                       {kMainStart + 5, kNoteKnot, kLastKink}});
    const struct {
        uint32_t paneType;
        bool found;
    } cases[] = {{kMainPane, false}, {kNotesPane, true}, {kPaneType3, false}, {kPaneType0, false}};
    for (const auto& c : cases) {
        // Only kNotesPane may search inside the note. Cp 6, outside the note, is searchable in
        // every pane type. The divider scan from kMainStart to userLength finds the divider only
        // where the note may be searched.
        m_pane->paneType = c.paneType;
        EXPECT_EQ(MaySearchAtCp(m_doc.get(), kMainStart + 3), c.found) << c.paneType;
        EXPECT_TRUE(MaySearchAtCp(m_doc.get(), kMainStart + 6)) << c.paneType;
        uint32_t cp = kMainStart;
        EXPECT_EQ(FindDividerInText(m_doc.get(), &cp, uint32_t(m_doc->userLength), true, nullptr),
                  c.found)
            << c.paneType;
    }
    m_pane->paneType = kNotesPane;
    // Cp 2 is given as an absolute cp, not an offset, and is refused even in the notes pane.
    EXPECT_FALSE(MaySearchAtCp(m_doc.get(), 2));
}

namespace {

// Paragraphs, as offsets from the main text's start:
//   [0, 4)   "a" checkbox "b"
//   [4, 6)   "c", its prefix a lone checkbox
//   [6, 9)   list begins; "d" at level 1, whose marker is a check
//   [9, 11)  "e" at level 2, whose marker is a number
//   [11, 13) "g", no list style, its prefix a lone checkbox
//   13       list ends
//   [14, 16) "f"
//   [16, 18) "h", its prefix a checkbox and a tab
//   [18, 21) "k" checkbox
const QString kCheckboxText = QStringLiteral("a#b\nc\n#d\ne\ng\n|f\nh\nk#\n");

// Builds kCheckboxText with checkbox knots at 1 and 19 and a list from 6 to 13. It gives the list
// a check marker at its first level and a number marker at its second, styles "d" and "e" to those
// levels, and sets three paragraph prefixes.
class CheckboxFindTest : public ObjectFindTest {
protected:
    void SetUp() override {
        open(kCheckboxText, {{kMainStart + 1, kCheckboxKnot, kSingleKink},
                             {kMainStart + 6, kListKnot, kFirstKink},
                             {kMainStart + 13, kListKnot, kLastKink},
                             {kMainStart + 19, kCheckboxKnot, kSingleKink}});
        KorvelDoc* doc = m_doc.get();
        // mark[0] and mark[1] are the markers for the first two levels, and the second carries
        // u'.' in its last field.
        PropertyRecord list{};
        list.group = kListGroup;
        list.body.list.mark[0] = {kCheckMarkerType, 0, 0, 0};
        list.body.list.mark[1] = {kNumberMarkerType, 0, 0, u'.'};
        // The record's index must not be none. SetPropsOnKink then ties it to the list's first
        // marker at 6.
        const uint32_t listIndex = IndexForProperties(doc, list);
        ASSERT_FALSE(IsNone(listIndex));
        SetPropsOnKink(doc, KnotIndexAtCp(doc, kMainStart + 6), listIndex);
        // paragraph(7) and paragraph(9) are one-cp ranges in "d" and "e", and each call must
        // restyle exactly one paragraph.
        ASSERT_EQ(ForceRangeToStyleId(paragraph(7), kFirstListStyleId), 1u);
        ASSERT_EQ(ForceRangeToStyleId(paragraph(9), kFirstListStyleId + 1), 1u);
        // A lone 0 unit is the checkbox prefix, and the prefix at 16 adds a tab after it.
        setPrefix(4, {0x0000});
        setPrefix(11, {0x0000});
        setPrefix(16, {0x0000, 0x0009});
    }
    DocRange paragraph(int32_t at) { return {m_doc.get(), kMainStart + at, kMainStart + at + 1}; }
    void setPrefix(int32_t at, std::initializer_list<char16_t> units) {
        PropertyRecord para{};
        // Reads the paragraph's current properties, replaces only the prefix with the given units
        // while counting them into count, and applies the record to the paragraph's first cp.
        FetchParaProps(m_doc.get(), nullptr, kMainStart + at, nullptr, &para);
        para.body.para.prefix = AffixText{};
        for (const char16_t unit : units)
            para.body.para.prefix.units[para.body.para.prefix.count++] = unit;
        ASSERT_TRUE(ApplyPropsToRange(paragraph(at), para));
    }
    // Marker type values for the list record's first two levels.
    static constexpr uint32_t kCheckMarkerType = 2;
    static constexpr uint32_t kNumberMarkerType = 3;
};

} // namespace

TEST_F(CheckboxFindTest, CheckboxParagraphsAreListEntriesWithACheckOrOtherParagraphsWithALoneBox) {
    const struct {
        int32_t at;
        bool checkbox;
        int32_t start;
        int32_t limit;
    } cases[] = {{0, false, 0, 4},    {4, true, 4, 6},     {7, true, 6, 9},
                 {9, false, 9, 11},   {11, false, 11, 13}, {14, false, 14, 16},
                 {16, false, 16, 18}, {18, false, 18, 21}};
    // list and body are out parameters reused across the cases.
    DocRange list{m_doc.get(), 0, 0};
    ListBody body{};
    // Each call widens a collapsed range at at to its paragraph and reports whether it has a
    // checkbox. "c", with a lone box, is true, and so is "d", whose level has a check marker; "d"
    // widens to [6, 9), taking in the list's start marker. "g" has the same lone box as "c" yet is
    // false. "h", with a box and a tab, is false. "a#b" and "k#" hold checkbox knots but are false
    // as paragraphs.
    for (const auto& c : cases) {
        DocRange para{m_doc.get(), kMainStart + c.at, kMainStart + c.at};
        EXPECT_EQ(ParaHasCheckbox(&para, &list, &body), c.checkbox) << c.at;
        EXPECT_EQ(int32_t(para.start) - kObjectFindStart, c.start) << c.at;
        EXPECT_EQ(int32_t(para.limit) - kObjectFindStart, c.limit) << c.at;
    }
}

TEST_F(CheckboxFindTest, TheNearerOfAKnotAndACheckboxParagraphIsFound) {
    const struct {
        int32_t selStart;
        int32_t selLimit;
        bool forward;
        bool fromStart;
        uint32_t options;
        std::pair<int32_t, int32_t> hit;
    } cases[] = {
        {0, 0, true, false, 0, {1, 2}},     {2, 2, true, false, 0, {4, 6}},
        {4, 4, true, false, 0, {4, 6}},     {5, 5, true, false, 0, {6, 9}},
        {4, 6, true, false, 0, {6, 9}},     {8, 8, true, false, 0, {19, 20}},
        {20, 20, true, false, 0, {-1, -1}}, {20, 20, true, false, kFindWrapAround, {1, 2}},
        {20, 20, true, true, 0, {1, 2}},    {21, 21, false, false, 0, {19, 20}},
        {18, 18, false, false, 0, {6, 9}},  {5, 5, false, false, 0, {4, 6}},
        {4, 4, false, false, 0, {1, 2}},    {6, 9, false, false, 0, {4, 6}},
        {1, 1, false, false, 0, {-1, -1}},  {1, 1, false, false, kFindWrapAround, {19, 20}},
    };
    // Hits are either a checkbox knot, one cp long at 1 or 19, or a checkbox paragraph, [4, 6) or
    // [6, 9). Going forward, a paragraph starting at the caret counts, so caret 4 finds [4, 6),
    // but a selected paragraph does not, so the selection [4, 6) finds [6, 9). Going backward, a
    // caret inside a paragraph finds that paragraph, so 5 finds [4, 6), while caret 4 skips back
    // to the knot at 1.
    for (const auto& c : cases) {
        m_pane->selStart = kObjectFindStart + c.selStart;
        m_pane->selLimit = kObjectFindStart + c.selLimit;
        CurrentFindState().findOptions = c.options;
        EXPECT_EQ(offsets(FindCheckbox(m_doc.get(), c.forward, c.fromStart, nullptr)), c.hit)
            << c.selStart << "-" << c.selLimit << " forward " << c.forward << " options "
            << c.options;
    }
}

TEST_F(ObjectFindTest, AKnotAtTheStartOfACheckboxParagraphWinsBothWays) {
    // The text is a, the checkbox knot at 2, c, then d. The paragraph [2, 5) also gets a lone-box
    // prefix, so a knot and a checkbox paragraph start at the same cp.
    open(QStringLiteral("a\n#c\nd\n"), {{kMainStart + 2, kCheckboxKnot, kSingleKink}});
    PropertyRecord para{};
    FetchParaProps(m_doc.get(), nullptr, kMainStart + 2, nullptr, &para);
    para.body.para.prefix = AffixText{1, {0x0000, 0, 0, 0}};
    ASSERT_TRUE(ApplyPropsToRange({m_doc.get(), kMainStart + 2, kMainStart + 3}, para));
    const std::pair<int32_t, int32_t> knot{2, 3};
    const struct {
        int32_t caret;
        bool forward;
        std::pair<int32_t, int32_t> hit;
    } cases[] = {{0, true, knot},
                 {6, false, knot},
                 {4, false, knot},
                 // Past the knot the paragraph it starts lies behind.
                 {3, true, {-1, -1}}};
    // In each direction the one-cp knot [2, 3) is returned rather than the paragraph [2, 5),
    // including backward from 4, which lies inside the paragraph.
    for (const auto& c : cases) {
        caret(c.caret);
        EXPECT_EQ(offsets(FindCheckbox(m_doc.get(), c.forward, false, nullptr)), c.hit)
            << c.caret << " " << c.forward;
    }
}

TEST_F(ObjectFindTest, LinksAreLinkKnotsAndVariablesThatLinkToABookmark) {
    // "a" link["u" | "s"] "b" link-variable "c" bookmark-text-variable
    // link-page-variable, then the paragraph mark.
    open(QStringLiteral("a#u#s#b#c###\n"), {{kMainStart + 1, kLinkKnot, kFirstKink},
                                            {kMainStart + 3, kLinkKnot, kMiddleKink},
                                            {kMainStart + 5, kLinkKnot, kLastKink},
                                            {kMainStart + 7, kVariableKnot, kSingleKink},
                                            {kMainStart + 9, kVariableKnot, kSingleKink},
                                            {kMainStart + 10, kVariableKnot, kSingleKink}});
    // Field a gives the entries at 7, 9 and 10 the link, bookmark text and link page variable
    // types.
    entryAt(kMainStart + 7).a = int32_t(kLinkVariable);
    entryAt(kMainStart + 9).a = int32_t(kBookrefVariable);
    entryAt(kMainStart + 10).a = int32_t(kLinkPageVariable);
    const struct {
        int32_t selStart;
        int32_t selLimit;
        bool forward;
        bool fromStart;
        uint32_t options;
        int32_t start;
        int32_t limit;
    } cases[] = {
        {0, 0, true, false, 0, 1, 6},
        {1, 1, true, false, 0, 1, 6},
        {1, 6, true, false, 0, 7, 8},
        {7, 8, true, false, 0, 10, 11},
        {11, 11, true, false, 0, -1, -1},
        {11, 11, true, false, kFindWrapAround, 1, 6},
        {11, 11, true, true, 0, 1, 6},
        {7, 8, false, false, 0, 1, 6},
        {10, 11, false, false, 0, 7, 8},
        {1, 6, false, false, 0, -1, -1},
        {1, 6, false, false, kFindWrapAround, 10, 11},
    };
    // A link is found whole, [1, 6), from its first marker through its last. The link variable at
    // 7 and the link page variable at 10 are one cp each, and the bookmark text variable at 9 is
    // never found. Forward from the selection [1, 6), the next hit is [7, 8). Backward from it
    // nothing is left unless the find wraps, which reaches [10, 11).
    for (const auto& c : cases) {
        m_pane->selStart = kObjectFindStart + c.selStart;
        m_pane->selLimit = kObjectFindStart + c.selLimit;
        CurrentFindState().findOptions = c.options;
        const std::optional<DocRange> hit = FindLink(m_doc.get(), c.forward, c.fromStart, nullptr);
        EXPECT_EQ(offset(hit), c.start) << c.selStart << "-" << c.selLimit << " " << c.forward;
        if (hit) {
            EXPECT_EQ(int32_t(hit->limit) - kObjectFindStart, c.limit) << c.selStart << " " << c.forward;
        }
    }
    // A cancel flag that is already set makes FindLink return nothing.
    const bool cancel = true;
    caret(0);
    EXPECT_FALSE(FindLink(m_doc.get(), true, false, &cancel));
}

TEST_F(ObjectFindTest, WrappingBackwardFindsTheCheckboxParagraphRightAfterTheSelection) {
    // Both paragraphs, [0, 2) and [2, 4), get a lone-box prefix in the loop below.
    open(QStringLiteral("c\nd\n"), {});
    for (const uint32_t at : {kMainStart, kMainStart + 2}) {
        PropertyRecord para{};
        FetchParaProps(m_doc.get(), nullptr, at, nullptr, &para);
        para.body.para.prefix = AffixText{1, {0x0000, 0, 0, 0}};
        ASSERT_TRUE(ApplyPropsToRange({m_doc.get(), at, at + 1}, para));
    }
    // The first paragraph is the last hit; only the second one is left.
    m_pane->selStart = kObjectFindStart;
    m_pane->selLimit = kObjectFindStart + 2;
    CurrentFindState().findOptions = kFindWrapAround;
    // Going backward, nothing lies before the selected first paragraph, so the find wraps to the
    // end and meets [2, 4). Going forward, [2, 4) is the next hit anyway.
    EXPECT_EQ(offsets(FindCheckbox(m_doc.get(), false, false, nullptr)), std::pair(2, 4));
    EXPECT_EQ(offsets(FindCheckbox(m_doc.get(), true, false, nullptr)), std::pair(2, 4));
}

TEST_F(ObjectFindTest, ABookmarkReferenceFindTakesReferencesToTheFirstBookmarkOnly) {
    // Bookmark [0, 5), then a reference to it at 6, a picture number naming
    // it at 7, a reference to a lost bookmark at 8, a reference to it at 9.
    open(QStringLiteral("#g#x#a####b\n"), {{kMainStart, kBookmarkKnot, kFirstKink},
                                           {kMainStart + 2, kBookmarkKnot, kMiddleKink},
                                           {kMainStart + 4, kBookmarkKnot, kLastKink},
                                           {kMainStart + 6, kVariableKnot, kSingleKink},
                                           {kMainStart + 7, kVariableKnot, kSingleKink},
                                           {kMainStart + 8, kVariableKnot, kSingleKink},
                                           {kMainStart + 9, kVariableKnot, kSingleKink}});
    // The guid entry "g" has value 0. Below, field a sets each variable's type, and field b is 0
    // except for kNone on the reference at 8.
    const uint32_t first = 0;
    m_doc->bookmarkGuids->addEntry(&first, QStringLiteral("g"));
    for (const auto& [at, type, guid] :
         {std::tuple{6u, kBookrefVariable, 0}, std::tuple{7u, kPictureNumberVariable, 0},
          std::tuple{8u, kLinkVariable, int32_t(kNone)}, std::tuple{9u, kLinkVariable, 0}}) {
        entryAt(kMainStart + at).a = int32_t(type);
        entryAt(kMainStart + at).b = guid;
    }
    const struct {
        int32_t caret;
        bool anyObject;
        uint32_t options;
        int32_t hit;
    } cases[] = {{0, false, 0, 6},
                 {7, false, 0, 9},
                 {10, false, 0, -1},
                 {10, false, kFindWrapAround, 6},
                 {0, true, 0, -1}};
    // From caret 7, the find passes over the picture number at 7 and the kNone reference at 8 to
    // reach 9. From 10 there is no hit unless wrapping reaches 6. With knotIndex set, nothing is
    // found from caret 0.
    for (const auto& c : cases) {
        caret(c.caret);
        CurrentFindState().knotIndex = c.anyObject;
        CurrentFindState().findOptions = c.options;
        EXPECT_EQ(offset(FindBookmarkReference(m_doc.get(), false, nullptr)), c.hit)
            << c.caret << " " << c.anyObject << " " << c.options;
    }
}
