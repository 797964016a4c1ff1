// The user's folders, following the XDG base-directory variables:
// Application Support is $XDG_DATA_HOME (~/.local/share), the Logs folder is
// $XDG_STATE_HOME (~/.local/state), settings live under $XDG_CONFIG_HOME.
// Nothing here creates a folder; callers create what they write into.
#pragma once

#include <QString>

namespace UserFolders {

QString applicationSupport(); // $XDG_DATA_HOME
QString configuration();      // $XDG_CONFIG_HOME
QString state();              // $XDG_STATE_HOME
QString logs();               // $XDG_STATE_HOME/TesslyWren/Logs
QString downloads();          // the XDG download folder, else ~/Downloads
QString temporary();          // $TMPDIR, else /tmp
QString home();

// A folder whose name is not UTF-8 is reached through "/proc/self/fd/<n>"
// (see home()), a name that means nothing to a person nor once the program
// has ended. `text` with each such name replaced by the folder's own path,
// as readableName shows it: what messages and the log say.
QString readablePaths(const QString& text);
// A name in bytes shown readably: UTF-8 as its characters, each byte that
// is not UTF-8 as "\xE9".
QString readableName(const QByteArray& bytes);

// "TesslyWren": the maker's folder inside Application Support, settings and logs.
QString makerFolderName();
// Application Support/TesslyWren
QString makerSupportFolder();

} // namespace UserFolders
