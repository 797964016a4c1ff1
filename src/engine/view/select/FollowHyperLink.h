// Following a link the reader clicked in an engine document. Only web and
// mail addresses are handed to the desktop; a link to a file never runs or
// opens it, it only shows the file in its folder, and only when it exists.
// Everything else (other schemes, missing files, text that is no address)
// beeps; a refused scheme or file is logged as "Refused link <text>".
#pragma once

#include <QString>
#include <QUrl>

// The address a link's text stands for: "file:~/<path>" is <path> (percent
// escapes decoded) inside the home folder; anything else is read as a URL.
// Invalid when the text makes no address.
QUrl LinkUrl(const QString& linkText);

// Opens http, https and mailto links with the desktop's program for them
// (OpenLink: an alert when none opens it) and reveals existing files
// (Workspace::showItem); answers whether the link was followed. A file is
// never opened, since opening a file from a document could start a program.
bool FollowHyperLink(const QString& linkText);
