#include "MKMenuEscapes.h"

#include "KeyRepeats.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <array>

namespace {

class MenuEscapes : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window system's own input, seen once each where Qt delivers
        // it first: to a window.
        if (!watched->isWindowType() || !event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_stroke = Stroke::None;
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            break;
        default:
            return false;
        }
        auto* press = static_cast<QKeyEvent*>(event);
        if (!goesNoFurther(press))
            return false;
        // Accepted, the shortcut override keeps the key from the window's
        // commands; the press then ends here.
        press->accept();
        return true;
    }

private:
    // What the Escape being pressed, or pressed last, is for.
    enum class Stroke { None, Acts, LeavesMenu, OneMore };

    // Qt asks whether a shortcut may take a key as soon as it reads the
    // key, and delivers the press once it has delivered what came before,
    // when a menu may be gone already: both get the answer given at the
    // first of them, in the order the keys were pressed.
    bool goesNoFurther(const QKeyEvent* press) {
        const quint64 time = press->timestamp();
        if (time == 0)
            return press->type() == QEvent::KeyPress && decide(press);
        for (const Answer& answer : m_answers) {
            if (answer.time == time && answer.key == press->key())
                return answer.noFurther;
        }
        const bool noFurther = decide(press);
        m_answers[m_next] = {time, press->key(), noFurther};
        m_next = (m_next + 1) % m_answers.size();
        return noFurther;
    }

    // A held Escape repeats the stroke it belongs to; a new stroke right
    // after the one that left a menu is the one more, and the next acts.
    bool decide(const QKeyEvent* press) {
        if (press->key() != Qt::Key_Escape || press->modifiers() != Qt::NoModifier) {
            m_stroke = Stroke::None;
            return false;
        }
        const bool held = m_stroke != Stroke::None && IsKeyRepeat(press);
        if (qobject_cast<QMenu*>(QApplication::activePopupWidget()) ||
            qobject_cast<QMenuBar*>(QApplication::focusWidget())) {
            m_stroke = Stroke::LeavesMenu;
            return false;
        }
        if (held)
            return m_stroke == Stroke::LeavesMenu || m_stroke == Stroke::OneMore;
        m_stroke = m_stroke == Stroke::LeavesMenu ? Stroke::OneMore : Stroke::Acts;
        return m_stroke == Stroke::OneMore;
    }

    struct Answer {
        quint64 time = 0;
        int key = 0;
        bool noFurther = false;
    };

    Stroke m_stroke = Stroke::None;
    std::array<Answer, 16> m_answers{};
    size_t m_next = 0;
};

} // namespace

void KeepEditsThroughMenuEscapes() {
    static QPointer<MenuEscapes> escapes;
    if (escapes || !qApp)
        return;
    FollowKeyRepeats();
    escapes = new MenuEscapes(qApp);
    qApp->installEventFilter(escapes);
}
