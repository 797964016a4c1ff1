// The engine's scroll view: holds a document view and one or two scrollers and
// turns scroller, wheel and keyboard input into scroll requests to the
// document. The document view never moves inside it: the vertical position is
// counted in cps from the pane's start, the horizontal one in points.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>

class KVScrollTarget;
class MKScroller;

// Posted (queued, coalesced by name) after each vertical scroller action,
// with the document view as object.
inline constexpr const char* kScrollDoneNotification = "krv.scrollDone";
// Posted by a document object when it closes, with itself as object.
inline constexpr const char* kDocClosingNotification = "krv.docClosing";

// One axis: its scroller and its range.
struct ScrollerState {
    MKScroller* scroller = nullptr;
    // Cps from the pane's start (vertical) or points (horizontal); -1 until set.
    double currentPosition = -1.0;
    // Pane length - 1 (vertical), the document's width (horizontal).
    double maxPosition = 0.0;
    // Cps of the whole lines shown (vertical), the view's width (horizontal).
    double visiblePortion = 0.0;
    // The knob proportion last set, and the maxPosition it was sized for (0 = none).
    double knobFraction = 0.0;
    double maxForKnob = 0.0;
};

class KVDraftScrollView : public QWidget {
public:
    explicit KVDraftScrollView(QWidget* parent = nullptr);
    ~KVDraftScrollView() override;

    // The width of every scroller, the style's regular scroll bar extent.
    static double scrollerWidth();

    // Makes the vertical scroller, and the horizontal one when asked, then lays out.
    void setup(bool horizontal);
    // The document shown, not owned; dropped when `closingObject` (the
    // document's object, the one that posts "krv.docClosing") announces it closes.
    void setDocument(KVScrollTarget* document, const void* closingObject);
    KVScrollTarget* document() const { return m_document; }
    // Adds the view as a child (replacing the old one) and lays out.
    void setDocumentView(QWidget* view);
    QWidget* documentView() const { return m_documentView; }
    bool drawLineAbove() const { return m_drawLineAbove; }
    void setDrawLineAbove(bool draw);
    // Drops the document and its view; later scroll requests do nothing.
    void shutDown();

    const ScrollerState& state(bool vertical) const { return vertical ? m_vertical : m_horizontal; }
    double currentPosition(bool vertical) const { return state(vertical).currentPosition; }
    // Clamps and stores a position and places the knob; true when it changed.
    bool scroll(ScrollerState& state, double position);
    void scrollToVertical(double position, bool relative, bool redraw);
    void scrollToHorizontal(double position, bool relative, bool redraw);
    // Sets an axis's range and position (the document view keeps it current).
    void setScrollPosition(double position, double max, double visible, bool vertical);
    // Forgets the knob sizes, so the next range sizes them afresh.
    void resetKnobs();
    // Codes 0-5: line down, line up, line down, line up, page down, page up.
    void autoScroll(int code, bool vertical);
    void scrollLineDown();
    void scrollLineUp();
    void scrollPageDown();
    void scrollPageUp();
    void scrollToBeginningOfDocument();
    void scrollToEndOfDocument();

    // A scroller part hit on either axis (ScrollerPart numbers).
    void handleVerticalScroll(MKScroller* scroller, int part);
    void handleHorizontalScroll(MKScroller* scroller, int part);
    // Marks the document view for display and tells observers at once.
    void redisplayDocument(bool vertical);
    // The bottom-right square between two scrollers; empty with one.
    QRectF cornerRect() const;
    void redrawCornerRect();
    // Places the document view and the scrollers in the current size.
    void layoutView();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void positionScroller(ScrollerState& state, double fraction);
    void connectScroller(MKScroller* scroller, bool vertical);
    void moveVertically(double position);

    KVScrollTarget* m_document = nullptr;
    const void* m_closingObject = nullptr;
    QPointer<QWidget> m_documentView;
    ScrollerState m_horizontal;
    ScrollerState m_vertical;
    bool m_drawLineAbove = false;
    // What wheel turns have not yet made a whole step: lines of notches,
    // view units of pixel deltas.
    double m_wheelLines = 0;
    double m_wheelPixels = 0;
};
