// The tab bar's mouse: choosing, closing and dragging tabs, the overflow
// menu, context menus, tool tips, and drops from outside onto a tab.
#include "tabs/MKWindowTabs.h"

#include "MKKernel.h"
#include "MKTextHelpers.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEventsTitleInset = 27;
// A title gets a tool tip only when it is wider than the tab less this space: with the default
// 200-point tab, titles wider than 145 points.
constexpr double kTitleSpace = 55;
// A pressed tab turns into a drag only once the pointer is more than this far, measured straight,
// from the press point. A move of (2, 2), about 2.83, stays a press.
constexpr float kDragThreshold = 3;

} // namespace

// A zeroed m_layoutWidth marks the layout stale, so this call lays the bar out again unless the
// bar itself is zero wide.
void MKWindowTabs::updateTrackingAreas() {
    if (m_layoutWidth != QWidget::width()) {
        layoutTabs();
        update();
    }
    m_toolTips.clear();
    // Tabs with a negative position sit in the overflow menu and get no tool tip. Because the list
    // is filled from the last tab down, the later tab's area comes first and wins wherever areas
    // overlap.
    for (auto tab = int64_t(m_tabs.size()) - 1; tab >= 0; --tab) {
        if (positionForTab(tab) < 0)
            continue;
        const QString& name = m_tabs[size_t(tab)].name;
        // The title is measured in the font it is drawn in, which differs for the current tab.
        if (SizeOfTextInFont(name, titleFont(tab == m_currentTab)).width() >
            m_tabWidth - kTitleSpace)
            m_toolTips.emplace_back(rectForTab(tab).adjusted(kEventsTitleInset, 0, -kEventsTitleInset, 0),
                                    name);
    }
}

QString MKWindowTabs::toolTipAt(const QPointF& point) const {
    for (const auto& [area, text] : m_toolTips) {
        if (area.contains(point))
            return text;
    }
    return {};
}

// A tool tip event is answered here and not passed to QWidget::event. Over no title, any shown tip
// is hidden.
bool MKWindowTabs::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    case QEvent::PaletteChange:
        // The shared colours follow the appearance at the next drawing.
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// This is false with no delegate or with an index that is out of range, so the delegate is never
// asked about a stale index.
bool MKWindowTabs::canClose(int64_t index) {
    return m_delegate && isTabIndex(index) &&
           m_delegate->canCloseTab(this, m_tabs[size_t(index)].guid);
}

// The identifier is copied before the bar selects the tab and tells the delegate, so it stays
// valid even if the delegate reloads the tabs in its answer.
void MKWindowTabs::selectAndTell(int64_t index) {
    if (!isTabIndex(index))
        return;
    const QString guid = m_tabs[size_t(index)].guid;
    selectTab(guid);
    if (m_delegate)
        m_delegate->selectTab(this, guid);
}

// Repainting the old tab's close button makes it vanish once the hover ends.
void MKWindowTabs::clearHover() {
    if (m_hoverTab < 0)
        return;
    invalidateCloseButton(m_hoverTab);
    m_hoverTab = -1;
    m_hoverOverCloseButton = false;
}

// While a press is held, moves belong to mouseDragged. Hover only follows tabs that may be closed.
// Entering another tab repaints both tabs' buttons; within one tab, the button is repainted only
// when the pointer crosses its edge.
void MKWindowTabs::mouseMoved(const QPointF& point) {
    if (m_clickedTab >= 0)
        return;
    const int64_t tab = tabForPoint(point);
    if (tab >= 0 && canClose(tab)) {
        const bool over = closeButtonRect(tab).contains(point);
        if (tab != m_hoverTab) {
            if (m_hoverTab >= 0)
                invalidateCloseButton(m_hoverTab);
            invalidateCloseButton(tab);
            m_hoverTab = tab;
            m_hoverOverCloseButton = over;
        } else if (over != m_hoverOverCloseButton) {
            m_hoverOverCloseButton = over;
            invalidateCloseButton(tab);
        }
        return;
    }
    clearHover();
}

// A pressed close button loses its highlight, so letting go now does not close the tab unless a
// drag brings the pointer back over the button.
void MKWindowTabs::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_hoverTab >= 0) {
        clearHover();
    } else if (m_clickedTab >= 0 && m_dragState == ClosePressed) {
        invalidateCloseButton(m_clickedTab);
        m_highlightOn = false;
    }
}

// A press on a closable tab's button only arms it; the tab closes on release.
void MKWindowTabs::mouseDown(const QPointF& point, int clickCount) {
    m_clickedTab = tabForPoint(point);
    if (m_clickedTab < 0)
        return;
    clearHover();
    const int64_t tab = m_clickedTab;
    if (closeButtonRect(tab).contains(point) && canClose(tab)) {
        m_dragState = ClosePressed;
        m_highlightOn = true;
        invalidateCloseButton(tab);
        return;
    }
    // Dragging needs a single click, a delegate that answers drag and allows it, at least two left
    // tabs and a tab that is not flush right.
    if (clickCount == 1 && m_respondsToDrag && m_lastLeftTab >= 1 && !m_tabs[size_t(tab)].right &&
        m_delegate->canDragTabsInTabView(this)) {
        // The selection waits for the release: the press may start a drag.
        m_dragToTab = uint64_t(tab);
        m_dragState = TabPressed;
        m_startDragPoint = point;
        m_currentDragPosition = std::floor(float(point.x()));
        // The offset keeps the tab under the same point during the drag. A press at x 250.7 on a
        // tab whose left edge is 200 gives a drag position of 250 and an offset of 50.
        m_clickOffset = m_currentDragPosition - float(rectForTab(tab).x());
        return;
    }
    // With no drag possible, another tab is chosen at once and a double click on the current tab
    // is reported. Clearing m_clickedTab makes the release do nothing.
    if (tab != m_currentTab)
        selectAndTell(tab);
    else if (clickCount == 2 && m_delegate && isTabIndex(tab))
        m_delegate->doubleClickedTab(this, m_tabs[size_t(tab)].guid);
    m_clickedTab = -1;
}

void MKWindowTabs::mouseDragged(const QPointF& point) {
    // The pressed tab may have been reloaded away during the drag.
    if (!isTabIndex(m_clickedTab)) {
        m_dragState = Idle;
        return;
    }
    if (m_dragState == ClosePressed) {
        const bool inside = closeButtonRect(m_clickedTab).contains(point);
        if (inside != m_highlightOn) {
            m_highlightOn = inside;
            invalidateCloseButton(m_clickedTab);
        }
        return;
    }
    if (m_dragState == TabPressed) {
        const QPointF moved = point - m_startDragPoint;
        const float distance = std::sqrt(float(moved.x() * moved.x() + moved.y() * moved.y()));
        if (distance <= kDragThreshold)
            return;
        m_dragState = TabDragging;
    }
    if (m_dragState != TabDragging)
        return;
    // The dragged tab stops at the first flush-right tab, or else at the overflow button. With a
    // width of 800, no flush-right tabs, tabs 200 wide and an offset of 50, x stays within 50 to
    // 618, so the left edge stays within 0 to 568.
    const float limit = m_firstRightTab >= 1 ? positionForTab(m_firstRightTab)
                                             : float(QWidget::width() - kOverflowButtonWidth);
    // The std::max keeps clamp's upper bound no lower than its lower bound when the space is
    // narrower than one tab.
    const float x = std::clamp(std::floor(float(point.x())), m_clickOffset,
                               std::max(m_clickOffset, limit - float(m_tabWidth) + m_clickOffset));
    if (x == m_currentDragPosition)
        return;
    m_currentDragPosition = x;
    update();
    setPosition(x - m_clickOffset, m_tabs[size_t(m_clickedTab)]);
    // The slot comes from the pointer, not the tab's edge, and is capped at the last left tab. x
    // 418 with tabs 200 wide gives 408/200, which truncates to slot 2.
    const auto over = int64_t(std::max(0.0f, (x - 10) / float(m_tabWidth)));
    const auto slot = uint64_t(std::max<int64_t>(0, std::min(m_lastLeftTab, over)));
    if (slot != m_dragToTab) {
        m_dragToTab = slot;
        m_layoutWidth = 0;
    }
}

void MKWindowTabs::mouseUp() {
    // The state ends before the delegate hears of it: what it is told may
    // make it reload the tabs.
    const DragState state = m_dragState;
    const int64_t tab = m_clickedTab;
    const uint64_t slot = m_dragToTab;
    const bool highlighted = m_highlightOn;
    m_dragState = Idle;
    m_clickedTab = -1;
    m_highlightOn = false;
    // No tab: the press met none, or the tabs were reloaded since.
    if (!isTabIndex(tab))
        return;
    const QString guid = m_tabs[size_t(tab)].guid;
    // A drop in a new slot selects the tab and reports the slot. The tool tips are remade after
    // kTrackingDelayMs; with this as the timer's context, the call is dropped if the bar is
    // destroyed first.
    if (state == TabDragging) {
        m_layoutWidth = 0;
        update();
        if (int64_t(slot) != tab) {
            selectAndTell(tab);
            if (m_delegate)
                m_delegate->didDragTab(this, guid, slot);
        } else if (tab != m_currentTab) {
            selectAndTell(tab);
        }
        QTimer::singleShot(kTrackingDelayMs, this, [this] { updateTrackingAreas(); });
    } else if (state == TabPressed) {
        // The double click that follows a press may have reported itself
        // and let go of the pressed tab already.
        if (tab != m_currentTab)
            selectAndTell(tab);
    } else if (state == ClosePressed && highlighted) {
        invalidateCloseButton(tab);
        if (m_delegate)
            m_delegate->closeTab(this, guid);
    }
}

// Qt sends press, release, double click, release. The second press of a double click therefore
// arrives here as a click count of 2.
void MKWindowTabs::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    mouseDown(event->position(), 1);
}

void MKWindowTabs::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    mouseDown(event->position(), 2);
}

// Moves with the left button held are drags. Moves without it only arrive when mouse tracking is
// on.
void MKWindowTabs::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(event->position());
    else
        mouseMoved(event->position());
}

void MKWindowTabs::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    mouseUp();
}

QMenu* MKWindowTabs::menuForPoint(const QPointF& point) {
    if (!m_delegate || !m_delegate->answersContextMenu())
        return nullptr;
    // The tab is selected before the menu is asked for, so the delegate builds it for the current
    // tab. A point outside every tab passes an empty identifier.
    const int64_t tab = tabForPoint(point);
    if (tab >= 0 && tab != m_currentTab)
        selectAndTell(tab);
    return m_delegate->contextMenuForTab(this,
                                         isTabIndex(tab) ? m_tabs[size_t(tab)].guid : QString());
}

void MKWindowTabs::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = menuForPoint(event->pos());
    // An ignored event passes on to the parent widget.
    if (!menu) {
        event->ignore();
        return;
    }
    menu->popup(event->globalPos());
}

void MKWindowTabs::selectFromOverflow(int64_t index) {
    selectAndTell(index);
}

void MKWindowTabs::clearExternalDragTab() {
    if (m_externalDragTab < 0)
        return;
    m_externalDragTab = -1;
    update();
}

// The target tab is marked only when the delegate accepts the data for it, and the bar repaints
// only when the target changes.
Qt::DropAction MKWindowTabs::draggingUpdated(const QMimeData& data, const QPointF& point) {
    const int64_t tab = tabForPoint(point);
    if (tab >= 0 && m_delegate &&
        m_delegate->canDragPasteboard(this, data, m_tabs[size_t(tab)].guid)) {
        if (tab != m_externalDragTab) {
            m_externalDragTab = tab;
            update();
        }
        return Qt::CopyAction;
    }
    clearExternalDragTab();
    return Qt::IgnoreAction;
}

void MKWindowTabs::concludeDragOperation() {
    clearExternalDragTab();
}

bool MKWindowTabs::performDragOperation(const QMimeData& data, const QPointF& point) {
    const int64_t tab = tabForPoint(point);
    if (tab >= 0 && m_delegate &&
        m_delegate->didDragPasteboard(this, data, m_tabs[size_t(tab)].guid))
        return true;
    concludeDragOperation();
    return false;
}

// An empty m_dropTypes matches nothing, so every drag is refused.
void MKWindowTabs::dragEnterEvent(QDragEnterEvent* event) {
    // Every move is checked, so the enter is accepted whenever the types fit.
    const bool offered =
        std::any_of(m_dropTypes.cbegin(), m_dropTypes.cend(),
                    [&](const QString& type) { return event->mimeData()->hasFormat(type); });
    if (!offered) {
        event->ignore();
        return;
    }
    draggingUpdated(*event->mimeData(), event->position());
    event->accept();
}

void MKWindowTabs::dragMoveEvent(QDragMoveEvent* event) {
    // Refusing here shows the no-drop cursor over tabs that do not accept the data.
    if (draggingUpdated(*event->mimeData(), event->position()) == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MKWindowTabs::dragLeaveEvent(QDragLeaveEvent* event) {
    concludeDragOperation();
    event->accept();
}

// The target mark is cleared whether or not the drop was taken.
void MKWindowTabs::dropEvent(QDropEvent* event) {
    const bool taken = performDragOperation(*event->mimeData(), event->position());
    concludeDragOperation();
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
