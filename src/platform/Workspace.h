// The desktop as the program reaches it: open a web or mail link with the
// user's program for it, and show a file selected in its folder window (the
// freedesktop FileManager1 D-Bus service selects the file; without that
// service the file's folder is opened instead).
#pragma once

#include <QString>
#include <QUrl>

namespace Workspace {

// Reveals `path` in the file manager; false for an empty path or when
// neither the service nor the folder could be reached.
bool showItem(const QString& path);

// Opens `url` with the desktop's program for its scheme; false for an
// invalid URL or when no program took it.
bool openUrl(const QUrl& url);

} // namespace Workspace
