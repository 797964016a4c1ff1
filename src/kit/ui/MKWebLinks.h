// The one way the program opens a web page or a mail draft: every link and
// web command (the About box's links, the guide's, the news page's, Visit
// Website, Donate, Contact TesslyWren…, Email Logs) hands its address to the
// desktop's opener here, and when the opener cannot be started or ends in
// failure an alert tells the person and gives the address.
#pragma once

#include <QString>

class QLabel;
#include <QUrl>

// The address as a person types it: a web address without its scheme (and
// without the slash of an empty path), a mail address alone.
QString TypedAddress(const QUrl& url);

// Opens `url`; when that fails, the alert `failure` with `info`, which
// says what to do instead. A failure that comes while the person still
// waits on the command (within two seconds, before any key or mouse button
// is pressed) is asked as any alert; one that comes later is shown aside
// (MKAlert::showAlertAside), never taking the keys being typed.
void OpenLink(const QUrl& url, const QString& failure, const QString& info);
// The same with the alert of any link: a web page to visit in the browser,
// or an address to write to from the mail program.
void OpenLink(const QUrl& url);

// Opens each link the label's text holds when it is activated, as OpenLink does.
void OpenLinksOf(QLabel* label);
