// The desktop's file manager as the program reaches it: show a file selected
// in its folder window. The freedesktop FileManager1 D-Bus service selects
// the file; without that service the file's folder is opened instead.
#pragma once

#include <QString>

namespace Workspace {

// Reveals `path` in the file manager; false for an empty path or when
// neither the service nor the folder could be reached.
bool showItem(const QString& path);

} // namespace Workspace
