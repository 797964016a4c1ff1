// A document shown as the program shows one: a draft view inside a scroll
// view in a real window, the view's pane the document's main pane. For the
// tests that look at what a view draws or drive it with keys and the mouse.
#pragma once

#include "KVDocument.h"
#include "KVDraftScrollView.h"
#include "KVDraftView.h"

#include "EngineDocs.h"
#include "document/KorvelConfig.h"
#include "NotificationQueue.h"
#include "document/Pane.h"
#include "text/Replace.h"

#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// "Line 00\n", "Line 01\n" and so on: `count` paragraphs of 8 units each.
inline QString NumberedLines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Line %1\n").arg(i, 2, 10, QChar(u'0'));
    return text;
}

// A new document whose main text is `text`; null when it cannot be made.
inline std::unique_ptr<KVDocument> DocumentWithText(const QString& text) {
    std::unique_ptr<KVDocument> document = KVDocument::create();
    if (!document || !ReplaceRangeSimpleWithString(
                         DocRange{document->korvelDoc(), kMainStart, kMainStart}, nullptr, text))
        return nullptr;
    return document;
}

// Shows `document`, laid out without page margins, through `view` in a new
// scroll view in `window`; both are `width` by `height`. The view's pane is
// drawable with side margins of 8. The scroll view, or null when the pane
// cannot be set up or the window is not shown.
inline KVDraftScrollView* ShowDocument(KVDocument* document, KVDraftView* view, QWidget* window,
                                       int width, int height) {
    KorvelDoc* doc = document->korvelDoc();
    doc->docProps.ignorem = 1;
    auto* scroll = new KVDraftScrollView(window);
    scroll->setDocument(document, document);
    scroll->setDocumentView(view);
    scroll->setup(false);
    view->setDocument(document);
    doc->window = window;
    FreeAllPanes(doc);
    if (!SetupPane(doc, view, kMainPane, 0))
        return nullptr;
    Pane* pane = document->paneForView(view);
    pane->drawable = 1;
    pane->sideMargin = 8;
    window->resize(width, height);
    scroll->resize(width, height);
    window->show();
    return QTest::qWaitForWindowExposed(window) ? scroll : nullptr;
}

// The fixture of those tests: a document shown by a view inside a scroll
// view in a window of its own. The window (which owns the views) may be
// closed early by a test.
class ShownDocumentTest : public ::testing::Test {
protected:
    // Shows `document` through `view` (a plain document view when none is
    // given) in the window, both `width` by `height`.
    void show(std::unique_ptr<KVDocument> document, KVDraftView* view, int width, int height) {
        m_document = std::move(document);
        ASSERT_TRUE(m_document);
        m_view = view ? view : new KVDraftView;
        m_scroll = ShowDocument(m_document.get(), m_view, m_window.get(), width, height);
        ASSERT_TRUE(m_scroll);
    }
    void TearDown() override {
        NotificationQueue::defaultQueue().flush();
        ResetKorvelConfig();
    }
    KorvelDoc* doc() const { return m_document->korvelDoc(); }
    Pane* pane() const { return m_document->paneForView(m_view); }

    std::unique_ptr<KVDocument> m_document;
    std::unique_ptr<QWidget> m_window = std::make_unique<QWidget>();
    KVDraftScrollView* m_scroll = nullptr;
    KVDraftView* m_view = nullptr;
};
