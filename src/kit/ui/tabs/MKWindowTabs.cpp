// The tab bar's records, layout and drawing; its mouse and drops are in
// MKWindowTabsEvents.cpp.
#include "tabs/MKWindowTabs.h"

#include "Kolor.h"
#include "MKKernel.h"
#include "MKTextHelpers.h"

#include <QLinearGradient>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <cmath>

namespace {

// Gap before the first left tab, and between the tabs and the overflow button.
constexpr double kLeftInset = 10;
// The title is inset by this much on each side of a tab.
constexpr double kTitleInset = 27;
// Side of the close box, and of the square the padlock is fitted into.
constexpr double kCloseBox = 13;
// Radius of every corner arc in the tab outlines.
constexpr double kArcRadius = 4;
// Fill of a highlighted tab while it is the target of an external drop.
const QColor kDropFill(255, 196, 30);

// Built on first use and rebuilt whenever g_darkMode no longer matches the cached set.
std::optional<MKWindowTabs::Colors> s_colors;
double s_lineHeight = 0;

// Measured once, from a space in the small system font; 0 means it has not been measured yet.
double lineHeight() {
    if (s_lineHeight == 0)
        s_lineHeight = SizeOfTextInFont(QStringLiteral(" "), g_smallSystemFont).height();
    return s_lineHeight;
}

// An arc whose angles run as y grows downwards: the point at angle a is
// centre + radius · (cos a, sin a), and "clockwise" runs towards smaller
// angles. A line joins the path's current point to the arc's start.
void appendArc(QPainterPath& path, const QPointF& centre, double startDegrees, double endDegrees,
               bool clockwise) {
    // The sweep is brought into [0, 360) in the chosen direction, then negated for clockwise.
    // Clockwise from 180 to 90 gives 90, then −90; anticlockwise from 270 to 0 gives −270, which
    // wraps to 90.
    double sweep = clockwise ? startDegrees - endDegrees : endDegrees - startDegrees;
    sweep = std::fmod(std::fmod(sweep, 360) + 360, 360);
    if (clockwise)
        sweep = -sweep;
    const QRectF box(centre.x() - kArcRadius, centre.y() - kArcRadius, 2 * kArcRadius,
                     2 * kArcRadius);
    // QPainterPath measures angles with y growing upwards.
    path.arcTo(box, -startDegrees, -sweep);
}

// Shades out from the tab's edge: alpha lround(25.5) = 26 at the edge, 13 a quarter of the way,
// and 0 at the far side. towardsLeft starts at the rect's right edge and fades leftwards.
void fillShadow(QPainter& painter, const QRectF& rect, bool towardsLeft) {
    QLinearGradient gradient(towardsLeft ? rect.topRight() : rect.topLeft(),
                             towardsLeft ? rect.topLeft() : rect.topRight());
    gradient.setColorAt(0.0, QColor(0, 0, 0, int(std::lround(0.1 * 255))));
    gradient.setColorAt(0.25, QColor(0, 0, 0, int(std::lround(0.05 * 255))));
    gradient.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.fillRect(rect, gradient);
}

void strokeLine(QPainter& painter, const QPointF& from, const QPointF& to, const QColor& color) {
    painter.setPen(QPen(color, 1));
    painter.drawLine(from, to);
}

} // namespace

MKWindowTabs::MKWindowTabs(QWidget* parent) : QWidget(parent) {
    // paintEvent covers the whole bounds with the bands and the face, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Pointer moves arrive even when no button is held.
    setMouseTracking(true);
    setFixedHeight(int(kStandardHeight));
    m_overflowButton = new QToolButton(this);
    m_overflowMenu = new QMenu(m_overflowButton);
    m_overflowButton->setMenu(m_overflowMenu);
    m_overflowButton->setPopupMode(QToolButton::InstantPopup);
    m_overflowButton->setAutoRaise(true);
    m_overflowButton->setFont(g_smallSystemFont);
    m_overflowButton->setText(kOverflowFace);
    m_overflowButton->resize(int(kOverflowButtonWidth), int(kOverflowButtonHeight));
    m_overflowButton->hide();
    // The disabled header item carries no data. Only tab items select, and their data is the tab's
    // index in m_tabs.
    connect(m_overflowMenu, &QMenu::triggered, this, [this](QAction* item) {
        if (item->data().isValid())
            selectFromOverflow(item->data().toLongLong());
    });
}

MKWindowTabs::~MKWindowTabs() = default;

void MKWindowTabs::setDelegate(MKWindowTabsDelegate* delegate) {
    m_delegate = delegate;
    interrogateDelegate();
}

void MKWindowTabs::interrogateDelegate() {
    // Optional delegate answers are cached here once, so drawing and reloading check flags instead
    // of asking again.
    m_respondsToDrag = m_delegate && m_delegate->answersDrag();
    m_respondsToFlush = m_delegate && m_delegate->answersFlushRight();
    m_respondsToVisible = m_delegate && m_delegate->answersVisible();
    m_respondsToLocked = m_delegate && m_delegate->answersLocked();
    m_dropTypes = m_delegate ? m_delegate->typesForDragIntoTabView(this) : QStringList();
    // Drops are accepted only when the delegate names drop types. Without a width from the
    // delegate, kDefaultTabWidth is used.
    setAcceptDrops(!m_dropTypes.isEmpty());
    const std::optional<double> width =
        m_delegate ? m_delegate->tabWidthInTabView(this) : std::nullopt;
    m_tabWidth = width.value_or(kDefaultTabWidth);
}

void MKWindowTabs::reloadTabs() {
    m_tabs.clear();
    const uint64_t count = m_delegate ? m_delegate->numberOfTabsInTabView(this) : 0;
    for (uint64_t index = 0; index < count; ++index) {
        TabRecord record;
        record.guid = m_delegate->identifierOfTabAtIndex(this, index);
        // Hidden tabs are skipped, so an index into m_tabs can differ from the delegate's index.
        // With delegate tabs 0 to 3 and tab 1 hidden, m_tabs holds the delegate's 0, 2 and 3.
        if (m_respondsToVisible && !m_delegate->isTabVisible(this, record.guid))
            continue;
        record.name = m_delegate->nameOfTab(this, record.guid);
        record.right = m_respondsToFlush && m_delegate->isTabFlushRight(this, record.guid);
        m_tabs.push_back(record);
    }
    // Selection goes back to the first tab, and the overflow and right-edge markers are cleared
    // before layoutTabs sets them again.
    m_currentTab = 0;
    m_firstOverflowTab = -1;
    m_firstRightTab = -1;
    m_lastLeftTab = -1;
    // Whatever the pointer was doing refers to the old tabs: a press, a drag
    // or a held close button ends here, and the release does nothing.
    m_dragState = Idle;
    m_clickedTab = -1;
    m_dragToTab = 0;
    m_highlightOn = false;
    m_hoverTab = -1;
    m_hoverOverCloseButton = false;
    m_externalDragTab = -1;
    layoutTabs();
    updateTrackingAreas();
    update();
}

void MKWindowTabs::reloadTabsWithoutSwitching() {
    // The same index, not the same tab id, is restored when it is still in range. Index 0 needs no
    // call, since reloadTabs already selected it.
    const int64_t current = m_currentTab;
    reloadTabs();
    if (current >= 0 && current < int64_t(m_tabs.size()))
        selectTabIndex(current);
}

void MKWindowTabs::selectTab(const QString& tab) {
    // An empty id, or one that matches no loaded tab, leaves the selection as it is.
    if (tab.isEmpty())
        return;
    for (size_t index = 0; index < m_tabs.size(); ++index) {
        if (m_tabs[index].guid == tab) {
            selectTabIndex(int64_t(index));
            return;
        }
    }
}

QString MKWindowTabs::selectedTab() const {
    // Gives an empty string when no tabs are loaded.
    if (m_currentTab < 0 || m_currentTab >= int64_t(m_tabs.size()))
        return {};
    return m_tabs[size_t(m_currentTab)].guid;
}

void MKWindowTabs::selectTabIndex(int64_t index) {
    if (index == m_currentTab)
        return;
    // Only tabs at or past m_firstOverflowTab have menu items, so the checkmarks change only for
    // overflowed tabs, and not at all without overflow.
    const auto checkOverflowItem = [this](int64_t tab, bool checked) {
        if (m_firstOverflowTab < 0 || tab < m_firstOverflowTab)
            return;
        for (QAction* item : m_overflowMenu->actions()) {
            if (item->data().isValid() && item->data().toLongLong() == tab)
                item->setChecked(checked);
        }
    };
    // The old item is unchecked before the index moves, and the hover and click state of the old
    // tabs is cleared.
    checkOverflowItem(m_currentTab, false);
    m_currentTab = index;
    m_hoverTab = -1;
    m_clickedTab = -1;
    m_hoverOverCloseButton = false;
    update();
    checkOverflowItem(index, true);
}

bool MKWindowTabs::isTabIndex(int64_t index) const {
    return index >= 0 && index < int64_t(m_tabs.size());
}

float MKWindowTabs::positionForTab(int64_t index) const {
    // Gives −1 both for a bad index and for a tab moved into the overflow menu, so rectForTab is
    // empty for either.
    return isTabIndex(index) ? m_tabs[size_t(index)].pos : -1;
}

void MKWindowTabs::setPosition(float x, TabRecord& record) {
    record.pos = x;
}

QRectF MKWindowTabs::rectForTab(int64_t index) const {
    if (!isTabIndex(index) || positionForTab(index) < 0)
        return {};
    return QRectF(positionForTab(index), 0, m_tabWidth, QWidget::height());
}

int64_t MKWindowTabs::tabForPoint(const QPointF& point) const {
    // Overflowed tabs, at −1, never match. Scanning from the end means the later tab wins where
    // two rects overlap.
    for (auto index = int64_t(m_tabs.size()) - 1; index >= 0; --index) {
        const double position = positionForTab(index);
        if (position > 0 && position <= point.x() && point.x() < position + m_tabWidth)
            return index;
    }
    return -1;
}

QRectF MKWindowTabs::closeButtonRect(int64_t index) const {
    // The box sits 6 in from the tab's left edge and 5 from the top. For a tab with no rect, x
    // falls back to 0.
    return QRectF(rectForTab(index).x() + 6, 5, kCloseBox, kCloseBox);
}

void MKWindowTabs::invalidateCloseButton(int64_t index) {
    update(closeButtonRect(index).toAlignedRect());
}

void MKWindowTabs::layoutTabs() {
    const double width = QWidget::width();
    m_layoutWidth = width;
    // The overflow button keeps to the right end.
    m_overflowButton->move(int(width - kOverflowButtonWidth),
                           int(std::floor((QWidget::height() - kOverflowButtonHeight) / 2)));
    m_lastLeftTab = m_firstRightTab - 1;
    double right = width - kLeftInset - kOverflowButtonWidth;
    const auto count = int64_t(m_tabs.size());
    int64_t leftCount = count;
    m_firstRightTab = -1;
    // Only the trailing run of right-flagged records is laid out from the right end leftwards. A
    // right-flagged record followed by a left one stays on the left.
    for (int64_t index = count - 1; index >= 0 && m_tabs[size_t(index)].right; --index) {
        right -= m_tabWidth;
        setPosition(float(right), m_tabs[size_t(index)]);
        m_firstRightTab = index;
        leftCount = index;
    }
    // When every tab is flush right, nothing can overflow.
    if (leftCount == 0) {
        m_overflowButton->hide();
        m_firstOverflowTab = -1;
        return;
    }
    // During a tab drag the clicked tab gets no new position, and a one-tab gap opens at
    // m_dragToTab. With width 100, clicked 1 and slot 3, tabs 0, 2 and 3 go to 10, 110 and 210 and
    // tab 4 to 410; with clicked 2 and slot 0, tab 0 goes to 110.
    const bool dragging = m_dragState == TabDragging;
    const int64_t clicked = m_clickedTab;
    const auto slot = int64_t(m_dragToTab);
    double x = kLeftInset;
    for (int64_t index = 0; index < leftCount; ++index) {
        if (dragging) {
            // The dragged tab follows the pointer; a gap opens at its slot.
            if (index == slot && index <= clicked)
                x += m_tabWidth;
            if (index == clicked) {
                m_lastLeftTab = index;
                continue;
            }
        }
        // A tab that would pass `right` starts the overflow. With width 100 and right 330, tabs at
        // 10, 110 and 210 fit, and the fourth (310 + 100 > 330) moves into the menu with every tab
        // after it.
        if (x + m_tabWidth > right) {
            // When the same tab already begins the overflow, the menu built earlier is kept as it
            // is.
            if (m_firstOverflowTab == index)
                return;
            m_overflowButton->show();
            m_overflowMenu->clear();
            // The first item is a disabled header. Each later item stores its tab's index, and the
            // current tab's item is checked.
            m_overflowMenu->addAction(kOverflowFace)->setEnabled(false);
            m_firstOverflowTab = index;
            for (int64_t rest = index; rest < leftCount; ++rest) {
                setPosition(-1, m_tabs[size_t(rest)]);
                QAction* item = m_overflowMenu->addAction(m_tabs[size_t(rest)].name);
                item->setData(qlonglong(rest));
                item->setCheckable(true);
                item->setChecked(rest == m_currentTab);
            }
            return;
        }
        setPosition(float(x), m_tabs[size_t(index)]);
        x += m_tabWidth;
        m_lastLeftTab = index;
        if (dragging && index == slot && index > clicked)
            x += m_tabWidth;
    }
    m_overflowButton->hide();
    m_firstOverflowTab = -1;
}

void MKWindowTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the button moves here. The tabs are laid out again by paintEvent, which sees that
    // m_layoutWidth no longer matches the width.
    m_overflowButton->move(int(QWidget::width() - kOverflowButtonWidth),
                           int(std::floor((QWidget::height() - kOverflowButtonHeight) / 2)));
    updateTrackingAreas();
}

const MKWindowTabs::Colors& MKWindowTabs::colors() {
    if (!s_colors || s_colors->darkMode != g_darkMode) {
        Colors colors;
        colors.darkMode = g_darkMode;
        colors.outline = QColor(110, 110, 110);
        colors.lightBand = g_darkMode ? QColor(97, 96, 97) : QColor(195, 193, 195);
        colors.highlightBand = g_darkMode ? QColor(106, 106, 106) : QColor(212, 212, 212);
        colors.tabFace = ColorFromKolor(g_darkMode ? 0x643C3C3C : 0x64A4A4A4);
        s_colors = colors;
    }
    return *s_colors;
}

void MKWindowTabs::drawBandsInRect(QPainter& painter, const QRectF& rect) {
    // At the top, a light line on row 0 and the outline on row 1; at the bottom, light on row h−2
    // and the outline on h−1. The .5 offsets centre the 1-pixel pens on whole rows.
    const Colors& colors = MKWindowTabs::colors();
    const double x = rect.x();
    const double right = rect.x() + rect.width();
    const double y = rect.y();
    const double h = rect.height();
    strokeLine(painter, {x, y + 0.5}, {right, y + 0.5}, colors.lightBand);
    strokeLine(painter, {x, h - 1.5}, {right, h - 1.5}, colors.lightBand);
    strokeLine(painter, {x, y + 1.5}, {right, y + 1.5}, colors.outline);
    strokeLine(painter, {x, h - 0.5}, {right, h - 0.5}, colors.outline);
}

QImage MKWindowTabs::padlockImage(int lock) {
    // A lock value of 1 gives the closed padlock and any other value the open one; drawTab asks
    // only for non-zero values.
    return QImage(lock == 1 ? QStringLiteral(":/kit/padlock-closed.png")
                            : QStringLiteral(":/kit/padlock-open.png"));
}

QFont MKWindowTabs::titleFont(bool highlighted) const {
    QFont font = g_smallSystemFont;
    font.setBold(highlighted);
    return font;
}

void MKWindowTabs::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF area(event->rect());
    // Lays the tabs out again whenever the width has changed since the last layout.
    if (m_layoutWidth != QWidget::width())
        layoutTabs();
    const QRectF bounds(rect());
    drawBandsInRect(painter, bounds);
    painter.fillRect(bounds.adjusted(0, 2, 0, -2), colors().tabFace);
    const int64_t dragged = m_dragState == TabDragging ? m_clickedTab : -1;
    // Ordinary tabs are drawn first. The current tab goes on top of them, and then the dragged tab
    // or the drop target last of all, so that it overlaps its neighbours. The last one is drawn
    // even outside the dirty area.
    for (int64_t tab = 0; tab < int64_t(m_tabs.size()); ++tab) {
        if (tab == m_currentTab || tab == m_externalDragTab || tab == dragged)
            continue;
        const QRectF tabRect = rectForTab(tab);
        if (!tabRect.isEmpty() && tabRect.intersects(area))
            drawTab(painter, tab, tabRect, false);
    }
    if (m_currentTab != dragged) {
        const QRectF tabRect = rectForTab(m_currentTab);
        if (!tabRect.isEmpty() && tabRect.intersects(area))
            drawTab(painter, m_currentTab, tabRect, true);
    }
    if (isTabIndex(dragged))
        drawTab(painter, dragged, rectForTab(dragged), true);
    else if (isTabIndex(m_externalDragTab))
        drawTab(painter, m_externalDragTab, rectForTab(m_externalDragTab), true);
}

// Traced from (a, 1): the first arc ends at (a+4, 5), a line runs down to (a+4, h−5.5), and the
// next arc ends at (a+8, h−1.5). The bottom runs to (b, h−1.5), the third arc ends at (b+4,
// h−5.5), a line runs up to (b+4, 5), the last arc ends at (b+8, 1), and closing runs along the
// top. The sides lie at x+0.5 and x+width+0.5, and the top corners flare out by 4.
void MKWindowTabs::setBezier(QPainterPath& path, const QRectF& rect) {
    const double h = rect.height();
    const double a = rect.x() - 3.5;
    const double b = rect.x() + rect.width() - 3.5;
    path = QPainterPath(QPointF(a, 1));
    appendArc(path, {a, 5}, 270, 0, false);
    appendArc(path, {a + 8, h - 5.5}, 180, 90, true);
    appendArc(path, {b, h - 5.5}, 90, 0, true);
    appendArc(path, {b + 8, 5}, 180, 270, false);
    path.closeSubpath();
}

void MKWindowTabs::setEdgeBezier(QPainterPath& path, const QRectF& rect, bool leftSlope,
                                 bool leftEdge) {
    const double h = rect.height();
    const double e = leftEdge ? rect.x() - 3.5 : rect.x() + rect.width() - 3.5;
    // An open path for one edge only, stroked and never filled. With leftSlope it runs from the
    // top down to the flare at the bottom; without it, the mirror image runs from the bottom up to
    // the top.
    if (leftSlope) {
        path = QPainterPath(QPointF(e, 1.5));
        appendArc(path, {e, 5.5}, 270, 0, false);
        appendArc(path, {e + 8, h - 4.5}, 180, 90, true);
    } else {
        path = QPainterPath(QPointF(e, h - 0.5));
        appendArc(path, {e, h - 4.5}, 90, 0, true);
        appendArc(path, {e + 8, 5.5}, 180, 270, false);
    }
}

void MKWindowTabs::drawTab(QPainter& painter, int64_t tab, const QRectF& rect, bool highlighted) {
    if (!isTabIndex(tab) || rect.isEmpty())
        return;
    const Colors& colors = MKWindowTabs::colors();
    const double x = rect.x();
    const double h = rect.height();
    const double r = x + rect.width();
    QPainterPath path;
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Only a highlighted tab gets a fill: the band colour, or the drop colour while an external
    // drag is over it.
    if (highlighted) {
        setBezier(path, rect);
        painter.fillPath(path, tab == m_externalDragTab ? kDropFill : colors.lightBand);
    }
    painter.setBrush(Qt::NoBrush);
    // A left edge with shadow is drawn only for a highlighted tab and for the first right-flush
    // tab.
    if (highlighted || tab == m_firstRightTab) {
        fillShadow(painter, QRectF(x - 5, 3, 5, h - 5), true);
        setEdgeBezier(path, rect, true, true);
        painter.strokePath(path, QPen(colors.outline, 1));
    }
    // When the current tab begins exactly at this tab's right end, this tab's right edge is left
    // out, so the two outlines do not overlap.
    const bool besideCurrent = tab == m_currentTab - 1 && rectForTab(m_currentTab).x() == r &&
                               !rectForTab(m_currentTab).isEmpty();
    if (!besideCurrent) {
        fillShadow(painter, QRectF(r + 1, 3, 5, h - 5), false);
        const bool dragged = m_dragState == TabDragging && tab == m_clickedTab;
        // A tab left of the current one gets the left-edge shape on its right side. The last left
        // tab, the dragged tab and tabs to the right get the mirrored shape.
        const bool slope = !dragged && tab < m_currentTab && tab != m_lastLeftTab;
        setEdgeBezier(path, rect, slope, false);
        painter.strokePath(path, QPen(colors.outline, 1));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    const TabRecord& record = m_tabs[size_t(tab)];
    const QFont font = titleFont(highlighted);
    const double lines = lineHeight();
    // The title spans the tab width less 27 on each side, one line high and centred vertically. A
    // 150-wide tab elides its name to 96.
    const QRectF titleRect(x + kTitleInset, std::floor((h - lines) / 2),
                           rect.width() - 2 * kTitleInset, lines);
    painter.setFont(font);
    painter.setPen(g_darkMode ? palette().color(QPalette::Text) : GrayColor(6));
    const QString title =
        QFontMetricsF(font).elidedText(record.name, Qt::ElideRight, titleRect.width());
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter, title);

    // A highlighted tab also gets a band line along its bottom, from x+5 to r−4.
    if (highlighted)
        strokeLine(painter, {x + 5, h - 1.5}, {r - 4, h - 1.5}, colors.highlightBand);
    // The close box shows on the hovered tab, and on the clicked tab while the close press is
    // held.
    if (tab == m_hoverTab || (tab == m_clickedTab && m_dragState == ClosePressed))
        drawCloseButton(painter, tab, rect);
    if (m_respondsToLocked && m_delegate) {
        // 0 draws no padlock. The padlock is fitted into a kCloseBox square that starts 19 in from
        // the tab's right end.
        const int lock = m_delegate->isTabLocked(this, record.guid);
        if (lock != 0) {
            const QImage padlock = padlockImage(lock);
            QRectF fitted(QPointF(0, 0), padlock.deviceIndependentSize());
            CenterRectangle(fitted, QRectF(r - 19, 5, kCloseBox, kCloseBox));
            painter.drawImage(fitted, padlock);
        }
    }
}

void MKWindowTabs::drawCloseButton(QPainter& painter, int64_t tab, const QRectF& rect) {
    const Colors& colors = MKWindowTabs::colors();
    const double bx = rect.x() + 6;
    const double by = 5;
    // The box looks pressed while the pointer is over it, or while a held close press has
    // m_highlightOn set.
    const bool pressed = (tab == m_hoverTab && m_hoverOverCloseButton) ||
                         (tab == m_clickedTab && m_dragState == ClosePressed && m_highlightOn);
    painter.fillRect(QRectF(bx, by, kCloseBox, kCloseBox), pressed ? colors.outline : GrayColor(4));
    const QColor frame = pressed ? GrayColor(5) : colors.outline;
    // The four sides stop 1 short of each corner, which clips the box's corners; the two diagonals
    // drawn after them form the cross.
    strokeLine(painter, {bx + 1.5, by + 0.5}, {bx + 11.5, by + 0.5}, frame);
    strokeLine(painter, {bx + 12.5, by + 1.5}, {bx + 12.5, by + 11.5}, frame);
    strokeLine(painter, {bx + 0.5, by + 1.5}, {bx + 0.5, by + 11.5}, frame);
    strokeLine(painter, {bx + 1.5, by + 12.5}, {bx + 11.5, by + 12.5}, frame);
    strokeLine(painter, {bx + 3.5, by + 3.5}, {bx + 9.5, by + 9.5}, GrayColor(3));
    strokeLine(painter, {bx + 3.5, by + 9.5}, {bx + 9.5, by + 3.5}, GrayColor(3));
}
