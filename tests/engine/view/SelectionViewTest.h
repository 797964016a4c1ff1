// A document view showing forty one-line paragraphs (or a document a test
// opens) in a real window, for the tests that drive selection with keys
// and the mouse.
#pragma once

#include "KVDocument.h"
#include "KVDraftScrollView.h"
#include "KVDraftView.h"

#include "EngineDocs.h"
#include "document/KorvelConfig.h"
#include "MKArrayCP.h"
#include "NotificationQueue.h"
#include "document/Pane.h"
#include "text/Replace.h"
#include "ShownDocument.h"
#include "scroll/HitTesting.h"
#include "scroll/LineCache.h"
#include "select/Selection.h"

#include <QTest>
#include <gtest/gtest.h>

inline constexpr int kParagraphs = 40;

// "Line 00 alpha beta.\n" and so on: every paragraph is 20 units long and
// fits on one line.
inline QString paragraphs() {
    QString text;
    for (int i = 0; i < kParagraphs; ++i)
        text += QStringLiteral("Line %1 alpha beta.\n").arg(i, 2, 10, QChar(u'0'));
    return text;
}
inline constexpr int32_t kParagraphLength = 20;

class SelectionViewTest : public ShownDocumentTest {
protected:
    void SetUp() override {
        open(DocumentWithText(paragraphs()));
    }
    // Shows the document in the view (a plain document view when none is
    // given), in a window 400 by 200.
    void open(std::unique_ptr<KVDocument> document, KVDraftView* view = nullptr) {
        show(std::move(document), view, 400, 200);
        if (!m_scroll)
            return;
        const KVDocument::PaneSpan span = m_document->paneRange(m_view);
        m_start = int32_t(span.location);
        m_limit = int32_t(span.location + span.length);
    }
    int32_t para(int n) const { return int32_t(kMainStart) + n * kParagraphLength; }
    void select(int32_t start, int32_t limit) { SelectCpsCore(doc(), start, limit, true, false); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_view, key, modifiers);
    }
    // The rectangle of the character at cp, in view units.
    QRectF caretRect(int32_t cp) const {
        Locator locator;
        locator.doc = doc();
        locator.pane = pane();
        locator.cp = cp;
        QRectF rect;
        EXPECT_TRUE(GetRectContainingCp(&locator, &rect, false)) << cp;
        return rect;
    }
    // The widget point just right of cp's left edge, on its line.
    QPoint pointAt(int32_t cp) const {
        const QRectF rect = caretRect(cp);
        return m_view->widgetRectFromView(QRectF(rect.x() + 1, rect.center().y(), 1, 1)).topLeft();
    }
    std::pair<int32_t, int32_t> selection() const { return {pane()->selStart, pane()->selLimit}; }

    int32_t m_start = 0;
    int32_t m_limit = 0;
};
