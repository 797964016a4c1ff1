// The X server going away (ended, as when a desktop session ends without a
// logout question) as a last call into the program. Qt's X11 platform then
// ends the program with exit() from inside its event loop, and exit()
// destroys the program's and Qt's static objects made after an exit handler
// was registered before it runs that handler: no exit handler may save. Qt
// first warns that the connection broke; the watch hears that warning and
// runs the program's ending at once, while everything is still alive, then
// ends the process itself so that exit() never begins.
#pragma once

#include <functional>

class LostDisplayWatch {
public:
    // The program's last work; returns the exit status.
    using Ending = std::function<int()>;

    // Watches while it lives; one object at a time.
    explicit LostDisplayWatch(Ending ending);
    // Puts the previous message handler back.
    ~LostDisplayWatch();
    LostDisplayWatch(const LostDisplayWatch&) = delete;
    LostDisplayWatch& operator=(const LostDisplayWatch&) = delete;

    // Whether the ending runs: the X server has gone. Qt's Xlib connection
    // is gone with it, and Qt's I/O error handler for Xlib ends the program
    // with exit() at Xlib's next request (a window's new title, say); what
    // the ending runs makes none.
    static bool displayGone();
};
