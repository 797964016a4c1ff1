// The engine's document view: shows one pane of a KVDocument, painting in
// view units (points at the zoom) through the document's display side. It
// answers the pane functions as their PaneView and lets its scroll view
// (KVDraftScrollView) take wheel events. Subclasses fill the hooks.
#pragma once

#include "document/PaneView.h"
#include "select/LinkFollower.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <optional>

class KVDocument;
class QPainter;
class KVDraftScrollView;
class QTimer;
class KVFlashAnimation;
class KVViewService;
struct KorvelDoc;

class KVDraftView : public QWidget, public PaneView, public LinkFollower {
public:
    explicit KVDraftView(QWidget* parent = nullptr);
    ~KVDraftView() override;

    // The document shown, not owned; dropped when it posts "krv.docClosing".
    void setDocument(KVDocument* document);
    KVDocument* document() const;
    KorvelDoc* korvelDoc() const { return m_korvelDoc; }
    // Drops the document and the service: the view draws nothing afterwards.
    void shutDown();
    // The owner's service, not owned; which optional members it answers is
    // noted here once.
    void setViewService(KVViewService* service);
    KVViewService* viewService() const { return m_viewService; }
    bool canBlockBlink() const { return m_canBlockBlink; }
    bool doesStatusMessage() const { return m_doesStatusMessage; }
    // A menu of the view opens and closes: the service holds the caret's
    // blink meanwhile.
    void menuWillOpen();
    void menuDidClose();

    // The standard text actions (KVDraftViewActions.cpp). Select All is the
    // service's; the page actions move the selection by a page as Page Down
    // and Page Up do; centring shows the selection; cancelling does nothing.
    void selectAll();
    void centerSelectionInVisibleArea();
    void cancelOperation() {}
    void scrollPageDown();
    void scrollPageUp();
    void pageDown() { scrollPageDown(); }
    void pageUp() { scrollPageUp(); }

    double zoomValue() const { return m_zoomValue; }
    virtual void setZoomValue(double zoom);
    int32_t zoomType() const { return m_zoomType; }
    void setZoomType(int32_t type) { m_zoomType = type; }
    int32_t selectionType() const { return m_selectionType; }
    void setSelectionType(int32_t type) { m_selectionType = type; }
    bool selectionInProgress() const { return m_selectionType != 0; }
    bool columnResizeInProgress() const { return m_selectionType == 10; }
    bool initialClick() const { return m_initialClick; }
    void setInitialClick(bool click) { m_initialClick = click; }
    // The mouse rests on a cell of a table's first row: the next plain click
    // selects that column of the table. Set by tableHovering(), cleared by
    // any mouse movement, press or exit.
    bool tableHover() const { return m_tableHover; }
    void tableHovering();

    // A reference to the bookmark whose first cp is `cp` was clicked in a
    // help document; a view that shows help leads the reader there.
    // Answers whether the view took the reference.
    bool followLink(uint32_t) override { return false; }

    // The link that Tab moved the keyboard focus to (KVDraftViewLinks.cpp):
    // its cps and the selection that shows it, for as long as the selection
    // is still that.
    struct LinkSpan {
        uint32_t start = 0;
        uint32_t limit = 0;
        uint32_t selStart = 0;
        uint32_t selLimit = 0;
    };
    std::optional<LinkSpan> focusedLink() const;
    // Selects the next link of the pane's text after the focused one (or
    // after the selection's start), or the one before when not forward;
    // answers false, with no link focused, when there is none.
    bool moveLinkFocus(bool forward);
    // Selects the link at [start, limit) and gives it the link focus.
    void focusLink(uint32_t start, uint32_t limit);
    // Follows the focused link as a click on it does; false without one.
    bool followFocusedLink();
    // The focused link's first line in view units; empty when none shows.
    QRectF linkFocusRect() const;

    // Whether a new width changes the lines: the document wraps to the
    // window or the pane is a notes pane.
    bool shouldTrashOnResize() const;
    // Reactions the help view wires to its notifications.
    void didResize();
    void horizontalScrolling();

    // The selection flash (KVDraftViewFlash.cpp), asked for by "krv.flash"
    // with this view as object: a band in the selection colour swells round
    // the selection and shrinks back, the selected text drawn on top.
    // flashRect is empty while no flash runs.
    void flashSelection();
    QRectF flashRect() const { return m_flashRect; }
    float flashProgress() const { return m_flashProgress; }
    // Stores the progress and redraws the flash area; ends the flash when
    // the view's pane is gone.
    void setFlashProgress(float progress);
    // Clears the pane's flash flag and flashRect and redraws the area once more.
    void endFlash();
    bool isFlashing() const;

    // View units to widget pixels and back.
    QRect widgetRectFromView(const QRectF& rect) const;
    QPointF viewPointFromWidget(const QPointF& point) const;

    // PaneView.
    QRectF bounds() const override;
    QRectF visibleRect() const override;
    void setNeedsDisplayInRect(const QRectF& rect) override;
    void setNeedsDisplay() override;
    void setScrollLimits() override {}
    double horizontalScrollPosition() const override;
    void scrollToVertical(double position, bool relative, bool redraw) override;

protected:
    // Called before each drawing with the dirty rectangle in view units.
    virtual void drawSetup(const QRectF&) {}
    // Called once a link has taken the link focus (focusLink).
    virtual void linkFocused() {}
    KVDraftScrollView* scrollView() const;

    void paintEvent(QPaintEvent* event) override;
    // Arrow, Home, End and page keys move and extend the selection
    // (KVDraftViewKeys.cpp).
    void keyPressEvent(QKeyEvent* event) override;
    // Clicks and drags select; a drag outside the view scrolls it while the
    // button is held (KVDraftViewMouse.cpp).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Without a button held, the cursor follows what lies under the mouse.
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Tab and Shift+Tab walk the links of the text before they leave it.
    bool focusNextPrevChild(bool next) override;
    // Leaving the view for another widget drops the link focus; a menu or
    // another window keeps it.
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Keys that stand for an action or a command rather than a move
    // (KVDraftViewActions.cpp); answers whether the key was taken.
    bool performActionKey(QKeyEvent* event);
    // The desktop's bindings for moving and extending the selection, used
    // when the service asks for standard keys (KVDraftViewStandardKeys.cpp);
    // answers whether the key has one.
    bool performStandardKey(QKeyEvent* event);
    void startMouseSelection(QMouseEvent* event, int clickCount);
    // Whether view point `point` lies on a column border of a table that
    // may be resized (the document is not locked).
    bool onColumnEdge(QPointF point) const;
    void autoScrollTick();
    void drawFlash(QPainter& painter);
    void drawLinkFocus(QPainter& painter) const;
    QRectF flashArea() const;

    QTimer* m_autoScrollTimer = nullptr;
    QPointF m_dragPoint;
    qint64 m_lastDoubleClick = -1;

    QPointer<KVDocument> m_document;
    KorvelDoc* m_korvelDoc = nullptr;
    KVViewService* m_viewService = nullptr;
    bool m_canBlockBlink = false;
    bool m_doesStatusMessage = false;
    double m_zoomValue = 1.0;
    int32_t m_zoomType = 0;
    int32_t m_selectionType = 0;
    bool m_initialClick = false;
    bool m_tableHover = false;
    QRectF m_flashRect;
    float m_flashProgress = 0;
    bool m_flashNoObject = true;
    QPointer<KVFlashAnimation> m_flashAnimation;
    std::optional<LinkSpan> m_linkFocus;
};
