// The help window's document view: the engine's document view showing one
// topic, with scroll limits for that topic (the text wraps to the window, so
// it never scrolls sideways) and a zoom that lays the lines out anew.
#pragma once

#include "KVDraftView.h"

class MKKorvelHelpWC;

class MKKorvelHelpView : public KVDraftView {
public:
    explicit MKKorvelHelpView(QWidget* parent = nullptr);

    // The controller owns the window that owns the view; not owned.
    MKKorvelHelpWC* windowController() const { return m_windowController; }
    void setWindowController(MKKorvelHelpWC* controller) { m_windowController = controller; }

    // The vertical scroller covers the pane's topic, with the whole lines
    // shown as its visible part; the horizontal one covers nothing.
    void setScrollLimits() override;
    // A new factor is kept in the pane's scale too, lays the lines out anew,
    // sets the scroll limits once the lines are laid out (0.1 s later) and
    // posts "krv.zoomChange". Without a pane, or with the factor already in
    // place, nothing happens.
    void setZoomValue(double zoom) override;
    // The window controller shows the referenced bookmark's place.
    bool followLink(uint32_t cp) override;

protected:
    void showEvent(QShowEvent* event) override;
    // Taking the focus makes the view's pane current through its window
    // controller; losing it redraws the selection in its unfocused form.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The window's Copy, Start Speaking and Use Selection for Find.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A screen reader hears the link Tab reached (MKKorvelHelpViewAccessible).
    void linkFocused() override;

private:
    MKKorvelHelpWC* m_windowController = nullptr;
    bool m_observing = false;
};

inline constexpr const char* kZoomChangeNotification = "krv.zoomChange";
inline constexpr const char* kSelectionPriorityChangeNotification = "krv.selectionPriorityChange";
