#include "MKWebLinks.h"

#include "Workspace.h"
#include "alerts/MKAlert.h"

#include <QLabel>
#include <QObject>

#include <memory>

QString TypedAddress(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return url.path();
    QString typed = url.toDisplayString(QUrl::RemoveScheme | QUrl::StripTrailingSlash);
    if (typed.startsWith(QLatin1String("//")))
        typed.remove(0, 2);
    return typed;
}

void OpenLink(const QUrl& url, const QString& failure, const QString& info) {
    // An opener's end can come long after the command, while the person types
    // on: that news must not take the keys being typed.
    const auto commandDone = std::make_shared<bool>(false);
    Workspace::openUrl(url, [failure, info, commandDone](bool opened) {
        if (opened)
            return;
        if (*commandDone)
            MKAlert::sharedInstance().showAlertAside(failure, info);
        else
            MKAlert::sharedInstance().giveAlertMessage(failure, info);
    });
    *commandDone = true;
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
