#include "MKMenuBarKeys.h"

#include "MKMnemonics.h"

#include <QAction>
#include <QApplication>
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

class MenuBarKeys : public QObject {
public:
    explicit MenuBarKeys(QMenuBar* bar) : QObject(bar), m_bar(bar) {
        bar->installEventFilter(this);
        for (QAction* title : bar->actions()) {
            if (title->menu())
                title->menu()->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || m_passing)
            return false;
        auto* press = static_cast<QKeyEvent*>(event);
        if (watched == m_bar)
            return barKey(press);
        if (press->key() != Qt::Key_Escape)
            return false;
        // Qt closes the menu and leaves the bar holding the keyboard, where
        // the next letter would open a menu and choose in it unseen.
        pass(watched, press);
        giveKeyboardBack();
        return true;
    }

private:
    // A key that reaches the bar while it holds the keyboard with no menu
    // open: the titles' mnemonics, arrows, Return and Escape work there as
    // usual; any other character was meant for the field.
    bool barKey(QKeyEvent* press) {
        if (!m_bar->hasFocus() || QApplication::activePopupWidget())
            return false;
        const QString text = press->text();
        const bool typed =
            text.size() == 1 && text.front().isPrint() && !text.front().isSpace() &&
            !(press->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!typed || isTitleMnemonic(text.front()))
            return false;
        giveKeyboardBack();
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != m_bar) {
            const std::unique_ptr<QKeyEvent> again(press->clone());
            pass(focus, again.get());
        }
        return true;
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

    void pass(QObject* receiver, QKeyEvent* press) {
        m_passing = true;
        QCoreApplication::sendEvent(receiver, press);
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
