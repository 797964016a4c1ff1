/*
 * Makes, keeps or deletes the automatic-check timer to match `on`.
 */
#include "MKAutoCheckTimer.h"

#include <QTimer>

void RunAutoCheckTimer(QTimer*& timer, bool on, QObject* owner, int intervalMs,
                       const std::function<void()>& fired) {
    if (!on) {
        delete timer;
        timer = nullptr;
        return;
    }
    // An existing timer keeps its schedule, and `fired` is not called again.
    if (timer)
        return;
    timer = new QTimer(owner);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, owner, fired);
    timer->start();
    fired();
}
