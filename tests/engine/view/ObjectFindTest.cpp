#include "ObjectFind.h"

#include "EngineDocs.h"
#include "FindState.h"
#include "KnotTypes.h"
#include "Knots.h"
#include "MKArrayCP.h"
#include "Pane.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kStart = int32_t(kMainStart);

class ObjectFindTest : public ::testing::Test {
protected:
    void TearDown() override { ResetFindState(); }
    void open(const QString& text, const std::vector<TestMarker>& markers) {
        QString withMarkers = text;
        withMarkers.replace(u'#', QChar(0)).replace(u'|', QChar(1));
        m_doc = MakeDocument(withMarkers, markers);
        ASSERT_TRUE(m_doc);
        ASSERT_TRUE(SetupPane(m_doc.get(), nullptr, kMainPane, 0));
        m_pane = CurrentPane(m_doc.get());
        m_pane->selectedObject = kNone;
    }
    void caret(int32_t at) { m_pane->selStart = m_pane->selLimit = kStart + at; }
    KnotEntry& entryAt(uint32_t cp) {
        return *static_cast<KnotEntry*>(m_doc->knots->entryAtIndex(KnotIndexAtCp(m_doc.get(), cp)));
    }
    static int32_t offset(const std::optional<DocRange>& hit) {
        return hit ? int32_t(hit->start) - kStart : -1;
    }

    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
};

} // namespace

TEST_F(ObjectFindTest, DividersAreFoundFromTheSelectionAndWrapOnlyWhenAsked) {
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
    const bool cancel = true;
    caret(0);
    EXPECT_FALSE(FindDivider(m_doc.get(), true, false, &cancel));
}

TEST_F(ObjectFindTest, APictureFindThatTakesAnyObjectFindsEveryPicture) {
    open(QStringLiteral("a#b\n"), {{kMainStart + 1, kPictureKnot, kSingleKink}});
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
    open(QStringLiteral("a#x#y|b\n"), {{kMainStart + 1, kNoteKnot, kFirstKink},
                                       {kMainStart + 3, kDividerKnot, kSingleKink},
                                       {kMainStart + 5, kNoteKnot, kLastKink}});
    const struct {
        uint32_t paneType;
        bool found;
    } cases[] = {{kMainPane, false}, {kNotesPane, true}, {kPaneType3, false}, {kPaneType0, false}};
    for (const auto& c : cases) {
        m_pane->paneType = c.paneType;
        EXPECT_EQ(MaySearchAtCp(m_doc.get(), kMainStart + 3), c.found) << c.paneType;
        EXPECT_TRUE(MaySearchAtCp(m_doc.get(), kMainStart + 6)) << c.paneType;
        uint32_t cp = kMainStart;
        EXPECT_EQ(FindDividerInText(m_doc.get(), &cp, uint32_t(m_doc->userLength), true, nullptr),
                  c.found)
            << c.paneType;
    }
    m_pane->paneType = kNotesPane;
    EXPECT_FALSE(MaySearchAtCp(m_doc.get(), 2));
}
