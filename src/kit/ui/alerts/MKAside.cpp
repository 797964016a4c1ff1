#include "alerts/MKAside.h"

#include "MKActionHandler.h"
#include "MKStatusLine.h"

#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

// The room left between a window aside and what it keeps clear of.
constexpr int kAsideGap = 8;

const char* const kNoticeName = "asideNotice";
const char* const kAsideProperty = "duderud.shownAside";

QRect intoScreen(QRect frame, const QRect& screen) {
    frame.moveLeft(std::clamp(frame.left(), screen.left(),
                              std::max(screen.left(), screen.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - frame.height())));
    return frame;
}

QRect onScreen(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The frame `window` will have, centred over `keyboard`: the window manager
// is taken to give it the borders it gave that window (none without one).
QRect wishedFrame(const QWidget* window, const QWidget* keyboard) {
    const QRect outer = keyboard->frameGeometry();
    const QRect inner = keyboard->geometry();
    const QMargins borders(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    QRect frame(QPoint(0, 0), window->size().grownBy(borders));
    frame.moveCenter(outer.center());
    return frame;
}

// Where the frame of `window` goes beside `keyboard`, the window that has
// the keyboard: clear of it, or else clear of its control that has it.
QPoint asidePlace(const QWidget* window, const QWidget* keyboard) {
    const QRect wished = wishedFrame(window, keyboard);
    const QScreen* screen = keyboard->screen();
    if (!screen)
        return wished.topLeft();
    const QRect room = screen->availableGeometry();
    std::optional<QRect> place = AsideFrame(wished, keyboard->frameGeometry(), room);
    const QWidget* focus = keyboard->focusWidget();
    if (!place && focus && focus->isVisible())
        place = AsideFrame(wished, onScreen(focus), room);
    return place.value_or(intoScreen(wished, room)).topLeft();
}

// A box, a question, a sheet or a panel: a window that belongs to another.
bool belongsToAnother(const QWidget* window) {
    return qobject_cast<const QDialog*>(window) || window->windowType() != Qt::Window;
}

// The window of the program's own that `window`, the one with the keyboard,
// belongs to (the journal window a sheet or the About box came over), or
// without one the first such window showing; null when none shows.
QWidget* hostOf(QWidget* window, const QWidget* aside) {
    while (window && belongsToAnother(window) && window->parentWidget())
        window = window->parentWidget()->window();
    if (window && !belongsToAnother(window))
        return window;
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown != aside && shown->isVisible() && !belongsToAnother(shown))
            return shown;
    }
    return nullptr;
}

} // namespace

std::optional<QRect> AsideFrame(const QRect& frame, const QRect& kept, const QRect& screen) {
    const QRect wished = intoScreen(frame, screen);
    if (!wished.intersects(kept))
        return wished;
    QRect below = wished;
    below.moveTop(kept.bottom() + 1 + kAsideGap);
    QRect above = wished;
    above.moveBottom(kept.top() - 1 - kAsideGap);
    QRect right = wished;
    right.moveLeft(kept.right() + 1 + kAsideGap);
    QRect left = wished;
    left.moveRight(kept.left() - 1 - kAsideGap);
    std::optional<QRect> nearest;
    const auto distance = [&wished](const QRect& place) {
        return (place.topLeft() - wished.topLeft()).manhattanLength();
    };
    for (const QRect& place : {below, above, right, left}) {
        if (screen.contains(place) && (!nearest || distance(place) < distance(*nearest)))
            nearest = place;
    }
    return nearest;
}

bool IsShownAside(const QWidget* window) {
    return window->property(kAsideProperty).toBool();
}

void ShowAside(QDialog* window, const QString& told) {
    const QPointer<QWidget> keyboard = QApplication::activeWindow();
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // A dialog is passed over by the window cycle; this one is a window the
    // person goes to.
    SetExcludedFromWindowsMenu(window, false);
    window->adjustSize();
    if (keyboard)
        window->move(asidePlace(window, keyboard));
    // It stays in front of the window it came over as that window's own
    // dialogs do, yet is no child of it: a box or question it came over, or
    // that window itself, may close first without taking it along.
    if (QWidget* host = hostOf(keyboard, window)) {
        window->winId();
        window->windowHandle()->setTransientParent(host->windowHandle());
    }
    window->setProperty(kAsideProperty, true);
    // A reader hears of a window only as it takes the keyboard, which this
    // one does not: a notification in it says what came and how to reach
    // it. It takes no room, so the window looks as it always does.
    auto* notice = window->findChild<MKStatusLine*>(QLatin1String(kNoticeName));
    if (!notice) {
        notice = new MKStatusLine(window);
        notice->setObjectName(QLatin1String(kNoticeName));
        notice->setFixedSize(0, 0);
    }
    const auto answered = std::make_shared<QMetaObject::Connection>();
    *answered =
        QObject::connect(window, &QDialog::finished, window, [answered, window, notice, keyboard] {
            QObject::disconnect(*answered);
            window->setProperty(kAsideProperty, false);
            notice->hide();
            notice->clear();
            // Shown again on request, it takes the keyboard.
            window->setAttribute(Qt::WA_ShowWithoutActivating, false);
            if (keyboard && keyboard->isVisible())
                keyboard->activateWindow();
        });
    const QString keys = MKActionHandler::nextWindowKeys().toString(QKeySequence::NativeText);
    // Not every keyboard can type the keys; every one reaches the menu item.
    // The words are told as the window shows.
    notice->setText(
        QObject::tr("%1 %2 or Window › Cycle Through Windows goes to it.").arg(told, keys));
    notice->show();
    window->show();
    QApplication::alert(window);
}
