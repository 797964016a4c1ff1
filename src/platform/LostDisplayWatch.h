// The X server going away (ended, as when a desktop session ends without a
// logout question) as a last call into the program. Qt's X11 platform then
// ends the program with exit(), from inside its event loop or from Xlib's
// I/O error handler on whichever thread made an Xlib request, and exit()
// destroys the program's and Qt's static objects made after an exit handler
// was registered before it runs that handler: no exit handler may save. Qt
// first warns that the connection broke; the watch hears that warning and
// runs the program's ending on the event loop's thread, while everything is
// still alive, then ends the process itself so that exit() never begins.
#pragma once

#include <functional>

class LostDisplayWatch {
public:
    // The program's last work; returns the exit status. An X request it
    // makes warns again from inside it: it then runs again there, and
    // finishes what the run it interrupted began (Qt's exit() follows the
    // warning, so that run never resumes).
    using Ending = std::function<int()>;

    // Watches while it lives; one object at a time. Qt's warnings are heard
    // whatever the logging rules say (a person may switch them off), and
    // passed on to the previous message handler only where the rules let
    // them through.
    explicit LostDisplayWatch(Ending ending);
    // Puts the previous message handler and category filter back.
    ~LostDisplayWatch();
    LostDisplayWatch(const LostDisplayWatch&) = delete;
    LostDisplayWatch& operator=(const LostDisplayWatch&) = delete;
};
