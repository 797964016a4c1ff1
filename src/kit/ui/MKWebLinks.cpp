#include "MKWebLinks.h"

#include "Workspace.h"
#include "alerts/MKAlert.h"

#include <QLabel>
#include <QObject>

QString TypedAddress(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return url.path();
    QString typed = url.toDisplayString(QUrl::RemoveScheme | QUrl::StripTrailingSlash);
    if (typed.startsWith(QLatin1String("//")))
        typed.remove(0, 2);
    return typed;
}

void OpenLink(const QUrl& url, const QString& failure, const QString& info) {
    Workspace::openUrl(url, [failure, info](bool opened) {
        if (!opened)
            MKAlert::sharedInstance().giveAlertMessage(failure, info);
    });
}

void OpenLink(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
        OpenLink(url, QObject::tr("The mail could not be started."),
                 QObject::tr("I can't start a mail to %1. Please write to that address from "
                             "your mail program.")
                     .arg(TypedAddress(url)));
        return;
    }
    OpenLink(url, QObject::tr("The link could not be opened."),
             QObject::tr("I can't open %1. Please visit it in your web browser.")
                 .arg(TypedAddress(url)));
}

void OpenLinksOf(QLabel* label) {
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString& link) { OpenLink(QUrl(link)); });
}
