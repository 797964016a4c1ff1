/*
 * Builds and runs the customization panel laid over a window's content below the toolbar. The
 * constructor copies the delegate's tools into a palette and a default set, builds the mode pop-up
 * and Done button, and installs event filters and a focus watch so that the panel keeps the
 * keyboard. The first paint after a size change runs layoutPanel, which fills m_panelRects.
 * paintEvent, dragValueAtPoint and the placement of the two controls all read those rectangles
 * through panelRect, so each of them first makes sure the layout matches the current size. A left
 * press starts a drag that carries a tool identifier or the default-set value. Done, the keys and
 * closing the window all finish through done, which hands m_displayMode to the toolbar.
 */
#include "toolbar/MKToolbarEditView.h"

#include "Kolor.h"
#include "MKKernel.h"
#include "MKTextHelpers.h"
#include "toolbar/MKToolbarEditAccessible.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace {

// One line of the system font, measured at the first layout.
double s_textHeight = 0;

// A main window's content is its central widget, which may be null. Any other window is its own
// content.
QWidget* contentWidgetOf(QWidget* window) {
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return main->centralWidget();
    return window;
}

// Rounds the width up so that layout positions stay on whole pixels; for example, 27.3 becomes 28.
double textWidth(const QString& text, const QFont& font) {
    return std::ceil(SizeOfTextInFont(text, font).width());
}

} // namespace

// The panel becomes a sibling of the toolbar, so the two geometries share coordinates, which
// placeOverContent relies on.
MKToolbarEditView::MKToolbarEditView(MKToolbarView* toolbar)
    : QWidget(toolbar->parentWidget()), m_toolbar(toolbar) {
    MKToolbarDelegate* delegate = toolbar->delegate();
    m_originalDisplayMode = m_displayMode = toolbar->originalDisplayMode();
    // Only items for which the toolbar yields a customizing record enter the palette; the others
    // are skipped without notice.
    for (const ToolbarItemInfo& info : delegate->toolbarItems()) {
        ToolbarTool tool;
        if (toolbar->getCustomizingTool(tool, info.identifier))
            m_tools.append(tool);
    }
    // Default identifiers are matched against the palette and the first match wins. A default
    // identifier with no palette tool is dropped, and m_defaultTools holds copies of palette
    // records.
    for (const QString& identifier : delegate->defaultToolbarItems()) {
        for (const ToolbarTool& tool : std::as_const(m_tools)) {
            if (tool.item->identifier == identifier) {
                m_defaultTools.append(tool);
                break;
            }
        }
    }

    m_doneButton = new QPushButton(QStringLiteral("Done"), this);
    m_doneButton->setDefault(true);
    m_doneButton->adjustSize();
    // adjustSize supplies the natural height, then the width is fixed at 96. layoutPanel reads
    // this size to right-align Done.
    m_doneButton->resize(96, m_doneButton->height());
    m_doneButton->hide();
    connect(m_doneButton, &QPushButton::clicked, this, &MKToolbarEditView::done);

    m_modePopup = new QComboBox(this);
    m_modePopup->setFont(g_systemFont);
    m_modePopup->setAccessibleName(partText(ShowLabel));
    m_modePopup->setToolTip(
        QStringLiteral("Change the toolbar display; takes effect when you click Done"));
    // The mode items come from the toolbar's own menu. Each action's data is used as the mode
    // value, so findData and itemData translate between index and mode.
    QMenu modes;
    toolbar->addModeItemsToMenu(&modes);
    for (QAction* item : modes.actions())
        m_modePopup->addItem(item->text(), item->data());
    // If no item carries the current mode, findData gives -1 and the pop-up shows no selection.
    m_modePopup->setCurrentIndex(m_modePopup->findData(qulonglong(m_displayMode)));
    m_modePopup->adjustSize();
    // This 135 matches the width layoutPanel reserves for ModePopup.
    m_modePopup->resize(135, m_modePopup->height());
    // Both controls stay hidden until the first paint has placed them; see m_buttonsAdded.
    m_modePopup->hide();
    connect(m_modePopup, &QComboBox::activated, this,
            [this](int index) { setMode(m_modePopup->itemData(index).toULongLong()); });
    // Escape ends customizing from the pop-up and Done too, which would
    // otherwise keep it.
    m_modePopup->installEventFilter(this);
    m_doneButton->installEventFilter(this);
    // Watches focus changes across the whole application, and keepKeyboard decides whether to take
    // the focus back.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { keepKeyboard(now); });

    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    placeOverContent();
    // Resizes of the content re-run placeOverContent, and the window's filter catches its Close.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    toolbar->window()->installEventFilter(this);
    raise();
    show();
    // Focus is taken 100 ms after showing. m_focusedPart starts at Palette, so the palette is the
    // first stop.
    QTimer::singleShot(100, this, [this] { setFocus(Qt::OtherFocusReason); });
}

MKToolbarEditView::~MKToolbarEditView() {
    // Hands the tool records back to the toolbar even if done never ran.
    releasePalette();
}

// Only m_tools are released, because m_defaultTools holds copies of those same records. Clearing
// both lists makes a second call, such as the destructor's after an explicit release, do nothing.
void MKToolbarEditView::releasePalette() {
    if (m_toolbar) {
        for (ToolbarTool& tool : m_tools)
            m_toolbar->releaseTool(&tool, false);
    }
    m_tools.clear();
    m_defaultTools.clear();
}

bool MKToolbarEditView::isCustomizingOver(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (!widget)
        return false;
    QWidget* content = contentWidgetOf(widget->window());
    if (!content)
        return false;
    const QObjectList& children = content->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->metaObject() == &MKToolbarEditView::staticMetaObject)
            return true;
    }
    return false;
}

void MKToolbarEditView::placeOverContent() {
    QWidget* content = parentWidget();
    if (!content || !m_toolbar)
        return;
    // Starts one pixel below the toolbar and fills the rest of the parent. For example, a parent
    // of 800×600 with the toolbar's bottom at 51 gives y 52 and height 548; a toolbar reaching
    // past the parent clamps the height to 0.
    const int top = m_toolbar->geometry().bottom() + 1;
    setGeometry(0, top, content->width(), std::max(0, content->height() - top));
}

bool MKToolbarEditView::eventFilter(QObject* watched, QEvent* event) {
    // Escape is not taken while the pop-up's list is open, so that press closes the list instead.
    // Returning true swallows the key.
    if ((watched == m_modePopup || watched == m_doneButton) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !(watched == m_modePopup && m_modePopup->view()->isVisible())) {
        done();
        return true;
    }
    // There is no return here, so the resize still reaches the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        placeOverContent();
    // Closing the window ends customizing with the chosen mode rather than discarding it.
    if (m_toolbar && watched == m_toolbar->window() && event->type() == QEvent::Close)
        done();
    return QWidget::eventFilter(watched, event);
}

QString MKToolbarEditView::partText(PanelPart part) {
    switch (part) {
    case FirstHeading:
        return tr("Drag your favorite items into the toolbar…");
    case SecondHeading:
        return tr("… or drag the default set into the toolbar.");
    case ShowLabel:
        return tr("Show");
    // Any other part has no text; for example, Palette gives an empty string.
    default:
        return {};
    }
}

void MKToolbarEditView::done() {
    // Does nothing once the toolbar is gone, because QPointer nulls m_toolbar when the toolbar is
    // destroyed.
    if (m_toolbar)
        m_toolbar->customizationComplete(m_displayMode);
}

// Only records the mode. It reaches the toolbar through done, as the pop-up's tooltip says.
void MKToolbarEditView::setMode(uint64_t mode) {
    m_displayMode = mode;
}

void MKToolbarEditView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        done();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The arrows mark a tool of the toolbar; with Ctrl they move it.
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        if (event->modifiers() & Qt::ControlModifier)
            m_toolbar->moveMarkedTool(step);
        else
            m_toolbar->markTool(step);
        AnnounceMarkedTool(m_toolbar);
        event->accept();
        return;
    }
    // Every other key is accepted, so it never propagates to the widgets behind the panel.
    default:
        event->accept();
    }
}

// Swallowed so that content under the panel does not scroll.
void MKToolbarEditView::wheelEvent(QWheelEvent* event) {
    event->accept();
}

void MKToolbarEditView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints to draw the focus ring that paintEvent frames only while the panel has focus;
    // focusOutEvent repaints to remove it.
    update();
    // Qt tells of the panel once this returns; its part comes after it, so
    // that a reader ends on the palette or the default set.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            AnnouncePanelFocus(this);
    });
}

void MKToolbarEditView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void MKToolbarEditView::keepKeyboard(QWidget* focus) {
    // The panel covers the window's content while it shows: nothing behind
    // it may take the keyboard, whether by Tab, a click or a program.
    if (isVisible() && focus && focus != this && !isAncestorOf(focus) &&
        focus->window() == window())
        setFocus(Qt::OtherFocusReason);
}

bool MKToolbarEditView::focusNextPrevChild(bool next) {
    // Qt asks this of the panel it hides with the keyboard: the keyboard
    // then leaves it as it would any widget.
    if (!isVisible())
        return QWidget::focusNextPrevChild(next);
    // Tab goes round the panel's stops in reading order, never out of it:
    // the palette and the default set (the panel itself), the pop-up, Done.
    const QWidget* focus = QApplication::focusWidget();
    // The stops are numbered 0 for the palette, 1 for the default set, 2 for the pop-up and 3 for
    // Done. The panel's own stop comes from m_focusedPart unless one of the controls has focus.
    int stop = m_focusedPart == DefaultSet ? 1 : 0;
    if (focus == m_modePopup)
        stop = 2;
    else if (focus == m_doneButton)
        stop = 3;
    // Adding 3 modulo 4 steps back by one. For example, Shift+Tab from the palette gives (0+3)%4 =
    // 3, which is Done, and Tab from Done gives 0.
    stop = (stop + (next ? 1 : 3)) % 4;
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    if (stop < 2) {
        // Read before setFocus. Coming from the pop-up or Done, focusInEvent announces the part,
        // so announcing here as well would say it twice.
        const bool within = hasFocus();
        m_focusedPart = stop == 0 ? Palette : DefaultSet;
        setFocus(reason);
        update();
        // Between the palette and the default set the widget keeps the focus.
        if (within)
            AnnouncePanelFocus(this);
    } else {
        (stop == 2 ? static_cast<QWidget*>(m_modePopup) : m_doneButton)->setFocus(reason);
    }
    // Always claims Tab, so the keyboard never leaves the panel while it shows.
    return true;
}

// Computes every part's rectangle for m_layoutSize, with x relative to the panel; the Panel
// entry's own x centres it.
void MKToolbarEditView::layoutPanel() {
    if (s_textHeight == 0)
        s_textHeight = std::ceil(SizeOfTextInFont(QStringLiteral(" "), g_systemFont).height());
    // Tools flow left to right, 16 apart, and wrap when the next one would cross available. For
    // example, at width 400 available is 340: three 100-wide default tools sit at 12 and 128, and
    // the third, at 244+100 > 340, starts row 2.
    const double available = m_layoutSize.width() - 60;
    const MKToolbarView* toolbar = m_toolbar;

    m_defaultRowCount = 1;
    m_defaultRowHeight = g_toolbarLabelHeight + 46;
    double x = 12;
    double rowY = 12;
    double widest = 0;
    for (ToolbarTool& tool : m_defaultTools) {
        const double w = toolbar->widthOfTool(tool, true);
        if (x + w > available) {
            // A row's width is the last tool's right edge plus a 12 margin: x minus the trailing
            // 16 gap plus 12. In that example, 244-16+12 gives 240.
            widest = std::max(widest, x - 16 + 12);
            rowY += m_defaultRowHeight;
            ++m_defaultRowCount;
            x = 12;
        }
        // Each tool is centred in the width widthOfTool gives it, in the default area's
        // coordinates, starting 12 inside that area.
        tool.rect.moveTo(x + std::floor((w - tool.rect.width()) / 2), rowY);
        x += w + 16;
    }
    // An empty default set still reserves a width of 8.
    const double defaultWidth = m_defaultTools.isEmpty() ? 8 : std::max(widest, x - 16 + 12);

    m_toolRowCount = 1;
    // The palette starts at 0 rather than 12 and uses fixed 72-pixel rows, with each image centred
    // vertically in the top 32.
    x = 0;
    rowY = 0;
    widest = 0;
    for (ToolbarTool& tool : m_tools) {
        const double w = toolbar->widthOfTool(tool, true);
        if (x + w > available) {
            widest = std::max(widest, x - 16 + 12);
            rowY += 72;
            ++m_toolRowCount;
            x = 0;
        }
        tool.rect.moveTo(x + std::floor((w - tool.rect.width()) / 2),
                         rowY + std::floor((32 - tool.rect.height()) / 2));
        x += w + 16;
    }
    const double paletteWidth = std::max(widest, x - 16 + 12);

    // W is the widest of the palette, the default set and a 275 floor, plus 2, and P adds 18 on
    // each side. For example, a palette of 240 and a default set of 300 give W 302 and P 338.
    const double W = std::max({float(paletteWidth), float(defaultWidth), 275.0f}) + 2;
    const double P = W + 36;
    const double T = s_textHeight;
    auto& r = m_panelRects;
    r[FirstHeading] = QRectF(18, 18, W, T);
    r[Palette] = QRectF(18, T + 30, W, 72.0 * m_toolRowCount);
    r[SecondHeading] = QRectF(18, r[Palette].bottom() + 12, W, T);
    r[DefaultSet] =
        QRectF(18, r[SecondHeading].y() + T + 12, W, m_defaultRowCount * m_defaultRowHeight + 12);
    const double S = r[DefaultSet].bottom() + 12;
    r[Separator] = QRectF(18, S, W, 1);
    const QSizeF done = m_doneButton->size();
    // Done is right-aligned 18 inside the panel's width P.
    r[DoneButton] = QRectF(P - 18 - done.width(), S + 13, done.width(), done.height());
    const double L = textWidth(QStringLiteral("Show"), g_systemFont);
    r[ShowLabel] =
        QRectF(18, S + 19, L, SizeOfTextInFont(QStringLiteral("Show"), g_systemFont).height());
    r[ModePopup] = QRectF(18 + L + 6, S + 18, 135, m_modePopup->height());
    r[Checkbox] = QRectF(L + 173, S + 19, 0, 0);
    // The panel is centred in the widget. Tracing the rectangles above, the separator sits at
    // 2T+78 plus both areas' rows, and the 144 leaves 66 below it for the Show row and Done.
    r[Panel] = QRectF(std::floor((m_layoutSize.width() - P) / 2), 0, P,
                      2 * T + m_defaultRowCount * m_defaultRowHeight + 72.0 * m_toolRowCount + 144);
}

QRectF MKToolbarEditView::panelRect(PanelPart part) const {
    if (part == Panel)
        return m_panelRects[Panel];
    return m_panelRects[part].translated(m_panelRects[Panel].x(), 0);
}

// The tool's image is drawn at its layout rectangle offset by origin; a nonzero flipHeight
// measures y upward from origin.y plus flipHeight instead. Each label sits 34 below its row's top
// plus topSpacing, with the row found by dividing the image's offset by rowHeight. This lines
// labels up across a row whatever each image's height.
void MKToolbarEditView::drawTool(QPainter& painter, const ToolbarTool& tool, const QPointF& origin,
                                 double flipHeight, const QString& label, double topSpacing,
                                 double rowHeight) const {
    // View tools draw their customizing image and other tools their own. With no image, the label
    // is still drawn.
    const MKImage* image =
        tool.toolType == ToolbarTool::View ? tool.customizingImage.get() : tool.image;
    QRectF rect(0, 0, tool.rect.width(), tool.rect.height());
    rect.moveLeft(origin.x() + tool.rect.x());
    rect.moveTop(flipHeight == 0 ? origin.y() + tool.rect.y()
                                 : origin.y() + flipHeight - (tool.rect.y() + tool.rect.height()));
    if (image)
        image->drawInRectNormally(painter, rect);
    if (label.isEmpty())
        return;
    const double labelWidth = SizeOfTextInFont(label, g_smallSystemFont).width();
    // A rowHeight of 0 puts every label on row 0.
    const double row = rowHeight > 0 ? std::trunc((rect.y() - origin.y()) / rowHeight) : 0;
    painter.setFont(g_smallSystemFont);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QPointF(rect.x() + (rect.width() - labelWidth) / 2,
                             row * rowHeight + topSpacing + origin.y() + 34 +
                                 QFontMetricsF(g_smallSystemFont).ascent()),
                     label);
}

void MKToolbarEditView::paintEvent(QPaintEvent*) {
    // The layout is recomputed only when the size changes. dragValueAtPoint does the same, so
    // neither relies on the other having run.
    if (size() != m_layoutSize) {
        m_layoutSize = size();
        layoutPanel();
    }
    m_doneButton->setGeometry(panelRect(DoneButton).toRect());
    m_modePopup->setGeometry(panelRect(ModePopup).toRect());
    // The controls are shown only after their geometry is first set, so they never appear at a
    // default position.
    if (!m_buttonsAdded) {
        m_buttonsAdded = true;
        m_doneButton->show();
        m_modePopup->show();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect(Panel);
    QPainterPath outline;
    outline.addRoundedRect(panel, 12, 12);
    // A soft shadow around the panel, then the panel itself.
    const QColor shadow = GrayColor(g_darkMode ? 7 : 3);
    // Eight translucent rings, each at 5% alpha, are stacked so that the overlap darkens toward
    // the panel. They reach twice as far to the sides and below as above.
    for (int step = 8; step >= 1; --step) {
        QColor ring = shadow;
        ring.setAlphaF(0.05);
        QPainterPath halo;
        halo.addRoundedRect(panel.adjusted(-step * 2, -step, step * 2, step * 2), 12 + step,
                            12 + step);
        painter.fillPath(halo, ring);
    }
    painter.fillPath(outline, ColorFromKolor(g_darkMode ? 0x641E1E1E : 0x64ECECEC));
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.drawPath(outline);

    painter.setFont(g_systemFont);
    painter.setPen(palette().color(QPalette::Text));
    const double ascent = QFontMetricsF(g_systemFont).ascent();
    // Text starts at the part's top-left, moved down by the ascent, so the rectangle's top is the
    // top of the text.
    const auto text = [&](PanelPart part, const QString& string) {
        painter.drawText(panelRect(part).topLeft() + QPointF(0, ascent), string);
    };
    for (const PanelPart part : {FirstHeading, SecondHeading, ShowLabel})
        text(part, partText(part));

    const QRectF separator = panelRect(Separator);
    painter.setPen(QPen(GrayColor(g_darkMode ? 4 : 3), 1));
    // The 4.5 offset centres the 1-pixel line on a pixel row.
    painter.drawLine(QPointF(separator.x(), separator.y() + 4.5),
                     QPointF(separator.right(), separator.y() + 4.5));

    const QPointF paletteOrigin = panelRect(Palette).topLeft();
    for (const ToolbarTool& tool : m_tools) {
        QString label;
        if (m_toolbar)
            label = m_toolbar->labelForTool(tool, true, nullptr);
        // Labels use the palette's 72-pixel rows with no top spacing, matching its layout.
        drawTool(painter, tool, paletteOrigin, 0, label, 0, 72);
    }
    const QRectF defaults = panelRect(DefaultSet);
    QPainterPath area;
    area.addRoundedRect(defaults, 6, 6);
    painter.fillPath(area, ColorFromKolor(g_darkMode ? 0x64272727 : 0x64E6E6E6));
    painter.setPen(QPen(ColorFromKolor(g_darkMode ? 0x64464646 : 0x64DEDEDE), 1));
    painter.drawPath(area);
    for (const ToolbarTool& tool : m_defaultTools) {
        QString label;
        if (m_toolbar)
            label = m_toolbar->labelForTool(tool, true, nullptr);
        // The top spacing of 12 matches the first default row's y of 12 in layoutPanel.
        drawTool(painter, tool, defaults.topLeft(), 0, label, 12, m_defaultRowHeight);
    }
    // With the pop-up or Done focused, the panel itself has no focus, so no ring is drawn.
    if (hasFocus()) {
        // The stop with the keyboard, framed in the highlight colour.
        QPainterPath ring;
        ring.addRoundedRect(panelRect(m_focusedPart).adjusted(-3, -3, 3, 3), 7, 7);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ring);
    }
}

// Images only, without labels, in the default area's own coordinates, so the picture lines up with
// the frame dragValueAtPoint returns.
QImage MKToolbarEditView::defaultSetPicture() const {
    const QRectF area = panelRect(DefaultSet);
    QImage picture(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (const ToolbarTool& tool : m_defaultTools)
        drawTool(painter, tool, QPointF(0, 0), 0, QString(), 0, 0);
    return picture;
}

QString MKToolbarEditView::dragValueAtPoint(const QPointF& point, QRectF* frame, QImage* picture) {
    if (size() != m_layoutSize) {
        m_layoutSize = size();
        layoutPanel();
    }
    // The point is floored so that a press at a fractional position tests whole pixels.
    const QPointF p(std::floor(point.x()), std::floor(point.y()));
    const QRectF defaults = panelRect(DefaultSet);
    // The default area wins over the palette. Within the palette, a press in a gap between tools
    // returns an empty string.
    if (defaults.contains(p)) {
        *frame = defaults;
        *picture = defaultSetPicture();
        return QString::fromLatin1(kDefaultSetDragValue);
    }
    const QRectF paletteArea = panelRect(Palette);
    if (paletteArea.contains(p)) {
        for (const ToolbarTool& tool : std::as_const(m_tools)) {
            const QRectF rect = tool.rect.translated(paletteArea.topLeft());
            if (rect.contains(p)) {
                *frame = rect;
                const MKImage* image =
                    tool.toolType == ToolbarTool::View ? tool.customizingImage.get() : tool.image;
                *picture = image ? image->bitmap() : QImage();
                return tool.item->identifier;
            }
        }
    }
    return {};
}

void MKToolbarEditView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    QRectF frame;
    QImage picture;
    const QString value = dragValueAtPoint(event->position(), &frame, &picture);
    // Nothing under the press, so no drag starts.
    if (value.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kToolbarDragMimeType), value.toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (!picture.isNull()) {
        drag->setPixmap(QPixmap::fromImage(picture));
        // The hotspot keeps the grabbed point of the picture under the cursor.
        drag->setHotSpot((event->position() - frame.topLeft()).toPoint());
    }
    // exec runs until the drop or cancel and offers only a copy.
    draggingEnded(drag->exec(Qt::CopyAction, Qt::CopyAction));
}

void MKToolbarEditView::draggingEnded(Qt::DropAction operation) {
    // IgnoreAction means the drag was cancelled or nothing accepted it.
    if (operation == Qt::IgnoreAction && m_toolbar)
        m_toolbar->panelDragFailed();
}
