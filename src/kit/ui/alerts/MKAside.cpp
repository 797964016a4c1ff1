#include "alerts/MKAside.h"

#include "MKActionHandler.h"
#include "MKStatusLine.h"

#include <QAction>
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
const char* const kCycleKeysName = "asideCycleKeys";

// Enough places for a window aside to find its way past several others.
constexpr qsizetype kAsidePlacesTried = 256;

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

// The borders the window manager gave `window` (none without one).
QMargins bordersOf(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

// The frame `window` will have, centred over `keyboard`: the window manager
// is taken to give it the borders it gave that window (none without one).
QRect wishedFrame(const QWidget* window, const QWidget* keyboard) {
    QRect frame(QPoint(0, 0), window->size().grownBy(bordersOf(keyboard)));
    frame.moveCenter(keyboard->frameGeometry().center());
    return frame;
}

// The frames of the other windows waiting aside. One just shown may not
// have its borders yet: its frame, placed where it was moved to, is taken
// to get those of `framed`.
QList<QRect> otherFramesAside(const QWidget* window, const QWidget* framed) {
    const QMargins borders = bordersOf(framed);
    QList<QRect> frames;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && IsShownAside(other))
            frames << QRect(other->pos(), other->frameGeometry().size().expandedTo(
                                              other->size().grownBy(borders)));
    }
    return frames;
}

// Where the frame of `window` goes beside `keyboard`, the window that has
// the keyboard: clear of the other windows aside and of it, or else of its
// control that has it, or else of the other windows aside alone.
QPoint asidePlace(const QWidget* window, const QWidget* keyboard) {
    const QRect wished = wishedFrame(window, keyboard);
    const QScreen* screen = keyboard->screen();
    if (!screen)
        return wished.topLeft();
    const QRect room = screen->availableGeometry();
    const QList<QRect> others = otherFramesAside(window, keyboard);
    std::optional<QRect> place =
        AsideFrame(wished, others + QList{keyboard->frameGeometry()}, room);
    const QWidget* focus = keyboard->focusWidget();
    if (!place && focus && focus->isVisible())
        place = AsideFrame(wished, others + QList{onScreen(focus)}, room);
    if (!place)
        place = AsideFrame(wished, others, room);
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

// A window aside has no menu: the keys of the window cycle, which the
// program's windows carry in their Window menu, go on from it while it
// waits; answered, it gives them up, as a dialog shown on request has none.
void giveCycleKeys(QWidget* window) {
    if (window->findChild<QAction*>(QLatin1String(kCycleKeysName)))
        return;
    const struct {
        QKeySequence keys;
        void (MKActionHandler::*cycle)();
    } ways[] = {
        {MKActionHandler::nextWindowKeys(), &MKActionHandler::nextWindow},
        {MKActionHandler::previousWindowKeys(), &MKActionHandler::previousWindow},
    };
    for (const auto& way : ways) {
        auto* keys = new QAction(window);
        keys->setObjectName(QLatin1String(kCycleKeysName));
        keys->setShortcut(way.keys);
        keys->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(keys, &QAction::triggered, window,
                         [cycle = way.cycle] { (MKActionHandler::sharedInstance().*cycle)(); });
        window->addAction(keys);
    }
}

void enableCycleKeys(QWidget* window, bool enabled) {
    for (QAction* keys : window->findChildren<QAction*>(QLatin1String(kCycleKeysName)))
        keys->setEnabled(enabled);
}

} // namespace

std::optional<QRect> AsideFrame(const QRect& frame, const QList<QRect>& kept, const QRect& screen) {
    const QRect wished = intoScreen(frame, screen);
    const auto covered = [&kept](const QRect& place) {
        return std::find_if(kept.begin(), kept.end(),
                            [&place](const QRect& k) { return place.intersects(k); });
    };
    if (covered(wished) == kept.end())
        return wished;
    const auto distance = [&wished](const QRect& place) {
        return (place.topLeft() - wished.topLeft()).manhattanLength();
    };
    // Each place tried that covers something is moved past each edge of
    // the first thing it covers, and tried in turn: past two things when
    // one edge of one leads onto the other. The nearest place that covers
    // nothing wins; on a tie the one found first (below, above, right, left).
    QList<QRect> tried{wished};
    std::optional<QRect> nearest;
    for (qsizetype i = 0; i < tried.size(); ++i) {
        const QRect place = tried[i];
        const auto hit = covered(place);
        if (hit == kept.end()) {
            if (screen.contains(place) && (!nearest || distance(place) < distance(*nearest)))
                nearest = place;
            continue;
        }
        QRect below = place;
        below.moveTop(hit->bottom() + 1 + kAsideGap);
        QRect above = place;
        above.moveBottom(hit->top() - 1 - kAsideGap);
        QRect right = place;
        right.moveLeft(hit->right() + 1 + kAsideGap);
        QRect left = place;
        left.moveRight(hit->left() - 1 - kAsideGap);
        for (const QRect& next : {below, above, right, left}) {
            if (screen.contains(next) && !tried.contains(next) && tried.size() < kAsidePlacesTried)
                tried << next;
        }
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
    QWidget* host = hostOf(keyboard, window);
    // While another program has the keyboard, it comes over the program's
    // own window.
    if (const QWidget* over = keyboard ? keyboard.data() : host)
        window->move(asidePlace(window, over));
    // It stays in front of the window it came over as that window's own
    // dialogs do, yet is no child of it: a box or question it came over, or
    // that window itself, may close first without taking it along.
    if (host) {
        window->winId();
        window->windowHandle()->setTransientParent(host->windowHandle());
    }
    window->setProperty(kAsideProperty, true);
    giveCycleKeys(window);
    enableCycleKeys(window, true);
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
            enableCycleKeys(window, false);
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
