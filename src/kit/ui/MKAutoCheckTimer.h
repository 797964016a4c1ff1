// The timer behind the update and news checks' automatic check: it exists
// only while the user has the automatic check switched on.
#pragma once

#include <functional>

class QObject;
class QTimer;

// While `on`: when `timer` is null, makes it (a child of `owner`) firing
// `fired` every `intervalMs`, starts it and calls `fired` once at once; a
// running timer is left alone. While off: deletes the timer and clears it.
void RunAutoCheckTimer(QTimer*& timer, bool on, QObject* owner, int intervalMs,
                       const std::function<void()>& fired);
