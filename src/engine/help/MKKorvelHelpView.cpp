/*
 * Adapts the engine's document view to the help window. It forwards focus, link following and the
 * context menu to its window controller, keeps the pane's scale in step with the zoom, and sets
 * the scrollers' limits from the span of the pane's topic. The scroll-done and horizontal-scroll
 * observers are added on the first show only, guarded by m_observing. Without a window controller
 * the focus, link and menu handlers do nothing, and following a link returns false.
 */
#include "MKKorvelHelpView.h"

#include "KVDocument.h"
#include "KVDraftScrollView.h"
#include "MKKorvelHelpViewAccessible.h"
#include "MKKorvelHelpWC.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "views/MKNotifyingScrollView.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

namespace {
// Delay between a zoom change and the scroll limits being set again.
constexpr int kScrollLimitsDelayMs = 100;
}

MKKorvelHelpView::MKKorvelHelpView(QWidget* parent) : KVDraftView(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void MKKorvelHelpView::showEvent(QShowEvent* event) {
    KVDraftView::showEvent(event);
    // Show events arrive on every show; the flag keeps the observers from being added twice.
    if (m_observing)
        return;
    m_observing = true;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(
        this, QLatin1String(kScrollDoneNotification),
        [this](const Notification&) { setScrollLimits(); }, static_cast<QWidget*>(this));
    center.addObserver(
        this, QLatin1String(kHorizontalScrollNotification),
        [this](const Notification&) { horizontalScrolling(); }, static_cast<QWidget*>(this));
}

void MKKorvelHelpView::focusInEvent(QFocusEvent* event) {
    KVDraftView::focusInEvent(event);
    if (!m_windowController || !document())
        return;
    m_windowController->focusView(this);
    update();
    NotificationCenter::defaultCenter().post(QLatin1String(kSelectionPriorityChangeNotification),
                                             document());
    // A focus gained while the left button is down is marked as coming from a click.
    if (QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
        setInitialClick(true);
}

void MKKorvelHelpView::focusOutEvent(QFocusEvent* event) {
    KVDraftView::focusOutEvent(event);
    if (KVDocument* doc = document())
        doc->unfocusView(this);
    update();
    // Any operation under way is cancelled when the focus leaves.
    cancelOperation();
}

void MKKorvelHelpView::setScrollLimits() {
    KVDocument* doc = document();
    KVDraftScrollView* scroll = scrollView();
    if (!doc || !scroll)
        return;
    const Pane* pane = doc->paneForView(this);
    if (!pane)
        return;
    const KVDocument::PaneSpan span = doc->paneRange(this);
    // The vertical scroller runs over the topic's cps: its position is the top line's offset into
    // the topic and its maximum is the topic's length less one. Example: a topic at location 1000
    // with length 500 and topCp 1200 gives position 200 and maximum 499. The second call zeroes
    // the horizontal scroller.
    scroll->setScrollPosition(static_cast<double>(pane->topCp) - span.location,
                              static_cast<double>(span.length) - 1, doc->draftHeight(this), true);
    scroll->setScrollPosition(0, 0, 0, false);
}

void MKKorvelHelpView::setZoomValue(double zoom) {
    KVDocument* doc = document();
    Pane* pane = doc ? doc->paneForView(this) : nullptr;
    if (!pane)
        return;
    // Returns only when both the view's zoom and the pane's scale already equal the new factor; if
    // either differs, both are set again.
    if (zoomValue() == zoom && static_cast<double>(pane->scale) == zoom)
        return;
    KVDraftView::setZoomValue(zoom);
    // The pane keeps the factor as a float, read back from zoomValue so it holds whatever the base
    // class stored.
    pane->scale = static_cast<float>(zoomValue());
    update();
    doc->trashDisplay(this);
    // Deferred so the limits come from the layout that trashDisplay starts, not the old one.
    QTimer::singleShot(kScrollLimitsDelayMs, this, [this] { setScrollLimits(); });
    NotificationCenter::defaultCenter().post(QLatin1String(kZoomChangeNotification), this);
}

void MKKorvelHelpView::linkFocused() {
    AnnounceFocusedLink(this);
}

bool MKKorvelHelpView::followLink(uint32_t cp) {
    if (!m_windowController)
        return false;
    m_windowController->followLink(cp);
    return true;
}

void MKKorvelHelpView::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_windowController)
        return;
    QMenu menu(this);
    m_windowController->fillEditMenu(&menu);
    menuWillOpen();
    menu.exec(event->globalPos());
    menuDidClose();
}
