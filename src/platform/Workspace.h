// The desktop as the program reaches it: open a web or mail link with the
// user's program for it, and show a file selected in its folder window (the
// freedesktop FileManager1 D-Bus service selects the file; without that
// service the file's folder is opened instead).
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace Workspace {

// Reveals `path` in the file manager; false for an empty path or when
// neither the service nor the folder could be reached.
bool showItem(const QString& path);

// Hands `url` to the desktop's opener, xdg-open, which starts the person's
// browser or mail program for it, and calls `done` (when given) once the
// outcome is known: false for an invalid URL, when there is no opener to
// start, or when it ends in failure (a status other than 0, or a signal),
// as xdg-open does when it finds no program for the address (status 3).
// Only the opener's end tells: it may report at once or long after, and a
// browser the opener keeps in the foreground goes on after this program.
void openUrl(const QUrl& url, std::function<void(bool opened)> done = {});

// Links of `scheme` go to `receiver`'s slot `method` (one QUrl argument)
// instead of the opener, and count as opened when it is called, for as long
// as the receiver lives or until unset: a program embedding these pieces
// keeps links to itself this way, and the tests catch what would have opened.
void setUrlHandler(const QString& scheme, QObject* receiver, const char* method);
void unsetUrlHandler(const QString& scheme);

} // namespace Workspace
