#include "MKWebLinks.h"

#include "InputSoFar.h"
#include "Workspace.h"
#include "alerts/MKAlert.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QObject>

#include <memory>

namespace {

// How long an outcome counts as the command's own answer, which the person
// still waits for.
constexpr qint64 kAtOnceMs = 2000;

// Whether the person still waits on a command: until a key or a mouse
// button is pressed after it, or kAtOnceMs have passed.
class CommandWait : public QObject {
public:
    CommandWait() {
        m_clock.start();
        qApp->installEventFilter(this);
    }
    bool stillWaiting() const { return !m_movedOn && !m_clock.hasExpired(kAtOnceMs); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
            m_movedOn = true;
            qApp->removeEventFilter(this);
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    bool m_movedOn = false;
};

} // namespace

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
    const auto wait = std::make_shared<CommandWait>();
    Workspace::openUrl(url, [failure, info, wait](bool opened) {
        if (opened)
            return;
        // A key pressed before the failure came counts though the program
        // has not read it yet, as on a busy machine: asked at once, the
        // alert would take the keys typed on.
        AfterInputSoFar(qApp, [failure, info, wait] {
            if (wait->stillWaiting())
                MKAlert::sharedInstance().giveAlertMessage(failure, info);
            else
                MKAlert::sharedInstance().showAlertAside(failure, info);
        });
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
