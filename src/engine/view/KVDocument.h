// The object that owns one engine document for the views and windows that
// show it: it makes and destroys the record, carries the document's state,
// announces its closing ("krv.docClosing"), and draws, measures and scrolls
// the panes of its views (the display side, KVDocumentDisplay.cpp).
#pragma once

#include "KVScrollTarget.h"
#include "KorvelDoc.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <memory>

class QWidget;
struct Pane;

class KVDocument : public QObject, public KVScrollTarget {
public:
    // A document object around a new view document; null when the record
    // cannot be made.
    static std::unique_ptr<KVDocument> create();
    ~KVDocument() override;

    KorvelDoc* korvelDoc() const { return m_doc.get(); }

    bool isDirty() const { return m_doc->dirty != 0; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);
    int32_t userLength() const { return m_doc->userLength; }
    int32_t totalLength() const { return m_doc->totalLength; }
    // The paper in points, and the page inside the margins in EMU.
    QSizeF paperSize() const;
    struct PageSize {
        int32_t width;
        int32_t height;
    };
    PageSize pageSize() const;

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    bool blockChanges() const { return m_blockChanges; }
    void setBlockChanges(bool block) { m_blockChanges = block; }
    bool everEdited() const { return m_everEdited; }
    bool isClosing() const { return m_closing; }
    int32_t undoDomain() const { return m_undoDomain; }

    void documentWillChange() {}
    void documentDidChange() { m_everEdited = true; }
    // Closes every pane and tells the views, scroll views and windows
    // showing the document to let go of it.
    void documentWillClose();
    // Forgets a remembered object find.
    void wipeDocMemory();
    // Runs the current search through the current pane and takes its hit
    // (FoundSelection.h); answers whether something was found.
    bool performFind(bool fromStart, bool forward);

    // Display: the pane of a view and drawing it (KVDocumentDisplay.cpp).
    Pane* paneForView(const QObject* view) const;
    Pane* currentPane() const;
    QObject* currentPaneView() const;
    void closeAllPanes();
    // Draws the lines of the view's pane that meet `dirty` (view units).
    void drawView(QWidget* view, QPainter& painter, const QRectF& dirty);
    int32_t draftWidth(QObject* view) const;
    // Empties the pane's line cache and redraws it.
    void trashDisplay(QObject* view);
    bool draftFitsToWindow(QObject* view) const;
    bool showingBounds() const;
    void toggleShowBounds();
    bool showingMarks() const;
    void toggleShowMarks();
    // The side margin in points, 0 without a pane.
    double leftPaneEdge(QObject* view) const;
    // {start, length} of the text the view's pane shows.
    struct PaneSpan {
        uint32_t location;
        uint32_t length;
    };
    PaneSpan paneRange(QObject* view) const;
    // The cps of the whole lines shown.
    uint32_t draftHeight(QObject* view) const;
    float maxDraftWidth(QObject* view) const;
    void scrollDraft(QWidget* view, int32_t position, int unit, bool vertical) override;
    int64_t lineCountForDelta(double delta, QWidget* view) override;

private:
    KVDocument() = default;

    KorvelDocPtr m_doc;
    int32_t m_undoDomain = 1;
    uint64_t m_undoFrameIndex = 0xFFFFFFFF;
    int32_t m_undoStartCp = -1;
    int32_t m_undoLimitCp = -1;
    bool m_blockChanges = false;
    bool m_locked = false;
    bool m_everEdited = false;
    bool m_loading = true;
    bool m_closing = false;
};
