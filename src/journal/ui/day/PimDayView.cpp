/*
 * Lays out, draws and keeps up one journal day in the list. layoutEntry turns the day's entry into
 * m_layout (one optional slot per field or column) and sets the date cell, the picture, the
 * disclosure triangle, the view's height and the focus field. drawDay, acronymToolTipAt and
 * pageBreaks all read m_layout, so they only answer for the last layout. The constructor ties the
 * view to notifications that redraw it, end its edit or lay it out again, and the destructor
 * unhooks them. revealAll starts the triangle's animation, which calls setDisclosurePosition back,
 * and lays the day out again on the next pass of the event loop.
 */
#include "day/PimDayView.h"

#include "DateEntryList.h"
#include "Fonts.h"
#include "JournalState.h"
#include "Kolor.h"
#include "MKKernel.h"
#include "MKTextHelpers.h"
#include "NotificationCenter.h"
#include "PimHolidays.h"
#include "PimNotifications.h"
#include "PimPrefController.h"
#include "day/PimCellText.h"
#include "day/PimPictureReading.h"
#include "day/PimWeatherSymbols.h"
#include "list/PimBaseContainerView.h"
#include "list/PimDayListSource.h"
#include "list/PimScrollView.h"

#include <QAccessible>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QShortcut>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <cmath>

namespace {

// The fill of whatever an outside drag is over.
const QColor kDragColor(255, 196, 30);
// The text of an empty picture column.
const QColor kNoPictureColor(170, 170, 170);
// Point size of the "No Picture" hint drawn in an empty picture column on screen.
constexpr double kNoPictureFontSize = 24.0;
// How long the disclosure triangle takes to turn, and with Shift held.
constexpr double kRevealSeconds = 0.2;
constexpr double kSlowRevealSeconds = 2.0;

// The screen uses the small system font; paper uses the system font at the print label size, which
// is also the size layoutEntry measures labels with.
QFont labelFont(bool printing) {
    if (!printing)
        return g_smallSystemFont;
    QFont font = g_systemFont;
    SetFontPointSize(font, g_printLabelFontSize);
    return font;
}

// A label on paper: whole when it fits, else cut with an ellipsis after at
// least one letter, and where not even that fits, the letters that do.
QString printedLabel(const QString& name, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    // Three outcomes: the whole name, Qt's elided text, or a bare prefix. For example, if only
    // "Bo" of "Books" fits, elidedText leaves at most the ellipsis, and the loop returns "Bo".
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    const QString elided = metrics.elidedText(name, Qt::ElideRight, width);
    // A result of one character or none holds no letter of the name, only the ellipsis at most.
    if (elided.size() > 1)
        return elided;
    // Starts at one letter, so the first letter prints even when it alone is wider than `width`.
    qsizetype letters = 1;
    while (letters < name.size() && metrics.horizontalAdvance(name.left(letters + 1)) <= width)
        ++letters;
    return name.left(letters);
}

// Draws a cell's text in `frame`. On paper, `lines` (when given) keeps only
// the lines whose middle lies within it, so a cell that goes on over the next
// page prints each line on one page.
void drawCellText(QPainter& painter, const QRectF& frame, const PimFieldSlot& slot,
                  const QFont& font, const QColor& color,
                  const std::optional<QRectF>& lines = std::nullopt) {
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    // Lays the slot's text out again at the frame's width with the find and acronym colours, so
    // marked words draw in their colours.
    const PimCellText text(slot, font, frame.width(), prefs.findColor(), prefs.acronymColor());
    // The clip and pen are restored afterwards, so the next cell drawn starts from the painter's
    // earlier state.
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    painter.setPen(color);
    if (!lines) {
        text.draw(painter, frame.topLeft());
    } else {
        for (const PimCellText::Line& at : text.lines()) {
            const QTextLine& line = at.line;
            // The line's middle in view coordinates. For example, with frame top 100, line y 15
            // and height 14, the middle is 122. Because the range is half open, a middle exactly
            // on a page's bottom edge prints on the next page only.
            const double middle = frame.top() + line.y() + line.height() / 2;
            if (middle < lines->top() || middle >= lines->bottom())
                continue;
            text.drawLine(painter, frame.topLeft(), at);
        }
    }
    painter.restore();
}

} // namespace

bool IsLightFill(const QColor& color) {
    // The shifts read a Kolor with red in the low byte, green in the next and blue in the third.
    // For the drag colour (255, 196, 30) the weighted sum is 0.3 + 0.454 + 0.013 = 0.77, so it
    // counts as light.
    Kolor kolor = KolorFromColorCore(color);
    if (!IsKolorColor(kolor))
        kolor = MakeKolor(255, 255, 255);
    const double red = (kolor & 0xFF) / 255.0;
    const double green = ((kolor >> 8) & 0xFF) / 255.0;
    const double blue = ((kolor >> 16) & 0xFF) / 255.0;
    return 0.3 * red + 0.59 * green + 0.11 * blue >= 0.5;
}

PimDayView::PimDayView(QWidget* parent) : PimBaseEntryView(parent) {
    // Qt does not erase the view before painting; drawDay begins by filling the painted area with
    // the day's background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The view takes focus from a click or from setFocus in layoutEntry, not by Tab.
    setFocusPolicy(Qt::ClickFocus);
    // Mouse moves arrive even with no button held.
    setMouseTracking(true);
    // Typing on a day opens a field, with input methods too.
    setAttribute(Qt::WA_InputMethodEnabled);
    registerPictureActions();
    // The day's menu from the keyboard; the Menu key arrives as a context
    // menu event of its own.
    auto* dayMenuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    // The shortcut fires only while this view has focus, so among the many day views in a list
    // only the focused one opens its menu.
    dayMenuKey->setContext(Qt::WidgetShortcut);
    connect(dayMenuKey, &QShortcut::activated, this,
            [this] { popUpDayMenu(mapToGlobal(dayMenuPosition())); });
    // Every observer is registered under `this`, which is what lets the destructor remove them all
    // with one call.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const auto redrawHandler = [this](const Notification&) { redraw(); };
    center.addObserver(this, QString::fromLatin1(kRedrawNotification), redrawHandler);
    center.addObserver(this, QString::fromLatin1(kDarkModeNotification), redrawHandler);
    center.addObserver(this, QString::fromLatin1(kNormalizeNotification),
                       [this](const Notification&) { normalize(); });
    center.addObserver(this, QString::fromLatin1(kDayModifiedNotification),
                       [this](const Notification& note) { externalUpdate(note); });
    center.addObserver(this, QString::fromLatin1(kAnniversaryNotification),
                       [this](const Notification& note) { anniversaryUpdate(note); });
    center.addObserver(this, QString::fromLatin1(kRelayoutNotification),
                       [this](const Notification&) { layoutAfterSave(); });
}

PimDayView::~PimDayView() {
    // Observers go first; the running edit is then dropped without storing what was typed.
    NotificationCenter::defaultCenter().removeObserver(this);
    finishEdit(false);
}

// Only the first field whose cell holds `pos` is examined; every path inside the loop returns. A
// field being edited is skipped, because the editor covers it there.
std::optional<QString> PimDayView::acronymToolTipAt(const QPointF& pos) const {
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    for (int field = 0; field < kJournalFieldCount; ++field) {
        const std::optional<PimFieldSlot>& slot = m_layout.slots[size_t(field)];
        if (!slot || slot->acronyms.isEmpty() || !slot->rect.contains(pos) ||
            editingField() == field)
            continue;
        const QRectF inner = CellTextRect(slot->rect);
        const PimCellText text(*slot, prefs.font(), inner.width(), prefs.findColor(),
                               prefs.acronymColor());
        const QPointF at = pos - inner.topLeft();
        for (const PimCellText::Line& shown : text.lines()) {
            const QTextLine& line = shown.line;
            if (at.y() < line.y() || at.y() >= line.y() + line.height())
                continue;
            // A point counts when it lies on a character, not between two.
            const int cursor = line.xToCursor(at.x(), QTextLine::CursorOnCharacter);
            const double left = line.cursorToX(cursor);
            const double right = line.cursorToX(cursor + 1);
            // min and max allow for right-to-left text, where a character's next cursor position
            // can lie to its left. A point beyond the end of the line falls outside and gives no
            // tip.
            if (at.x() < std::min(left, right) || at.x() > std::max(left, right))
                return std::nullopt;
            // Turns the line's cursor into an index into the whole text. For example, a line
            // starting at 40 with cursor 3 gives 43, which a mark with start 42 and length 5
            // covers (42 to 46).
            const qsizetype index = shown.start + cursor;
            for (const PimAcronymMark& mark : slot->acronyms) {
                if (index >= mark.start && index < mark.start + mark.length)
                    return mark.expansion;
            }
            return std::nullopt;
        }
        // The point is in the cell but below its last line.
        return std::nullopt;
    }
    return std::nullopt;
}

bool PimDayView::event(QEvent* event) {
    // Every ToolTip event ends here, so the base class never shows a tool tip of its own. A point
    // off any acronym hides a tip already showing.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<QString> tip = acronymToolTipAt(help->pos()))
            QToolTip::showText(help->globalPos(), *tip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return PimBaseEntryView::event(event);
}

const PimDateEntry* PimDayView::entry() const {
    // Null when the day at dayIndex() has no entry, which the layout and drawing methods check
    // first.
    return dateEntries().findDay(dayIndex());
}

void PimDayView::layoutEntry() {
    const auto* container = qobject_cast<const PimBaseContainerView*>(parentWidget());
    // Printing is decided anew at each layout; a view outside a PimBaseContainerView lays out for
    // the screen.
    m_printing = container && container->printing();
    const PimDateEntry* day = entry();
    if (!day)
        return;
    // Slots are only released after an entry was found, so a day without one keeps its old layout.
    releaseFields();

    PimDayLayoutParams params = CurrentDayLayoutParams(width(), m_printing, m_showAllFields);
    PimDayListSource* controller = windowController();
    // With no window controller every field shows; otherwise the controller decides for each field
    // of this day.
    params.showField = [controller, day](int field) {
        return !controller || controller->shouldShowField(field, *day);
    };
    if (controller)
        params.findText = controller->findText();
    if (m_printing) {
        // On paper the labels and the date are given the room to print whole.
        m_dateCell.setPrinting(true);
        // The date cell is set up before layout so that dateText() is measured as it will print.
        // The date's width is that text's advance plus one kCellInset on each side.
        m_dateCell.setFont(params.font);
        m_dateCell.setDayIndex(dayIndex());
        params.dateWidth =
            QFontMetricsF(params.font).horizontalAdvance(m_dateCell.dateText()) + 2 * kCellInset;
        const QFont labels = labelFont(true);
        // Labels are measured in the same font that printedLabel cuts them to, so a label given
        // this width prints whole.
        params.labelWidth = [this, labels](int field) {
            return QFontMetricsF(labels).horizontalAdvance(labelForField(field)) + 2 * kCellInset;
        };
    }
    m_layout = LayoutDayFields(*day, params);

    if (m_layout.slots[kFieldDate]) {
        m_dateCell.setPrinting(m_printing);
        m_dateCell.setFont(params.font);
        m_dateCell.setDayIndex(dayIndex());
    }
    // Without a picture column or an image path the cached picture is dropped, so a later layout
    // reads the file again.
    if (m_layout.slots[kSlotPictureColumn] && day->imagePath())
        loadPicture(*day->imagePath());
    else
        forgetPicture();
    // A turning triangle keeps its place in the turn; the animation ends it.
    if (!m_reveal)
        m_disclosure.setFloatValue(m_showAllFields ? 1 : 0);
    placeFlagsPullDown();
    // Rounds up, so that a layout height of 123.2 gives a 124-pixel view and the last row is not
    // cut off.
    resize(width(), int(std::ceil(m_layout.height)));
    // Only the current day takes focus, only on screen, and only when focus is not in a widget
    // outside the list.
    if (dayIndex() == g_dayIndex && !m_printing && focusBelongsToTheList())
        setFocus(Qt::OtherFocusReason);
    // A running edit keeps its field as the focus field, and so does a field
    // the user left that still shows: the next Tab goes on from there.
    if (!m_fieldEditor && !isShownAndEditable(m_focusField))
        m_focusField = m_layout.focusField;
    // A screen reader reads the day and its fields afresh: the view may
    // show another day, other fields, other text.
    if (QAccessible::isActive()) {
        // NameChanged and ObjectReorder tell assistive tools to read both the view's name and its
        // children again.
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
}

std::pair<QList<int>, QList<int>> PimDayView::pageBreaks() const {
    // Row tops sit one point above the label, which lies above each cell. For example, a cell at
    // 50 with a 12-point label begins its row at 37.
    const double labelHeight = m_printing ? g_printLabelHeight : g_smallLineHeight;
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    const QFont font = DayTextFont(m_printing);
    QList<int> rows;
    QList<int> lines;
    // Every drawn line of text, as [top, bottom): a page may not end inside one.
    QList<std::pair<double, double>> drawn;
    int firstRow = std::numeric_limits<int>::max();
    const auto add = [](QList<int>& breaks, double at) {
        // Breaks are rounded to whole points; zero, negative and repeated values are left out.
        const int point = int(std::lround(at));
        if (point > 0 && !breaks.contains(point))
            breaks.append(point);
    };
    for (int field = 0; field < kJournalFieldCount; ++field) {
        const std::optional<PimFieldSlot>& slot = m_layout.slots[size_t(field)];
        if (!slot)
            continue;
        const double rowTop = slot->rect.top() - 1 - labelHeight;
        firstRow = std::min(firstRow, int(std::lround(rowTop)));
        add(rows, rowTop);
        // The date cell and empty cells give only their row's top; their text has no inner lines
        // to break between.
        if (field == kFieldDate || slot->text.isEmpty())
            continue;
        const QRectF inner = CellTextRect(slot->rect);
        const PimCellText text(*slot, font, inner.width(), prefs.findColor(),
                               prefs.acronymColor());
        for (const PimCellText::Line& shown : text.lines()) {
            const QTextLine& line = shown.line;
            drawn.append({inner.top() + line.y(), inner.top() + line.y() + line.height()});
            // A line at y 0 starts at the cell's own row break, so only later lines give a break
            // inside the cell.
            if (line.y() > 0)
                add(lines, inner.top() + line.y());
        }
    }
    if (firstRow == std::numeric_limits<int>::max())
        return {}; // no field shown: nowhere to break
    // A cell beside several rows (the picture's, a tall one) is not cut
    // where those rows begin.
    const auto cutsALine = [&drawn](int at) {
        return std::any_of(drawn.begin(), drawn.end(), [at](const std::pair<double, double>& line) {
            // The half-point margin lets a break rounded onto a line's edge still count as falling
            // between lines.
            return line.first + 0.5 < at && at < line.second - 0.5;
        });
    };
    // The cells of the first row start within a label's height of each other.
    const int firstRowEnd = firstRow + int(std::ceil(labelHeight));
    rows.removeIf([firstRowEnd, &cutsALine](int at) { return at <= firstRowEnd || cutsALine(at); });
    lines.removeIf(cutsALine);
    // Fields are visited in field order, not from top to bottom, so both lists are sorted here.
    std::sort(rows.begin(), rows.end());
    std::sort(lines.begin(), lines.end());
    return {rows, lines};
}

bool PimDayView::focusBelongsToTheList() const {
    // Typing in a field outside the list (the search field re-lays the list
    // as the user types) keeps its focus.
    const QWidget* focused = window()->focusWidget();
    // With no focus widget at all, the current day may take focus too.
    return !focused || qobject_cast<const PimBaseEntryView*>(focused) ||
           qobject_cast<const PimScrollView*>(focused);
}

void PimDayView::releaseFields() {
    // Every slot becomes empty, so drawing, tool tips and page breaks see no field until the next
    // layout.
    m_layout.slots = {};
}

void PimDayView::reset() {
    // Deleted now, not when stopped (that is later), so the next day's
    // layout sets its triangle afresh.
    delete m_reveal;
    releaseFields();
    m_showAllFields = false;
    m_focusField = kNoFocusField;
}

// Ignored while a turn runs, so each turn flips the shown rows exactly once.
void PimDayView::revealAll() {
    if (m_reveal)
        return;
    // The rows change at once, without waiting for the turn.
    m_reveal =
        new MKDisclosureAnimation(Animation::shiftHeld() ? kSlowRevealSeconds : kRevealSeconds,
                                  Animation::Curve::Linear, this);
    m_reveal->setAnimationBlockingMode(Animation::BlockingMode::Nonblocking);
    // As delegate, the view receives each animation step through setDisclosurePosition.
    m_reveal->setDelegate(this);
    // When the turn ends the animation deletes itself, and the QPointer m_reveal then reads null,
    // so layoutEntry takes the triangle's position from m_showAllFields again.
    connect(m_reveal, &Animation::animationDidEnd, m_reveal, &QObject::deleteLater);
    // Flipped before the turn starts, because setDisclosurePosition reads the new state to pick
    // its direction.
    m_showAllFields = !m_showAllFields;
    m_reveal->startAnimation();
    // The new layout runs on the next pass of the event loop, not at the end of the animation.
    QTimer::singleShot(0, this, [this] { layoutAfterReveal(); });
}

void PimDayView::setDisclosurePosition(float position) {
    // The triangle turns down while the rows open and back while they close.
    m_disclosure.setFloatValue(m_showAllFields ? position : 1 - position);
    if (m_layout.slots[kSlotDisclosure])
        update(m_layout.slots[kSlotDisclosure]->rect.adjusted(-3, -3, 3, 3).toAlignedRect());
}

void PimDayView::layoutAfterReveal() {
    layoutEntry();
    update();
    // Posted after the new layout so the list can restack the days around this view's new height.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kLayoutEntriesNotification), this);
}

void PimDayView::layoutAfterSave() {
    const PimDateEntry* day = entry();
    // Acts only while a picture shows; forgetPicture clears the cached source, so loadPicture
    // reads the file even when its path and time are unchanged.
    if (m_picture.isNull() || !m_layout.slots[kSlotPictureColumn] || !day)
        return;
    forgetPicture();
    if (day->imagePath())
        loadPicture(*day->imagePath());
    invalidateField(kSlotPictureColumn);
}

void PimDayView::loadPicture(const QString& path) {
    // The cache key is the path together with the file's modification time; a change to either
    // makes the file be read again.
    std::pair<QString, QDateTime> source(path, QFileInfo(path).lastModified());
    if (m_pictureSource == source)
        return;
    QImageReader reader(path);
    // Applies the orientation stored in the image file, so rotated photos come out upright.
    reader.setAutoTransform(true);
    m_picture = reader.read();
    // The source is recorded even when reading fails, so an unreadable file is not tried again
    // until its path or time changes.
    m_pictureSource = std::move(source);
}

QImage PimDayView::pictureReadFrom(const QString& path) const {
    // Answers the cached image only if it came from this path and the file has not changed since;
    // otherwise it answers a null image.
    if (!m_pictureSource || m_pictureSource->first != path ||
        m_pictureSource->second != QFileInfo(path).lastModified())
        return {};
    return m_picture;
}

void PimDayView::forgetPicture() {
    m_picture = QImage();
    m_pictureSource.reset();
}

void PimDayView::redraw() {
    update();
}

void PimDayView::invalidateField(int field) {
    // Field numbers out of range and fields without a slot are ignored; the slot's rectangle is
    // widened to whole pixels.
    if (field >= 0 && field < kFieldSlotCount && m_layout.slots[size_t(field)])
        update(m_layout.slots[size_t(field)]->rect.toAlignedRect());
}

void PimDayView::forceAllDateRedisplay() {
    if (QWidget* container = parentWidget()) {
        // This view is among the direct children found, so it is redrawn too.
        for (PimDayView* view : container->findChildren<PimDayView*>(Qt::FindDirectChildrenOnly))
            view->update();
    }
}

void PimDayView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    DrawState state;
    state.printing = m_printing;
    // Both the application and the view's window must be active; otherwise drawDay uses its gray
    // inactive background.
    state.active = QGuiApplication::applicationState() == Qt::ApplicationActive && isActiveWindow();
    state.externalDrag = m_externalDrag;
    drawDay(painter, event->rect(), state);
}

QString PimDayView::labelForField(int field) const {
    const QString name = PimPrefController::sharedInstance().fieldName(field);
    if (field == kFieldDate)
        return HolidayName(dayIndex()).value_or(name);
    const bool fromCatalogue =
        (field == kFieldBooks && g_haveBookDatabase) ||
        ((field == kFieldMovies || field == kFieldVideos) && g_haveMovieDatabase);
    // For example, "Books" reads "[Books]" while the book database has been read.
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
    // The checks run in order: paper wins over a drag, a drag over the active state, and the
    // active state over the inactive gray.
    if (state.printing)
        background = prefs.entryBackColor();
    else if (state.externalDrag)
        background = kDragColor;
    else if (state.active)
        background = current ? prefs.selectionColor() : prefs.entryBackColor();
    else
        background = GrayColor(g_darkMode ? 5 : 2);
    painter.fillRect(area, background);

    if (state.active && current && !state.printing && !state.externalDrag && m_focusField >= 0 &&
        m_focusField < kFieldSlotCount && m_layout.slots[m_focusField]) {
        const QRectF r = m_layout.slots[m_focusField]->rect;
        // The highlight covers the cell, grown by 1 point on each side, and its label above.
        painter.fillRect(r.adjusted(-1, -1 - labelHeight, 1, 1), prefs.focusColor());
    }

    painter.setPen(QPen(GrayColor(4), 1));
    // The line lies on a half pixel, so a 1-pixel pen fills exactly the bottom row of pixels.
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));

    QColor textBack = prefs.textBackColor();
    // In dark mode a pure white text background gives way to the palette's base colour.
    if (g_darkMode && textBack == QColor(255, 255, 255))
        textBack = QGuiApplication::palette().color(QPalette::Base);
    const QFont labels = labelFont(state.printing);
    // The label's gray is picked by how light the day's background is.
    const QColor labelColor = GrayColor(IsLightFill(background) ? 7 : 1);

    for (int field = 0; field < kFieldSlotCount; ++field) {
        const std::optional<PimFieldSlot>& slot = m_layout.slots[size_t(field)];
        if (!slot)
            continue;
        drawSlot(painter, field, area, state, textBack);
        // The picture and weather columns and the triangle carry no label.
        if (field == kSlotPictureColumn || field == kSlotWeatherColumn || field == kSlotDisclosure)
            continue;
        const QRectF labelRect = LabelRectForField(slot->rect, labelHeight);
        if (!labelRect.intersects(area))
            continue;
        // Paper cuts a label with printedLabel, which keeps at least one letter; the screen uses
        // Qt's plain elision.
        const QString label =
            state.printing ? printedLabel(labelForField(field), labels, labelRect.width())
                           : QFontMetricsF(labels).elidedText(labelForField(field), Qt::ElideRight,
                                                              labelRect.width());
        painter.setFont(labels);
        painter.setPen(labelColor);
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    }
}

void PimDayView::drawSlot(QPainter& painter, int field, const QRectF& area, const DrawState& state,
                          const QColor& textBack) const {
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
    // The pull-down is not printed, and its room is the text's on paper.
    if (field == kFieldFlags && !state.printing)
        r.setRight(PopupRectForField(r).left() - 3);

    const QRectF inner = CellTextRect(r);
    const bool lightFill = IsLightFill(fill);
    if (field == kFieldDate) {
        // Drawn from a copy, so this const method can set the dark background without changing
        // m_dateCell.
        PimDateTextCell cell = m_dateCell;
        cell.setDarkBackground(!lightFill);
        cell.drawInteriorWithFrame(painter, inner);
        return;
    }
    // The palette's text colour is used only when the fill's lightness agrees with the mode. A
    // light fill in dark mode, or a dark fill in light mode, gets a gray chosen by the fill.
    const QColor color = lightFill == g_darkMode ? GrayColor(lightFill ? 7 : 1)
                                                 : QGuiApplication::palette().color(QPalette::Text);
    const QFont font = DayTextFont(state.printing);
    drawCellText(painter, inner, slot, font, color,
                 state.printing ? std::optional<QRectF>(area) : std::nullopt);
}

void PimDayView::drawPictureColumn(QPainter& painter, const QRectF& r,
                                   const DrawState& state) const {
    painter.fillRect(r, state.externalDrag ? kDragColor : GrayColor(g_darkMode ? 5 : 1));
    // The picture is kept 1 point inside the filled column.
    const QRectF inside = r.adjusted(1, 1, -1, -1);
    if (!m_picture.isNull()) {
        QRectF target(QPointF(), m_picture.size());
        if (state.printing) {
            // On paper the picture keeps its proportions exactly, where the
            // screen rounds each side to whole pixels; it stands at the top
            // of its day, as a tall day may go on over the next page.
            const double scale =
                std::min({1.0, inside.width() / target.width(), inside.height() / target.height()});
            target.setSize(target.size() * scale);
            target.moveTopLeft(
                QPointF(inside.x() + (inside.width() - target.width()) / 2, inside.top()));
        } else {
            CenterRectangle(target, inside);
        }
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture);
        painter.restore();
        return;
    }
    // "No Picture" is a hint for the screen; paper shows nothing there.
    if (state.printing || !PimPrefController::sharedInstance().showEmptyPicture())
        return;
    QFont font = g_systemFont;
    SetFontPointSize(font, kNoPictureFontSize);
    const QString text = QStringLiteral("No Picture");
    const QSizeF size = SizeOfTextInFont(text, font);
    // Rounded down to whole points so the hint is drawn on the pixel grid.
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
    // Only the set bits are drawn, in bit order, stacked from the column's top with no gaps. For
    // example, mask 0b101 draws bit 0 at the top and bit 2 one symbol below it.
    for (int bit = 0; bit < kWeatherSymbolCount; ++bit) {
        if (!(mask & (uint64_t(1) << bit)))
            continue;
        DrawWeatherSymbol(painter, bit, QRectF(r.x(), y, kWeatherSymbolSize, kWeatherSymbolSize));
        y += kWeatherSymbolSize;
    }
}
