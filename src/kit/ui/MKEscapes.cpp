#include "MKEscapes.h"

#include "MKHandedOnKeys.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace {

// What a press came to, for the Escapes after it.
enum class Verdict : uint8_t {
    Pending,  // Qt has not delivered it yet
    Other,    // a key but Escape, a letter an input method composed, a click
    Acts,     // an Escape that went on as usual
    ForOther, // an Escape that closed or cancelled something else
    OneMore,  // the Escape pressed right after one of those
};

// A press the person made: a key as the X server made it (as Qt read it
// where there is no X server), or a click.
struct Press {
    uint64_t serial = 0; // from 1; 0 in a slot not used yet
    uint32_t keycode = 0;
    uint32_t time = 0;
    // The window system repeating a key held down.
    bool repeat = false;
    // Qt read it and asked whether a shortcut takes it. A key the X server
    // made that Qt never read went to an input method composing a letter.
    bool read = false;
    // The input method's letter was composed with it.
    bool composed = false;
    bool escape = false;
    // The window Qt sent it to, and whether it has been delivered there.
    QPointer<QWindow> window;
    // That window while it lasts: a screen reader's bridge holds a key for
    // the window it was read in, and drops it when the window goes.
    const QObject* readIn = nullptr;
    // The key as Qt read it, to be handed on again.
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    quint32 virtualKey = 0;
    quint32 nativeModifiers = 0;
    QString text;
    bool delivered = false;
    Verdict verdict = Verdict::Pending;
    bool noFurther = false;
};

// Sees a key press where it is delivered: in the window Qt sends it to, after
// every filter of the application, so that a press a filter takes to hand on
// later (a screen reader's bridge does) is seen when it is handed on.
class Deliveries : public QObject {
public:
    using QObject::QObject;
    std::function<bool(QWindow*, QKeyEvent*)> delivered;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::KeyPress && watched->isWindowType() &&
               delivered(static_cast<QWindow*>(watched), static_cast<QKeyEvent*>(event));
    }
};

// The rule, one place for every Escape. The presses are followed in the
// order the person made them, as the X server tells them before Qt makes
// events of them; each is judged once, when Qt delivers it.
class EscapeRule : public QObject, public QAbstractNativeEventFilter {
public:
    friend void ::CountKeyTakenBeforeQt(uint32_t keycode, uint32_t time);
    explicit EscapeRule(QObject* parent) : QObject(parent), m_deliveries(new Deliveries(this)) {
        m_deliveries->delivered = [this](QWindow* window, QKeyEvent* key) {
            return delivered(window, key);
        };
    }

    // The X server's key events as they come off the connection: a press
    // is a held key's repeat when the server made it in the same
    // millisecond as the key's release just before, which a person's
    // release and next press never share. Qt marks a repeat only when it
    // has already read the press that follows the release, which on a busy
    // machine it may not have.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const uint8_t kind = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        auto* key = static_cast<xcb_key_press_event_t*>(message);
        // A key typed right after the Escape that closed a menu, which the X
        // server sent to the menu's window while the menu still had the
        // keyboard: once that window is gone, Qt would drop the key.
        if (!isWindowOfOurs(key->event)) {
            if (const QWindow* focus = windowWithTheKeyboard())
                key->event = xcb_window_t(focus->winId());
        }
        Released& last = m_released[key->detail];
        if (kind == XCB_KEY_RELEASE) {
            last = {true, key->time};
            return false;
        }
        Press& press = add();
        press.keycode = key->detail;
        press.time = key->time;
        press.repeat = last.released && last.time == key->time;
        last = {false, key->time};
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (event->spontaneous() && watched->isWindowType()) {
                Press& click = add();
                click.read = true;
                click.verdict = Verdict::Other;
            }
            return false;
        case QEvent::InputMethod:
            composed(static_cast<const QInputMethodEvent*>(event));
            return false;
        case QEvent::Shortcut:
            taken();
            return false;
        case QEvent::KeyPress:
            // The key Qt asked about last was not a shortcut's.
            m_asked = 0;
            return false;
        case QEvent::ShortcutOverride:
            break;
        default:
            return false;
        }
        // Qt asks whether a shortcut takes a key where it reads the key,
        // before a filter can take its press; that press is then judged
        // where it is delivered (a screen reader's bridge delivers it after
        // a round trip to the reader, as a copy without the server's time,
        // and the copy is asked about again there: MKHandedOnKeys).
        if (!event->spontaneous() || !watched->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const bool handedOn = IsHandedOnKey(window, key);
        Press* const asked = handedOn ? copied(window, key) : &read(window, key);
        if (!asked)
            return false;
        Press& press = *asked;
        m_asked = press.serial;
        window->installEventFilter(m_deliveries);
        connect(window, &QObject::destroyed, this, &EscapeRule::windowGone, Qt::UniqueConnection);
        // While a screen reader's bridge hands the keys on, the keys read
        // before this one reach the program only later: a shortcut run now
        // would run before them (Ctrl+S would save without the last words
        // typed). It is asked about again as the copy is delivered, in the
        // keys' order.
        if (!handedOn && m_handedOn) {
            key->accept();
            return true;
        }
        // Accepted, the shortcut override keeps the key from the window's
        // commands; its press then ends where it is delivered.
        const bool noFurther = press.verdict == Verdict::Pending
                                   ? judge(press, window, false).second
                                   : press.noFurther;
        if (!noFurther)
            return false;
        key->accept();
        return true;
    }

private:
    struct Released {
        bool released = false;
        uint32_t time = 0;
    };

    Press& add() {
        Press& press = m_presses[++m_serial % m_presses.size()];
        press = Press();
        press.serial = m_serial;
        return press;
    }

    Press* find(uint64_t serial) {
        Press& press = m_presses[serial % m_presses.size()];
        return serial != 0 && press.serial == serial ? &press : nullptr;
    }

    // The oldest press that `matches`, among the last ones.
    template <typename Match> Press* oldest(Match matches) {
        Press* found = nullptr;
        for (uint64_t serial = m_serial; find(serial); --serial) {
            if (matches(*find(serial)))
                found = find(serial);
        }
        return found;
    }

    // The press Qt reads as `key`: the X server's own (several may share a
    // millisecond), or a new one where there is none.
    Press& read(QWindow* window, const QKeyEvent* key) {
        const auto time = uint32_t(key->timestamp());
        const quint32 keycode = key->nativeScanCode();
        Press* press = time == 0 ? nullptr : oldest([time, keycode](const Press& made) {
            return !made.read && made.time == time && made.keycode == keycode;
        });
        if (!press) {
            press = &add();
            press->keycode = keycode;
            press->time = time;
        }
        press->read = true;
        press->window = window;
        press->readIn = window;
        press->key = key->key();
        press->modifiers = key->modifiers();
        press->virtualKey = key->nativeVirtualKey();
        press->nativeModifiers = key->nativeModifiers();
        press->text = key->text();
        press->escape = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
        press->repeat = press->repeat || key->isAutoRepeat();
        return *press;
    }

    // The press Qt read that a key a screen reader's bridge handed on is a
    // copy of: the copies come in the order the keys were read.
    Press* copied(const QWindow* window, const QKeyEvent* key) {
        const quint32 keycode = key->nativeScanCode();
        return oldest([window, keycode](const Press& read) {
            return read.read && !read.delivered && read.window == window && read.keycode == keycode;
        });
    }

    // A key press delivered to `window`: the one Qt read, or a copy of it a
    // screen reader's bridge hands on. Answers whether it goes no further.
    bool delivered(QWindow* window, QKeyEvent* key) {
        const bool handedOn = IsHandedOnKey(window, key);
        Press* press = nullptr;
        if (handedOn) {
            press = copied(window, key);
        } else if (key->spontaneous()) {
            const auto time = uint32_t(key->timestamp());
            const quint32 keycode = key->nativeScanCode();
            press = oldest([window, time, keycode](const Press& read) {
                return read.read && !read.delivered && read.window == window && read.time == time &&
                       read.keycode == keycode;
            });
            if (!press)
                press = &this->read(window, key);
        }
        if (!press)
            return false;
        press->delivered = true;
        m_handedOn = handedOn;
        // A key for a menu closed by the keys before it goes on to the window
        // with the keyboard, judged there, and no further here.
        if (QWindow* const focus = keyboardAfterMenu(window)) {
            press->window = focus;
            press->readIn = focus;
            std::tie(press->verdict, press->noFurther) = judge(*press, focus, true);
            if (!press->noFurther) {
                const std::unique_ptr<QKeyEvent> again = copyHandedOn(*press);
                QCoreApplication::sendEvent(focus, again.get());
            }
            key->accept();
            return true;
        }
        if (press->verdict == Verdict::Pending)
            std::tie(press->verdict, press->noFurther) = judge(*press, window, true);
        if (press->noFurther)
            key->accept();
        return press->noFurther;
    }

    // A window gone with keys a screen reader's bridge still held for it:
    // the keys typed in a menu right after the Escape that closes it, which
    // Qt read while the menu still had the keyboard, and which the bridge
    // hands on only once the menu is closed and deleted. The bridge drops
    // them; they go on, in the order typed, to the window that has the
    // keyboard now, as the bridge's own copies would, before the keys typed
    // after them, which the bridge hands on only later.
    void windowGone(QObject* gone) {
        if (!m_handedOn)
            return;
        QWindow* const focus = windowWithTheKeyboard();
        uint64_t first = m_serial;
        while (first > 1 && find(first - 1))
            --first;
        for (uint64_t serial = first; serial <= m_serial; ++serial) {
            Press* press = find(serial);
            if (!press || press->readIn != gone || !press->read || press->delivered)
                continue;
            press->readIn = nullptr;
            if (!focus || focus == gone)
                continue;
            press->window = focus;
            press->readIn = focus;
            QCoreApplication::postEvent(focus, copyHandedOn(*press).release());
        }
    }

    // A copy of `press` as a screen reader's bridge hands a key on: no time
    // of the X server's, its key code kept (MKHandedOnKeys).
    static std::unique_ptr<QKeyEvent> copyHandedOn(const Press& press) {
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, press.key, press.modifiers,
                                           press.keycode, press.virtualKey, press.nativeModifiers,
                                           press.text, press.repeat);
    }

    // The window that has the keyboard when `window` is a menu's that no
    // longer shows: Qt read the keys typed right after the Escape that
    // closed it while the menu still had the keyboard, and delivers them to
    // the closed menu, where a letter would choose one of its items unseen.
    static QWindow* keyboardAfterMenu(const QWindow* window) {
        if (window->type() != Qt::Popup || window->isVisible())
            return nullptr;
        QWindow* const focus = windowWithTheKeyboard();
        return focus != window ? focus : nullptr;
    }

    // Whether the X window `id` is one of the program's windows still.
    static bool isWindowOfOurs(xcb_window_t id) {
        const QWindowList windows = QGuiApplication::allWindows();
        return std::any_of(windows.begin(), windows.end(), [id](const QWindow* window) {
            return window->handle() && window->winId() == id;
        });
    }

    // The window of the widget that has the keyboard: the window system may
    // still count the menu's window as the one with the keyboard.
    static QWindow* windowWithTheKeyboard() {
        const QWidget* focus = QApplication::focusWidget();
        return focus ? focus->window()->windowHandle() : nullptr;
    }

    // What `press`, delivered to `window` now, comes to, and whether it goes
    // no further; with `settle`, a press before it that Qt never delivered
    // (its copy lost with the window it was for) is judged for good.
    std::pair<Verdict, bool> judge(const Press& press, const QWindow* window, bool settle) {
        if (!press.escape)
            return {Verdict::Other, false};
        Press* before = find(press.serial - 1);
        // A dead key or a compose key's sequence begun: the input method
        // took the keys before and cancels them on Escape, which Qt then
        // delivers too.
        if (before && !before->read && !before->composed)
            return {Verdict::ForOther, true};
        if (window && closesOther(window))
            return {Verdict::ForOther, false};
        const Verdict last = before ? verdictOf(*before, settle) : Verdict::Other;
        // A held Escape repeats the stroke it belongs to; a new stroke right
        // after the one that closed something else is the one more, and the
        // next acts. They go no further only where they would drop typing.
        if (press.repeat && (last == Verdict::ForOther || last == Verdict::OneMore))
            return {last, editsText(window)};
        if (press.repeat)
            return {Verdict::Acts, false};
        if (last == Verdict::ForOther)
            return {Verdict::OneMore, editsText(window)};
        return {Verdict::Acts, false};
    }

    // Whether the widget that has the keyboard in `window` edits text,
    // where Escape drops what was typed.
    static bool editsText(const QWindow* window) {
        const auto* focus = qobject_cast<const QWidget*>(window ? window->focusObject() : nullptr);
        return focus && focus->testAttribute(Qt::WA_InputMethodEnabled);
    }

    Verdict verdictOf(Press& press, bool settle) {
        if (press.verdict != Verdict::Pending)
            return press.verdict;
        // Delivered nowhere: it counts as pressed.
        const Verdict verdict = judge(press, nullptr, settle).first;
        if (settle)
            press.verdict = verdict;
        return verdict;
    }

    // Whether an Escape delivered to `window` is for something else than
    // the field being edited there: a menu, a menu bar holding the
    // keyboard, or a dialog (an alert, a question, a window shown aside).
    static bool closesOther(const QWindow* window) {
        if (QApplication::activePopupWidget() ||
            qobject_cast<QMenuBar*>(QApplication::focusWidget()))
            return true;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window)
                return top->isVisible() && qobject_cast<QDialog*>(top);
        }
        return false;
    }

    // A letter an input method composed is a key: with the key the X
    // server made last when that key completed it.
    void composed(const QInputMethodEvent* input) {
        if (input->commitString().isEmpty())
            return;
        Press* last = find(m_serial);
        if (!last || last->read) {
            last = &add();
            last->read = true;
        }
        last->composed = true;
        last->verdict = Verdict::Other;
    }

    // The X server's press that the program took before Qt read it: the
    // one this rule followed, or a new one where another filter took it
    // first.
    void takenBeforeQt(uint32_t keycode, uint32_t time) {
        Press* press = oldest([keycode, time](const Press& made) {
            return !made.read && made.keycode == keycode && made.time == time;
        });
        if (!press) {
            press = &add();
            press->keycode = keycode;
            press->time = time;
        }
        press->read = true;
        press->delivered = true;
        press->verdict = Verdict::Other;
    }

    // The key Qt asked about last went to a shortcut: an Escape that runs a
    // window's command closes or stops something else.
    void taken() {
        Press* press = find(m_asked);
        m_asked = 0;
        if (!press || press->verdict != Verdict::Pending)
            return;
        press->verdict = press->escape ? Verdict::ForOther : Verdict::Other;
        press->delivered = true;
    }

    Deliveries* m_deliveries;
    std::array<Press, 64> m_presses{};
    uint64_t m_serial = 0;
    uint64_t m_asked = 0;
    // The last key press came as a copy a screen reader's bridge handed on.
    bool m_handedOn = false;
    std::array<Released, 256> m_released{};
};

QPointer<EscapeRule>& theRule() {
    static QPointer<EscapeRule> rule;
    return rule;
}

} // namespace

void CountKeyTakenBeforeQt(uint32_t keycode, uint32_t time) {
    if (EscapeRule* const rule = theRule())
        rule->takenBeforeQt(keycode, time);
}

void KeepEditsThroughEscapes() {
    QPointer<EscapeRule>& rule = theRule();
    if (rule || !qApp)
        return;
    rule = new EscapeRule(qApp);
    qApp->installEventFilter(rule);
    // The shortcuts the rule holds back while a screen reader's bridge hands
    // the keys on run as each key's copy is asked about.
    AskAboutHandedOnKeysAsTyped();
    if (qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        qApp->installNativeEventFilter(rule);
}
