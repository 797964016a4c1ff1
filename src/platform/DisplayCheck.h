// Whether the window can open at all. Without a display Qt's platform
// plug-in aborts the program with a core dump and a hint to reinstall it;
// the program looks first and ends with a plain line and a non-zero status.
#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace DisplayCheck {

// The line to print when no display can take the window, none when one can
// (or when the command line or QT_QPA_PLATFORM names a platform that needs
// none, such as "offscreen"). Reads the environment; call it before the
// application object is made. The X connection it opened to look is handed
// to `keepOpen` when given, to be let go once the application has its own:
// an X server whose last client leaves resets itself, and a connection made
// meanwhile fails.
std::optional<QString> complaint(int argc, char* argv[],
                                 std::shared_ptr<void>* keepOpen = nullptr);

} // namespace DisplayCheck
