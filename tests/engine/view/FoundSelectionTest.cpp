/*
 * Checks finding and selecting hits. A search set through search() goes into the global find
 * state, and PerformFind searches from the pane's selection. In an ordinary document a hit is
 * selected in the pane and the view is flashed through kFlashNotification. In a help document the
 * hit is instead posted to the window through kHelpFoundNotification, with its range in the user
 * info, which FoundRangeFromUserInfo reads back. open() builds and lays out a document and
 * registers observers that collect both notifications. TearDown removes those observers and resets
 * the find state and config, so loops that reopen a document call TearDown between cases.
 */
#include "find/FoundSelection.h"

#include "EngineDocs.h"
#include "document/FindState.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelConfig.h"
#include "MKArrayCP.h"
#include "MKArrayString.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "TestPaneView.h"
#include "scroll/LineCache.h"
#include "select/Selection.h"

#include <QList>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The start of the main text as a signed value, matching the pane's int32_t selection fields.
constexpr int32_t kFoundSelectionStart = int32_t(kMainStart);

// "a" link[ "url" | "shown" ] " shown\n": the link runs over [15, 26).
const QString kLinkText =
    QStringLiteral("a") + QChar(0) + "url" + QChar(0) + "shown" + QChar(0) + " shown\n";
// The link knot marks the three NULs of kLinkText as its first, middle and last kinks.
const std::vector<TestMarker> kLinkMarkers = {
    {15, kLinkKnot, kFirstKink}, {19, kLinkKnot, kMiddleKink}, {25, kLinkKnot, kLastKink}};

class FoundSelectionTest : public ::testing::Test {
protected:
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(&m_observer);
        ResetFindState();
        ResetKorvelConfig();
    }

    // Each call replaces the view and document. The pane's top is set to the main text's start
    // before CalculateLines, so the laid-out lines begin there.
    void open(const QString& text, const std::vector<TestMarker>& markers = {},
              int32_t kind = kPrefDoc) {
        m_view = std::make_unique<TestPaneView>(300, 200);
        m_doc = MakeDocument(text, markers, kind);
        ASSERT_TRUE(m_doc);
        m_doc->window = m_view.get();
        m_doc->active = 1;
        ASSERT_TRUE(SetupPane(m_doc.get(), m_view.get(), kMainPane, 0));
        m_pane = CurrentPane(m_doc.get());
        m_pane->drawable = 1;
        m_pane->topCp = kFoundSelectionStart;
        ASSERT_TRUE(CalculateLines(m_doc.get(), m_pane, nullptr));
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // Only the notification's object is kept for flashes. Help hits are kept whole, because
        // their range is in the user info.
        center.addObserver(&m_observer, QString::fromLatin1(kFlashNotification),
                           [this](const Notification& n) { flashed.append(n.object); });
        center.addObserver(&m_observer, QString::fromLatin1(kHelpFoundNotification),
                           [this](const Notification& n) { helpFound.append(n); });
    }
    // Writes straight into the global find state. The default is a case-insensitive text search.
    static void search(const QString& text, uint32_t findType = kFindText,
                       uint32_t options = kFindIgnoreCase) {
        FindState& state = CurrentFindState();
        state.findType = findType;
        state.findString = text;
        state.findOptions = options;
    }
    void expectSelection(int32_t start, int32_t limit) const {
        EXPECT_EQ(m_pane->selStart, start);
        EXPECT_EQ(m_pane->selLimit, limit);
    }

    QObject m_observer;
    std::unique_ptr<TestPaneView> m_view;
    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
    QList<const void*> flashed;
    QList<Notification> helpFound;
};

TEST_F(FoundSelectionTest, AHitIsSelectedAndFlashedAndTheNextFindGoesOnAfterIt) {
    open(QStringLiteral("one two\nTwo three\n"));
    search(QStringLiteral("two"));
    // The first argument asks to start over, so the search begins at the text's start and finds
    // "two" at 4 to 7. The next call continues from that selection and, ignoring case, finds "Two"
    // at 8 to 11.
    ASSERT_TRUE(PerformFind(m_doc.get(), true, true));
    expectSelection(kFoundSelectionStart + 4, kFoundSelectionStart + 7);
    ASSERT_EQ(flashed.size(), 1);
    EXPECT_EQ(flashed[0], m_view.get());
    ASSERT_TRUE(PerformFind(m_doc.get(), false, true));
    expectSelection(kFoundSelectionStart + 8, kFoundSelectionStart + 11);
    EXPECT_EQ(flashed.size(), 2);
    // Without wrap around nothing follows, and the selection stays.
    EXPECT_FALSE(PerformFind(m_doc.get(), false, true));
    expectSelection(kFoundSelectionStart + 8, kFoundSelectionStart + 11);
    EXPECT_EQ(flashed.size(), 2);
    // Backward from there finds the first one again.
    ASSERT_TRUE(PerformFind(m_doc.get(), false, false));
    expectSelection(kFoundSelectionStart + 4, kFoundSelectionStart + 7);
}

TEST_F(FoundSelectionTest, AHitInsideALinkSelectsTheWholeLink) {
    open(kLinkText, kLinkMarkers);
    search(QStringLiteral("hown"));
    ASSERT_TRUE(PerformFind(m_doc.get(), true, true));
    // The link is selected as a whole, as selecting all of it would.
    const int32_t foundStart = m_pane->selStart;
    const int32_t foundLimit = m_pane->selLimit;
    SelectCpsCore(m_doc.get(), 15, 26, true, false);
    expectSelection(foundStart, foundLimit);
    EXPECT_EQ(flashed.size(), 1);
    // Find Next goes on after the link, to the same text outside it.
    SelectCpsCore(m_doc.get(), foundStart, foundLimit, true, false);
    ASSERT_TRUE(PerformFind(m_doc.get(), false, true));
    // " shown" begins at 26, so the "hown" in it runs from 28 to 32.
    expectSelection(28, 32);
}

TEST_F(FoundSelectionTest, AHelpDocumentHandsTheHitToItsWindow) {
    open(QStringLiteral("one two\nTwo three\n"), {}, kHelpDoc);
    m_pane->selStart = m_pane->selLimit = kFoundSelectionStart;
    search(QStringLiteral("three"));
    ASSERT_TRUE(PerformFind(m_doc.get(), true, true));
    ASSERT_EQ(helpFound.size(), 1);
    EXPECT_EQ(helpFound[0].object, m_view.get());
    const std::optional<DocRange> hit = FoundRangeFromUserInfo(helpFound[0].userInfo);
    ASSERT_TRUE(hit);
    // "one two\n" takes 8 cps and "Two " 4 more, so "three" runs from 12 to 17.
    EXPECT_EQ(hit->start, uint32_t(kFoundSelectionStart + 12));
    EXPECT_EQ(hit->limit, uint32_t(kFoundSelectionStart + 17));
    // The window selects it; nothing is selected or flashed here.
    expectSelection(kFoundSelectionStart, kFoundSelectionStart);
    EXPECT_TRUE(flashed.isEmpty());
}

TEST_F(FoundSelectionTest, ASearchThatFindsNothingChangesNothing) {
    struct Case {
        uint32_t findType;
        QString text;
        bool forward;
    };
    // Find types 0 and 4 find nothing. A missing word fails in both directions, as does a string
    // of one U+0001 character.
    const Case cases[] = {
        {0, QStringLiteral("two"), true},
        {4, QStringLiteral("two"), true},
        {kFindText, QStringLiteral("absent"), true},
        {kFindText, QStringLiteral("absent"), false},
        {kFindText, QString(QChar(1)), true},
    };
    for (const Case& c : cases) {
        open(QStringLiteral("one two\nTwo three\n"));
        m_pane->selStart = m_pane->selLimit = kFoundSelectionStart + 2;
        search(c.text, c.findType);
        EXPECT_FALSE(PerformFind(m_doc.get(), true, c.forward))
            << c.findType << c.text.toStdString();
        expectSelection(kFoundSelectionStart + 2, kFoundSelectionStart + 2);
        EXPECT_TRUE(flashed.isEmpty());
        // Called by hand so that the observers and global state are reset before open() runs
        // again.
        TearDown();
    }
}

TEST_F(FoundSelectionTest, WithoutShowingOnlyThePaneSelectionIsSet) {
    open(QStringLiteral("one two\n"), {}, kHelpDoc);
    // In a help document this call sets the pane selection directly and posts nothing.
    SelectFoundText(DocRange{m_doc.get(), kMainStart + 4, kMainStart + 7}, true, true);
    expectSelection(kFoundSelectionStart + 4, kFoundSelectionStart + 7);
    EXPECT_TRUE(helpFound.isEmpty());
    EXPECT_TRUE(flashed.isEmpty());
    // A document without a window takes no hit at all.
    m_doc->window = nullptr;
    SelectFoundText(DocRange{m_doc.get(), kMainStart, kMainStart + 3}, true, false);
    expectSelection(kFoundSelectionStart + 4, kFoundSelectionStart + 7);
}

TEST(FoundRangeUserInfo, CarriesTheHitAndRefusesWhatIsNotOne) {
    // The second argument is a length: start 40 with length 5 gives limit 45.
    const std::optional<DocRange> hit = FoundRangeFromUserInfo(FoundRangeUserInfo(40, 5));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->start, 40u);
    EXPECT_EQ(hit->limit, 45u);
    // Rejected maps: an empty map, a range of one element, a non-numeric start, and a start plus
    // length whose sum passes 2^32.
    const QVariantMap bad[] = {
        {},
        {{QStringLiteral("range"), QVariantList{1}}},
        {{QStringLiteral("range"), QVariantList{QStringLiteral("x"), 2}}},
        {{QStringLiteral("range"), QVariantList{0xFFFFFFF0u, 0x20u}}},
    };
    for (const QVariantMap& info : bad)
        EXPECT_FALSE(FoundRangeFromUserInfo(info));
}

} // namespace

TEST_F(FoundSelectionTest, EveryKindOfSearchFindsItsObjectInEitherDirection) {
    // Offsets: "a", checkbox 1, link [2, 7), divider 7, picture 8, a
    // reference to a lost bookmark 9, bookmark [10, 15), a reference to it
    // 15, "b" bold, then "c" centred in its own paragraph [18, 20).
    const QString text = QStringLiteral("a##u#s#####g#x##b\nc\n");
    const std::vector<TestMarker> markers = {
        {kMainStart + 1, kCheckboxKnot, kSingleKink},  {kMainStart + 2, kLinkKnot, kFirstKink},
        {kMainStart + 4, kLinkKnot, kMiddleKink},      {kMainStart + 6, kLinkKnot, kLastKink},
        {kMainStart + 7, kDividerKnot, kSingleKink},   {kMainStart + 8, kPictureKnot, kSingleKink},
        {kMainStart + 9, kVariableKnot, kSingleKink},  {kMainStart + 10, kBookmarkKnot, kFirstKink},
        {kMainStart + 12, kBookmarkKnot, kMiddleKink}, {kMainStart + 14, kBookmarkKnot, kLastKink},
        {kMainStart + 15, kVariableKnot, kSingleKink}};
    struct Case {
        uint32_t findType;
        std::pair<int32_t, int32_t> forward;  // from the text's start; {-1, -1}: none
        std::pair<int32_t, int32_t> backward; // from its end
    };
    const std::pair<int32_t, int32_t> none{-1, -1};
    const Case cases[] = {
        {0, none, none},
        {kFindBookmarkReference, {15, 16}, none},
        {kFindBrokenReference, {9, 10}, {9, 10}},
        {kFindCharProps, {16, 17}, none},
        {kFindCheckbox, {1, 2}, {1, 2}},
        {kFindLink, {2, 7}, {2, 7}},
        {kFindDivider, {7, 8}, {7, 8}},
        {kFindParaProps, {18, 20}, none},
        {kFindPicture, {8, 9}, {8, 9}},
        {kFindCharStyle, {1, 20}, none},
        {kFindText, {18, 19}, {18, 19}},
    };
    for (const int32_t kind : {kPrefDoc, kHelpDoc}) {
        for (const Case& c : cases) {
            for (const bool forward : {true, false}) {
                QString withMarkers = text;
                withMarkers.replace(u'#', QChar(0));
                open(withMarkers, markers, kind);
                helpFound.clear();
                KorvelDoc* doc = m_doc.get();
                const auto entry = [doc](int32_t at) {
                    return static_cast<KnotEntry*>(
                        doc->knots->entryAtIndex(KnotIndexAtCp(doc, uint32_t(kFoundSelectionStart + at))));
                };
                const uint32_t firstBookmark = 0;
                // Bookmark 0 gets a guid. The variable at 9 has its b set to kNone, so it matches
                // no bookmark, and the one at 15 is pointed at bookmark 0.
                doc->bookmarkGuids->addEntry(&firstBookmark, QStringLiteral("g"));
                entry(9)->b = int32_t(kNone);
                entry(15)->b = 0;
                // Cp 16 is made bold. The record is then reused to give cp 0 to 1 style 7, and cp
                // 18 alignment 1.
                PropertyRecord record{};
                FetchCharProps(doc, uint32_t(kFoundSelectionStart + 16), nullptr, &record);
                record.body.chr.bold = 1;
                ASSERT_TRUE(
                    ApplyPropsToRange({doc, uint32_t(kFoundSelectionStart + 16), uint32_t(kFoundSelectionStart + 17)}, record));
                record.body.chr.bold = 0;
                record.body.chr.style = 7;
                ASSERT_TRUE(
                    ApplyPropsToRange({doc, uint32_t(kFoundSelectionStart), uint32_t(kFoundSelectionStart + 1)}, record));
                FetchParaProps(doc, nullptr, uint32_t(kFoundSelectionStart + 18), nullptr, &record);
                record.body.para.align = 1;
                ASSERT_TRUE(
                    ApplyPropsToRange({doc, uint32_t(kFoundSelectionStart + 18), uint32_t(kFoundSelectionStart + 19)}, record));
                search(QStringLiteral("c"), c.findType, 0);
                FindState& state = CurrentFindState();
                // Property searches look for exactly the properties just applied, read back from
                // the text.
                if (c.findType == kFindCharProps)
                    FetchCharProps(doc, uint32_t(kFoundSelectionStart + 16), nullptr, &state.findProps);
                if (c.findType == kFindParaProps)
                    FetchParaProps(doc, nullptr, uint32_t(kFoundSelectionStart + 18), nullptr, &state.findProps);
                // A backward search starts at +19, the end of "c".
                const int32_t caret = forward ? kFoundSelectionStart : kFoundSelectionStart + 19;
                m_pane->selStart = m_pane->selLimit = caret;
                m_pane->selectedObject = kNone;

                std::pair<int32_t, int32_t> expected = forward ? c.forward : c.backward;
                // A help document runs only text searches forward.
                if (kind == kHelpDoc && forward && c.findType != kFindText)
                    expected = none;
                const bool found = PerformFind(doc, false, forward);
                EXPECT_EQ(found, expected != none)
                    << "type " << c.findType << " forward " << forward << " kind " << kind;
                if (kind == kHelpDoc) {
                    // The help window takes the hit.
                    const std::optional<DocRange> hit =
                        helpFound.isEmpty() ? std::nullopt
                                            : FoundRangeFromUserInfo(helpFound.last().userInfo);
                    const std::pair<int32_t, int32_t> got =
                        hit ? std::pair{int32_t(hit->start) - kFoundSelectionStart, int32_t(hit->limit) - kFoundSelectionStart}
                            : none;
                    EXPECT_EQ(got, expected) << "type " << c.findType << " forward " << forward;
                } else if (found) {
                    const std::pair<int32_t, int32_t> got{m_pane->selStart, m_pane->selLimit};
                    // A hit is compared with what SelectCpsCore makes of the expected range, so
                    // any adjustment that selection applies is matched on both sides.
                    SelectCpsCore(doc, kFoundSelectionStart + expected.first, kFoundSelectionStart + expected.second, true,
                                  false);
                    EXPECT_EQ(got, std::pair(m_pane->selStart, m_pane->selLimit))
                        << "type " << c.findType << " forward " << forward;
                } else {
                    // On a miss, the caret is left where it was.
                    EXPECT_EQ(m_pane->selStart, caret) << "type " << c.findType;
                    EXPECT_EQ(m_pane->selLimit, caret) << "type " << c.findType;
                }
                TearDown();
            }
        }
    }
}

TEST_F(FoundSelectionTest, BackwardObjectFindsStartFromTheSelectionEvenWhenAskedToStartOver) {
    for (const uint32_t findType : {kFindDivider, kFindCheckbox, kFindPicture}) {
        const uint32_t knot = findType == kFindDivider    ? kDividerKnot
                              : findType == kFindCheckbox ? kCheckboxKnot
                                                          : kPictureKnot;
        open(QStringLiteral("a") + QChar(0) + "b" + QChar(0) + "c\n",
             {{kMainStart + 1, knot, kSingleKink}, {kMainStart + 3, knot, kSingleKink}});
        search(QString(), findType, 0);
        m_pane->selStart = m_pane->selLimit = kFoundSelectionStart + 5;
        // Start-over is asked here, yet the backward search begins at the caret at +5 and finds
        // the object at 3.
        ASSERT_TRUE(PerformFind(m_doc.get(), true, false)) << findType;
        expectSelection(kFoundSelectionStart + 3, kFoundSelectionStart + 4);
        // Forward, starting over finds the first.
        ASSERT_TRUE(PerformFind(m_doc.get(), true, true)) << findType;
        expectSelection(kFoundSelectionStart + 1, kFoundSelectionStart + 2);
        TearDown();
    }
}
