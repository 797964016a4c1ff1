/*
 * Keeps top-level windows on their screen's available area. install puts one filter on the
 * application. A shown window is fitted at once and flagged; when its native window is first
 * exposed, it is fitted once more and unflagged. fit measures the frame margins and asks
 * FitFrameInside for the nearest frame that fits.
 */
#include "views/MKScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Set while a shown window waits for its window manager's frame: the frame
// is known only once the window manager has taken the window in, so the
// window is fitted again when it first appears on the screen.
const char* const kAwaitingFrame = "duderud.awaitingFrame";

bool isPlaced(const QWidget* widget) {
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    // Popups, tool tips and other window types are left where they are.
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

} // namespace

QRect FitFrameInside(const QRect& frame, const QMargins& margins, const QSize& minimum,
                     const QRect& visible) {
    if (visible.isEmpty())
        return frame;
    const QSize chrome(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize least = minimum.expandedTo(QSize(0, 0)) + chrome;
    // The size shrinks to the visible area but never below the minimum plus the frame, so a window
    // may still be larger than the screen.
    const QSize size(std::max(std::min(frame.width(), visible.width()), least.width()),
                     std::max(std::min(frame.height(), visible.height()), least.height()));
    QRect fitted(frame.topLeft(), size);
    // The upper bound never falls below the lower one. For example, a visible area 1920 wide and a
    // frame 400 wide at x 1800 give a bound of 1520, and the frame moves there.
    fitted.moveLeft(std::clamp(fitted.left(), visible.left(),
                               std::max(visible.left(), visible.right() - size.width() + 1)));
    fitted.moveTop(std::clamp(fitted.top(), visible.top(),
                              std::max(visible.top(), visible.bottom() - size.height() + 1)));
    return fitted;
}

void MKScreenFit::install() {
    static MKScreenFit* watcher = nullptr;
    // Only the first call installs the filter, and no call does before the application exists.
    if (watcher || !qApp)
        return;
    watcher = new MKScreenFit(qApp);
    qApp->installEventFilter(watcher);
}

bool MKScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (isPlaced(window)) {
            window->setProperty(kAwaitingFrame, true);
            fit(window);
        }
    } else if (event->type() == QEvent::Expose && watched->isWindowType()) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->windowHandle() == watched && window->property(kAwaitingFrame).toBool()) {
                window->setProperty(kAwaitingFrame, false);
                fit(window);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void MKScreenFit::fit(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen || window->isMaximized() || window->isFullScreen())
        return;
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                           frame.right() - inside.right(), frame.bottom() - inside.bottom());
    const QRect fitted =
        FitFrameInside(frame, margins, window->minimumSize(), screen->availableGeometry());
    if (fitted == frame)
        return;
    // resize takes the size inside the frame, while move takes the frame's top left.
    if (fitted.size() != frame.size())
        window->resize(fitted.size().shrunkBy(margins));
    window->move(fitted.topLeft());
}
