// Catches the web links the program hands to the desktop, for as long as it
// lives, so that tests see what a click would have opened.
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class OpenedLinks : public QObject {
    Q_OBJECT
public:
    OpenedLinks() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl"); }
    ~OpenedLinks() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public Q_SLOTS:
    void openUrl(const QUrl& url) { urls << url; }
};
