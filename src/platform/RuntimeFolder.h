// The user's runtime folder (XDG_RUNTIME_DIR), where the program's sockets
// and private temporary folders live. A session started by a login manager
// announces one; a root shell or a container often does not, and Qt then
// picks its own folder with a warning at every start.
#pragma once

namespace RuntimeFolder {

// When XDG_RUNTIME_DIR is unset, makes the folder Qt would fall back to
// (runtime-<user> in the temporary folder, mode 0700) and announces it, so
// that the program uses the same folder without the warning. A folder there
// that belongs to someone else is left alone (Qt then says so). Call it
// before the application object is made.
void announce();

} // namespace RuntimeFolder
