// Customizing a toolbar: beginning and ending, the wiggle, rebuilding the
// tool set, following other toolbars of the same identifier, and the drags
// that move, add and remove tools.
#include "Defaults.h"
#include "MKFocusNewsHold.h"
#include "MKNotFound.h"
#include "MKTextHelpers.h"
#include "toolbar/MKToolbarEditView.h"
#include "toolbar/MKToolbarSearchField.h"
#include "toolbar/MKToolbarSegments.h"
#include "toolbar/MKToolbarView.h"
#include "NotificationQueue.h"

#include <QBitmap>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Keys within the toolbar's stored preference map, written by customizationComplete and read back
// by customized.
const QString kDisplayModeKey = QStringLiteral("TB Display Mode");
const QString kIsShownKey = QStringLiteral("TB Is Shown");
const QString kIdentifiersKey = QStringLiteral("TB Item Identifiers");

// The two space kinds may appear many times, so they are never matched to an existing tool by
// identifier.
bool isSpace(const QString& identifier) {
    return identifier == QLatin1String(kFlexibleSpaceItem) ||
           identifier == QLatin1String(kSpaceItem);
}

// The cursor of a tool dragged off the toolbar: a puff that says it will go.
QPixmap disappearingItemCursor() {
    // A 24 by 24 one-bit image, cleared to color0, with a 2-pixel circle and an X inside it drawn
    // in color1.
    QBitmap bitmap(24, 24);
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    painter.setPen(QPen(Qt::color1, 2));
    painter.drawEllipse(QRectF(3, 3, 18, 18));
    painter.drawLine(QPointF(7, 7), QPointF(17, 17));
    painter.drawLine(QPointF(17, 7), QPointF(7, 17));
    return bitmap;
}

// The payload is the identifier in UTF-8 under the toolbar mime type, as beginToolDrag writes it.
QString dragValue(const QMimeData* data) {
    return QString::fromUtf8(data->data(QString::fromLatin1(kToolbarDragMimeType)));
}

// Gives the keyboard to the first widget of `window` that takes it from the
// Tab key, as a newly opened window does.
void focusInitialWidget(QWidget* window) {
    // Walks the focus chain from the window until it comes back round to it; if no widget
    // qualifies, focus is left as it is.
    for (QWidget* widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace

MKToolbarEditView* MKToolbarView::customizingView() const {
    return m_customizingView;
}

// Shows the toolbar if it is hidden and forces icon-and-text mode, keeping the previous mode in
// m_originalDisplayMode.
void MKToolbarView::customizeToolbar() {
    if (!m_isVisible)
        toggleToolbar();
    m_originalDisplayMode = m_displayMode;
    if (m_displayMode != IconAndText)
        updateDisplayMode(IconAndText, false);
    // Each view tool gets a still image and its widget is hidden, so while customizing it is drawn
    // and dragged as a picture.
    for (ToolbarTool& tool : m_tools) {
        if (tool.toolType == ToolbarTool::View) {
            createImageOfViewTool(tool);
            if (tool.view)
                tool.view->hide();
        }
    }
    m_delegate->customizationWillBeginForToolbar(this);
    m_customizing = true;
    m_wiggleIndex = 0;
    // No drag is under way when a session starts.
    m_dragToIndex = m_dragFromIndex = kNotFound;
    m_panelMovedFromIndex = kNotFound;
    // The timer is made once and reused across sessions. At 100 ms it advances m_wiggleIndex ten
    // times a second, and it stops itself on the first tick after customizing ends.
    if (!m_wiggleTimer) {
        m_wiggleTimer = new QTimer(this);
        m_wiggleTimer->setInterval(100);
        connect(m_wiggleTimer, &QTimer::timeout, this, &MKToolbarView::wiggleTimerFired);
    }
    m_wiggleTimer->start();
    m_toolsetChanged = false;
    // The keyboard mark starts on the first tool, or on none when the toolbar is empty.
    m_markedTool = m_tools.isEmpty() ? kNotFound : 0;
    // A new edit panel for each session; customizationComplete detaches it and deletes it later.
    m_customizingView = new MKToolbarEditView(this);
    updateLayout();
}

// Moves the mark by step, clamped to the tools. With 5 tools and the mark at 3, a step of +4 gives
// 4 and a step of -9 gives 0. With no mark, counting starts from 0.
void MKToolbarView::markTool(int step) {
    if (!m_customizing || m_tools.isEmpty())
        return;
    const int64_t from = m_markedTool == kNotFound ? 0 : int64_t(m_markedTool);
    m_markedTool = uint64_t(std::clamp<int64_t>(from + step, 0, m_tools.size() - 1));
    update();
}

// Moves the marked tool itself and carries the mark along. At 0, a step of -1 clamps to 0 and
// nothing happens; at 2, a step of +1 moves the tool to 3 and marks the set as changed.
void MKToolbarView::moveMarkedTool(int step) {
    if (!m_customizing || m_markedTool >= uint64_t(m_tools.size()))
        return;
    const int64_t to = std::clamp<int64_t>(int64_t(m_markedTool) + step, 0, m_tools.size() - 1);
    if (to == int64_t(m_markedTool))
        return;
    m_tools.move(int(m_markedTool), int(to));
    m_markedTool = uint64_t(to);
    m_toolsetChanged = true;
    updateLayout();
}

void MKToolbarView::wiggleTimerFired() {
    if (m_customizing)
        ++m_wiggleIndex;
    else
        m_wiggleTimer->stop();
    update();
}

// Paints a view tool's widget into an image the size of its rect. The old image is dropped first,
// so if the image or its painting can't be started, the tool has none.
void MKToolbarView::createImageOfViewTool(ToolbarTool& tool) {
    if (!tool.view)
        return;
    tool.customizingImage.reset();
    auto image = MKImage::createWithSize(tool.rect.size());
    if (!image)
        return;
    {
        // The block ends the ImageFocus before the image is moved into the tool.
        ImageFocus focus(*image);
        if (!focus.isActive())
            return;
        QWidget* view = tool.view;
        // A segmented control paints itself with its text shifted for the image, then switches
        // that back off.
        if (auto* segments = qobject_cast<MKToolbarSegments*>(view)) {
            segments->setShiftTextForImage(true);
            segments->paintInto(focus.painter());
            segments->setShiftTextForImage(false);
        } else if (auto* field = qobject_cast<MKToolbarSearchField*>(view)) {
            // A search field is pictured empty. Its text and placeholder are cleared, with signals
            // blocked so no change is reported, and focus is taken off it; afterward the text
            // comes back and the placeholder is set to "Search".
            const QString text = field->text();
            field->blockSignals(true);
            field->clearFocus();
            field->setText(QString());
            field->setPlaceholderText(QString());
            view->render(&focus.painter(), QPoint(), QRegion(), QWidget::DrawChildren);
            field->setPlaceholderText(QStringLiteral("Search"));
            field->setText(text);
            field->blockSignals(false);
        } else {
            view->render(&focus.painter(), QPoint(), QRegion(), QWidget::DrawChildren);
        }
    }
    tool.customizingImage = std::shared_ptr<MKImage>(std::move(image));
}

// Fills tool for an identifier while customizing. A non-space tool the toolbar already has is
// copied; otherwise setupItem makes one, and a new view tool gets an image and a hidden widget, as
// in customizeToolbar. Returns false only when setupItem fails.
bool MKToolbarView::getCustomizingTool(ToolbarTool& tool, const QString& identifier) {
    if (!isSpace(identifier)) {
        if (const ToolbarTool* existing = toolForGuid(identifier)) {
            tool = *existing;
            return true;
        }
    }
    if (!setupItem(tool, identifier))
        return false;
    if (tool.toolType == ToolbarTool::View) {
        createImageOfViewTool(tool);
        if (tool.view)
            tool.view->hide();
    }
    return true;
}

// Ends a session; mode is the display mode chosen in the panel. Does nothing unless customizing.
void MKToolbarView::customizationComplete(uint64_t mode) {
    if (!m_customizing)
        return;
    // The panel had the keyboard: a reader hears only where it ends.
    const MKFocusNewsHold quiet;
    // The panel is hidden, releases its palette and is detached before deleteLater, so it leaves
    // the window at once even though it is deleted later.
    if (m_customizingView) {
        m_customizingView->hide();
        m_customizingView->releasePalette();
        m_customizingView->setParent(nullptr);
        m_customizingView->deleteLater();
        m_customizingView = nullptr;
    }
    // The panel held the keyboard, so focus goes to the window's first widget that takes Tab
    // focus.
    focusInitialWidget(window());
    m_customizing = false;
    m_delegate->customizationDidEndForToolbar(this);
    for (ToolbarTool& tool : m_tools) {
        if (tool.toolType == ToolbarTool::View)
            tool.customizingImage.reset();
    }
    // When the tool set changed, this branch only writes the stored preference: the chosen mode,
    // shown as true, and the identifiers in order. The layout and mode are not applied here.
    if (m_toolsetChanged) {
        // Any other keys in the stored map are kept; only these three are replaced.
        QVariantMap config = Defaults::standard().objectForKey(m_prefKey).toMap();
        config.insert(kDisplayModeKey, qulonglong(mode));
        config.insert(kIsShownKey, true);
        QStringList identifiers;
        for (const ToolbarTool& tool : std::as_const(m_tools))
            identifiers.append(tool.item->identifier);
        config.insert(kIdentifiersKey, identifiers);
        Defaults::standard().setObject(m_prefKey, config);
    } else if (mode == m_displayMode) {
        m_layoutWidth = width();
        layoutToolbar(false);
        update();
    } else {
        updateDisplayMode(mode, false);
    }
    // Posted in every case, with arrange telling whether the tool set changed.
    NotificationQueue::defaultQueue().enqueue(
        Notification{QString::fromLatin1(kToolbarCustomizeNotification),
                     ToolbarGuidObject(m_delegate->toolbarGuid()),
                     {{QStringLiteral("arrange"), m_toolsetChanged}}},
        NotificationQueue::CoalesceNone);
}

// Applies a customization notice to this toolbar, and is ignored while this toolbar is
// customizing. When the sender is this toolbar, nothing is reloaded, and the delegate hears only
// of a new arrangement.
void MKToolbarView::customized(const QVariantMap& userInfo) {
    if (m_customizing)
        return;
    const bool arrange = userInfo.value(QStringLiteral("arrange")).toBool();
    if (userInfo.value(QStringLiteral("sender")).value<QObject*>() == this) {
        if (arrange)
            m_delegate->toolbarItemsChanged(this);
        return;
    }
    const QVariantMap config = Defaults::standard().objectForKey(m_prefKey).toMap();
    const bool shown = config.value(kIsShownKey, false).toBool();
    const qint64 storedMode = config.value(kDisplayModeKey).toLongLong();
    // A stored mode outside 1 to 3, or a missing one (read as 0), falls back to icon and text; a
    // stored 7, for example, gives IconAndText.
    const uint64_t mode = storedMode >= 1 && storedMode <= 3 ? uint64_t(storedMode) : IconAndText;
    // Visibility and mode are applied together, through updateDisplayMode, when either differs.
    if (shown != m_isVisible || mode != m_displayMode) {
        m_isVisible = shown;
        updateDisplayMode(mode, false);
    }
    if (!arrange)
        return;
    QStringList identifiers = config.value(kIdentifiersKey).toStringList();
    // With no identifiers key the default set is used, while a key holding an empty list gives an
    // empty toolbar.
    if (!config.contains(kIdentifiersKey))
        identifiers = m_delegate->defaultToolbarItems();
    setToolsFromGuids(identifiers);
    m_layoutWidth = width();
    layoutToolbar(false);
    update();
    m_delegate->toolbarItemsChanged(this);
}

// Rebuilds the list in identifier order, reusing old tools so their widgets and state carry over.
// Each old tool is used at most once, so a repeated identifier takes the next match and then a new
// tool. Identifiers that can't be set up are dropped, and tools left over are released.
void MKToolbarView::setToolsFromGuids(const QStringList& identifiers) {
    // The old list is moved out first, so the search sees only tools not yet reused.
    QList<ToolbarTool> old = std::move(m_tools);
    m_tools.clear();
    for (const QString& identifier : identifiers) {
        const auto found = std::find_if(old.begin(), old.end(), [&](const ToolbarTool& tool) {
            return tool.item->identifier == identifier;
        });
        if (found != old.end()) {
            m_tools.append(*found);
            old.erase(found);
            continue;
        }
        ToolbarTool tool;
        if (m_customizing ? getCustomizingTool(tool, identifier) : setupItem(tool, identifier))
            m_tools.append(tool);
    }
    for (ToolbarTool& tool : old)
        releaseTool(&tool, true);
}

// Matches by sequence ID, not identifier, so one of several spaces can be told apart; a zero
// sequence ID matches nothing.
uint64_t MKToolbarView::indexOfDraggingTool() const {
    for (int i = 0; i < m_tools.size(); ++i) {
        if (m_draggingTool.sequenceID != 0 && m_tools[i].sequenceID == m_draggingTool.sequenceID)
            return uint64_t(i);
    }
    return kNotFound;
}

uint64_t MKToolbarView::indexOfToolForGuid(const QString& identifier) const {
    for (int i = 0; i < m_tools.size(); ++i) {
        if (m_tools[i].item->identifier == identifier)
            return uint64_t(i);
    }
    return kNotFound;
}

// Gives an insert position for x among the tools before the overflow. The first tool whose right
// edge reaches x decides. For the width of the dragged tool and of that tool, each is the larger
// of its rect and label width. The dragged tool's own slot keeps its place, and equal widths take
// the slot. Otherwise x must pass the smaller width from the tool's left to go after it: with a
// dragged width of 30 and a target at 100 of width 60, x=125 gives i and x=135 gives i+1. Past
// every tool, the end.
uint64_t MKToolbarView::positionForPoint(const QPointF& point) const {
    const double x = std::floor(point.x());
    const uint64_t end = std::min<uint64_t>(m_overflowIndex, uint64_t(m_tools.size()));
    for (uint64_t i = 0; i < end; ++i) {
        const ToolbarTool& target = m_tools[int(i)];
        if (target.rect.right() < x)
            continue;
        if (target.sequenceID == m_draggingTool.sequenceID)
            return i;
        const float dragged =
            std::max(float(m_draggingTool.rect.width()), float(m_draggingTool.labelWidth));
        const float other = std::max(float(target.rect.width()), float(target.labelWidth));
        if (dragged == other)
            return i;
        return x >= target.rect.x() + std::min(dragged, other) ? i + 1 : i;
    }
    return end;
}

// Runs on each move over the toolbar. A drag from this toolbar moves and one from the edit panel
// copies; any other source is refused. The default set is accepted but changes nothing before the
// drop.
Qt::DropAction MKToolbarView::draggingUpdated(QObject* source, const QString& value,
                                              const QPointF& point) {
    if (!m_customizing) {
        unsetCursor();
        return Qt::IgnoreAction;
    }
    const bool isDefault = value == QLatin1String(kDefaultSetDragValue);
    Qt::DropAction operation = Qt::IgnoreAction;
    if (source == this) {
        if (isDefault)
            return Qt::MoveAction;
        operation = Qt::MoveAction;
    } else if (source && source == m_customizingView.data()) {
        if (isDefault)
            return Qt::CopyAction;
        operation = Qt::CopyAction;
        // When a panel drag first enters, a non-space tool the toolbar already has is picked up
        // where it stands, and that index is kept so a failed drag can put it back. Otherwise a
        // new tool is made, and if that fails the drag is refused.
        if (m_draggingTool.toolType == ToolbarTool::None) {
            const uint64_t existing = isSpace(value) ? kNotFound : indexOfToolForGuid(value);
            if (existing != kNotFound) {
                m_dragToIndex = existing;
                m_panelMovedFromIndex = existing;
                m_draggingTool = m_tools[int(existing)];
            } else if (!getCustomizingTool(m_draggingTool, value)) {
                m_draggingTool = ToolbarTool();
                return Qt::IgnoreAction;
            }
        }
    } else {
        return Qt::IgnoreAction;
    }
    // The tool moves to the position: removing it shifts later slots down by one, so a tool at 1
    // going to 4 is inserted at 3. A tool not yet in the list is just inserted, and the position
    // is capped at the list's length.
    uint64_t p = positionForPoint(point);
    const uint64_t c = indexOfDraggingTool();
    m_dragToIndex = c;
    if (p != c) {
        m_toolsetChanged = true;
        if (c != kNotFound) {
            m_tools.removeAt(int(c));
            if (c < p)
                --p;
        }
        p = std::min<uint64_t>(p, uint64_t(m_tools.size()));
        m_dragToIndex = p;
        m_tools.insert(int(p), m_draggingTool);
        updateLayout();
    }
    return operation;
}

// Leaving with a drag from here or the panel takes the tool out of the list but keeps
// m_draggingTool, so coming back in puts it back.
void MKToolbarView::draggingExited(QObject* source) {
    if (!m_customizing || !source || (source != this && source != m_customizingView.data()))
        return;
    const uint64_t index = indexOfDraggingTool();
    if (index != kNotFound) {
        m_toolsetChanged = true;
        m_tools.removeAt(int(index));
        m_dragToIndex = kNotFound;
        updateLayout();
    }
}

// A drop from this toolbar is taken only while the tool still stands in the list.
bool MKToolbarView::prepareForDragOperation(QObject* source) const {
    if (!m_customizing || !source)
        return false;
    if (source == this)
        return indexOfDraggingTool() != kNotFound;
    return source == m_customizingView.data();
}

// The moves have already placed the tool, so a drop only marks the set as changed, except for the
// default set, which replaces every tool.
bool MKToolbarView::performDragOperation(const QString& value) {
    m_toolsetChanged = true;
    if (value == QLatin1String(kDefaultSetDragValue)) {
        setToolsFromGuids(m_delegate->defaultToolbarItems());
        updateLayout();
    }
    return true;
}

// Clears all drag state once a drop is taken.
void MKToolbarView::concludeDragOperation() {
    m_dragToIndex = m_dragFromIndex = kNotFound;
    m_panelMovedFromIndex = kNotFound;
    m_draggingTool = ToolbarTool();
    update();
}

void MKToolbarView::draggingEnded(Qt::DropAction operation) {
    if (operation != Qt::IgnoreAction || indexOfDraggingTool() != kNotFound) {
        // Dropped on the toolbar, or ended while the tool still stood in it
        // (an Escape over the toolbar): the record in the tool set keeps it.
        m_draggingTool = ToolbarTool();
    } else {
        releaseTool(nullptr, true);
    }
    m_dragToIndex = m_dragFromIndex = kNotFound;
    updateLayout();
}

void MKToolbarView::panelDragFailed() {
    if (m_panelMovedFromIndex != kNotFound && m_draggingTool.toolType != ToolbarTool::None) {
        // A tool the toolbar already had goes back where it stood; a drag
        // that never reached the toolbar leaves its tools as they were.
        const uint64_t current = indexOfDraggingTool();
        if (current != kNotFound)
            m_tools.removeAt(int(current));
        // The old index is capped at the list's length: a tool from 5 in a list now 3 long goes
        // back at 3, the end.
        const int back = int(std::min<uint64_t>(m_panelMovedFromIndex, uint64_t(m_tools.size())));
        m_tools.insert(back, m_draggingTool);
        m_draggingTool = ToolbarTool();
    } else if (indexOfDraggingTool() != kNotFound) {
        m_draggingTool = ToolbarTool();
    } else {
        releaseTool(nullptr, false);
    }
    m_panelMovedFromIndex = kNotFound;
    m_dragToIndex = kNotFound;
    updateLayout();
}

// With run false, only the drag state is set. With run true, the drag runs here; exec blocks until
// it ends, and draggingEnded then settles the result.
void MKToolbarView::beginToolDrag(uint64_t index, const QPointF& point, bool run) {
    if (index >= uint64_t(m_tools.size()))
        return;
    m_draggingTool = m_tools[int(index)];
    m_dragToIndex = m_dragFromIndex = index;
    if (!run)
        return;
    QRectF frame = m_draggingTool.rect;
    // A flexible space has no fixed size, so a 32 by 32 box centered on the point stands for it,
    // and the hot spot comes out at (16, 16).
    if (m_draggingTool.toolType == ToolbarTool::FlexibleSpace)
        frame = QRectF(point.x() - 16, point.y() - 16, 32, 32);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kToolbarDragMimeType),
                  m_draggingTool.item->identifier.toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // A view tool drags its customizing image and other tools their own image; with neither, the
    // drag shows no pixmap.
    const MKImage* picture = m_draggingTool.toolType == ToolbarTool::View
                                 ? m_draggingTool.customizingImage.get()
                                 : m_draggingTool.image;
    if (picture) {
        drag->setPixmap(QPixmap::fromImage(picture->bitmap()));
        drag->setHotSpot((point - frame.topLeft()).toPoint());
    }
    // Where nothing accepts, the cursor shows the puff.
    drag->setDragCursor(disappearingItemCursor(), Qt::IgnoreAction);
    update();
    // Move and copy are both allowed, with move as the default.
    draggingEnded(drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction));
}

void MKToolbarView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

// Drags without the toolbar mime type are ignored; for others, the action from draggingUpdated
// decides whether the event is accepted.
void MKToolbarView::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(QString::fromLatin1(kToolbarDragMimeType))) {
        event->ignore();
        return;
    }
    const Qt::DropAction operation =
        draggingUpdated(event->source(), dragValue(event->mimeData()), event->position());
    if (operation == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(operation);
    event->accept();
}

void MKToolbarView::dragLeaveEvent(QDragLeaveEvent*) {
    // A leave event names no source: a drag that began here has its start index.
    draggingExited(m_dragFromIndex != kNotFound ? static_cast<QObject*>(this)
                                                : static_cast<QObject*>(m_customizingView.data()));
}

void MKToolbarView::dropEvent(QDropEvent* event) {
    if (!prepareForDragOperation(event->source())) {
        event->ignore();
        return;
    }
    performDragOperation(dragValue(event->mimeData()));
    // The drop action tells the source how it went: move for a drag from here, copy for one from
    // the panel.
    event->setDropAction(event->source() == this ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    concludeDragOperation();
}
