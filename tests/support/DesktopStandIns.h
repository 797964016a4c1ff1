// Stand-ins for the desktop services the program hands work to: the file
// manager on the test session bus, and a catcher for the links the program
// asks the desktop to open.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// The desktop's file manager while it serves: what the program asks it to
// show lands in `shown`. It leaves the bus when it goes.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    FakeFileManager() = default;
    ~FakeFileManager() override;

    // Takes the file manager's object path and name on the session bus;
    // false when there is no bus or another holds the name.
    bool serve();

    QStringList shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startup);

private:
    bool m_served = false;
};

// Notes the links handed to the desktop instead of opening them: those of
// each scheme it catches, whether they go to the program's opener
// (Workspace::openUrl) or to Qt's (QDesktopServices), until it lets go of
// the scheme or goes.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    ~UrlCatcher() override;
    void catchScheme(const QString& scheme);
    void releaseScheme(const QString& scheme);

    QList<QUrl> urls;

public Q_SLOTS:
    void openUrl(const QUrl& url);

private:
    QStringList m_schemes;
};
