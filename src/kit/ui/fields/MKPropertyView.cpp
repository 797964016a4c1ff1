/*
 * Stacks levels, each a header band over an optional subview, with the subviews, names and open
 * states supplied by a delegate. reloadProperties rebuilds the levels from the delegate and lays
 * out every subview; repositionSubviews moves them down after their heights change. A press
 * released on a header calls toggleLevelOpen, which runs a blocking disclosure animation whose
 * steps come back through setDisclosurePosition to grow or shrink the pressed level. Inside a
 * scroll area the view sizes itself to its content; otherwise the last open level stretches to the
 * view's bottom. Window-scoped notifications trigger reloads and repositioning, and dark-mode and
 * palette changes rebuild the header gradients that every view shares.
 */
#include "fields/MKPropertyView.h"

#include "Kolor.h"
#include "MKAttributedString.h"
#include "MKKernel.h"
#include "MKTextHelpers.h"
#include "NotificationCenter.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Names of the notifications this view observes, scoped to its window in viewDidMoveToWindow.
const QString kReloadProperties = QStringLiteral("mk.reloadProperties");
const QString kRepositionProperties = QStringLiteral("mk.repositionProperties");

// Top-to-bottom gradients for the headers, one at rest and one while pressed; a single set serves
// all property views, so a rebuild recolours every one.
struct Gradients {
    QColor header[2];
    QColor pressed[2];
};

Gradients& gradients() {
    static Gradients shared;
    return shared;
}

void fillBand(QPainter& painter, const QRectF& band, const QColor (&colors)[2]) {
    QLinearGradient gradient(band.topLeft(), band.bottomLeft());
    gradient.setColorAt(0, colors[0]);
    gradient.setColorAt(1, colors[1]);
    painter.fillRect(band, gradient);
}

} // namespace

MKPropertyView::MKPropertyView(QWidget* parent) : QWidget(parent) {
    // paintEvent fills its whole rect before drawing, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    rebuildGradients();
    // Dark-mode switches rebuild the shared gradients and repaint; the observer is removed in the
    // destructor.
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kDarkModeNotification), [this](const Notification&) {
            rebuildGradients();
            update();
        });
}

MKPropertyView::~MKPropertyView() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void MKPropertyView::rebuildGradients() {
    MKKernel::sharedInstance();
    Gradients& shared = gradients();
    // Without a usable accent colour, the accent end of each gradient is transparent; the pressed
    // band is the resting band flipped, so a press reverses the gradient.
    const std::optional<QColor> accent = AccentColor(false, kNoKolor);
    if (g_darkMode) {
        const QColor accentColor = accent.value_or(QColor(Qt::transparent));
        shared.header[0] = accentColor;
        shared.header[1] = GrayColor(6);
        shared.pressed[0] = GrayColor(6);
        shared.pressed[1] = accentColor;
    } else {
        const Kolor accentKolor = accent ? KolorFromColorCore(*accent) : kNoKolor;
        const QColor lightened =
            IsKolorColor(accentKolor) ? ColorFromKolor(LightenKolor(accentKolor)) : QColor();
        const QColor light = lightened.isValid() ? lightened : QColor(Qt::transparent);
        shared.header[0] = GrayColor(1);
        shared.header[1] = light;
        shared.pressed[0] = light;
        shared.pressed[1] = GrayColor(1);
    }
}

// The scroll area is the grandparent: a QScrollArea's widget sits in its viewport, which is this
// view's parent.
QScrollArea* MKPropertyView::enclosingScrollArea() const {
    QWidget* viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

// Visibility stands in for having a window; reloads and repositioning wait until the view shows.
bool MKPropertyView::hasWindow() const {
    return isVisible();
}

// Inside a scroll area the view takes the format panel's background and reloads from a 10 ms timer
// after updating the area's geometry; outside one, the last level stretches to fill the view.
void MKPropertyView::awakeFromNib() {
    if (QScrollArea* area = enclosingScrollArea()) {
        MKKernel::sharedInstance();
        QPalette palette = area->palette();
        palette.setColor(QPalette::Window, g_formatPanelBackground);
        area->setPalette(palette);
        area->setBackgroundRole(QPalette::Window);
        QTimer::singleShot(10, this, [this] {
            if (QScrollArea* scrollArea = enclosingScrollArea())
                scrollArea->updateGeometry();
            reloadProperties();
        });
    } else {
        m_stretchLastView = true;
    }
}

void MKPropertyView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A first show, or a show in another window, moves the window-scoped observers and reloads.
    if (window() != m_window)
        viewDidMoveToWindow();
}

void MKPropertyView::viewDidMoveToWindow() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The old window's observers are dropped first, so a view moved between windows hears only its
    // new window.
    center.removeObserver(this, kReloadProperties);
    center.removeObserver(this, kRepositionProperties);
    m_window = window();
    center.addObserver(
        this, kReloadProperties, [this](const Notification&) { reloadProperties(); }, m_window);
    center.addObserver(
        this, kRepositionProperties, [this](const Notification&) { repositionSubviews(); },
        m_window);
    reloadProperties();
    if (m_delegate)
        m_delegate->didMoveToWindow(this, m_window);
}

void MKPropertyView::changeEvent(QEvent* event) {
    // Main-window and active-application changes recolour the headers; a
    // new palette recolours the gradients too.
    if (event->type() == QEvent::PaletteChange) {
        rebuildGradients();
        update();
    } else if (event->type() == QEvent::ActivationChange) {
        update();
    }
    QWidget::changeEvent(event);
}

// The delegate's top-line answer is read once per view; later reloads keep it. m_delegate must be
// set, as reloadProperties checks before calling.
void MKPropertyView::lookUpDelegate() {
    if (m_delegateCategorized)
        return;
    m_delegateCategorized = true;
    m_drawTopLine = m_delegate->propertyViewShouldDrawTopLine(this).value_or(true);
}

// In stretch mode, the view's own size; in scroll mode, the scroll area's width less a vertical
// scroll bar and its viewport's height, so laid-out content leaves room for the bar.
QSizeF MKPropertyView::workingSize() const {
    if (m_stretchLastView)
        return size();
    const QScrollArea* area = enclosingScrollArea();
    // A view in scroll mode outside any scroll area has no room of its own.
    if (!area)
        return QSizeF(0, 0);
    return QSizeF(area->width() - area->verticalScrollBar()->sizeHint().width(),
                  area->viewport()->height());
}

void MKPropertyView::setContentFrame(const QRectF& frame) {
    setGeometry(frame.toRect());
}

// m_reloadingProps stops a delegate or controller call made during the reload from starting a
// second one over the half-built levels.
void MKPropertyView::reloadProperties() {
    if (!hasWindow() || !m_delegate)
        return;
    lookUpDelegate();
    if (m_reloadingProps)
        return;
    m_reloadingProps = true;

    // Panels close and old subviews still parented here are detached before the delegate hands out
    // new ones.
    ClosePanels();
    for (const Level& level : std::as_const(m_levels))
        if (level.subview && level.subview->parentWidget() == this)
            level.subview->setParent(nullptr);
    m_levels.clear();
    const QSizeF working = workingSize();
    const double W = working.width();
    const double H = working.height();

    // Each level's subview goes just below its header: y moves by kHeaderHeight, the subview is
    // placed at y, then y moves by the height it takes, 0 when closed.
    const int64_t count = m_delegate->numberOfLevelsInPropertyView(this);
    double y = 0;
    for (int64_t i = 0; i < count; ++i) {
        y += kHeaderHeight;
        Level level;
        level.controller = m_delegate->controllerForLevel(this, i);
        if (level.controller) {
            level.controller->setWindowController(window());
            level.subview = level.controller->view();
        }
        QWidget* subview = level.subview;
        // Without a delegate name, the subview's tooltip becomes the header's name and is cleared
        // from the subview.
        if (const std::optional<QString> name = m_delegate->nameForLevel(this, i)) {
            level.name = *name;
        } else if (subview) {
            level.name = subview->toolTip();
            subview->setToolTip(QString());
        }
        // level.height keeps the subview's full height even for a closed level, so a later opening
        // knows how far to grow.
        double h = subview ? subview->height() : 0;
        level.height = float(h);
        // A level that may not close is always open, whatever shouldOpenLevel says, and its header
        // gets no triangle and takes no press.
        const bool mayClose = m_delegate->mayCloseLevel(this, i).value_or(true);
        level.stayOpen = !mayClose;
        if (mayClose && !m_delegate->shouldOpenLevel(this, i).value_or(true)) {
            level.opened = false;
            h = 0;
            if (subview) {
                // A closed level's subview stays at its place with zero height, its scroll areas
                // and sliders hidden.
                subview->setGeometry(QRectF(0, y, W, 0).toRect());
                fadeFloatingScrollViews(subview, false, true);
            }
        } else {
            level.opened = true;
            // The last open level in stretch mode takes the working height left: with H 500 and y
            // 300 it gets 200 less the bottom margin.
            if (m_stretchLastView && i == count - 1) {
                h = H - y - kBottomMargin;
                level.height = float(h);
            }
            if (subview)
                subview->setGeometry(QRectF(0, y, W, h).toRect());
        }
        if (subview) {
            subview->setParent(this);
            subview->show();
        }
        m_levels.append(level);
        y += h;
    }
    // With no levels in scroll mode, the view still fills the working height, so the
    // empty-selection message has the whole area.
    if (m_stretchLastView)
        stretchLastView();
    else
        setContentFrame(QRectF(0, 0, W, count ? y + kBottomMargin : H));

    update();
    // Set last so paintEvent stops reloading; a reload that returned early leaves it unset.
    m_initialized = true;
    m_reloadingProps = false;
}

// Sizes the last open level's subview from its top down to the bottom margin, never below zero,
// and records that as the level's height.
void MKPropertyView::stretchLastView() {
    if (m_levels.isEmpty())
        return;
    Level& last = m_levels.last();
    if (!last.opened || !last.subview)
        return;
    QRect frame = last.subview->geometry();
    const double rest = std::max(0.0, height() - frame.y() - kBottomMargin);
    frame.setHeight(int(rest));
    last.subview->setGeometry(frame);
    last.height = float(rest);
}

void MKPropertyView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_stretchLastView)
        stretchLastView();
}

void MKPropertyView::repositionSubviews() {
    // Stretch mode lays out through stretchLastView instead, and a reload under way places
    // everything itself.
    if (!hasWindow() || !m_delegate || m_reloadingProps || m_levels.isEmpty() || m_stretchLastView)
        return;
    // While a level opens or shuts, its view's height is a step of the
    // animation, not the level's; the end of the toggle lays everything out.
    if (m_pressedLevel >= 0)
        return;
    double y = 0;
    for (Level& level : m_levels) {
        y += kHeaderHeight;
        if (!level.opened || !level.subview)
            continue;
        // Each open level takes its subview's current height, so a subview that resized itself
        // pushes those below it.
        level.height = float(level.subview->height());
        level.subview->move(level.subview->x(), int(y));
        y += level.height;
    }
    setContentFrame(QRectF(0, 0, workingSize().width(), y + kBottomMargin));
    update();
}

bool MKPropertyView::isLevelOpen(int64_t level) const {
    return level >= 0 && level < m_levels.size() && m_levels[level].opened;
}

double MKPropertyView::animationDuration(int64_t level) const {
    if (level < 0 || level >= m_levels.size())
        return 0;
    // 0.2 seconds per 240 pixels of height, capped at 400 pixels: a 120-pixel level takes 0.1 s,
    // any of 400 or more 1/3 s; shift slows it by the slow-motion factor.
    double seconds = std::min(double(m_levels[level].height), 400.0) * 0.2 / 240;
    if (Animation::shiftHeld())
        seconds *= Animation::kSlowMotionFactor;
    return seconds;
}

void MKPropertyView::toggleLevelOpen(int64_t index) {
    if (index < 0 || index >= m_levels.size())
        return;
    // Bottom of the last level's subview, or 0 when it has none.
    const auto lastBottom = [this] {
        const Level& last = m_levels.last();
        return last.subview ? float(last.subview->y() + last.subview->height()) : 0.0f;
    };
    // In scroll mode the view is first made at least as tall as the working area, so it never ends
    // short of the visible area while the level changes height.
    if (!m_stretchLastView) {
        const QSizeF working = workingSize();
        const float needed = std::max(lastBottom() + float(kBottomMargin), float(working.height()));
        setContentFrame(QRectF(x(), y(), working.width(), needed));
    }
    const bool wasOpen = m_levels[index].opened;
    // The level's scroll areas and sliders are hidden for the run, opening or closing.
    if (QWidget* subview = m_levels[index].subview)
        fadeFloatingScrollViews(subview, !wasOpen, true);

    // m_pressedLevel tells setDisclosurePosition which level to scale and keeps repositionSubviews
    // from overriding the animation's heights.
    m_pressedLevel = index;
    {
        // The run blocks until its last step, each step calling setDisclosurePosition; the
        // animation is destroyed at the closing brace.
        MKDisclosureAnimation animation(animationDuration(index), Animation::Curve::Linear, this);
        animation.setDelegate(this);
        animation.setAnimationBlockingMode(Animation::BlockingMode::Blocking);
        animation.startAnimation();
    }
    // The view may have been reloaded meanwhile.
    m_animationPosition = -1;
    m_pressedLevel = -1;
    if (index >= m_levels.size())
        return;
    Level& level = m_levels[index];
    level.opened = !wasOpen;
    // Once open, the level's scroll areas and sliders show again; a closed level keeps them
    // hidden.
    if (level.opened && level.subview)
        fadeFloatingScrollViews(level.subview, true, false);
    // With m_pressedLevel back at -1, this lays every level out at its final height and repaints.
    setDisclosurePosition(level.opened ? 1 : 0);

    if (m_stretchLastView)
        stretchLastView();
    else
        setContentFrame(QRectF(x(), 0, width(), lastBottom() + kBottomMargin));
    update();
    if (!m_delegate)
        return;
    // The delegate hears only after the layout and redraw are done.
    if (wasOpen)
        m_delegate->didCloseLevel(this, index);
    else
        m_delegate->didOpenLevel(this, index);
}

// The pressed level shows `position` of its height when opening and 1 - position when closing, as
// opened still holds the old state: a 200-pixel level closing at 0.25 shows floor(200 * 0.75) =
// 150 pixels.
void MKPropertyView::setDisclosurePosition(float position) {
    if (m_pressedLevel >= 0 && m_pressedLevel < m_levels.size())
        m_animationPosition = m_levels[m_pressedLevel].opened ? 1 - position : position;
    double y = 0;
    for (qsizetype i = 0; i < m_levels.size(); ++i) {
        const Level& level = m_levels[i];
        y += kHeaderHeight;
        double height = 0;
        if (i == m_pressedLevel)
            height = std::floor(level.height * m_animationPosition);
        else if (level.opened)
            height = level.height;
        if (level.subview)
            level.subview->setGeometry(QRectF(0, y, width(), height).toRect());
        y += height;
    }
    // repaint draws at once instead of queueing a paint event, so each step is drawn as it comes.
    repaint();
}

// Before a run, every scroll area and slider found is hidden; after an opening they show again;
// after a closing nothing changes. Other children are searched only where the delegate allows.
void MKPropertyView::fadeFloatingScrollViews(QWidget* view, bool opening, bool beforeAnimation) {
    if (!opening && !beforeAnimation)
        return;
    const bool hidden = beforeAnimation || !opening;
    const QObjectList children = view->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QWidget* child = qobject_cast<QWidget*>(*it);
        if (!child || child->isWindow())
            continue;
        if (qobject_cast<QAbstractScrollArea*>(child) || qobject_cast<QSlider*>(child)) {
            child->setHidden(hidden);
        } else if (m_delegate && m_delegate->mayCheckSubview(this, child).value_or(false)) {
            fadeFloatingScrollViews(child, opening, beforeAnimation);
        }
    }
}

// Walks header rects down the view, each starting where the previous level's visible part ends; a
// hit on a level that stays open answers -1. headerRect gets the hit header, or the rect just
// below the last level when none is hit.
int64_t MKPropertyView::levelForPoint(const QPointF& point, QRectF* headerRect) const {
    QRectF rect(0, 0, width(), kHeaderHeight);
    int64_t found = -1;
    for (qsizetype i = 0; i < m_levels.size(); ++i) {
        const Level& level = m_levels[i];
        if (rect.contains(point)) {
            found = level.stayOpen ? -1 : i;
            break;
        }
        rect.translate(0, kHeaderHeight + (level.opened ? level.height : 0));
    }
    if (headerRect)
        *headerRect = rect;
    return found;
}

// A press only arms the header; the toggle waits for a release over it.
void MKPropertyView::mousePressEvent(QMouseEvent* event) {
    QRectF header;
    m_pressedLevel = levelForPoint(event->position(), &header);
    if (m_pressedLevel < 0)
        return;
    m_topOfPressedHeader = header.y();
    m_isPressed = true;
    update(header.toAlignedRect());
}

void MKPropertyView::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressedLevel < 0)
        return;
    const QRectF header(0, m_topOfPressedHeader, width(), kHeaderHeight);
    // Dragging off the header unhighlights it and back on highlights it again; only a change
    // repaints.
    const bool over = header.contains(event->position());
    if (over != m_isPressed) {
        m_isPressed = over;
        update(header.toAlignedRect());
    }
}

// A release over the armed header toggles it, and toggleLevelOpen clears m_pressedLevel; any other
// release drops the press.
void MKPropertyView::mouseReleaseEvent(QMouseEvent*) {
    if (m_pressedLevel >= 0 && m_isPressed) {
        m_isPressed = false;
        toggleLevelOpen(m_pressedLevel);
    } else {
        m_isPressed = false;
        m_pressedLevel = -1;
    }
}

// Leaving unhighlights the header but keeps m_pressedLevel, so coming back over it arms it again.
void MKPropertyView::leaveEvent(QEvent* event) {
    if (m_pressedLevel >= 0 && m_isPressed) {
        m_isPressed = false;
        update(QRectF(0, m_topOfPressedHeader, width(), kHeaderHeight).toAlignedRect());
    }
    QWidget::leaveEvent(event);
}

void MKPropertyView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        cancelOperation();
    else
        QWidget::keyPressEvent(event);
}

// Escape undoes the focused field's edit inside the view, or closes the editor of the nearest item
// view above the focus and focuses that view; focus outside the view is left alone.
void MKPropertyView::cancelOperation() {
    QWidget* responder = QApplication::focusWidget();
    if (!responder || responder == this || !isAncestorOf(responder))
        return;
    // Walks from the focused widget up to this view; the first line edit or item view met decides.
    for (QWidget* view = responder; view && view != this; view = view->parentWidget()) {
        if (auto* field = qobject_cast<QLineEdit*>(view)) {
            // Abandons the edit: back to the text the field had before it.
            while (field->isUndoAvailable())
                field->undo();
            return;
        }
        if (auto* table = qobject_cast<QAbstractItemView*>(view)) {
            // Focus on anything inside the table but the table itself is taken as an open cell
            // editor and closed on the current index.
            if (QWidget* editor = QApplication::focusWidget(); editor && editor != table)
                table->closePersistentEditor(table->currentIndex());
            table->setFocus();
            return;
        }
    }
}

void MKPropertyView::paintEvent(QPaintEvent*) {
    if (!m_initialized)
        reloadProperties();
    MKKernel::sharedInstance();
    QPainter painter(this);
    const QRectF bounds = rect();
    painter.fillRect(bounds, g_formatPanelBackground);

    if (m_levels.isEmpty()) {
        // With no levels, the delegate's empty message, or "No Selection", is drawn over the view.
        const QString message = (m_delegate ? m_delegate->emptyMessage() : std::nullopt)
                                    .value_or(QStringLiteral("No Selection"));
        DrawEmptySelectionString(painter, message, GrayColor(g_darkMode ? 5 : 1), bounds);
        return;
    }

    const bool active = isActiveWindow();
    const QSizeF disclosure = MKDisclosureCell::bestSize();
    QPainterPath lines;
    double y = bounds.y();
    double labelHeight = -1;
    for (qsizetype i = 0; i < m_levels.size(); ++i) {
        const Level& level = m_levels[i];
        // Each header has a separator at its top, except the first when the delegate asks for no
        // top line; that band then moves up a pixel into the line's place.
        if (i > 0 || m_drawTopLine) {
            lines.moveTo(bounds.x(), y + 0.5);
            lines.lineTo(bounds.right(), y + 0.5);
        } else {
            y -= 1;
        }
        // A header takes 20 pixels here: the 1-pixel line, then a 19-pixel band.
        const QRectF band(bounds.x(), y + 1, bounds.width(), 19);
        // Inactive windows get a flat gray band; the pressed gradient shows only while the pointer
        // is over the armed header.
        if (active) {
            const Gradients& shared = gradients();
            fillBand(painter, band,
                     i == m_pressedLevel && m_isPressed ? shared.pressed : shared.header);
        } else {
            painter.fillRect(band, GrayColor(g_darkMode ? 5 : 2));
        }
        if (!level.stayOpen) {
            MKDisclosureCell cell = m_disclosureCell;
            // The triangle follows the animation on the level being animated, else points down
            // when open and right when closed.
            cell.setFloatValue(i == m_pressedLevel && m_animationPosition >= 0
                                   ? m_animationPosition
                                   : (level.opened ? 1 : 0));
            // The triangle sits 4 pixels in, centred in the 20-pixel header: a 10-pixel cell is 5
            // pixels down.
            cell.drawInteriorWithFrame(
                painter, QRectF(bounds.x() + 4, y + std::floor((20 - disclosure.height()) / 2),
                                disclosure.width(), disclosure.height()));
        }
        const std::optional<MKAttributedString> name =
            attributedStringFromString(level.name, g_smallSystemFont, 0, std::nullopt);
        // The label height is measured once, from the first name, and used for every header.
        if (labelHeight < 0)
            labelHeight = SizeOfTextInFont(name->string, name->font).height();
        painter.setFont(name->font);
        painter.setPen(name->color);
        // Text starts 8 pixels past the triangle's width and is centred by floor(20 - labelHeight)
        // * 0.5: a 13-pixel label sits 3.5 pixels down.
        painter.drawText(QRectF(disclosure.width() + 8, y + std::floor(20 - labelHeight) * 0.5,
                                bounds.width() - disclosure.width() - 8, labelHeight),
                         int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine), name->string);
        // Heights match setDisclosurePosition's, so each header lands on top of its subview.
        double height = 0;
        if (i == m_pressedLevel && m_animationPosition >= 0)
            height = std::floor(level.height * m_animationPosition);
        else if (level.opened)
            height = level.height;
        y += 20 + height;
    }
    // Two closing lines, 2 pixels apart, below the last level.
    lines.moveTo(bounds.x(), y + 1.5);
    lines.lineTo(bounds.right(), y + 1.5);
    lines.moveTo(bounds.x(), y + 3.5);
    lines.lineTo(bounds.right(), y + 3.5);
    painter.setPen(QPen(GrayColor(g_darkMode ? 5 : 3), 1));
    painter.setBrush(Qt::NoBrush);
    // All the separators are stroked in one pass.
    painter.drawPath(lines);
}
