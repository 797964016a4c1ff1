// The keys and clicks a person has made so far, read before a decision that
// turns on them. The program reads the window system's input when it gets
// round to it: on a busy machine a key pressed before an outcome came (an
// opener's failure, say) may still be unread as the outcome is handled, and
// the outcome would be taken for one that came before the key.
#pragma once

#include <functional>

class QObject;

// Calls `then` once the program has read and delivered every key press and
// mouse click the window system made before this call; not when `context`
// has gone by then. On X11 the server is asked for an event of the
// program's own, which comes after all of them; elsewhere (a display of
// Qt's own, as the tests' offscreen one) `then` is called at once.
void AfterInputSoFar(QObject* context, std::function<void()> then);
