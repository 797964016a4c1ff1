/*
 * Lays out and draws one journal day. layoutEntry asks LayoutDayFields for a slot per field and
 * stores the result in m_layout, along with the date cell's settings and the decoded picture; it
 * must run before painting, because drawDay reads only that stored state. paintEvent packs
 * printing, activation and drag into a DrawState, and drawDay fills the background and focus mark,
 * then hands each slot to drawSlot and draws its label above it. drawSlot sends the picture,
 * weather and disclosure columns to their own painters and draws every other field's text through
 * drawCellText.
 */
#include "PimDayView.h"

#include "DateEntryList.h"
#include "Fonts.h"
#include "JournalState.h"
#include "Kolor.h"
#include "MKKernel.h"
#include "MKTextHelpers.h"
#include "NotificationCenter.h"
#include "PimBaseContainerView.h"
#include "PimDayListSource.h"
#include "PimHolidays.h"
#include "PimNotifications.h"
#include "PimPrefController.h"
#include "PimScrollView.h"
#include "PimWeatherSymbols.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The fill of whatever an outside drag is over.
const QColor kDragColor(255, 196, 30);
// The text of an empty picture column.
const QColor kNoPictureColor(170, 170, 170);
constexpr double kNoPictureFontSize = 24.0;
constexpr double kCellInset = 3.0;

// On screen the labels use the small system font; when printing they use the system font at the
// print label size.
QFont labelFont(bool printing) {
    if (!printing)
        return g_smallSystemFont;
    QFont font = g_systemFont;
    SetFontPointSize(font, g_printLabelFontSize);
    return font;
}

// Draws a field's value in `frame`: wrapped or cut at the end with an
// ellipsis, left or centred, with the find text's occurrences on `findColor`.
void drawCellText(QPainter& painter, const QRectF& frame, const PimFieldSlot& slot,
                  const QFont& font, const QColor& color, const QColor& findColor) {
    QString text = slot.text;
    // A line separator breaks the line inside one paragraph of the QTextLayout. A non-wrapping
    // field gets spaces instead and is cut to the frame width with an ellipsis.
    if (slot.wraps) {
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    } else {
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text = QFontMetricsF(font).elidedText(text, Qt::ElideRight, frame.width());
    }
    QTextLayout layout(text, font);
    QTextOption option(slot.centred ? Qt::AlignHCenter : Qt::AlignLeft);
    option.setWrapMode(slot.wraps ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    // Highlight ranges refer to the text after replacement and eliding, so they are clipped to it.
    // For example, with 10 characters, a range at 8 of length 5 becomes 8 of length 2, and a range
    // at 12 is skipped.
    for (const PimTextRange& range : slot.highlights) {
        if (range.location >= text.size())
            continue;
        QTextLayout::FormatRange format;
        format.start = range.location;
        format.length = std::min<int>(range.length, int(text.size()) - range.location);
        format.format.setBackground(findColor);
        formats.append(format);
    }
    layout.setFormats(formats);
    layout.beginLayout();
    double y = 0;
    // Lines are stacked from y = 0 relative to the frame's top left. Lines that run below the
    // frame are cut by the clip rect set below.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(frame.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();

    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    painter.setPen(color);
    layout.draw(&painter, frame.topLeft());
    painter.restore();
}

} // namespace

// Kolor keeps red in the low byte, then green, then blue. For example, grey 128,128,128 gives
// about 0.502 and counts as light, while 127,127,127 gives about 0.498 and does not.
bool IsLightFill(const QColor& color) {
    Kolor kolor = KolorFromColorCore(color);
    if (!IsKolorColor(kolor))
        kolor = MakeKolor(255, 255, 255);
    const double red = (kolor & 0xFF) / 255.0;
    const double green = ((kolor >> 8) & 0xFF) / 255.0;
    const double blue = ((kolor >> 16) & 0xFF) / 255.0;
    return 0.3 * red + 0.59 * green + 0.11 * blue >= 0.5;
}

PimDayView::PimDayView(QWidget* parent) : PimBaseEntryView(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const auto redrawHandler = [this](const Notification&) { redraw(); };
    center.addObserver(this, QString::fromLatin1(kRedrawNotification), redrawHandler);
    center.addObserver(this, QString::fromLatin1(kDarkModeNotification), redrawHandler);
}

const PimDateEntry* PimDayView::entry() const {
    return dateEntries().findDay(dayIndex());
}

void PimDayView::layoutEntry() {
    const auto* container = qobject_cast<const PimBaseContainerView*>(parentWidget());
    m_printing = container && container->printing();
    const PimDateEntry* day = entry();
    // Without a day entry the old slots and picture are kept, because the release comes only after
    // this check.
    if (!day)
        return;
    releaseFields();

    PimDayLayoutParams params = CurrentDayLayoutParams(width(), m_printing, m_showAllFields);
    PimDayListSource* controller = windowController();
    // With no window controller every field is shown. The lambda holds the day pointer, so it is
    // meant for use during LayoutDayFields.
    params.showField = [controller, day](int field) {
        return !controller || controller->shouldShowField(field, *day);
    };
    if (controller)
        params.findText = controller->findText();
    m_layout = LayoutDayFields(*day, params);

    if (m_layout.slots[kFieldDate]) {
        m_dateCell.setPrinting(m_printing);
        m_dateCell.setFont(params.font);
        m_dateCell.setDayIndex(dayIndex());
    }
    // The picture is read only when the layout made a picture column and the day has an image
    // path. Otherwise m_picture stays null from releaseFields. Auto-transform applies the file's
    // orientation metadata.
    if (m_layout.slots[kSlotPictureColumn] && day->imagePath()) {
        QImageReader reader(*day->imagePath());
        reader.setAutoTransform(true);
        m_picture = reader.read();
    }
    m_disclosure.setFloatValue(m_showAllFields ? 1 : 0);
    // The height is rounded up to whole pixels, so 123.2 becomes 124 and the last row is never cut
    // off.
    resize(width(), int(std::ceil(m_layout.height)));
    // Only the current day takes the focus, never while printing, and never away from a widget
    // outside the list.
    if (dayIndex() == g_dayIndex && !m_printing && focusBelongsToTheList())
        setFocus(Qt::OtherFocusReason);
    m_focusField = m_layout.focusField;
}

bool PimDayView::focusBelongsToTheList() const {
    // Typing in a field outside the list (the search field re-lays the list
    // as the user types) keeps its focus.
    const QWidget* focused = window()->focusWidget();
    return !focused || qobject_cast<const PimBaseEntryView*>(focused) ||
           qobject_cast<const PimScrollView*>(focused);
}

void PimDayView::releaseFields() {
    m_layout.slots = {};
    m_picture = QImage();
}

void PimDayView::reset() {
    releaseFields();
    m_showAllFields = false;
}

void PimDayView::redraw() {
    update();
}

void PimDayView::invalidateField(int field) {
    // Out-of-range or empty fields are ignored. toAlignedRect rounds the slot's rect outward to
    // whole pixels.
    if (field >= 0 && field < kFieldSlotCount && m_layout.slots[size_t(field)])
        update(m_layout.slots[size_t(field)]->rect.toAlignedRect());
}

void PimDayView::forceAllDateRedisplay() {
    if (QWidget* container = parentWidget()) {
        // Only the direct children of the same parent are updated, this view among them.
        for (PimDayView* view : container->findChildren<PimDayView*>(Qt::FindDirectChildrenOnly))
            view->update();
    }
}

void PimDayView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    DrawState state;
    state.printing = m_printing;
    // The view counts as active only when the application and this view's window are both active.
    state.active = QGuiApplication::applicationState() == Qt::ApplicationActive && isActiveWindow();
    state.externalDrag = m_externalDrag;
    drawDay(painter, event->rect(), state);
}

QString PimDayView::labelForField(int field) const {
    const QString name = PimPrefController::sharedInstance().fieldName(field);
    // The holiday name replaces the field's name for Date when the day has one.
    if (field == kFieldDate)
        return HolidayName(dayIndex()).value_or(name);
    const bool fromCatalogue =
        (field == kFieldBooks && g_haveBookDatabase) ||
        ((field == kFieldMovies || field == kFieldVideos) && g_haveMovieDatabase);
    return fromCatalogue ? QStringLiteral("[%1]").arg(name) : name;
}

void PimDayView::drawDay(QPainter& painter, const QRectF& area, const DrawState& state) const {
    const PimDateEntry* day = entry();
    if (!day)
        return;
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    const double labelHeight = state.printing ? g_printLabelHeight : g_smallLineHeight;
    const bool current = dayIndex() == g_dayIndex;

    QColor background;
    // Printing wins over a drag, and a drag wins over activation. Only the current day in an
    // active window gets the selection colour.
    if (state.printing)
        background = prefs.entryBackColor();
    else if (state.externalDrag)
        background = kDragColor;
    else if (state.active)
        background = current ? prefs.selectionColor() : prefs.entryBackColor();
    else
        background = GrayColor(g_darkMode ? 5 : 2);
    painter.fillRect(area, background);

    // The focus mark is drawn only for the current day on screen in an active window with no drag.
    // It grows by one pixel on each side and upward by labelHeight, so it also covers the field's
    // label.
    if (state.active && current && !state.printing && !state.externalDrag && m_focusField >= 0 &&
        m_focusField < kFieldSlotCount && m_layout.slots[m_focusField]) {
        const QRectF r = m_layout.slots[m_focusField]->rect;
        painter.fillRect(r.adjusted(-1, -1 - labelHeight, 1, 1), prefs.focusColor());
    }

    painter.setPen(QPen(GrayColor(4), 1));
    // The half-pixel offset puts the one-pixel line exactly on the bottom row of pixels instead of
    // spreading it over two rows.
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));

    QColor textBack = prefs.textBackColor();
    // In dark mode a plain white text background is replaced by the palette's base colour.
    if (g_darkMode && textBack == QColor(255, 255, 255))
        textBack = QGuiApplication::palette().color(QPalette::Base);
    const QFont labels = labelFont(state.printing);
    const QColor labelColor = GrayColor(IsLightFill(background) ? 7 : 1);

    for (int field = 0; field < kFieldSlotCount; ++field) {
        const std::optional<PimFieldSlot>& slot = m_layout.slots[size_t(field)];
        if (!slot)
            continue;
        drawSlot(painter, field, area, state, textBack);
        // The picture, weather and disclosure columns have no label.
        if (field == kSlotPictureColumn || field == kSlotWeatherColumn || field == kSlotDisclosure)
            continue;
        const QRectF labelRect = LabelRectForField(slot->rect, labelHeight);
        if (!labelRect.intersects(area))
            continue;
        const QString label = QFontMetricsF(labels).elidedText(labelForField(field), Qt::ElideRight,
                                                               labelRect.width());
        painter.setFont(labels);
        painter.setPen(labelColor);
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    }
}

void PimDayView::drawSlot(QPainter& painter, int field, const QRectF& area, const DrawState& state,
                          const QColor& textBack) const {
    // The caller has already checked that this slot exists, so the dereference relies on drawDay's
    // check.
    const PimFieldSlot& slot = *m_layout.slots[size_t(field)];
    QRectF r = slot.rect;
    if (!r.intersects(area))
        return;
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    if (field == kSlotPictureColumn) {
        drawPictureColumn(painter, r, state);
        return;
    }
    if (field == kSlotWeatherColumn) {
        drawWeatherColumn(painter, r, *entry());
        return;
    }
    if (field == kSlotDisclosure) {
        if (!state.printing)
            m_disclosure.drawInteriorWithFrame(painter, r);
        return;
    }

    QColor fill = textBack;
    if (field == kFieldDate)
        fill = prefs.dateBackColor();
    else if (field == kFieldPicture && state.externalDrag)
        fill = kDragColor;
    painter.fillRect(r, fill);
    // The Flags text stops 3 pixels left of the field's popup rect, so the two never overlap.
    if (field == kFieldFlags)
        r.setRight(PopupRectForField(r).left() - 3);

    const QRectF inner = r.adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
    const bool lightFill = IsLightFill(fill);
    if (field == kFieldDate) {
        // The date cell is copied because this method is const, and setting the dark background
        // must not change m_dateCell.
        PimDateTextCell cell = m_dateCell;
        cell.setDarkBackground(!lightFill);
        cell.drawInteriorWithFrame(painter, inner);
        return;
    }
    // When the fill's lightness matches dark mode (a light fill in dark mode, or a dark fill in
    // light mode), the palette's text colour would not contrast, so a grey is picked from the fill
    // instead.
    const QColor color = lightFill == g_darkMode ? GrayColor(lightFill ? 7 : 1)
                                                 : QGuiApplication::palette().color(QPalette::Text);
    const QFont& font = state.printing ? prefs.printFont() : prefs.font();
    drawCellText(painter, inner, slot, font, color, prefs.findColor());
}

void PimDayView::drawPictureColumn(QPainter& painter, const QRectF& r,
                                   const DrawState& state) const {
    painter.fillRect(r, state.externalDrag ? kDragColor : GrayColor(g_darkMode ? 5 : 1));
    const QRectF inside = r.adjusted(1, 1, -1, -1);
    if (!m_picture.isNull()) {
        // The target starts at the image's pixel size and is placed against the area inset by one
        // pixel by CenterRectangle.
        QRectF target(QPointF(), m_picture.size());
        CenterRectangle(target, inside);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture);
        painter.restore();
        return;
    }
    if (!PimPrefController::sharedInstance().showEmptyPicture())
        return;
    QFont font = g_systemFont;
    SetFontPointSize(font, kNoPictureFontSize);
    const QString text = QStringLiteral("No Picture");
    const QSizeF size = SizeOfTextInFont(text, font);
    // The text is centred and floored to whole pixels. For example, a 200-wide column with 90-wide
    // text puts it 55 pixels in.
    const QPointF at(r.x() + std::floor((r.width() - size.width()) / 2),
                     r.y() + std::floor((r.height() - size.height()) / 2));
    painter.setFont(font);
    painter.setPen(kNoPictureColor);
    painter.drawText(QRectF(at, size), Qt::AlignLeft | Qt::AlignTop, text);
}

void PimDayView::drawWeatherColumn(QPainter& painter, const QRectF& r,
                                   const PimDateEntry& day) const {
    const uint64_t mask = day.weatherMask();
    double y = r.y();
    // Set bits are stacked top to bottom with no gaps for unset ones. For example, mask 0b101
    // draws symbol 0 at r.y() and symbol 2 one symbol size below it. Bits at or above
    // kWeatherSymbolCount are never drawn.
    for (int bit = 0; bit < kWeatherSymbolCount; ++bit) {
        if (!(mask & (uint64_t(1) << bit)))
            continue;
        DrawWeatherSymbol(painter, bit, QRectF(r.x(), y, kWeatherSymbolSize, kWeatherSymbolSize));
        y += kWeatherSymbolSize;
    }
}
