/*
 * Watches its own two scroll bars. An event filter records which bar the mouse is held on, and
 * each bar's actionTriggered runs scroll, which posts a notification only for that bar.
 */
#include "views/MKNotifyingScrollView.h"

#include "NotificationCenter.h"

#include <QEvent>
#include <QScrollBar>

MKNotifyingScrollView::MKNotifyingScrollView(QWidget* parent) : QScrollArea(parent) {
    takeOverScrollers();
}

void MKNotifyingScrollView::takeOverScrollers() {
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        bar->installEventFilter(this);
        // UniqueConnection keeps repeated calls from connecting the same bar twice.
        connect(bar, &QAbstractSlider::actionTriggered, this, &MKNotifyingScrollView::scroll,
                Qt::UniqueConnection);
    }
}

bool MKNotifyingScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        m_pressedScroller = qobject_cast<const QScrollBar*>(watched);
    else if (event->type() == QEvent::MouseButtonRelease && watched == m_pressedScroller)
        m_pressedScroller = nullptr;
    return QScrollArea::eventFilter(watched, event);
}

void MKNotifyingScrollView::scroll(int action) {
    auto* bar = qobject_cast<QScrollBar*>(sender());
    // Actions from a bar that has no mouse button held on it, such as keyboard steps, announce
    // nothing.
    if (action == QAbstractSlider::SliderNoAction || !bar || bar != m_pressedScroller)
        return;
    // The scroll bar moves its value only after this signal; move it now so
    // that the view has scrolled before anybody hears of it.
    bar->setValue(bar->sliderPosition());
    // A bar that is not the vertical one is taken as the horizontal one.
    const bool vertical = bar == verticalScrollBar();
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(vertical ? kVerticalScrollNotification : kHorizontalScrollNotification),
        widget());
}
