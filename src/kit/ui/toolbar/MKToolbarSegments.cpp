/*
 * Implements the segmented control. layoutTabs asks the delegate for the tab contents and splits
 * the widget's width into per-tab widths. paintInto draws the shared rounded outline, each tab's
 * fill, its text or image, and the dividers. The mouse handlers track one pressed tab until
 * release, when clickTab applies the select style and calls the delegate. Layout is lazy: painting
 * or selecting lays out whenever no tabs are held, and reloadTabs empties them to force the next
 * load. Font heights and tinted template copies live in file-level state for the whole run.
 */
#include "toolbar/MKToolbarSegments.h"

#include "Kolor.h"
#include "MKKernel.h"
#include "MKTextHelpers.h"
#include "NotificationCenter.h"

#include <QEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Line heights of the two system fonts, measured once.
double s_fontHeight = 0;
double s_smallFontHeight = 0;

// The dark appearance's fallback selection colour.
const QColor kBlueColor = QColor::fromRgbF(89 / 255.0, 95 / 255.0, 195 / 255.0, 1.0);
constexpr Kolor kAccentFallback = 0x64C35F59;

// Tinted copies of template images, by the image's identity, for the whole run.
QHash<qint64, QImage>& invertedTemplates() {
    // Keyed by QImage::cacheKey alone and never pruned, so every tinted copy stays until the
    // process ends.
    static QHash<qint64, QImage> copies;
    return copies;
}

// Floors each coordinate instead of rounding, so x = 65.7 becomes 65 and stays in the tab whose
// half-open range ends at 66.
QPoint wholePoint(const QPointF& point) {
    return QPoint(int(std::floor(point.x())), int(std::floor(point.y())));
}

} // namespace

// The default declines clicks on the already selected tab.
bool MKToolbarSegmentsDelegate::sameTabWasSelected(int64_t, MKToolbarSegments*) {
    return false;
}

MKToolbarSegments::MKToolbarSegments(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
}

MKToolbarSegments::~MKToolbarSegments() {
    // Drops the detach observer that setup registered, before the control goes away.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void MKToolbarSegments::awakeFromNib() {
    // Square end caps use the normal font and round ones the small font. Set-up runs only if it
    // has not already happened.
    m_useNormalFont = !m_roundEndcaps;
    if (!m_setUp)
        setup();
}

void MKToolbarSegments::setup() {
    // The heights are measured once, by the first control set up. MKKernel::sharedInstance() is
    // called before the font globals are read.
    if (s_fontHeight == 0) {
        MKKernel::sharedInstance();
        s_fontHeight = SizeOfTextInFont(QStringLiteral(" "), g_systemFont).height();
        s_smallFontHeight = SizeOfTextInFont(QStringLiteral(" "), g_smallSystemFont).height();
    }
    m_setUp = true;
    m_tabs.clear();
    m_hasTabs = false;
    m_tabWidths.clear();
    // All 64 mask bits start enabled. Through setSelectedTab(-1), a Multiple-style control empties
    // its selection set instead of its single index.
    m_tabEnabledMask = ~uint64_t(0);
    m_pressedTab = -1;
    setSelectedTab(-1);
    m_enabled = true;
    // The observer is added only if a delegate is already set. A detach notification posted with
    // that delegate as its object clears m_delegate, so the control stops calling it.
    if (m_delegate) {
        NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(kSegmentsDetachNotification),
            [this](const Notification&) { m_delegate = nullptr; }, m_delegate);
    }
}

void MKToolbarSegments::layoutTabs() {
    if (!m_setUp)
        setup();
    const double w = width();
    const double h = height();
    // Round caps take half the height less half a point. Square caps take a quarter of height + 1,
    // floored, and at least 2. Example: height 22 gives 10.5 round, or floor(5.75) = 5 square.
    m_endcapWidth = m_roundEndcaps ? h / 2 - 0.5 : std::max(std::floor(float(h + 1) / 4.0f), 2.0f);
    m_tabs = m_delegate ? m_delegate->tabsForSegments(this) : QVariantList();
    m_hasTabs = !m_tabs.isEmpty();
    m_tabWidths.clear();
    const int64_t n = m_tabs.size();
    // With no tabs the width list stays empty; a single tab takes the whole width.
    if (n <= 1) {
        if (n == 1)
            m_tabWidths.append(w);
    } else {
        // Each of the n − 1 divider slots takes 17 points and each outer tab gives up an end cap;
        // the rest is shared evenly in whole points.
        const double e = std::ceil(m_endcapWidth);
        double shared = w - 2 * e - 17.0 * double(n - 1);
        const int64_t centre = n / 2;
        // The extra width of the centre tab is taken from the shared space, and the control
        // switches to the small font.
        if (m_extraCenterTabWidth != 0) {
            shared -= m_extraCenterTabWidth;
            m_useNormalFont = false;
        }
        // Example: width 200, square caps of 5, three tabs: shared = 200 − 10 − 34 = 156, base =
        // 52, rest = 0, giving widths 66, 69 and 65, which sum to 200.
        const double base = std::floor(float(shared) / float(n));
        // Counted signed: the rest is below n, and an unsigned difference with
        // n would wrap into a huge share for every tab.
        int64_t rest = int64_t(std::llround(shared - double(n) * base));
        // Hands out at most the leftover points still unassigned and never a negative amount. The
        // last tab then receives whatever remains, so the widths always add up to the control's
        // width.
        auto take = [&rest](int64_t wanted) {
            const int64_t given = std::clamp<int64_t>(wanted, 0, std::max<int64_t>(rest, 0));
            rest -= given;
            return double(given);
        };
        const int64_t restAtStart = rest;
        m_tabWidths.append(e + base + 9 + take(restAtStart > n ? 2 : 1));
        for (int64_t k = 1; k < n - 1; ++k) {
            double width = base + 17 + (k == centre ? m_extraCenterTabWidth : 0);
            width += take(k < restAtStart - n ? 2 : 1);
            m_tabWidths.append(width);
        }
        m_tabWidths.append(e + base + 8 + double(rest));
    }
    // This runs when there is no single selection or the selection is beyond the new tab count. It
    // drops that selection, and in Multiple style it empties the selection set instead.
    if (m_selectedTab == -1 || m_selectedTab >= n)
        setSelectedTab(-1);
}

void MKToolbarSegments::reloadTabs() {
    // The widths are kept but the tabs are emptied, so the next paintInto or selectTab lays out
    // and asks the delegate again.
    m_tabs.clear();
    m_hasTabs = false;
    m_selectedTab = -1;
}

void MKToolbarSegments::selectTab(int64_t tab) {
    if (!m_hasTabs)
        layoutTabs();
    // Negative or out-of-range indices select nothing. No delegate is told here.
    m_selectedTab = tab >= 0 && tab < m_tabs.size() ? tab : -1;
    update();
}

void MKToolbarSegments::setSelectedTab(int64_t tab) {
    // In Multiple style the argument is ignored and the whole set is cleared; other styles store
    // the single index.
    if (m_selectStyle == Multiple)
        m_selectedTabs.clear();
    else
        m_selectedTab = tab;
}

int64_t MKToolbarSegments::selectedTabIndex() const {
    // While a press is held over a tab, that tab is reported, so callers see the tab about to be
    // chosen.
    return m_isPressed ? m_pressedTab : m_selectedTab;
}

void MKToolbarSegments::setSelected(bool selected, int64_t tab) {
    if (selected)
        m_selectedTabs.insert(tab);
    else
        m_selectedTabs.remove(tab);
    update();
}

bool MKToolbarSegments::isTabSelected(int64_t tab) const {
    // A disabled control reports no selection, and the Momentary style never keeps one.
    if (!m_enabled)
        return false;
    switch (m_selectStyle) {
    case Single:
        return tab == m_selectedTab;
    case Multiple:
        return m_selectedTabs.contains(tab);
    default:
        return false;
    }
}

void MKToolbarSegments::setControlEnabled(bool enabled) {
    m_enabled = enabled;
    update();
}

void MKToolbarSegments::setEnabledForTab(bool enabled, int tab) {
    // Only tabs 0 to 63 have a bit in the mask; other indices are ignored.
    if (tab < 0 || tab >= 64)
        return;
    if (enabled)
        m_tabEnabledMask |= uint64_t(1) << tab;
    else
        m_tabEnabledMask &= ~(uint64_t(1) << tab);
    update();
}

void MKToolbarSegments::updateContent(const QVariant& content, int64_t tab) {
    if (tab >= 0 && tab < m_tabs.size())
        m_tabs[tab] = content;
    update();
}

// Tabs are half-open ranges [start, end) from the left edge. With widths 66, 69, 65, x = 66 gives
// tab 1. Points left of 0 or past the last divider fall to the last tab. With fewer than two
// widths, any point within the height gives tab 0.
int64_t MKToolbarSegments::tabFromPoint(const QPointF& point) const {
    if (point.y() < 0 || point.y() > height())
        return -1;
    if (m_tabWidths.size() < 2)
        return 0;
    double start = 0;
    for (int k = 0; k + 1 < m_tabWidths.size(); ++k) {
        const double end = start + m_tabWidths[k];
        if (point.x() >= start && point.x() < end)
            return k;
        start = end;
    }
    return m_tabWidths.size() - 1;
}

QPainterPath MKToolbarSegments::wholeBezier(const QRectF& bounds) const {
    QPainterPath path;
    // Insetting by half a point puts the one-point outline stroke on pixel centres.
    const QRectF outline = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    // Round end caps have a radius of half the height less half a point, so
    // the rounded rectangle's ends are half circles.
    path.addRoundedRect(outline, m_endcapWidth, m_endcapWidth);
    return path;
}

// The first and last tabs are the whole outline clipped to their column, so they keep the rounded
// caps. A middle tab is a plain rectangle from its offset to one point short of the next divider,
// one point in from top and bottom.
QPainterPath MKToolbarSegments::bezierForTab(int tab, const QRectF& bounds) const {
    double x = 0;
    for (int k = 0; k < tab; ++k)
        x += m_tabWidths.value(k);
    const double t = m_tabWidths.value(tab);
    const int last = int(m_tabWidths.size()) - 1;
    QPainterPath clip;
    if (tab == 0) {
        clip.addRect(QRectF(bounds.x(), bounds.y(), t, bounds.height()));
        return wholeBezier(bounds).intersected(clip);
    }
    if (tab == last) {
        clip.addRect(QRectF(x, bounds.y(), bounds.width() - x, bounds.height()));
        return wholeBezier(bounds).intersected(clip);
    }
    QPainterPath path;
    path.addRect(QRectF(x - 1, bounds.y(), t + 1, bounds.height()).adjusted(1, 1, -1, -1));
    return path;
}

// Fills a premultiplied image with the colour and keeps it only where the template has alpha, so
// the shapes take the colour. If the copy cannot be allocated, the untinted image is returned and
// nothing is cached.
QImage MKToolbarSegments::tintedTemplate(const QImage& image, const QColor& color) const {
    auto& cache = invertedTemplates();
    const auto found = cache.constFind(image.cacheKey());
    if (found != cache.constEnd())
        return *found;
    QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (tinted.isNull())
        return image;
    tinted.fill(color);
    {
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, image);
    }
    cache.insert(image.cacheKey(), tinted);
    return tinted;
}

void MKToolbarSegments::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintInto(painter);
}

void MKToolbarSegments::paintInto(QPainter& painter) {
    if (!m_hasTabs)
        layoutTabs();
    if (!m_hasTabs)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double h = bounds.height();
    const QFont& font = m_useNormalFont ? g_systemFont : g_smallSystemFont;
    const double fontHeight = m_useNormalFont ? s_fontHeight : s_smallFontHeight;
    // Centres the line vertically. Example: height 22 and a 14-point line give floor(4) = 4;
    // shifted text uses 2·4 − 1 = 7, and text without extra centre width rises to 3.
    double ty = std::floor(float(h - fontHeight) / 2.0f);
    if (m_shiftTextForImage)
        ty = 2 * ty - 1;
    else if (m_extraCenterTabWidth == 0)
        ty -= 1;

    const QPalette& pal = palette();
    QColor selection;
    // In an active window, dark mode uses the accent colour, or kBlueColor when there is none, and
    // light mode uses the palette highlight. An inactive window uses the inactive midlight.
    if (window()->isActiveWindow()) {
        if (g_darkMode)
            selection = AccentColor(false, kAccentFallback).value_or(kBlueColor);
        else
            selection = pal.color(QPalette::Active, QPalette::Highlight);
    } else {
        selection = pal.color(QPalette::Inactive, QPalette::Midlight);
    }
    const QColor secondarySelection = pal.color(QPalette::Active, QPalette::Midlight);
    const QColor textColor = pal.color(QPalette::Active, QPalette::ButtonText);
    const QColor disabledText = pal.color(QPalette::Disabled, QPalette::ButtonText);
    const QColor selectedText = pal.color(QPalette::Active, QPalette::HighlightedText);

    const QPainterPath whole = wholeBezier(bounds);
    painter.fillPath(whole, pal.color(QPalette::Active, QPalette::Button));

    const int n = int(m_tabWidths.size());
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // Content columns start after the left cap. Each column is its tab's width less the caps and
    // one divider point, and x advances by content plus that point. Example: widths 66, 69, 65
    // with caps of 5 give columns of 60, 68, 60 starting at 5, 66, 135.
    double x = bounds.x() + m_endcapWidth;
    for (int k = 0; k < n; ++k) {
        double contentWidth = m_tabWidths[k];
        if (n == 1)
            contentWidth -= 2 * m_endcapWidth;
        else if (k == 0)
            contentWidth -= m_endcapWidth + 1;
        else if (k == n - 1)
            contentWidth -= m_endcapWidth;
        else
            contentWidth -= 1;
        // A press fill takes priority over the selection fill and keeps the normal text colour. A
        // disabled tab gets no fill and only dims its text or image.
        const bool enabled = m_enabled && k < 64 && (m_tabEnabledMask >> k & 1);
        const bool pressed = k == m_pressedTab && m_isPressed;
        const bool selected = isTabSelected(k);
        QColor text = textColor;
        if (!enabled) {
            text = disabledText;
        } else if (pressed) {
            painter.fillPath(n == 1 ? whole : bezierForTab(k, bounds), secondarySelection);
        } else if (selected) {
            painter.fillPath(n == 1 ? whole : bezierForTab(k, bounds), selection);
            text = selectedText;
        }
        const QVariant& content = m_tabs[k];
        if (content.typeId() == QMetaType::QString) {
            const QString string = content.toString();
            const double stringWidth = SizeOfTextInFont(string, font).width();
            painter.setPen(text);
            painter.drawText(QPointF(x + (contentWidth - stringWidth) / 2, ty + metrics.ascent()),
                             string);
        } else if (content.typeId() == QMetaType::QImage) {
            QImage image = content.value<QImage>();
            // Template tinting happens only in the dark appearance, and always uses the normal
            // text colour, even on a selected tab.
            if (g_darkMode && image.text(QStringLiteral("template")) == QLatin1String("1"))
                image = tintedTemplate(image, textColor);
            QRectF target(QPointF(0, 0), QSizeF(image.size()));
            CenterRectangle(target, QRectF(x, bounds.y() + 3, contentWidth, h - 6));
            painter.setOpacity(enabled ? 1.0 : 0.25);
            painter.drawImage(target, image);
            painter.setOpacity(1.0);
        }
        x += contentWidth + 1;
    }
    painter.setPen(QPen(GrayColor(g_darkMode ? 5 : 3), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(whole);
    if (n >= 2) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(pal.color(QPalette::Active, QPalette::Mid), 1));
        double sum = 0;
        // Each divider sits on the last pixel column of every tab but the final one. It is drawn
        // without antialiasing so it stays one pixel sharp.
        for (int k = 0; k + 1 < n; ++k) {
            sum += m_tabWidths[k];
            painter.drawLine(QPointF(sum - 0.5, 1), QPointF(sum - 0.5, h - 1));
        }
    }
}

void MKToolbarSegments::mousePressEvent(QMouseEvent* event) {
    // Tracking starts only for a left press on an enabled control over an enabled tab.
    // m_pressedTab then stays set until release, even if the pointer leaves the tab.
    if (event->button() != Qt::LeftButton || !m_enabled)
        return;
    m_pressedTab = tabFromPoint(wholePoint(event->position()));
    if (m_pressedTab == -1)
        return;
    if (m_pressedTab < 64 && (m_tabEnabledMask >> m_pressedTab & 1)) {
        m_isPressed = true;
        update();
    } else {
        m_pressedTab = -1;
    }
}

void MKToolbarSegments::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressedTab == -1)
        return;
    // Dragging off the pressed tab removes its highlight and dragging back restores it; the
    // control repaints only when this changes.
    const bool over = tabFromPoint(wholePoint(event->position())) == m_pressedTab;
    if (over != m_isPressed) {
        m_isPressed = over;
        update();
    }
}

void MKToolbarSegments::leaveEvent(QEvent*) {
    if (m_isPressed) {
        m_isPressed = false;
        update();
    }
}

void MKToolbarSegments::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A click fires only if the release happens over the pressed tab. The press state is reset
    // either way.
    if (m_pressedTab != -1 && m_isPressed)
        clickTab(m_pressedTab);
    m_pressedTab = -1;
    m_isPressed = false;
    update();
}

void MKToolbarSegments::clickTab(int64_t tab) {
    // Momentary and Multiple keep no single index after a click. Multiple toggles the tab's
    // membership before the delegate hears of it. Single tells the delegate either that a new tab
    // was chosen or that the current one was clicked again.
    switch (m_selectStyle) {
    case Momentary:
        if (m_delegate)
            m_delegate->tabWasSelected(tab, this);
        m_selectedTab = -1;
        break;
    case Multiple:
        setSelected(!isTabSelected(tab), tab);
        if (m_delegate)
            m_delegate->tabWasSelected(tab, this);
        m_selectedTab = -1;
        break;
    default:
        if (tab == m_selectedTab) {
            if (m_delegate)
                m_delegate->sameTabWasSelected(m_selectedTab, this);
        } else {
            selectTab(tab);
            if (m_delegate)
                m_delegate->tabWasSelected(m_selectedTab, this);
        }
        break;
    }
    update();
}

bool MKToolbarSegments::isTabEnabled(int64_t tab) const {
    // Indices outside 0 to 63 count as enabled whenever the control is.
    return m_enabled && (tab < 0 || tab >= 64 || (m_tabEnabledMask & (uint64_t(1) << tab)) != 0);
}

QString MKToolbarSegmentsDelegate::accessibleNameForTab(int64_t tab, MKToolbarSegments* segments) {
    const QVariantList& tabs = segments->tabs();
    if (tab < 0 || tab >= tabs.size())
        return {};
    const QVariant& content = tabs[tab];
    // A text tab gives its string. Anything else is read as an image, so a tab that is not an
    // image yields an empty name.
    return content.canConvert<QString>() && content.typeId() == QMetaType::QString
               ? content.toString()
               : content.value<QImage>().text(QStringLiteral("Description"));
}

void MKToolbarSegments::changeEvent(QEvent* event) {
    // Repaints because the selection colour depends on both window activation and palette.
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}
