// The picture grid's geometry, drawing, selection, mouse and keys; its drag
// out, drops and paste are in MKPictureCollectionDrag.cpp.
#include "pictures/MKPictureCollection.h"

#include "Kolor.h"
#include "MKKernel.h"
#include "MKTextHelpers.h"
#include "alerts/MKPopoverBaseVC.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// Used whenever there is no delegate or the delegate answers no size for
// pictureCollectionImageSize; it is also each cell's height.
constexpr double kDefaultImageSize = 120;
constexpr double kGap = 10;
// Offsets the whole grid from the view's top-left corner. It is also how far each cell's frame
// reaches beyond the cell, and that frame is the area that gets the selection highlight and is
// repainted.
constexpr double kMargin = 5;
// A badge is never drawn larger than this square, and it shrinks further when the cell is narrower
// or shorter.
constexpr int kBadgeSide = 16;
const QString kPasteAction = QStringLiteral("paste:");

// Converts an index to the signed values that extendTo and move work with, where -1 stands for the
// first or last index of an empty selection.
int32_t asInt32(uint64_t value) {
    return int32_t(value);
}

} // namespace

// The size at which a picture or badge is placed, unscaled, in its cell; paintEvent then centres
// it.
QSizeF MKPictureCollection::pointSize(const MKImage& image) {
    MKImage copy = image;
    return copy.size();
}

MKPictureCollection::MKPictureCollection(MKPictureCollectionDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_delegate(delegate) {
    // Strong focus lets the grid take the arrow, Home, End and page keys handled in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole dirty rect with the background before drawing, so Qt need not
    // clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_dragStartTimer.setSingleShot(true);
    // A plain press on a picture in a mutable grid starts this timer. If it fires before the mouse
    // moves, startExternalDrag runs; moving first stops it in mouseDragged.
    m_dragStartTimer.setInterval(kDragDelayMs);
    connect(&m_dragStartTimer, &QTimer::timeout, this, [this] { startExternalDrag(); });
    setActionHandler(kPasteAction, [this](QObject*) { paste(); });
    setUp();
}

// Only the cached flags are refreshed here; the frame and selection keep their state until
// layoutFrame or reloadData runs.
void MKPictureCollection::setDelegate(MKPictureCollectionDelegate* delegate) {
    m_delegate = delegate;
    setUp();
}

void MKPictureCollection::setUp() {
    // These answers are cached and used by the mouse, keys and layout. An empty last cell is only
    // asked for when the grid is mutable, and drops are only accepted then.
    m_mutable = m_delegate && m_delegate->pictureCollectionIsMutable(this);
    m_allowMultiple = m_delegate && m_delegate->pictureCollectionAllowsMultipleSelection(this);
    m_requireEmptyLastCell = m_mutable && m_delegate->pictureCollectionRequireEmptyLastCell(this);
    // Cleared so that dragTypes rebuilds the list for the new mutable flag the next time it is
    // asked.
    m_dragTypes.reset();
    setAcceptDrops(m_mutable);
}

const QStringList& MKPictureCollection::dragTypes() const {
    // Built lazily, once per setUp: a mutable grid takes the pasteboard's image types plus the
    // file list type, and a fixed grid takes none.
    if (!m_dragTypes)
        m_dragTypes =
            m_mutable ? PasteboardImageTypes() + QStringList{QString::fromLatin1(kFileListMimeType)}
                      : QStringList();
    return *m_dragTypes;
}

double MKPictureCollection::imageSize() const {
    // The const_cast is needed because the delegate's methods take a non-const collection.
    const std::optional<double> size =
        m_delegate ? m_delegate->pictureCollectionImageSize(const_cast<MKPictureCollection*>(this))
                   : std::nullopt;
    return size.value_or(kDefaultImageSize);
}

uint64_t MKPictureCollection::pictureCount() const {
    return m_delegate
               ? m_delegate->numberOfPicturesInCollection(const_cast<MKPictureCollection*>(this))
               : 0;
}

QAbstractScrollArea* MKPictureCollection::enclosingScrollArea() const {
    // The grid counts as scrolled only when its parent is the viewport of a QAbstractScrollArea.
    // Being nested deeper inside one does not count, and the area must report that same widget as
    // its viewport.
    QWidget* viewport = parentWidget();
    if (!viewport)
        return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(viewport->parentWidget());
    return area && area->viewport() == viewport ? area : nullptr;
}

void MKPictureCollection::followScrollArea() {
    QAbstractScrollArea* area = enclosingScrollArea();
    QObject* viewport = area ? area->viewport() : nullptr;
    // Returning early when the viewport has not changed keeps the filter from being installed
    // twice on the same viewport.
    if (viewport == m_followedViewport)
        return;
    if (m_followedViewport)
        m_followedViewport->removeEventFilter(this);
    m_followedViewport = viewport;
    if (viewport)
        viewport->installEventFilter(this);
}

double MKPictureCollection::usableWidth() const {
    const QAbstractScrollArea* area = enclosingScrollArea();
    if (!area)
        return width();
    // Room for a vertical scroll bar is always kept, whether or not one shows. Example: a 400-wide
    // viewport with a 15-point bar extent gives 400 - 2 - 15 = 383.
    return area->viewport()->width() - 2 - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

MKPictureCollection::GridSize MKPictureCollection::gridSize() const {
    const double size = imageSize();
    const uint64_t count = pictureCount();
    GridSize grid;
    // Columns are the whole number of pitches (image size plus gap) that fit the usable width,
    // with at least one. Example: 383 / 130 = 2.94, so 2 columns.
    const auto columns = uint64_t(std::max(1.0, std::trunc(usableWidth() / (size + kGap))));
    // Rounds up. With 2 columns, 5 pictures need 3 rows. With 4 pictures and a required empty last
    // cell, 4 % 2 == 0 adds a third row for that cell, and 0 pictures still get one row.
    uint64_t rows = (count + columns - 1) / columns;
    if (m_requireEmptyLastCell && count % columns == 0)
        ++rows;
    grid.columns = double(columns);
    grid.rows = double(rows);
    // The cell width comes from the view's current width, not the usable width. Example: width 383
    // with 2 columns gives floor((383 - 20) / 2) = 181.
    grid.cell = QSizeF(std::floor((width() - kGap * grid.columns) / grid.columns), size);
    return grid;
}

QRectF MKPictureCollection::rectForPicture(uint64_t index) const {
    const GridSize grid = gridSize();
    const auto columns = uint64_t(grid.columns);
    // Example: with 2 columns and 181x120 cells, index 3 sits in column 1, row 1, at x = 191 + 5 =
    // 196 and y = 130 + 5 = 135.
    return QRectF((grid.cell.width() + kGap) * double(index % columns) + kMargin,
                  (grid.cell.height() + kGap) * double(index / columns) + kMargin,
                  grid.cell.width(), grid.cell.height());
}

int64_t MKPictureCollection::indexForPoint(const QPointF& point) const {
    if (point.x() < 0 || point.y() < 0)
        return -1;
    const GridSize grid = gridSize();
    const auto columns = uint64_t(grid.columns);
    // The column is clamped to the last one, so a point in the slack right of the last column
    // still finds that column. A point in a gap belongs to the cell left of it or above it.
    const uint64_t column = std::min(uint64_t(point.x() / (grid.cell.width() + kGap)), columns - 1);
    const auto row = uint64_t(point.y() / (grid.cell.height() + kGap));
    const uint64_t index = row * columns + column;
    // Points past the last picture, including the empty last cell, give -1.
    return index < pictureCount() ? int64_t(index) : -1;
}

QRectF MKPictureCollection::visibleRect() const {
    const QAbstractScrollArea* area = enclosingScrollArea();
    if (!area)
        return QRectF(rect());
    // Maps the viewport's origin into this widget's coordinates and clips the result to the
    // widget, giving the part now scrolled into view.
    return QRectF(QRect(mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size()))
        .intersected(QRectF(rect()));
}

QRectF MKPictureCollection::focusRingRect() const {
    const QAbstractScrollArea* area = enclosingScrollArea();
    if (!area)
        return QRectF(rect());
    // Covers the whole scroll area, frame included, in this widget's coordinates.
    return QRectF(QRect(mapFrom(area, QPoint(0, 0)), area->size()));
}

void MKPictureCollection::layoutFrame() {
    followScrollArea();
    // The badge answer is cached here, so paintEvent sees a changed answer only after the next
    // layout.
    m_canBadgeImage = m_delegate && m_delegate->answersBadges();
    const QAbstractScrollArea* area = enclosingScrollArea();
    const float visibleHeight = area ? float(area->viewport()->height()) : float(height());
    const double width = usableWidth();
    // The rows follow from the usable width, so the view takes that width first.
    resize(int(width), height());
    // One pitch per row plus a point. Example: 3 rows of 120-point images give 391. The view is
    // never shorter than the visible area, so the background fills the viewport.
    const float gridHeight = float((imageSize() + kGap) * gridSize().rows + 1);
    resize(int(width), int(std::max(visibleHeight, gridHeight)));
    update();
}

void MKPictureCollection::reloadData() {
    layoutFrame();
    // The new selection does not reach the delegate: pictureCollectionSelectionChanged is not
    // called here.
    m_selection.clear();
    const double rows = gridSize().rows;
    // Picture 0 is selected when the row count is above zero, taking one away first whenever an
    // empty last cell is required.
    if ((m_requireEmptyLastCell ? rows - 1 : rows) > 0) {
        m_selection.insert(0);
        ensureSelectionVisible();
    }
}

bool MKPictureCollection::event(QEvent* event) {
    // When the grid is reparented, the resize filter moves to the new scroll area's viewport.
    if (event->type() == QEvent::ParentChange)
        followScrollArea();
    return QWidget::event(event);
}

bool MKPictureCollection::eventFilter(QObject* watched, QEvent* event) {
    // A resized scroll area lays the grid out again and keeps the selection.
    if (watched == m_followedViewport && event->type() == QEvent::Resize)
        layoutFrame();
    // The base answer is passed on, so the viewport still gets its own resize.
    return QWidget::eventFilter(watched, event);
}

void MKPictureCollection::scrollTo(double y) {
    QAbstractScrollArea* area = enclosingScrollArea();
    if (!area)
        return;
    // Horizontal scrolling is always reset, since the grid is laid out to the usable width.
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(int(y));
}

void MKPictureCollection::ensureSelectionVisible() {
    if (m_selection.empty())
        return;
    const QRectF visible = visibleRect();
    // Nothing scrolls if any selected picture is already wholly in view.
    for (const uint64_t index : m_selection) {
        if (visible.contains(rectForPicture(index)))
            return;
    }
    const QRectF cell =
        rectForPicture(*m_selection.begin()).adjusted(-kMargin, -kMargin, kMargin, kMargin);
    const double visibleHeight = visible.height();
    // When the lowest selected cell, margin included, ends within one visible height of the top,
    // scrolling to the top shows it.
    if (visibleHeight >= cell.bottom()) {
        scrollTo(0);
        return;
    }
    // Lands the picture about halfway down the visible area.
    const float half = std::max(0.0f, float(std::floor(visibleHeight / cell.height()) - 1) * 0.5f);
    // Example: a 400-point visible height and 130-point framed cells give floor(400 / 130) - 1 =
    // 2, then 1 after halving, so one row shows above. The result is capped so the view never
    // scrolls past its bottom.
    const auto rowsAbove = uint64_t(half);
    const double y =
        std::min(cell.top() - double(rowsAbove) * cell.height(), height() - visibleHeight);
    scrollTo(y);
}

void MKPictureCollection::invalidatePicture(uint64_t index) {
    // Grows the cell by the margin so that the selection frame is repainted as well.
    update(rectForPicture(index).adjusted(-kMargin, -kMargin, kMargin, kMargin).toAlignedRect());
}

void MKPictureCollection::selectIndex(uint64_t index) {
    m_selection = {index};
    ensureSelectionVisible();
    update();
    // The delegate hears of the change here, unlike in selectIndexes.
    if (m_delegate)
        m_delegate->pictureCollectionSelectionChanged(this);
}

void MKPictureCollection::selectIndexes(const std::set<uint64_t>& indexes) {
    m_selection.clear();
    if (!indexes.empty()) {
        // Asks the delegate afresh rather than using the cached flag. When only one may be
        // selected, the lowest index is kept.
        if (m_delegate && m_delegate->pictureCollectionAllowsMultipleSelection(this))
            m_selection = indexes;
        else
            m_selection.insert(*indexes.begin());
    } else if (pictureCount() > 0) {
        // An empty set still selects picture 0 when there are any pictures.
        m_selection.insert(0);
    }
    update();
    ensureSelectionVisible();
}

void MKPictureCollection::extendSelectionFrom(uint64_t from, uint64_t to) {
    // Flips each index in [from, to). Example: {2, 3} with from 3 and to 5 removes 3 and adds 4,
    // giving {2, 4}.
    for (uint64_t index = from; index < to; ++index) {
        if (!m_selection.erase(index))
            m_selection.insert(index);
    }
    // The picture where the drag or click began is put back, so toggling never drops it.
    if (m_firstClick >= 0)
        m_selection.insert(uint64_t(m_firstClick));
    update();
    ensureSelectionVisible();
}

void MKPictureCollection::toggle(int32_t from, int32_t to) {
    // A negative start, such as the -1 of an empty selection, flips nothing.
    if (from < 0)
        return;
    extendSelectionFrom(uint64_t(from), uint64_t(int64_t(to)));
}

void MKPictureCollection::extendTo(int32_t anchor, int32_t end) {
    // Treats the selection as the run from its lowest to its highest index and flips only the
    // difference from the run between anchor and end.
    const int32_t first = m_selection.empty() ? -1 : asInt32(*m_selection.begin());
    const int32_t last = m_selection.empty() ? -1 : asInt32(*m_selection.rbegin());
    const int32_t afterLast = last + 1;
    // Example: {2, 3} with anchor 2 and end 6 flips 4 and 5, giving {2..5}. A later extendTo(2, 4)
    // flips 4 and 5 back.
    if (anchor <= end) {
        if (anchor > first)
            toggle(first, anchor);
        if (afterLast < end)
            toggle(afterLast, end);
        else if (end < afterLast)
            toggle(end, afterLast);
    } else {
        // Example: {3, 4} with anchor 5 and end 1 leaves the top alone and flips 1 and 2, giving
        // {1..4}.
        if (afterLast > anchor)
            toggle(anchor, afterLast);
        if (end < first)
            toggle(end, first);
        else if (first < end)
            toggle(first, end);
    }
}

void MKPictureCollection::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    // m_externalDragging turns the whole background yellow.
    const QColor background = m_externalDragging ? QColor(255, 255, 147)
                              : g_darkMode       ? GrayColor(4)
                                                 : GrayColor(1);
    painter.fillRect(area, background);
    // Drawing starts at the picture under the dirty rect's top-left. When that point is past the
    // last picture, nothing but the background is drawn.
    const int64_t start = indexForPoint(area.topLeft());
    if (start < 0 || !m_delegate)
        return;
    const uint64_t count = pictureCount();
    const GridSize grid = gridSize();
    const auto columns = uint64_t(grid.columns);
    for (auto index = uint64_t(start); index < count; ++index) {
        QRectF cell = rectForPicture(index);
        // The last column's cell reaches to the right edge less the margin, so its highlight
        // covers the slack.
        if (index % columns == columns - 1)
            cell.setWidth(width() - cell.x() - kMargin);
        const QRectF frame = cell.adjusted(-kMargin, -kMargin, kMargin, kMargin);
        // Indexes run row by row, so once a frame starts below the dirty rect, every later frame
        // does too.
        if (frame.top() > area.bottom() + 1)
            break;
        if (!frame.intersects(QRectF(area)))
            continue;
        const bool selected = m_selection.count(index) != 0;
        if (selected)
            painter.fillRect(frame, palette().color(QPalette::Highlight));
        // Selected pictures draw slightly see-through over the highlight. Opacity is reset after
        // each cell.
        painter.setOpacity(selected ? 0.9 : 1.0);
        if (const MKImage* picture = m_delegate->pictureAtIndex(this, index)) {
            QRectF fitted(QPointF(0, 0), pointSize(*picture));
            CenterRectangle(fitted, cell);
            picture->drawInRectNormally(painter, fitted);
        }
        if (m_canBadgeImage) {
            if (const MKImage* badge = m_delegate->badgeForPictureAtIndex(this, index)) {
                // The badge fits a square no larger than 16 points or the cell's smaller side, and
                // is then pinned to the cell's bottom-right corner.
                const double side = std::min<double>(
                    {std::trunc(cell.width()), std::trunc(cell.height()), double(kBadgeSide)});
                QRectF fitted(QPointF(0, 0), pointSize(*badge));
                CenterRectangle(fitted, QRectF(0, 0, side, side));
                fitted.moveTo(cell.right() - fitted.width(), cell.bottom() - fitted.height());
                badge->drawInRectNormally(painter, fitted);
            }
        }
        painter.setOpacity(1.0);
    }
}

void MKPictureCollection::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The scroll area is repainted too, so anything it draws for focus follows the change.
    if (QAbstractScrollArea* area = enclosingScrollArea())
        area->update();
    update();
}

void MKPictureCollection::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (QAbstractScrollArea* area = enclosingScrollArea())
        area->update();
    update();
}

void MKPictureCollection::stopDragTimer() {
    m_dragStartTimer.stop();
    // The stored press point is dropped with the timer.
    m_dragEvent.reset();
}

void MKPictureCollection::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Qt sends a press before the double-click event, so a double click runs mouseDown with 1 and
    // then with 2.
    mouseDown(event->position(), event->modifiers(), 1);
}

void MKPictureCollection::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    mouseDown(event->position(), event->modifiers(), 2);
}

void MKPictureCollection::mouseMoveEvent(QMouseEvent* event) {
    // Only moves with the left button held count as drags.
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(event->position());
}

void MKPictureCollection::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    mouseUp();
}

void MKPictureCollection::mouseDown(const QPointF& where, Qt::KeyboardModifiers modifiers,
                                    int clickCount) {
    // A click outside every picture clears the anchor and leaves the selection as it was.
    const QPointF point(std::floor(float(where.x())), std::floor(float(where.y())));
    m_clickOnSelected = false;
    m_firstClick = indexForPoint(point);
    if (m_firstClick < 0) {
        m_anchor = -1;
        return;
    }
    stopDragTimer();
    const auto clicked = uint64_t(m_firstClick);
    if (clickCount == 1 && (modifiers & Qt::ControlModifier)) {
        // A Ctrl-click toggles one picture. Clearing m_firstClick keeps a following drag from
        // changing anything, and the last selected picture cannot be removed.
        m_firstClick = -1;
        if (m_selection.count(clicked)) {
            if (m_selection.size() > 1)
                m_selection.erase(clicked);
        } else {
            if (!m_allowMultiple)
                m_selection.clear();
            m_selection.insert(clicked);
        }
        update();
    } else if (clickCount == 1 && (modifiers & Qt::ShiftModifier) && !m_selection.empty() &&
               m_allowMultiple) {
        // A Shift-click extends the run to the clicked picture. Example: {2, 3} and a click on 6
        // give anchor 2 and {2..6}, while a click on 0 gives anchor 4 and {0..3}.
        const uint64_t first = *m_selection.begin();
        const uint64_t last = *m_selection.rbegin();
        if (clicked >= first) {
            m_anchor = asInt32(first);
            extendSelectionFrom(last + 1, clicked + 1);
            m_firstClick = int64_t(first);
        } else {
            m_anchor = asInt32(last + 1);
            extendSelectionFrom(clicked, first);
            m_firstClick = int64_t(last);
        }
    } else if (clickCount == 1) {
        if (m_allowMultiple)
            m_anchor = asInt32(clicked);
        update();
        // A click on a selected picture keeps the selection, so that several
        // pictures can be dragged.
        if (!m_selection.count(clicked))
            m_selection = {clicked};
        // Only a mutable grid arms the external drag, remembering where the press landed.
        if (m_mutable) {
            m_dragStartTimer.start();
            m_dragEvent = point;
        }
        // Set on every plain click, not just one on a selected picture; mouseUp uses it to
        // collapse the selection.
        m_clickOnSelected = true;
    } else if (clickCount == 2 && !m_selection.empty() && m_delegate) {
        // A double click reaches the delegate only while something is selected.
        m_delegate->pictureCollectionDoubleClick(this);
    }
}

void MKPictureCollection::mouseDragged(const QPointF& where) {
    // Moving before the timer fires cancels the external drag and collapses the selection to the
    // pressed picture. A single-selection grid then stops following this drag.
    if (m_dragStartTimer.isActive()) {
        stopDragTimer();
        if (m_firstClick >= 0)
            m_selection = {uint64_t(m_firstClick)};
        if (!m_allowMultiple)
            m_firstClick = -1;
    }
    if (m_firstClick < 0)
        return;
    const QPointF point(std::floor(float(where.x())), std::floor(float(where.y())));
    const auto count = int64_t(pictureCount());
    const int64_t under = indexForPoint(point);
    // Outside every picture the drag counts as reaching past the last one, so it extends to the
    // end.
    const int64_t picture = under < 0 ? count : under;
    int64_t end = picture;
    if (m_allowMultiple) {
        // Forward ends are exclusive. Example: anchor 2 over picture 5 gives extendTo(2, 6), and
        // over picture 0 gives {0, 1, 2}.
        end = std::min(picture >= m_anchor ? picture + 1 : picture, count);
        extendTo(m_anchor, int32_t(end));
    } else if (picture < count) {
        m_selection = {uint64_t(picture)};
        update();
        ensureSelectionVisible();
    }
    // Any movement away from the pressed picture stops mouseUp from collapsing the selection.
    if (end != m_firstClick)
        m_clickOnSelected = false;
}

void MKPictureCollection::mouseUp() {
    stopDragTimer();
    // A plain click on a picture within a multiple selection, with no drag, collapses the
    // selection to that picture only on release, so that the pictures can still be dragged
    // together.
    if (m_allowMultiple && m_clickOnSelected && m_firstClick >= 0 && m_selection.size() != 1) {
        m_selection = {uint64_t(m_firstClick)};
        update();
    }
    // The delegate is told on every release, even when the selection is unchanged.
    if (m_delegate)
        m_delegate->pictureCollectionSelectionChanged(this);
}

void MKPictureCollection::keyPressEvent(QKeyEvent* event) {
    // Popovers close on any key, including the keys passed on to the parent.
    MKPopoverBaseVC::closePopovers();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        move(Move::Left, shift);
        break;
    case Qt::Key_Right:
        move(Move::Right, shift);
        break;
    case Qt::Key_Up:
        move(Move::Up, shift);
        break;
    case Qt::Key_Down:
        move(Move::Down, shift);
        break;
    case Qt::Key_Home:
        move(Move::Beginning, shift);
        break;
    case Qt::Key_End:
        move(Move::End, shift);
        break;
    case Qt::Key_PageUp:
        scrollPage(-1);
        break;
    case Qt::Key_PageDown:
        scrollPage(1);
        break;
    default:
        // Return, Escape, Enter and every other key belong to the parent.
        event->ignore();
        return;
    }
    event->accept();
}

void MKPictureCollection::move(Move direction, bool modify) {
    const uint64_t count = pictureCount();
    if (count == 0)
        return;
    // Shift keeps one end of the run as the anchor and moves the other. Example: {2, 3} with Right
    // gives anchor 2 and end 5, giving {2, 3, 4}; with Left it gives anchor 4 and end 1, giving
    // {1, 2, 3}.
    if (modify && m_allowMultiple) {
        const auto n = asInt32(count);
        const int32_t first = m_selection.empty() ? -1 : asInt32(*m_selection.begin());
        const int32_t last = m_selection.empty() ? -1 : asInt32(*m_selection.rbegin());
        const auto columns = int32_t(gridSize().columns);
        int32_t end = 0;
        switch (direction) {
        case Move::Left:
            m_anchor = last + 1;
            end = std::max(0, first - 1);
            break;
        case Move::Right:
            m_anchor = first;
            end = std::min(n, last + 2);
            break;
        case Move::Up:
            m_anchor = last + 1;
            end = std::max(0, first - columns);
            break;
        case Move::Down:
            m_anchor = first;
            end = std::min(n, last + 1 + columns);
            break;
        case Move::Beginning:
            m_anchor = last + 1;
            end = 0;
            break;
        case Move::End:
            m_anchor = first;
            end = n;
            break;
        }
        // Cleared so that extendSelectionFrom does not put an old click back.
        m_firstClick = -1;
        extendTo(m_anchor, end);
        ensureSelectionVisible();
        return;
    }
    if (m_selection.empty()) {
        // With nothing selected, the backward moves pick picture 0 and the others pick the last
        // one.
        const bool toStart =
            direction == Move::Left || direction == Move::Up || direction == Move::Beginning;
        selectIndex(toStart ? 0 : count - 1);
        return;
    }
    const uint64_t size = m_selection.size();
    const uint64_t first = *m_selection.begin();
    const uint64_t last = *m_selection.rbegin();
    const auto columns = uint64_t(gridSize().columns);
    // At the edge a single picture is only scrolled into view; several
    // collapse to the one at that edge.
    const auto atEdge = [&](uint64_t edge) {
        // A single picture at the edge stays selected and only scrolls into view; a wider
        // selection collapses to the picture at that edge.
        if (size == 1)
            ensureSelectionVisible();
        else
            selectIndex(edge);
    };
    switch (direction) {
    case Move::Left:
        first > 0 ? selectIndex(first - 1) : atEdge(0);
        break;
    case Move::Right:
        last + 1 < count ? selectIndex(last + 1) : atEdge(last);
        break;
    case Move::Up:
        // From the first row the selection goes to picture 0, and only from picture 0 itself does
        // the edge rule apply.
        if (first >= columns)
            selectIndex(first - columns);
        else if (first > 0)
            selectIndex(0);
        else
            atEdge(0);
        break;
    case Move::Down:
        // From a short last row a move down jumps to the last picture.
        last < count - 1 ? selectIndex(std::min(count - 1, last + columns)) : atEdge(count - 1);
        break;
    case Move::Beginning:
        size == 1 && first == 0 ? ensureSelectionVisible() : selectIndex(0);
        break;
    case Move::End:
        size == 1 && last == count - 1 ? ensureSelectionVisible() : selectIndex(count - 1);
        break;
    }
}

void MKPictureCollection::scrollPage(int direction) {
    const QRectF visible = visibleRect();
    const double pitch = imageSize() + kGap;
    // A page is the number of whole rows that fit the visible height. Example: 400 / 130 gives 3
    // rows, so a page is 390; the scroll bar keeps the new value within its range.
    const double page = std::trunc(visible.height() / pitch) * pitch;
    QAbstractScrollArea* area = enclosingScrollArea();
    if (!area)
        return;
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(int(visible.top() + direction * page));
}
