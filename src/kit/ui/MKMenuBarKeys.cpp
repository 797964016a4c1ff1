#include "MKMenuBarKeys.h"

#include "MKMnemonics.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <memory>

namespace {

// Qt's styles draw a menu bar's current title highlighted only while its
// menu is open (Fusion asks for the item both selected and sunken), so a bar
// that holds the keyboard with every menu closed looked exactly like one
// that does not. Here the title that has the keyboard is drawn as an open
// one is.
class KeyboardTitleStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && widget && widget->hasFocus() &&
            (item->state & State_Selected)) {
            QStyleOptionMenuItem shown = *item;
            shown.state |= State_Sunken;
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// A key that types or edits text: a character (a space too), Backspace and
// Delete (a word with Ctrl), a dead key. With Alt or Meta a key is a
// command's.
bool EditsText(const QKeyEvent* press) {
    const Qt::KeyboardModifiers held = press->modifiers();
    if (held & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int key = press->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete ||
        (key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay))
        return true;
    const QString text = press->text();
    return !(held & Qt::ControlModifier) && !text.isEmpty() && text.front().isPrint();
}

// A key that moves in a field or on to the next one: Tab and Shift+Tab,
// Home, End, Page Up and Page Down (with Shift selecting, with Ctrl going
// further). With Alt or Meta a key is a command's.
bool MovesInField(const QKeyEvent* press) {
    if (press->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (press->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

class MenuBarKeys : public QObject {
public:
    explicit MenuBarKeys(QMenuBar* bar) : QObject(bar), m_bar(bar) {
        // An input method composes for the bar as for a field (a dead key,
        // then a letter), and what it composes goes on to the field.
        bar->setAttribute(Qt::WA_InputMethodEnabled);
        bar->installEventFilter(this);
        for (QAction* title : bar->actions()) {
            if (title->menu())
                title->menu()->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_bar)
            return barEvent(event);
        if (m_passing || event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        // Qt closes the menu and leaves the bar holding the keyboard, where
        // the next letter would open a menu and choose in it unseen.
        pass(watched, event);
        giveKeyboardBack();
        return true;
    }

private:
    // An event that reaches the bar while it holds the keyboard with no
    // menu open: the titles' mnemonics, the arrows and Return work there as
    // usual, Escape leaves the bar, and a key that types, edits or moves in
    // text was meant for the field.
    bool barEvent(QEvent* event) {
        if (!m_bar->hasFocus() || QApplication::activePopupWidget())
            return false;
        // Escape leaves the bar before any command of the window on the same
        // key, the one sent here to give the keyboard back too.
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        if (m_passing)
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            auto* press = static_cast<QKeyEvent*>(event);
            if (!meantForField(press))
                return false;
            // The field decides, as if it had held the keyboard, whether
            // the key is its own or a command's (Ctrl+Backspace deletes a
            // word, not the entry); the press then goes to the field.
            giveKeyboardBack();
            if (QWidget* field = fieldWithKeyboard())
                pass(field, press);
            return true;
        }
        case QEvent::KeyPress: {
            auto* press = static_cast<QKeyEvent*>(event);
            if (press->key() == Qt::Key_Escape) {
                giveKeyboardBack();
                return true;
            }
            if (!meantForField(press))
                return false;
            giveKeyboardBack();
            passToField(press);
            return true;
        }
        case QEvent::InputMethod: {
            auto* input = static_cast<QInputMethodEvent*>(event);
            if (input->commitString().isEmpty() && input->preeditString().isEmpty())
                return false;
            giveKeyboardBack();
            if (QWidget* field = fieldWithKeyboard())
                pass(field, input);
            return true;
        }
        default:
            return false;
        }
    }

    bool meantForField(const QKeyEvent* press) const {
        if (MovesInField(press))
            return true;
        if (!EditsText(press))
            return false;
        // The bar takes a title's small letter only with no modifier held,
        // as Qt's does: a capital, typed with Shift or under Caps Lock (which
        // no modifier tells), is the field's.
        const QString text = press->text();
        return text.size() != 1 || press->modifiers() != Qt::NoModifier || text.front().isUpper() ||
               !isTitleMnemonic(text.front());
    }

    bool isTitleMnemonic(QChar typed) const {
        for (const QAction* title : m_bar->actions()) {
            if (title->isVisible() && MnemonicOf(title->text()).toLower() == typed.toLower())
                return true;
        }
        return false;
    }

    // Qt's own way out of the bar's keyboard mode, which gives the keyboard
    // back to the widget that had it, caret and selection kept.
    void giveKeyboardBack() {
        if (!m_bar->hasFocus())
            return;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        pass(m_bar, &escape);
    }

    void passToField(const QKeyEvent* press) {
        if (QWidget* field = fieldWithKeyboard()) {
            const std::unique_ptr<QKeyEvent> again(press->clone());
            pass(field, again.get());
        }
    }

    QWidget* fieldWithKeyboard() const {
        QWidget* focus = QApplication::focusWidget();
        return focus != m_bar ? focus : nullptr;
    }

    void pass(QObject* receiver, QEvent* event) {
        m_passing = true;
        QCoreApplication::sendEvent(receiver, event);
        m_passing = false;
    }

    QMenuBar* m_bar;
    bool m_passing = false;
};

} // namespace

void GiveMenuBarKeysBack(QMenuBar* bar) {
    if (!bar)
        return;
    auto* style = new KeyboardTitleStyle(QStyleFactory::create(bar->style()->name()));
    style->setParent(bar);
    bar->setStyle(style);
    new MenuBarKeys(bar);
}
