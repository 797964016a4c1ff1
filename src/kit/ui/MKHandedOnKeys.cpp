#include "MKHandedOnKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <optional>
#include <utility>

namespace {

// A copy's question, as Qt asks it again where it delivers the copy to a
// widget: by the key, the modifiers and the text.
struct Question {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;

    explicit Question(const QKeyEvent* press)
        : key(press->key()), modifiers(press->modifiers()), text(press->text()) {}

    bool isAskedBy(const QKeyEvent* asked) const {
        return asked->key() == key && asked->modifiers() == modifiers && asked->text() == text &&
               asked->timestamp() == 0 && asked->nativeScanCode() == 0;
    }
};

class HandedOnKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Delivering a copy to a widget, Qt asks about it once more, by its
        // key alone: right after it reached the window, before any other key.
        const std::optional<Question> asked = std::exchange(m_asked, std::nullopt);
        if (type == QEvent::ShortcutOverride && !event->spontaneous() && asked &&
            asked->isAskedBy(key)) {
            key->accept();
            return true;
        }
        if (type != QEvent::KeyPress || event->spontaneous() || !IsHandedOnKey(watched, event))
            return false;
        // Asked as Qt asks about the window system's press: the widget with
        // the keyboard first, then the shortcuts, by every key the layout
        // makes of the press.
        if (QWindowSystemInterface::handleShortcutEvent(
                static_cast<QWindow*>(watched), key->timestamp(), key->key(), key->modifiers(),
                key->nativeScanCode(), key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                key->isAutoRepeat(), key->count())) {
            key->accept();
            return true;
        }
        m_asked.emplace(key);
        return false;
    }

private:
    std::optional<Question> m_asked;
};

} // namespace

bool IsHandedOnKey(const QObject* receiver, const QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease &&
         type != QEvent::ShortcutOverride) ||
        !receiver->isWindowType())
        return false;
    // The window system's own keys carry its time; keys made inside the
    // program (a test's) carry no key code.
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->timestamp() == 0 && key->nativeScanCode() != 0;
}

void AskAboutHandedOnKeysAsTyped() {
    static QPointer<HandedOnKeys> keys;
    if (keys || !qGuiApp)
        return;
    keys = new HandedOnKeys(qGuiApp);
    qGuiApp->installEventFilter(keys);
}
