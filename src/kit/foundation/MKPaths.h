// Paths: pieces of a path (file name, extension), the user's home folder and
// standard folders, and a file name that is free in a folder, with a way to
// create that file so that no other writer can take the same name.
// Two kinds of names: the lowerCamel functions are operations on a path or
// URL value (taking it first); the UpperCamel ones are plain functions that
// stand on their own (folders, unique names).
#pragma once

#include <QFile>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// The last path component without its extension.
QString fileNameMinusExtension(const QString& path);
// The path with `file` appended, and ".extension" when `extension` is not empty.
QString stringByAppendingFile(const QString& path, const QString& file, const QString& extension);
// The path without its extension, with ".extension" when that is not empty.
QString stringByReplacingExtension(const QString& path, const QString& extension);
// The path with its last component replaced by `file` (and ".extension").
QString stringByReplacingFile(const QString& path, const QString& file, const QString& extension);
// The path with the home folder at its start written "~"; unchanged when the
// home folder is not a whole leading part of it, or is all of it.
QString abbreviateHomeFolderPath(const QString& path);
// Whether `name` is a name that stays inside its folder: one component, not
// empty, not "." or "..", without "/" and without NUL. A name read from a
// file must pass this before it is joined to a folder, or it could make the
// program read or delete files elsewhere.
bool isPlainFileName(const QString& name);

// Removes a file, or a folder with everything in it; a link is removed, not
// what it points to. True on success.
bool removeItemAtPath(const QString& path);

// The path of a URL; for a file URL without its trailing "/". Empty for an
// empty URL. "Canonical" is only this one spelling of a folder: links and
// "." or ".." are not resolved (QFileInfo::canonicalFilePath does that).
QString canonicalPath(const QUrl& url);
// Whether both URLs have the same path in the spelling above; two spellings
// of one file through a link are not equal.
bool isCanonicallyEqual(const QUrl& url, const QUrl& other);

// The current user's home folder from the user database, looked up once.
QString HomeFolderPath();

enum class UserFolder { ApplicationSupport, MakerSupport, Logs, Downloads, Temporary };
// The folder of that kind, created with its parents when missing; nothing
// when it cannot be created.
std::optional<QString> PathForUserFolder(UserFolder kind);

struct UniqueNameRequest {
    QString folderPath; // in
    QString fullPath;   // out: the folder joined with the chosen name
};

// A file name free in the request's folder: `name` without "/" and ":"
// ("untitled" when nothing is left) with `extension`; then name-1 ... name-99;
// then a new GUID. With an extension, dots leave the base, except that a
// "zip" extension keeps the base's own extension in front (archive.tar.zip).
// The name is free only at the moment it is looked at: to write the file,
// use CreateUniqueFile.
QString UniqueName(const QString& name, const QString& extension, UniqueNameRequest& request);

// Chooses a name as UniqueName does and creates that file exclusively, so a
// name another writer took in the meantime is passed over. The open file
// (write-only, empty) or null when it cannot be created; the chosen path is
// in the request.
std::unique_ptr<QFile> CreateUniqueFile(const QString& name, const QString& extension,
                                        UniqueNameRequest& request);
