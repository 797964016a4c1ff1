/*
 * Tests the search for references to bookmarks that are gone. The fixture builds a main text with
 * one bookmark and four variable knots, points each variable at a GUID entry, and lays out a pane
 * so finds can move its selection. IsBrokenLinkKnot is checked knot by knot; FindBrokenLink is
 * checked through the pane selection, the shared find state and the beep count. A last test runs
 * the same search through KVDocument with no window.
 */
#include "find/BrokenLinkFind.h"

#include "text/Bookmarks.h"
#include "EngineDocs.h"
#include "document/FindState.h"
#include "KVDocument.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelConfig.h"
#include "MKArrayCP.h"
#include "MKArrayString.h"
#include "document/Pane.h"
#include "SystemBeep.h"
#include "TestPaneView.h"
#include "scroll/LineCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Signed, so offsets add to the pane's int32_t selection fields without casts.
constexpr int32_t kStart = int32_t(kMainStart);

// Offsets from the main text's start: a bookmark [0, 5) ("g" its GUID, "x"
// its text), "a", then variables at 6 (refers to the bookmark), 7 (its
// GUID entry lost the bookmark), 8 (a date, no bookmark), 9 (a link page
// with no bookmark), "b".
const QString kText = QString(QChar(0)) + "g" + QChar(0) + "x" + QChar(0) + "a" + QChar(0) +
                      QChar(0) + QChar(0) + QChar(0) + "b\n";

class BrokenLinkFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_view = std::make_unique<TestPaneView>(300, 200);
        // The bookmark spans [0, 5) through first, middle and last kinks at 0, 2 and 4; each
        // variable is a single-kink knot.
        m_doc = MakeDocument(kText, {{kMainStart, kBookmarkKnot, kFirstKink},
                                     {kMainStart + 2, kBookmarkKnot, kMiddleKink},
                                     {kMainStart + 4, kBookmarkKnot, kLastKink},
                                     {kMainStart + 6, kVariableKnot, kSingleKink},
                                     {kMainStart + 7, kVariableKnot, kSingleKink},
                                     {kMainStart + 8, kVariableKnot, kSingleKink},
                                     {kMainStart + 9, kVariableKnot, kSingleKink}});
        ASSERT_TRUE(m_doc);
        KorvelDoc* doc = m_doc.get();
        // GUID entry 0 holds bookmark 0; entry 1 lost its bookmark; entry 2
        // still names a bookmark index past the last bookmark.
        const uint32_t held[] = {0, kNone, 3};
        // Entries are added in order, so their indices are 0, 1 and 2.
        for (const uint32_t bookmark : held)
            doc->bookmarkGuids->addEntry(&bookmark, QStringLiteral("g"));
        // Of these, only 7 (an entry that lost its bookmark) and 9 (no entry) are broken; 6 holds
        // bookmark 0 and 8 is a date.
        variable(6, kBookrefVariable, 0);
        variable(7, kLinkVariable, 1);
        variable(8, kDateVariable, kNone);
        variable(9, kLinkPageVariable, kNone);
        doc->window = m_view.get();
        doc->active = 1;
        ASSERT_TRUE(SetupPane(doc, m_view.get(), kMainPane, 0));
        m_pane = CurrentPane(doc);
        m_pane->drawable = 1;
        m_pane->topCp = kStart;
        // Lines must be calculated before the pane can be searched; the pane is drawable and
        // scrolled to the main text's start.
        ASSERT_TRUE(CalculateLines(doc, m_pane, nullptr));
    }
    // Find state and config are reached through free functions, so they are reset so no test sees
    // another's options.
    void TearDown() override {
        ResetFindState();
        ResetKorvelConfig();
    }
    // The knot entry at an offset; field a holds the variable type and b the GUID entry index, as
    // variable() writes them.
    KnotEntry& entryAt(int32_t at) {
        return *static_cast<KnotEntry*>(
            m_doc->knots->entryAtIndex(KnotIndexAtCp(m_doc.get(), uint32_t(kStart + at))));
    }
    void variable(int32_t at, uint32_t type, uint32_t guidIndex) {
        entryAt(at).a = int32_t(type);
        entryAt(at).b = int32_t(guidIndex);
    }
    void select(int32_t start, int32_t limit) {
        m_pane->selStart = kStart + start;
        m_pane->selLimit = kStart + limit;
    }
    // A broken knot must also report a range of exactly its one character.
    bool brokenAt(int32_t at) {
        DocRange range{};
        const bool broken = IsBrokenLinkKnot(
            m_doc.get(), KnotIndexAtCp(m_doc.get(), uint32_t(kStart + at)), &range);
        if (broken) {
            EXPECT_EQ(range.start, uint32_t(kStart + at));
            EXPECT_EQ(range.limit, range.start + 1);
        }
        return broken;
    }

    std::unique_ptr<TestPaneView> m_view;
    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
};

} // namespace

TEST_F(BrokenLinkFindTest, OnlyReferencesToABookmarkThatIsGoneAreBroken) {
    // Every variable type, with a GUID entry that holds the bookmark, one
    // that lost it, one naming a bookmark past the last, and none at all.
    const uint32_t referring[] = {kBookrefVariable, kLinkVariable, kBookPageVariable,
                                  kBookrefPageVariable, kLinkPageVariable};
    // Types 0 to 15 are tried; only the five in referring can be broken.
    for (uint32_t type = 0; type < 16; ++type) {
        const bool refers =
            std::find(std::begin(referring), std::end(referring), type) != std::end(referring);
        for (const uint32_t guidIndex : {0u, 1u, 2u, 7u, kNone}) {
            variable(6, type, guidIndex);
            // Entry 2 names bookmark 3, past the last; entry 7 does not exist; kNone names none.
            // Only entry 0 holds a live bookmark, so only it is not broken.
            EXPECT_EQ(brokenAt(6), refers && guidIndex != 0) << type << " " << guidIndex;
        }
    }
    // The bookmark's own knot is never a broken reference.
    EXPECT_FALSE(brokenAt(0));
}

TEST_F(BrokenLinkFindTest, TheNextBrokenReferenceIsSelectedAndNoneBeeps) {
    // Only 7 and 9 are broken: forward searches start after the selection and backward ones before
    // it, wrap-around continues past the end, and fromStart begins at the text's start.
    const struct {
        int32_t selStart;
        int32_t selLimit;
        bool forward;
        bool fromStart;
        uint32_t options;
        int32_t hit; // -1: none
    } cases[] = {
        {0, 0, true, false, 0, 7},
        {7, 8, true, false, 0, 9},
        {9, 10, true, false, 0, -1},
        {9, 10, true, false, kFindWrapAround, 7},
        {9, 10, true, true, 0, 7},
        {10, 10, false, false, 0, 9},
        {9, 10, false, false, 0, 7},
        {7, 8, false, false, 0, -1},
        {7, 8, false, false, kFindWrapAround, 9},
        // A caret just before one finds it.
        {7, 7, true, false, 0, 7},
    };
    for (const auto& c : cases) {
        select(c.selStart, c.selLimit);
        // Reset each time so options and the find type of one case do not carry into the next.
        ResetFindState();
        CurrentFindState().findOptions = c.options;
        const uint64_t beeps = SystemBeepCount();
        EXPECT_EQ(FindBrokenLink(m_doc.get(), c.forward, c.fromStart), c.hit >= 0)
            << c.selStart << "-" << c.selLimit << " " << c.forward;
        // The find type is recorded whether or not anything is found.
        EXPECT_EQ(CurrentFindState().findType, kFindBrokenReference);
        if (c.hit >= 0) {
            EXPECT_EQ(m_pane->selStart, kStart + c.hit) << c.selStart << " " << c.forward;
            EXPECT_EQ(m_pane->selLimit, kStart + c.hit + 1);
            EXPECT_EQ(SystemBeepCount(), beeps);
        } else {
            // Nothing found leaves the selection and beeps.
            EXPECT_EQ(m_pane->selStart, kStart + c.selStart);
            EXPECT_EQ(m_pane->selLimit, kStart + c.selLimit);
            EXPECT_EQ(SystemBeepCount(), beeps + 1);
        }
    }
}

TEST(BrokenLinkDocumentTest, TheDocumentFindsBrokenReferencesFromItsSelection) {
    std::unique_ptr<KVDocument> document = KVDocument::create(
        MakeDocument(QStringLiteral("a#b#\n"), {{kMainStart + 1, kVariableKnot, kSingleKink},
                                                {kMainStart + 3, kVariableKnot, kSingleKink}}));
    ASSERT_TRUE(document);
    KorvelDoc* doc = document->korvelDoc();
    // Both variables are bookmark references with no GUID entry, so both at 1 and 3 are broken.
    for (const uint32_t at : {kMainStart + 1, kMainStart + 3}) {
        auto* entry = static_cast<KnotEntry*>(doc->knots->entryAtIndex(KnotIndexAtCp(doc, at)));
        entry->a = int32_t(kBookrefVariable);
        entry->b = int32_t(kNone);
    }
    Pane* pane = CurrentPane(doc);
    // Without a window nothing is selected: each find runs from the caret.
    const struct {
        uint32_t caret;
        bool forward;
        bool found;
    } cases[] = {{kMainStart, true, true},      {kMainStart, false, false},
                 {kMainStart + 2, true, true},  {kMainStart + 2, false, true},
                 {kMainStart + 4, true, false}, {kMainStart + 4, false, true}};
    // A caret at 2 finds 3 forward and 1 backward; a caret at 0 finds only forward and one at 4
    // only backward.
    for (const auto& c : cases) {
        pane->selStart = pane->selLimit = int32_t(c.caret);
        ResetFindState();
        const uint64_t beeps = SystemBeepCount();
        EXPECT_EQ(document->findBrokenLink(c.forward), c.found) << c.caret << " " << c.forward;
        EXPECT_EQ(CurrentFindState().findType, kFindBrokenReference);
        EXPECT_EQ(SystemBeepCount(), beeps + (c.found ? 0 : 1));
    }
    // This test has no fixture TearDown, so it resets the find state itself.
    ResetFindState();
}
