/*
 * Checks InsertList and DeleteList on the current pane's selection. The fixture sends engine
 * alerts into a vector of "message|moreInfo" strings, builds documents from text with
 * MakeDocument, and sets the selection as offsets from kMainStart. Its helpers read a paragraph's
 * style id and the list knot around a cp. The tests cover widening a selection to whole
 * paragraphs, a list over the story's last paragraph, an empty list paragraph at a caret, and
 * refusal when a divider lies in the selection, with or without an alert.
 */
#include "text/ListEditing.h"

#include "document/EngineAlert.h"
#include "EngineDocs.h"
#include "text/KnotEditing.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "text/Lists.h"
#include "text/LiveRanges.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "properties/Styles.h"

#include <gtest/gtest.h>

namespace {

class ListEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Joining message and details with a bar lets one string compare both parts.
        SetEngineAlertHandler([this](const QString& message, const QString& moreInfo) {
            alerts.push_back(message + QLatin1Char('|') + moreInfo);
        });
    }
    void TearDown() override {
        // The alert handler and display deferral are global, so both are put back for later tests.
        ResetEngineAlert();
        ResetDisplayDeferral();
    }
    void open(const QString& text) {
        m_doc = MakeDocument(text);
        ASSERT_TRUE(m_doc);
        m_pane = CurrentPane(m_doc.get());
    }
    void select(uint32_t start, uint32_t limit) {
        // Offsets count from kMainStart, where the main text begins.
        m_pane->selStart = int32_t(kMainStart + start);
        m_pane->selLimit = int32_t(kMainStart + limit);
    }
    // The style id of the paragraph holding the main-text offset.
    uint32_t styleIdAt(uint32_t offset) {
        DocRange para;
        PropertyRecord record{};
        FetchParaProps(m_doc.get(), m_pane, kMainStart + offset, &para, &record);
        // The record's style field is an index into the style table; the entry at that index gives
        // the id.
        return StyleEntryAt(m_doc.get(), record.body.para.style).id;
    }
    KnotRecord listAt(uint32_t cp) {
        KnotRecord list;
        FetchList(m_doc.get(), cp, &list, nullptr);
        return list;
    }

    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
    std::vector<QString> alerts;
};

TEST_F(ListEditingTest, SelectedParagraphsBecomeAListAtLevelOne) {
    open(QStringLiteral("One\nTwo\nThree\nFour\n"));
    // The offsets are One 0 to 3, Two 4 to 7, Three 8 to 13 and Four 14 to 18.
    select(5, 10); // from inside "Two" into "Three"
    InsertList(m_doc.get(), nullptr, true, true);
    EXPECT_TRUE(alerts.empty());
    // The markers go around "Two\nThree\n", whole paragraphs.
    const KnotRecord list = listAt(kMainStart + 6);
    ASSERT_TRUE(KnotFound(list));
    EXPECT_EQ(list.range.start, kMainStart + 4);
    // A start marker, the 10 units of "Two\nThree\n" and an end marker: the list runs from offset
    // 4 up to 16.
    EXPECT_EQ(list.range.limit, kMainStart + 4 + 1 + 10 + 1);
    EXPECT_EQ(DocumentText(m_doc.get()).mid(int(list.range.start) + 1, 10),
              QStringLiteral("Two\nThree\n"));
    // The selection is widened to the whole list.
    EXPECT_EQ(m_pane->selStart, int32_t(list.range.start));
    EXPECT_EQ(m_pane->selLimit, int32_t(list.range.limit));
    EXPECT_EQ(styleIdAt(0), 0u);
    EXPECT_EQ(styleIdAt(6), kFirstListStyleId);
    EXPECT_EQ(styleIdAt(10), kFirstListStyleId);
    // After the insert Four begins at offset 16, so offsets 17 and 18 lie inside it.
    EXPECT_EQ(styleIdAt(17), 0u); // "Four" after the end marker
    EXPECT_FALSE(KnotFound(listAt(kMainStart + 18)));

    // Taking the list away leaves the text and makes it Normal again.
    select(6, 6);
    EXPECT_TRUE(DeleteList(m_doc.get()));
    EXPECT_FALSE(KnotFound(listAt(kMainStart + 5)));
    EXPECT_EQ(DocumentText(m_doc.get()).mid(int(kMainStart), 19),
              QStringLiteral("One\nTwo\nThree\nFour\n"));
    EXPECT_EQ(styleIdAt(5), 0u);
    EXPECT_EQ(styleIdAt(9), 0u);
    // With no list left at the caret, a second DeleteList returns false.
    EXPECT_FALSE(DeleteList(m_doc.get()));
}

TEST_F(ListEditingTest, AListOfTheLastParagraphsLeavesTheFinalMarkOutside) {
    open(QStringLiteral("One\nTwo\n"));
    const uint32_t before = uint32_t(m_doc->userLength);
    // Two, at offsets 4 to 7, is the story's last paragraph.
    select(4, 8);
    InsertList(m_doc.get(), nullptr, true, false);
    const KnotRecord list = listAt(kMainStart + 5);
    ASSERT_TRUE(KnotFound(list));
    // One paragraph mark and the two markers were added; the story's last
    // paragraph mark stays after the list.
    EXPECT_EQ(uint32_t(m_doc->userLength), before + 3);
    // The list ends before the user text does, and the last user unit is still a paragraph mark.
    EXPECT_LT(list.range.limit, uint32_t(m_doc->userLength));
    EXPECT_EQ(DocumentText(m_doc.get()).at(int(m_doc->userLength) - 1), QChar(u'\n'));
}

TEST_F(ListEditingTest, ACaretAtAParagraphStartGetsAnEmptyListParagraph) {
    open(QStringLiteral("One\nTwo\n"));
    const uint32_t before = uint32_t(m_doc->userLength);
    // A caret at the start of Two.
    select(4, 4);
    InsertList(m_doc.get(), nullptr, true, true);
    EXPECT_TRUE(alerts.empty());
    const KnotRecord list = listAt(kMainStart + 5);
    ASSERT_TRUE(KnotFound(list));
    // The empty list paragraph goes before Two: start marker at 4, its paragraph mark at 5 and end
    // marker at 6. That adds three units, and the caret sits at 5 inside the list.
    EXPECT_EQ(list.range.start, kMainStart + 4);
    EXPECT_EQ(uint32_t(m_doc->userLength), before + 3);
    EXPECT_EQ(m_pane->selStart, int32_t(kMainStart + 5));
    EXPECT_EQ(m_pane->selLimit, m_pane->selStart);
    EXPECT_EQ(styleIdAt(5), kFirstListStyleId);
    EXPECT_EQ(DocumentText(m_doc.get()).mid(int(list.range.limit), 4), QStringLiteral("Two\n"));
}

TEST_F(ListEditingTest, ASelectionHoldingADividerIsRefused) {
    // "One\n" divider "\nTwo\n"
    m_doc = MakeDocument(QStringLiteral("One\n") + QChar(1) + "\nTwo\n",
                         {{kMainStart + 4, kDividerKnot, kSingleKink}});
    ASSERT_TRUE(m_doc);
    m_pane = CurrentPane(m_doc.get());
    const QString text = DocumentText(m_doc.get());
    // Offsets 1 to 7 run over the divider at 4.
    select(1, 7);
    InsertList(m_doc.get(), nullptr, true, true);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], QStringLiteral("I can't insert a list there.|The selection contains a "
                                        "divider. I can't convert it to a list."));
    // The list is refused and the text stays as it was.
    EXPECT_EQ(DocumentText(m_doc.get()), text);
    // Without alerts the refusal is silent.
    InsertList(m_doc.get(), nullptr, true, false);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(DocumentText(m_doc.get()), text);
}

} // namespace
