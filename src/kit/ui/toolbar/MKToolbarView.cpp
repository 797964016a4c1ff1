// Building, measuring, laying out, drawing and hit testing the tools.
#include "toolbar/MKToolbarView.h"

#include "Kolor.h"
#include "MKKernel.h"
#include "MKNotFound.h"
#include "MKTextHelpers.h"
#include "toolbar/MKToolbarEditView.h"
#include "toolbar/MKToolbarImages.h"
#include "toolbar/MKToolbarSearchField.h"
#include "toolbar/MKToolbarSegments.h"

#include <QComboBox>
#include <QHash>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>

#include <cmath>
#include <map>

// Measures indexed by display mode, with an empty first entry; mode() picks the entry whose
// topInset and spacing the layout uses.
const ToolbarModeMeasures g_modeSpecs[4] = {
    {0, 0, 0, ""},
    {56, 8, 4, "Icon and Text"},
    {41, 8, 4, "Icon Only"},
    {21, 16, 3, "Text Only"},
};
// The small system font's line height, measured by the first view built. Text-only hit testing
// uses it as the label height.
double g_toolbarLabelHeight = 0;

namespace {

// Each tool built takes the next number, for the whole run.
uint64_t s_sequenceID = 0;

// The image cache: entries are made once and never removed, so the tools
// may point into it.
QHash<QString, std::shared_ptr<MKImage>>& imageDict() {
    // Keyed by image name, with '*' appended for an alternate image. A name whose lookup fails is
    // not cached and is looked up again next time.
    static QHash<QString, std::shared_ptr<MKImage>> images;
    return images;
}

enum ColorRole { Background, BottomLine, Label, HighlightedLabel, Selection };
// Grey levels by [active][dark][role].
constexpr int kViewGrayValues[2][2][5] = {
    {{236, 171, 80, 0, 220}, {20, 0, 175, 255, 68}},
    {{240, 200, 80, 0, 220}, {48, 0, 175, 255, 68}},
};

QColor viewColor(bool active, ColorRole role) {
    // Picks the grey level for window activation, appearance and role, and makes an equal-channel
    // grey colour from it.
    const int grey = kViewGrayValues[active ? 1 : 0][g_darkMode ? 1 : 0][role];
    return ColorFromKolor(MakeKolor(grey, grey, grey));
}

double textWidth(const QString& text) {
    // Empty text measures 0, which labelForTool takes to mean no label; other widths are rounded
    // up to whole points.
    return text.isEmpty() ? 0 : std::ceil(float(SizeOfTextInFont(text, g_smallSystemFont).width()));
}

} // namespace

const void* ToolbarGuidObject(const QString& guid) {
    // Nodes of a std::map keep their addresses.
    static std::map<QString, char> objects;
    // Each distinct guid gets its own address, made on first request. The same guid always maps to
    // the same pointer for the rest of the run.
    return &objects[guid];
}

MKToolbarView::MKToolbarView(MKToolbarDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_delegate(delegate), m_overflowIndex(kNotFound), m_clickIndex(kNotFound),
      m_dragFromIndex(kNotFound), m_dragToIndex(kNotFound), m_panelMovedFromIndex(kNotFound) {
    MKKernel::sharedInstance();
    // Measured once, by the first view built.
    if (g_toolbarLabelHeight == 0)
        g_toolbarLabelHeight = SizeOfTextInFont(QStringLiteral(" "), g_smallSystemFont).height();
    // paintEvent fills its whole dirty rectangle with the background first, so Qt does not need to
    // clear it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Looks the identifier up in the delegate's item list. An unknown identifier returns false and
// leaves the tool untouched. A known one resets the record, takes the next sequence number and
// measures both labels. Items with zero width become icons and all others become views.
bool MKToolbarView::setupItem(ToolbarTool& tool, const QString& identifier) {
    const ToolbarItemInfo* info = nullptr;
    for (const ToolbarItemInfo& candidate : m_delegate->toolbarItems()) {
        if (candidate.identifier == identifier) {
            info = &candidate;
            break;
        }
    }
    if (!info)
        return false;
    tool = ToolbarTool();
    tool.item = info;
    tool.action = info->actionName;
    tool.isEnabled = true;
    tool.sequenceID = ++s_sequenceID;
    tool.labelWidth = textWidth(info->label);
    tool.paletteLabelWidth = textWidth(info->paletteLabel);
    return info->size.width() == 0 ? setupIconItem(tool) : setupViewItem(tool);
}

bool MKToolbarView::setupIconItem(ToolbarTool& tool) {
    tool.toolType = ToolbarTool::Icon;
    QString name = tool.item->imageOrClassName;
    // Spaces and print use the toolbar's own artwork. A missing image fails the whole item, so the
    // caller gets false.
    if (tool.item->identifier == QLatin1String(kFlexibleSpaceItem)) {
        tool.toolType = ToolbarTool::FlexibleSpace;
        name = QStringLiteral("FlexSpaceTool");
    } else if (tool.item->identifier == QLatin1String(kSpaceItem)) {
        tool.toolType = ToolbarTool::Space;
        name = QStringLiteral("SpaceTool");
    } else if (tool.item->identifier == QLatin1String(kPrintItem)) {
        name = QStringLiteral("PrintTool");
    }
    const MKImage* image = imageNamed(name, false);
    if (!image)
        return false;
    tool.image = image;
    // Spaces get a fixed 32×32 rect 4 points down. Icons are centred in the 32-point square below
    // the mode's top inset.
    if (tool.toolType != ToolbarTool::Icon) {
        tool.rect = QRectF(0, 4, 32, 32);
    } else {
        QRectF rect(QPointF(0, 0), const_cast<MKImage*>(image)->size());
        CenterRectangle(rect, QRectF(0, mode().topInset, 32, 32));
        tool.rect = rect;
    }
    return true;
}

bool MKToolbarView::setupViewItem(ToolbarTool& tool) {
    // Segments, search fields and pop-ups are built here by class name. Any other name goes to the
    // delegate, which can return nullptr to reject the item. Every view starts hidden until
    // layoutToolbar places and shows it.
    const QString& className = tool.item->imageOrClassName;
    QWidget* view = nullptr;
    if (className == QLatin1String("MKToolbarSegments")) {
        tool.rect = QRectF(QPointF(0, 0), tool.item->size);
        auto* segments = new MKToolbarSegments(this);
        segments->setGeometry(tool.rect.toRect());
        // The control gets the delegate only if it implements MKToolbarSegmentsDelegate; otherwise
        // dynamic_cast gives nullptr and the control has no tabs.
        segments->setDelegate(dynamic_cast<MKToolbarSegmentsDelegate*>(m_delegate));
        segments->setBarTag(uint64_t(tool.item->tag));
        segments->setSelectStyle(uint64_t(tool.item->selectStyle));
        segments->setRoundEndcaps(tool.item->option1);
        view = segments;
    } else if (className == QLatin1String("NSSearchField")) {
        view = createSearchField(tool);
    } else if (className == QLatin1String("NSPopUpButton")) {
        view = createPopup(tool);
    } else {
        view = m_delegate->viewForItem(*tool.item, this);
        if (!view)
            return false;
        view->setParent(this);
        tool.rect = QRectF(view->geometry());
    }
    view->hide();
    view->setToolTip(tool.item->toolTip);
    // Read by screen readers: the label, else the palette label, else the tip.
    const ToolbarItemInfo& info = *tool.item;
    view->setAccessibleName(!info.label.isEmpty()          ? info.label
                            : !info.paletteLabel.isEmpty() ? info.paletteLabel
                                                           : info.toolTip);
    // Runs only after tag, style and end caps are set, because awakeFromNib picks the font from
    // the end caps.
    if (auto* segments = qobject_cast<MKToolbarSegments*>(view))
        segments->awakeFromNib();
    // Centres the view in the 32-point icon row below the top inset. Example: a 22-point field
    // moves down floor(5) = 5 plus the inset.
    tool.rect.moveTop(std::floor(float(32 - tool.rect.height()) / 2.0f) + mode().topInset);
    tool.view = view;
    tool.toolType = ToolbarTool::View;
    return true;
}

QWidget* MKToolbarView::createSearchField(ToolbarTool& tool) {
    tool.rect.setSize(QSizeF(240, 22));
    auto* field = new MKToolbarSearchField(this);
    field->setGeometry(tool.rect.toRect());
    // An empty key leaves the field without an autosave name, so it keeps no recent searches.
    const QString key = m_delegate->recentSearchKey(*tool.item, this);
    if (!key.isEmpty())
        field->setRecentsAutosaveName(key);
    field->setSendsSearchStringImmediately(tool.item->option1);
    field->setSearchMenuTemplate(m_searchFieldMenu);
    const QString action = tool.action;
    if (!action.isEmpty()) {
        // Searches reach the delegate only when the item names an action.
        connect(field, &MKToolbarSearchField::searchRequested, this,
                [this, action, field] { sendToDelegate(action, field); });
    }
    return field;
}

QWidget* MKToolbarView::createPopup(ToolbarTool& tool) {
    tool.rect.setSize(QSizeF(tool.item->size.width(), 25));
    QMenu* menu = m_delegate->menuForPopup(*tool.item, this);
    const QString action = tool.action;
    // With option1, a tool button pops up the delegate's menu itself. Otherwise the menu's
    // non-separator items are copied, with their data, into a combo box and the menu is deleted.
    if (tool.item->option1) {
        auto* button = new QToolButton(this);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFont(g_systemFont);
        if (menu) {
            // Passing the menu's own window flags keeps it a pop-up window while the button
            // becomes its parent.
            menu->setParent(button, menu->windowFlags());
            button->setMenu(menu);
            button->setText(menu->title());
            if (!action.isEmpty()) {
                connect(menu, &QMenu::triggered, this,
                        [this, action, button](QAction*) { sendToDelegate(action, button); });
            }
        }
        button->setGeometry(tool.rect.toRect());
        return button;
    }
    auto* popup = new QComboBox(this);
    popup->setFont(g_systemFont);
    if (menu) {
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator())
                popup->addItem(item->text(), item->data());
        }
        delete menu;
    }
    if (!action.isEmpty()) {
        connect(popup, &QComboBox::activated, this,
                [this, action, popup](int) { sendToDelegate(action, popup); });
    }
    popup->setGeometry(tool.rect.toRect());
    return popup;
}

const MKImage* MKToolbarView::imageNamed(const QString& name, bool alternate) {
    if (name.isEmpty())
        return nullptr;
    // The alternate image of a name is stored under the name plus '*', both in the cache and in
    // the image lookup. Example: the alternate of "Back" uses the key "Back*".
    const QString key = alternate ? name + QLatin1Char('*') : name;
    auto& cache = imageDict();
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return found->get();
    const QImage image = ToolbarImageNamed(key);
    if (image.isNull())
        return nullptr;
    auto made = std::make_shared<MKImage>(image);
    cache.insert(key, made);
    return made.get();
}

// Picks the label a tool shows and reports its width. In the palette, a palette label wins. On the
// bar, spaces show none. In text-only mode, a tool without its own label falls back to the palette
// label, and while customizing so does any unlabelled tool. With no label the width is 32, the
// icon width.
QString MKToolbarView::labelForTool(const ToolbarTool& tool, bool palette, double* width) const {
    auto answer = [width](const QString& label, double w) {
        if (width)
            *width = w;
        return label;
    };
    if (palette) {
        if (tool.paletteLabelWidth != 0)
            return answer(tool.item->paletteLabel, tool.paletteLabelWidth);
    } else {
        if (tool.toolType == ToolbarTool::FlexibleSpace || tool.toolType == ToolbarTool::Space)
            return answer({}, 32);
        if (m_displayMode == TextOnly && tool.labelWidth == 0 && tool.paletteLabelWidth != 0)
            return answer(tool.item->paletteLabel, tool.paletteLabelWidth);
    }
    if (tool.labelWidth != 0)
        return answer(tool.item->label, tool.labelWidth);
    if (m_customizing && tool.paletteLabelWidth != 0)
        return answer(tool.item->paletteLabel, tool.paletteLabelWidth);
    return answer({}, 32);
}

// Text-only mode uses only the label width. Icon-only mode uses 32 for icons or the view's own
// width. Icon-and-text takes the wider of that and the label. Example: a 32-point icon with a
// 50-point label is 50 wide.
double MKToolbarView::widthOfTool(const ToolbarTool& tool, bool palette, double* labelWidth) const {
    double w = 0;
    labelForTool(tool, palette, &w);
    if (labelWidth)
        *labelWidth = w;
    if (m_displayMode == TextOnly)
        return w;
    const double base = tool.toolType == ToolbarTool::View ? tool.rect.width() : 32;
    return m_displayMode == IconOnly ? base : std::max(base, w);
}

bool MKToolbarView::isWide(double width, double labelWidth) const {
    // A tool is wide when its label sets its width in icon-and-text mode. A label exactly equal to
    // the base width also counts. Wide tools get 16-point gaps on both sides.
    return m_displayMode == IconAndText && width == labelWidth;
}

void MKToolbarView::updateLayout() {
    // Zeroing the stored width makes layoutIfNeeded lay out even when the width has not changed.
    m_layoutWidth = 0;
    layoutIfNeeded();
    update();
}

void MKToolbarView::layoutIfNeeded() {
    // Lays out only when the width differs from the last layout, so repeated paints and resizes at
    // the same width do no work.
    if (width() != m_layoutWidth) {
        m_layoutWidth = width();
        layoutToolbar(false);
    }
}

void MKToolbarView::layoutToolbar(bool withoutFlex) {
    // Every view this toolbar owns is hidden first; only tools that fit are shown again below. Tip
    // rectangles and overflow state are rebuilt from scratch.
    for (const ToolbarTool& tool : std::as_const(m_tools)) {
        if (tool.view && tool.view->parentWidget() == this)
            tool.view->hide();
    }
    m_toolTipRects.clear();
    m_overflowIndex = kNotFound;
    m_overflowRect = QRectF();

    const int count = int(m_tools.size());
    int limit = 0;
    // limit is one past the last tool that is neither a space nor a flexible space, with tool 0
    // always counting, so trailing spaces never cause overflow. Example: [A, B, flex, space] gives
    // limit 2.
    for (int i = count - 1; i >= 0; --i) {
        const int32_t type = m_tools[i].toolType;
        if (i == 0 || (type != ToolbarTool::FlexibleSpace && type != ToolbarTool::Space)) {
            limit = i + 1;
            break;
        }
    }
    const double s = mode().spacing;
    double x = s;
    int flexCount = 0;
    bool previousWide = false;
    for (int i = 0; i < count; ++i) {
        ToolbarTool& tool = m_tools[i];
        tool.x = x;
        tool.rect.moveLeft(x);
        double labelWidth = 0;
        double w = widthOfTool(tool, false, &labelWidth);
        double gap = s;
        // A flexible space takes the width widthOfFlexAtIndex computes and no trailing gap. While
        // customizing it keeps the normal gap and is drawn 32 wide.
        if (tool.toolType == ToolbarTool::FlexibleSpace && !withoutFlex) {
            w = widthOfFlexAtIndex(i, x, count, &flexCount);
            tool.rect.setWidth(w);
            gap = m_customizing ? s : 0;
            previousWide = false;
        } else if (m_displayMode != TextOnly) {
            if (tool.toolType == ToolbarTool::FlexibleSpace)
                tool.rect.setWidth(32);
            const bool wide = isWide(w, labelWidth);
            if (wide || previousWide) {
                tool.rect.moveLeft(tool.rect.x() + 16 - s);
                tool.x += 16 - s;
                gap = 16;
            }
            // A wide tool centres its rect over its label; an icon centres in its 32-point slot.
            if (wide) {
                tool.rect.moveLeft(tool.rect.x() +
                                   std::floor(float(labelWidth - tool.rect.width()) / 2.0f));
            } else if (tool.toolType == ToolbarTool::Icon) {
                tool.rect.moveLeft(tool.rect.x() +
                                   std::floor(float(32 - tool.rect.width()) / 2.0f));
            }
            previousWide = wide;
        }
        // Only tools before limit can overflow. If a flexible space was measured in this pass, the
        // layout restarts with withoutFlex set. Flexible spaces then count as 32 points, and only
        // that pass sends the remaining tools to overflow.
        if (x + w > m_layoutWidth - s && i < limit) {
            if (flexCount > 0 && !withoutFlex) {
                layoutToolbar(true);
                return;
            }
            addOverflowToolAtIndex(i);
            break;
        }
        // Views are placed here but shown only when not customizing, and text-only mode leaves
        // them hidden. Other tools with a tip get a rectangle for toolTipAt.
        if (tool.toolType == ToolbarTool::View) {
            if (m_displayMode != TextOnly && tool.view) {
                tool.view->setGeometry(tool.rect.toRect());
                if (!m_customizing)
                    tool.view->show();
            }
        } else if (!tool.item->toolTip.isEmpty()) {
            m_toolTipRects.append({tool.rect, tool.item->toolTip});
        }
        x = x + w + gap;
    }
    if (m_isPreferences) {
        // The preferences toolbar centres the row by shifting every tool by half the unused width,
        // floored. Example: width 500 with the row ending at 300 shifts tools 100 points.
        const double d = std::floor(float(m_layoutWidth - x) / 2.0f);
        if (d != 0) {
            for (ToolbarTool& tool : m_tools) {
                tool.x += d;
                tool.rect.moveLeft(tool.rect.x() + d);
            }
        }
    }
    if (!m_firstLayoutDone) {
        // The delegate is told once, by the first layout pass that reaches this point.
        m_firstLayoutDone = true;
        m_delegate->setupCompleteForToolbar(this);
    }
}

double MKToolbarView::widthOfFlexAtIndex(int index, double x, int count, int* flexCount) const {
    const double s = mode().spacing;
    const double m = 32 + s;
    // While customizing, a flexible space is a 32-point box, and a final flexible space takes no
    // width. The third and later ones, and one right after another, get the minimum of 32 plus
    // spacing.
    if (m_customizing)
        return 32;
    if (index == count - 1)
        return 0;
    ++*flexCount;
    if (*flexCount > 2 || (index > 0 && m_tools[index - 1].toolType == ToolbarTool::FlexibleSpace))
        return m;
    double sum = 0;
    bool previousWide = false;
    bool first = true;
    bool lastWide = false;
    int next = index + 1;
    // Sums the widths and gaps of the tools up to the next flexible space, using the same
    // wide-tool gaps that layoutToolbar applies.
    for (; next < count && m_tools[next].toolType != ToolbarTool::FlexibleSpace; ++next) {
        double labelWidth = 0;
        const double w = widthOfTool(m_tools[next], false, &labelWidth);
        const bool wide = isWide(w, labelWidth);
        double gap = s;
        if (m_displayMode != TextOnly && (wide || (!first && previousWide)))
            gap = 16;
        sum += w + gap;
        previousWide = wide;
        lastWide = wide;
        first = false;
    }
    // A wide last tool also carries the 16 − spacing shift that layoutToolbar gives it.
    if (lastWide)
        sum += 16 - s;
    // The first flexible space with another one later centres the run that follows it; a flexible
    // space with none after it pushes the run to the right edge. Example: width 800, x 100, run
    // 200, another flexible space later: floor(600/2) − 100 = 200.
    double value = m;
    if (*flexCount == 1 && next < count)
        value = std::floor(float(m_layoutWidth - sum) / 2.0f) - x;
    else if (next >= count)
        value = m_layoutWidth - sum - x;
    // Never narrower than 32 plus spacing.
    return std::max(float(value), float(m));
}

void MKToolbarView::addOverflowToolAtIndex(int index) {
    const double s = mode().spacing;
    // Text-only mode uses a ">>" label as the overflow tool. Other modes use the 32-point MoreTool
    // image; without it, drawing simply stops at index and no overflow tool appears.
    if (m_displayMode == TextOnly) {
        m_overflowRect = QRectF(
            QPointF(0, 0),
            QSizeF(std::ceil(SizeOfTextInFont(QStringLiteral(">>"), g_smallSystemFont).width()),
                   SizeOfTextInFont(QStringLiteral(">>"), g_smallSystemFont).height()));
    } else {
        m_overflowRect = QRectF(0, 0, 32, 32);
        if (!imageNamed(QStringLiteral("MoreTool"), false)) {
            m_overflowIndex = uint64_t(index);
            return;
        }
    }
    QWidget* win = window();
    // The overflow tool is placed only in a window that has a maximise button and is not
    // maximised. Otherwise its rect is cleared, so it is not drawn and the tools from index on are
    // just left out.
    const bool canZoom = win->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
    if (canZoom && !win->isMaximized()) {
        m_overflowRect.moveTo(m_layoutWidth - s - m_overflowRect.width(), mode().topInset);
        // Search down to tool 1: a tool that fits before the overflow tool
        // stays even when every tool after it has to go; tool 0 always stays.
        int kept = 1;
        for (int j = index; j >= 1; --j) {
            const ToolbarTool& tool = m_tools[j];
            // Example: spacing 8 and the overflow tool at x 460. A tool at 400 that is 50 wide
            // ends at 458, which is at most 460, so it is kept and overflow starts after it.
            if (tool.x + widthOfTool(tool, false) + s <= m_overflowRect.x()) {
                kept = j + 1;
                break;
            }
        }
        index = kept;
    } else {
        m_overflowRect = QRectF();
    }
    m_overflowIndex = uint64_t(index);
    // Views of the overflowing tools are hidden; paintEvent and toolIndexAtPoint stop at
    // m_overflowIndex.
    for (int i = index; i < m_tools.size(); ++i) {
        if (m_tools[i].view && m_tools[i].view->parentWidget() == this)
            m_tools[i].view->hide();
    }
}

bool MKToolbarView::windowIsActive() const {
    const QWidget* win = window();
    return win->isActiveWindow();
}

void MKToolbarView::resizeEvent(QResizeEvent*) {
    layoutIfNeeded();
}

void MKToolbarView::paintEvent(QPaintEvent* event) {
    // A view that is not visible paints nothing, not even its background.
    if (!m_isVisible)
        return;
    layoutIfNeeded();
    QPainter painter(this);
    const bool active = windowIsActive();
    const QRectF dirty = event->rect();
    // Only the dirty rectangle is repainted, with the bottom line on the last pixel row.
    painter.fillRect(dirty, viewColor(active, Background));
    painter.setPen(QPen(viewColor(active, BottomLine), 1));
    painter.drawLine(QPointF(dirty.left(), height() - 0.5),
                     QPointF(dirty.right() + 1, height() - 0.5));

    const double s = mode().spacing;
    // Tools at or past m_overflowIndex are not drawn, and the min keeps the loop inside m_tools.
    const uint64_t end = std::min<uint64_t>(m_overflowIndex, uint64_t(m_tools.size()));
    double t = s;
    int drawn = 0;
    // Offsets cycled by m_wiggleIndex while customizing in an active window. drawn alternates the
    // sign, so neighbouring tools move in opposite directions.
    static constexpr int kWiggle[8] = {0, 1, 2, 1, 0, -1, -2, -1};
    for (uint64_t i = 0; i < end; ++i) {
        const ToolbarTool& tool = m_tools[int(i)];
        const bool highlighted = i == m_clickIndex && m_highlightTool;
        if (m_isPreferences && i == m_prefSelection) {
            // The selection band starts half the spacing left of the tool and is at least 32 wide
            // plus the spacing.
            painter.fillRect(QRectF(tool.x - std::floor(float(s) / 2.0f), 0,
                                    std::max(tool.labelWidth, 32.0) + s, height() - 1),
                             viewColor(active, Selection));
        }
        double labelWidth = 0;
        const QString label = labelForTool(tool, false, &labelWidth);
        if (m_displayMode != TextOnly) {
            if (m_customizing) {
                // The tool at m_dragToIndex is neither drawn nor counted in the alternation while
                // customizing.
                if (i == m_dragToIndex)
                    continue;
                QRectF r = tool.rect;
                if (active) {
                    const int offset = kWiggle[m_wiggleIndex % 8];
                    r.translate(drawn % 2 ? -offset : offset, 0);
                }
                ++drawn;
                if (tool.toolType == ToolbarTool::Icon)
                    drawImage(painter,
                              tool.useAlternate && tool.alternateImage ? tool.alternateImage
                                                                       : tool.image,
                              r, tool.isEnabled, highlighted);
                else
                    drawCustomizingItem(painter, tool, r);
                if (i == m_markedTool) {
                    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r.adjusted(-2, -2, 2, 2));
                }
            } else if (tool.toolType == ToolbarTool::Icon) {
                drawImage(painter,
                          tool.useAlternate && tool.alternateImage ? tool.alternateImage
                                                                   : tool.image,
                          tool.rect, tool.isEnabled, highlighted);
            }
            // Labels are centred under the tool rect, 34 points below the top inset.
            if (m_displayMode == IconAndText && !label.isEmpty()) {
                drawLabel(painter, label,
                          QPointF(tool.rect.x() + (tool.rect.width() - labelWidth) / 2,
                                  mode().topInset + 34),
                          active, highlighted);
            }
        } else {
            // Text-only labels run from the left with spacing between them, regardless of the
            // tools' rects.
            if (!label.isEmpty())
                drawLabel(painter, label, QPointF(t, mode().topInset), active, highlighted);
            t += labelWidth + s;
        }
    }
    // An overflow rect at x 0 means none was placed, so nothing is drawn.
    if (m_overflowIndex != kNotFound && m_overflowRect.x() != 0) {
        const bool pressed = m_clickIndex == m_overflowIndex && m_highlightTool;
        if (m_displayMode == TextOnly)
            drawLabel(painter, QStringLiteral(">>"), m_overflowRect.topLeft(), active, pressed);
        else
            drawImage(painter, imageNamed(QStringLiteral("MoreTool"), false), m_overflowRect, true,
                      pressed);
    }
}

void MKToolbarView::drawImage(QPainter& painter, const MKImage* image, const QRectF& rect,
                              bool enabled, bool highlighted) const {
    // Draws the image fitted to rect. Dark-mode templates take the label grey. Disabled tools are
    // half opacity except while customizing. A pressed tool gets a translucent wash that
    // SourceAtop confines to the image's own pixels.
    if (!image)
        return;
    // A template image (black shapes on clear) takes the label colour in the
    // dark appearance, as the labels do.
    QImage bitmap = image->bitmap();
    if (g_darkMode && bitmap.text(QStringLiteral("template")) == QLatin1String("1")) {
        QImage tinted(bitmap.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(viewColor(window()->isActiveWindow(), Label));
        QPainter mask(&tinted);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, bitmap);
        mask.end();
        bitmap = tinted;
    }
    painter.save();
    painter.setOpacity(enabled || m_customizing ? 1.0 : 0.5);
    if (highlighted) {
        // Darken (lighten in the dark appearance) the tool while it is pressed.
        QImage pressed = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter tint(&pressed);
            tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            tint.fillRect(pressed.rect(),
                          g_darkMode ? QColor(255, 255, 255, 110) : QColor(0, 0, 0, 110));
        }
        painter.drawImage(rect, pressed);
    } else {
        // Drawn here rather than by the image, which would draw it opaque:
        // a disabled tool shows at half strength.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(rect, bitmap);
    }
    painter.restore();
}

void MKToolbarView::drawLabel(QPainter& painter, const QString& label, const QPointF& point,
                              bool active, bool highlighted) const {
    painter.setFont(g_smallSystemFont);
    painter.setPen(viewColor(active, highlighted ? HighlightedLabel : Label));
    painter.drawText(QPointF(point.x(), point.y() + QFontMetricsF(g_smallSystemFont).ascent()),
                     label);
}

void MKToolbarView::drawCustomizingItem(QPainter& painter, const ToolbarTool& tool,
                                        const QRectF& rect) const {
    if (tool.toolType == ToolbarTool::FlexibleSpace || tool.toolType == ToolbarTool::Space) {
        // Spaces show their artwork 32 points wide at their layout rect, without the wiggle. Views
        // show their customizing image, if any, at the wiggled rect.
        QRectF own = tool.rect;
        own.setWidth(32);
        drawImage(painter, tool.image, own, true, false);
    } else if (tool.toolType == ToolbarTool::View && tool.customizingImage) {
        tool.customizingImage->drawInRectNormally(painter, rect);
    }
}

QRectF MKToolbarView::toolArea(uint64_t index) const {
    // The area covers the full height except the bottom line. In icon-and-text mode a label wider
    // than the tool widens the area around it. Example: rect x 100, width 32, label 50 gives x 91,
    // width 50.
    if (index >= uint64_t(m_tools.size()))
        return {};
    const ToolbarTool& tool = m_tools[int(index)];
    QRectF area;
    if (m_displayMode == TextOnly) {
        // Text-only areas are laid out from x 16 with 16-point gaps between label widths.
        double x = 16;
        for (uint64_t i = 0; i < index; ++i)
            x += m_tools[int(i)].labelWidth + 16;
        area = QRectF(x, 0, tool.labelWidth, 0);
    } else {
        area = tool.rect;
        if (m_displayMode == IconAndText && tool.labelWidth > tool.rect.width()) {
            area.moveLeft(area.x() - std::ceil(float(tool.labelWidth - tool.rect.width()) / 2.0f));
            area.setWidth(tool.labelWidth);
        }
    }
    area.setTop(0);
    area.setHeight(height() - 1);
    return area;
}

void MKToolbarView::invalTool(uint64_t index) {
    update(toolArea(index).toAlignedRect());
}

uint64_t MKToolbarView::toolIndexAtPoint(const QPointF& point) const {
    const uint64_t end = std::min<uint64_t>(m_overflowIndex, uint64_t(m_tools.size()));
    double t = 16;
    // Tools are tested left to right, and the search ends at the first tool that starts right of
    // the point. While customizing any tool is a hit; otherwise disabled tools and spaces give
    // kNotFound.
    for (uint64_t i = 0; i < end; ++i) {
        const ToolbarTool& tool = m_tools[int(i)];
        QRectF area = tool.rect;
        if (m_displayMode == TextOnly) {
            area = QRectF(t, 3, tool.labelWidth, g_toolbarLabelHeight);
            t += tool.labelWidth + 16;
        }
        if (area.x() > point.x())
            return kNotFound;
        if (area.contains(point)) {
            if (m_customizing)
                return i;
            if (!tool.isEnabled || tool.toolType == ToolbarTool::FlexibleSpace ||
                tool.toolType == ToolbarTool::Space)
                return kNotFound;
            return i;
        }
    }
    return kNotFound;
}

QString MKToolbarView::toolTipAt(const QPointF& point) const {
    // The first rectangle containing the point wins.
    for (const auto& [rect, tip] : m_toolTipRects) {
        if (rect.contains(point))
            return tip;
    }
    return {};
}

bool MKToolbarView::viewInUse(const QWidget* view, const ToolbarTool* except) const {
    // True when some record other than except, including the dragging record, holds the same view.
    for (const ToolbarTool& tool : m_tools) {
        if (&tool != except && tool.view == view)
            return true;
    }
    return except != &m_draggingTool && m_draggingTool.view == view;
}

void MKToolbarView::releaseTool(ToolbarTool* tool, bool detachView) {
    // A null tool means the dragging record. The record is reset to a blank tool afterwards in
    // every case.
    ToolbarTool& record = tool ? *tool : m_draggingTool;
    if (record.toolType == ToolbarTool::View && record.view) {
        QWidget* view = record.view;
        if (detachView && view->parentWidget() == this)
            view->hide();
        // Views are shared by copies of a record; the last record that lets
        // go of one deletes it, and the others only hold a weak pointer.
        if (!viewInUse(view, &record))
            view->deleteLater();
    }
    record = ToolbarTool();
}
