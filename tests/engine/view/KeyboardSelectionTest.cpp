#include "KVDocument.h"
#include "KVDraftScrollView.h"
#include "KVDraftView.h"

#include "EngineDocs.h"
#include "KorvelConfig.h"
#include "LineCache.h"
#include "MKArrayCP.h"
#include "NotificationQueue.h"
#include "Pane.h"
#include "Replace.h"
#include "Selection.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kParagraphs = 40;

// "Line 00 alpha beta.\n" and so on: every paragraph is 20 units long and
// fits on one line.
QString paragraphs() {
    QString text;
    for (int i = 0; i < kParagraphs; ++i)
        text += QStringLiteral("Line %1 alpha beta.\n").arg(i, 2, 10, QChar(u'0'));
    return text;
}
constexpr int32_t kParagraphLength = 20;

class KeyboardSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_document = KVDocument::create();
        ASSERT_TRUE(m_document);
        KorvelDoc* doc = m_document->korvelDoc();
        ASSERT_TRUE(ReplaceRangeSimpleWithString(DocRange{doc, kMainStart, kMainStart}, nullptr,
                                                 paragraphs()));
        doc->docProps.ignorem = 1;
        m_scroll = new KVDraftScrollView(&m_window);
        m_view = new KVDraftView;
        m_scroll->setDocument(m_document.get(), m_document.get());
        m_scroll->setDocumentView(m_view);
        m_scroll->setup(false);
        m_view->setDocument(m_document.get());
        doc->window = &m_window;
        FreeAllPanes(doc);
        ASSERT_TRUE(SetupPane(doc, m_view, kMainPane, 0));
        pane()->drawable = 1;
        pane()->sideMargin = 8;
        m_window.resize(400, 200);
        m_scroll->resize(400, 200);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        const KVDocument::PaneSpan span = m_document->paneRange(m_view);
        m_start = int32_t(span.location);
        m_limit = int32_t(span.location + span.length);
    }
    void TearDown() override {
        NotificationQueue::defaultQueue().flush();
        ResetKorvelConfig();
    }
    Pane* pane() const { return m_document->paneForView(m_view); }
    KorvelDoc* doc() const { return m_document->korvelDoc(); }
    int32_t para(int n) const { return int32_t(kMainStart) + n * kParagraphLength; }
    void select(int32_t start, int32_t limit) { SelectCpsCore(doc(), start, limit, true, false); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_view, key, modifiers);
    }
    std::pair<int32_t, int32_t> selection() const { return {pane()->selStart, pane()->selLimit}; }

    std::unique_ptr<KVDocument> m_document;
    QWidget m_window;
    KVDraftScrollView* m_scroll = nullptr;
    KVDraftView* m_view = nullptr;
    int32_t m_start = 0;
    int32_t m_limit = 0;
};

struct KeyCase {
    const char* name;
    int startPara, startOffset, limitPara, limitOffset;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int wantStartPara, wantStartOffset, wantLimitPara, wantLimitOffset;
};

TEST_F(KeyboardSelectionTest, KeysMoveAndExtendWithinTheText) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const KeyCase cases[] = {
        {"left moves a caret back", 1, 3, 1, 3, Qt::Key_Left, none, 1, 2, 1, 2},
        {"left at the first cp stays", 0, 0, 0, 0, Qt::Key_Left, none, 0, 0, 0, 0},
        {"left collapses to the start", 1, 3, 1, 9, Qt::Key_Left, none, 1, 3, 1, 3},
        {"right moves a caret on", 1, 3, 1, 3, Qt::Key_Right, none, 1, 4, 1, 4},
        {"right collapses to the limit", 1, 3, 1, 9, Qt::Key_Right, none, 1, 9, 1, 9},
        {"shift-right takes one more", 1, 3, 1, 3, Qt::Key_Right, shift, 1, 3, 1, 4},
        {"shift-left moves the start", 1, 3, 1, 9, Qt::Key_Left, shift, 1, 2, 1, 9},
        {"ctrl-right ends the word", 1, 8, 1, 8, Qt::Key_Right, ctrl, 1, 13, 1, 13},
        {"ctrl-left starts the word", 1, 11, 1, 11, Qt::Key_Left, ctrl, 1, 8, 1, 8},
        {"ctrl-left from a word start takes the word before", 1, 8, 1, 8, Qt::Key_Left, ctrl, 1, 5,
         1, 5},
        {"down keeps the column", 1, 9, 1, 9, Qt::Key_Down, none, 2, 9, 2, 9},
        {"up keeps the column", 2, 9, 2, 9, Qt::Key_Up, none, 1, 9, 1, 9},
        {"shift-down extends by a line", 1, 9, 1, 9, Qt::Key_Down, shift, 1, 9, 2, 9},
        {"ctrl-down goes to the next paragraph", 1, 9, 1, 9, Qt::Key_Down, ctrl, 2, 0, 2, 0},
        {"ctrl-up goes to this paragraph's start", 2, 9, 2, 9, Qt::Key_Up, ctrl, 2, 0, 2, 0},
        {"ctrl-up at a paragraph start goes to the one before", 2, 0, 2, 0, Qt::Key_Up, ctrl, 1, 0,
         1, 0},
        {"home goes to the start", 3, 4, 3, 4, Qt::Key_Home, none, 0, 0, 0, 0},
        {"shift-home extends to the start", 3, 4, 3, 4, Qt::Key_Home, shift, 0, 0, 3, 4},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        select(para(c.startPara) + c.startOffset, para(c.limitPara) + c.limitOffset);
        press(c.key, c.modifiers);
        EXPECT_EQ(selection(), std::make_pair(para(c.wantStartPara) + c.wantStartOffset,
                                              para(c.wantLimitPara) + c.wantLimitOffset));
    }
}

TEST_F(KeyboardSelectionTest, TheDocumentEndsStopMovesAndTakeTheFinalMark) {
    const int32_t last = m_limit - 1;
    select(last, last);
    press(Qt::Key_Right);
    EXPECT_EQ(selection(), std::make_pair(last, last));
    // Down from the last line stops before the final paragraph mark.
    const int32_t lastLine = para(kParagraphs - 1) + 4;
    select(lastLine, lastLine);
    press(Qt::Key_Down);
    EXPECT_EQ(selection(), std::make_pair(last, last));
    press(Qt::Key_End);
    EXPECT_EQ(selection(), std::make_pair(last, last));
    // Shift-End takes the final paragraph mark in.
    select(lastLine, lastLine);
    press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(selection(), std::make_pair(lastLine, m_limit));
    EXPECT_EQ(pane()->movingEnd, 1);
}

TEST_F(KeyboardSelectionTest, DownAtTheBottomScrollsAndGoesOn) {
    select(para(0) + 5, para(0) + 5);
    const uint64_t shown = pane()->lineCache->count();
    for (uint64_t i = 0; i < shown + 2; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(selection().first, para(int(shown) + 2) + 5);
    EXPECT_GT(pane()->topCp, m_start);
}

TEST_F(KeyboardSelectionTest, PageKeysScrollAndLeaveTheCaret) {
    select(para(1) + 2, para(1) + 2);
    press(Qt::Key_PageDown);
    EXPECT_EQ(selection(), std::make_pair(para(1) + 2, para(1) + 2));
    EXPECT_GT(pane()->topCp, m_start);
    press(Qt::Key_PageUp);
    EXPECT_EQ(pane()->topCp, m_start);
}

TEST_F(KeyboardSelectionTest, ShiftWordMovesFirstSnapToWholeWords) {
    select(para(1) + 9, para(1) + 11);
    press(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selection(), std::make_pair(para(1) + 8, para(1) + 13));
    press(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selection(), std::make_pair(para(1) + 8, para(1) + 18));
}

} // namespace
