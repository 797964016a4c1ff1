#include "MKFocusNewsHold.h"

#include <QAccessible>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

struct FocusNewsHolding {
    int holds = 0;
    QAccessible::UpdateHandler previous = nullptr;
};

FocusNewsHolding& focusNewsHolding() {
    static FocusNewsHolding holding;
    return holding;
}

// Drops the focus news and passes every other event on, to whoever took
// the events before the hold or, with no one, to the desktop's bridge.
void holdFocusNews(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus)
        return;
    FocusNewsHolding& holding = focusNewsHolding();
    QAccessible::installUpdateHandler(holding.previous);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(holdFocusNews);
}

void endFocusNewsHold(const std::function<void()>& announce) {
    FocusNewsHolding& holding = focusNewsHolding();
    if (--holding.holds > 0)
        return;
    // Another taker installed meanwhile keeps the events.
    const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(holding.previous);
    if (current != holdFocusNews)
        QAccessible::installUpdateHandler(current);
    if (announce) {
        announce();
    } else if (QWidget* focus = QApplication::focusWidget()) {
        QAccessibleEvent told(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&told);
    }
}

} // namespace

MKFocusNewsHold::MKFocusNewsHold() : MKFocusNewsHold(nullptr, {}) {}

MKFocusNewsHold::MKFocusNewsHold(QObject* teller, std::function<void()> announce)
    : m_teller(teller), m_announce(std::move(announce)) {
    FocusNewsHolding& holding = focusNewsHolding();
    if (holding.holds++ == 0)
        holding.previous = QAccessible::installUpdateHandler(holdFocusNews);
}

MKFocusNewsHold::~MKFocusNewsHold() {
    // What the hold's time set off for the event loop's next turn (a day
    // told again once Qt has told of its list) comes before the end. The
    // hold ends even when the teller has gone by then, as the window it
    // belonged to may have.
    QTimer::singleShot(0, qApp, [teller = m_teller, announce = m_announce] {
        endFocusNewsHold(teller ? announce : std::function<void()>());
    });
}

void MKFocusNewsHold::unheard(const std::function<void()>& make) {
    FocusNewsHolding& holding = focusNewsHolding();
    if (holding.holds++ == 0)
        holding.previous = QAccessible::installUpdateHandler(holdFocusNews);
    make();
    // Nothing to tell: the keyboard has not moved.
    endFocusNewsHold([] {});
}
