// The toolbar's configuration, showing and hiding, display modes, context
// menu, clicks and the operations that find and change tools.
#include "ActionRouter.h"
#include "Defaults.h"
#include "MKNotFound.h"
#include "alerts/MKPopoverBaseVC.h"
#include "toolbar/MKToolbarEditView.h"
#include "toolbar/MKToolbarView.h"
#include "NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHelpEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include <cmath>

namespace {

// Keys inside the per-toolbar map stored in Defaults under m_prefKey: the display mode number, the
// shown flag and the ordered list of item identifiers.
const QString kEventsDisplayModeKey = QStringLiteral("TB Display Mode");
const QString kEventsIsShownKey = QStringLiteral("TB Is Shown");
const QString kEventsIdentifiersKey = QStringLiteral("TB Item Identifiers");
// Action names placed in menu items' data, so validateMenuItem can tell the toggle and customize
// items apart without asking ActionRouter.
const QString kToggleAction = QStringLiteral("toggleToolbar:");
const QString kCustomizeAction = QStringLiteral("customizeToolbar:");
const QString kChangeModeAction = QStringLiteral("changeDisplayMode:");

// Rounds each coordinate down, e.g. (10.7, -0.5) becomes (10, -1); press and move events both go
// through it before any hit test, so they compare the same kind of point.
QPointF wholePointF(const QPointF& point) {
    return QPointF(std::floor(point.x()), std::floor(point.y()));
}

} // namespace

// Observers are removed first because their callbacks capture this. The customizing view is
// deleted only if it still exists, each tool's view handle is cleared and the dragged tool is
// reset.
MKToolbarView::~MKToolbarView() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_customizingView)
        delete m_customizingView.data();
    for (ToolbarTool& tool : m_tools)
        tool.view.clear();
    m_draggingTool = ToolbarTool();
}

// Order matters: the tool list is emptied before setInitialConfig refills it, and
// observeNotifications and setAcceptDrops run after it because m_canCustomize is only settled
// there; enforceHeight comes last so the height matches the loaded mode and visibility.
void MKToolbarView::awakeFromNib() {
    m_tools.clear();
    setInitialConfig();
    m_clickIndex = kNotFound;
    observeNotifications();
    setAcceptDrops(m_canCustomize);
    m_dragToIndex = m_dragFromIndex = kNotFound;
    enforceHeight();
}

// Both observers pass the object from ToolbarGuidObject as a filter, so only notifications posted
// for this toolbar's guid arrive; updateDisplayMode posts the customize one itself. The redraw
// observer exists only for customizable toolbars.
void MKToolbarView::observeNotifications() {
    auto& center = NotificationCenter::defaultCenter();
    const void* guid = ToolbarGuidObject(m_delegate->toolbarGuid());
    center.addObserver(
        this, QString::fromLatin1(kToolbarCustomizeNotification),
        [this](const Notification& note) { customized(note.userInfo); }, guid);
    if (m_canCustomize) {
        center.addObserver(
            this, QString::fromLatin1(kToolbarRedrawNotification),
            [this](const Notification&) { update(); }, guid);
    }
}

// Sets defaults, then lets a preferences toolbar force them: always shown, never customizable,
// IconAndText. Otherwise a stored map supplies the mode (outside 1..3, e.g. 0 or 7, falls back to
// IconAndText), visibility (true when absent) and, only for customizable toolbars, identifiers.
// With nothing stored, the defaults are written out. An empty identifier list falls back to the
// delegate's defaults, and identifiers setupItem rejects are dropped.
void MKToolbarView::setInitialConfig() {
    m_displayMode = IconAndText;
    m_isVisible = true;
    m_prefKey = QStringLiteral("NSToolbar Configuration %1").arg(m_delegate->toolbarGuid());
    m_canCustomize = m_delegate->canCustomize();
    QStringList identifiers;
    if (m_delegate->isPreferences()) {
        m_isVisible = true;
        m_isPreferences = true;
        m_canCustomize = false;
        m_displayMode = IconAndText;
    } else {
        const QVariant stored = Defaults::standard().objectForKey(m_prefKey);
        if (stored.isValid()) {
            const QVariantMap config = stored.toMap();
            const qint64 mode = config.value(kEventsDisplayModeKey).toLongLong();
            m_displayMode = mode >= 1 && mode <= 3 ? uint64_t(mode) : IconAndText;
            m_isVisible = config.value(kEventsIsShownKey, true).toBool();
            if (m_canCustomize)
                identifiers = config.value(kEventsIdentifiersKey).toStringList();
        } else {
            updateDisplayPrefs();
        }
    }
    if (identifiers.isEmpty())
        identifiers = m_delegate->defaultToolbarItems();
    for (const QString& identifier : identifiers) {
        ToolbarTool tool;
        if (setupItem(tool, identifier))
            m_tools.append(tool);
    }
}

// Reads and merges into the stored map instead of replacing it, so a saved identifier list
// survives a change of mode or visibility.
void MKToolbarView::updateDisplayPrefs() {
    QVariantMap config = Defaults::standard().objectForKey(m_prefKey).toMap();
    config.insert(kEventsDisplayModeKey, qulonglong(m_displayMode));
    config.insert(kEventsIsShownKey, m_isVisible);
    Defaults::standard().setObject(m_prefKey, config);
}

// Without a container nothing is resized or shown. The layout is activated at once so the
// container's new geometry is in place before the delegate is told about it.
void MKToolbarView::enforceHeight() {
    if (!m_containerView)
        return;
    // In the window's layout the container takes whatever height the toolbar
    // leaves: a fixed height while shown, none while hidden.
    setFixedHeight(int(mode().height));
    setVisible(m_isVisible);
    if (QWidget* content = parentWidget()) {
        if (content->layout())
            content->layout()->activate();
    }
    m_delegate->toolbarResizedContainer(m_containerView);
}

// Flips visibility, saves it, resizes and relays out; the delegate hears only of the change to
// visible.
void MKToolbarView::toggleToolbar() {
    m_isVisible = !m_isVisible;
    updateDisplayPrefs();
    enforceHeight();
    updateLayout();
    if (m_isVisible)
        m_delegate->toolbarBecameVisible(this);
}

// Toggles only on a real change, so asking for the current state writes nothing.
void MKToolbarView::setToolbarVisible(bool visible) {
    if (visible != m_isVisible)
        toggleToolbar();
}

// Unlike a choice from the context menu, this path posts no customize notification.
void MKToolbarView::setDisplayMode(uint64_t mode) {
    if (mode != m_displayMode)
        updateDisplayMode(mode, false);
}

// Clamps the mode as setInitialConfig does. Icon and View tools are centred in a 32-point slot
// below the mode's top inset: a 24-high tool gets floor((32 - 24) / 2) = 4 plus topInset. Other
// tool types keep their place. With notify set, the change is posted under this toolbar's guid
// with this as sender.
void MKToolbarView::updateDisplayMode(uint64_t mode, bool notify) {
    m_displayMode = mode >= 1 && mode <= 3 ? mode : IconAndText;
    // Icons and views sit in the 32-point slot at the mode's top inset.
    for (ToolbarTool& tool : m_tools) {
        if (tool.toolType == ToolbarTool::Icon || tool.toolType == ToolbarTool::View)
            tool.rect.moveTop(std::floor(float(32 - tool.rect.height()) / 2.0f) +
                              this->mode().topInset);
    }
    updateDisplayPrefs();
    enforceHeight();
    updateLayout();
    if (notify) {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kToolbarCustomizeNotification),
            ToolbarGuidObject(m_delegate->toolbarGuid()),
            {{QStringLiteral("sender"), QVariant::fromValue<QObject*>(this)}});
    }
}

bool MKToolbarView::isHelpToolbar() const {
    return m_delegate->toolbarGuid() == QLatin1String(kHelpToolbarGuid);
}

// A sheet counts as any visible window-modal QDialog among the window's children.
bool MKToolbarView::windowHasSheet() const {
    const auto dialogs = window()->findChildren<QDialog*>();
    for (const QDialog* dialog : dialogs) {
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal)
            return true;
    }
    return false;
}

// These items carry the mode number, not a string, as data, so validateMenuItem resolves their
// action through ActionRouter::actionOf.
void MKToolbarView::addModeItemsToMenu(QMenu* menu) const {
    for (uint64_t mode = 1; mode <= 3; ++mode) {
        QAction* item = menu->addAction(QString::fromLatin1(g_modeSpecs[mode].title));
        item->setData(qulonglong(mode));
    }
}

// Returns null, so no menu shows, while a sheet is up, on preferences or help toolbars, or during
// customizing. The three mode items are checkable with the current mode checked, and each switches
// mode and notifies. Hide and Customize are added only for customizable toolbars. Enabled states
// are set now and again each time the menu is about to show.
QMenu* MKToolbarView::menuForEvent() {
    if (windowHasSheet() || m_isPreferences || m_customizing || isHelpToolbar())
        return nullptr;
    auto* menu = new QMenu(this);
    for (uint64_t mode = 1; mode <= 3; ++mode) {
        QAction* item = menu->addAction(QString::fromLatin1(g_modeSpecs[mode].title));
        item->setData(kChangeModeAction);
        item->setCheckable(true);
        item->setChecked(mode == m_displayMode);
        connect(item, &QAction::triggered, this, [this, mode] { updateDisplayMode(mode, true); });
    }
    if (m_canCustomize) {
        menu->addSeparator();
        // The title is fixed here; validateMenuItem renames it to Show Toolbar when the toolbar is
        // hidden.
        QAction* toggle = menu->addAction(QStringLiteral("Hide Toolbar"));
        toggle->setData(kToggleAction);
        connect(toggle, &QAction::triggered, this, &MKToolbarView::toggleToolbar);
        QAction* customize = menu->addAction(QStringLiteral("Customize Toolbar…"));
        customize->setData(kCustomizeAction);
        connect(customize, &QAction::triggered, this, &MKToolbarView::customizeToolbar);
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* item : menu->actions())
            item->setEnabled(validateMenuItem(item));
    });
    for (QAction* item : menu->actions())
        item->setEnabled(validateMenuItem(item));
    return menu;
}

// Closes any open popovers on every call. The action comes from string data when an item has it,
// else from ActionRouter. Toggle is retitled to match visibility and is disabled on the help
// toolbar, while customizing or under a sheet; Customize also needs m_canCustomize. Every other
// item, mode items included, is blocked only by a sheet.
bool MKToolbarView::validateMenuItem(QAction* item) {
    MKPopoverBaseVC::closePopovers();
    const QString action = item->data().typeId() == QMetaType::QString
                               ? item->data().toString()
                               : ActionRouter::actionOf(item);
    if (action == kToggleAction) {
        item->setText(m_isVisible ? QStringLiteral("Hide Toolbar")
                                  : QStringLiteral("Show Toolbar"));
        return !isHelpToolbar() && !m_customizing && !windowHasSheet();
    }
    if (action == kCustomizeAction)
        return m_canCustomize && !m_customizing && !windowHasSheet();
    return !windowHasSheet();
}

void MKToolbarView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = menuForEvent();
    if (!menu)
        return;
    // popup returns at once, so the menu deletes itself when it closes instead of staying a child
    // of the toolbar after every right click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Tooltips are looked up per point through toolTipAt; an empty tip hides any shown text, and the
// event is consumed either way. Window activation changes trigger a repaint before normal
// handling.
bool MKToolbarView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QWidget::event(event);
}

// Only the left button counts. The overflow area is tested before the tools and is ignored while
// customizing. A tool hit during customizing starts a drag; otherwise the tool is highlighted and
// remembered so release can act on it.
void MKToolbarView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF p = wholePointF(event->position());
    // A command may have been turned off since the tools were last drawn.
    if (m_validatesTools)
        validateTools();
    // An overflow rect at x 0 is treated as absent even when m_overflowIndex is set.
    if (m_overflowIndex != kNotFound && m_overflowRect.x() != 0 && m_overflowRect.contains(p)) {
        if (m_customizing)
            return;
        m_clickIndex = m_overflowIndex;
        m_highlightTool = true;
        update(m_overflowRect.toAlignedRect());
        return;
    }
    const uint64_t index = toolIndexAtPoint(p);
    if (index == kNotFound)
        return;
    if (m_customizing) {
        beginToolDrag(index, p);
        return;
    }
    m_highlightTool = true;
    m_clickIndex = index;
    invalTool(index);
}

// Runs only while a press is tracked. The highlight follows whether the pointer is still over the
// pressed target, and a repaint happens only when that changes.
void MKToolbarView::mouseMoveEvent(QMouseEvent* event) {
    if (m_clickIndex == kNotFound)
        return;
    const QPointF p = wholePointF(event->position());
    const bool over = m_clickIndex == m_overflowIndex ? m_overflowRect.contains(p)
                                                      : toolIndexAtPoint(p) == m_clickIndex;
    if (over != m_highlightTool) {
        m_highlightTool = over;
        if (m_clickIndex == m_overflowIndex)
            update(m_overflowRect.toAlignedRect());
        else
            invalTool(m_clickIndex);
    }
}

// Acts only when the button comes up with the highlight on, that is, over the target that was
// pressed. The overflow target toggles zoom. A View tool clicked in TextOnly mode switches to
// IconAndText and notifies instead of running its action. Tracking is cleared afterwards in every
// case.
void MKToolbarView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (m_clickIndex != kNotFound && m_highlightTool) {
        if (m_clickIndex == m_overflowIndex) {
            performZoom();
            update(m_overflowRect.toAlignedRect());
        } else if (m_clickIndex < uint64_t(m_tools.size())) {
            const ToolbarTool& tool = m_tools[int(m_clickIndex)];
            if (tool.toolType == ToolbarTool::View && m_displayMode == TextOnly)
                updateDisplayMode(IconAndText, true);
            else
                performTool(m_clickIndex);
        }
    }
    m_clickIndex = kNotFound;
    m_highlightTool = false;
}

// Out-of-range indexes do nothing. On a preferences toolbar the click moves the selection and
// repaints everything; elsewhere only that tool repaints. A tool without an action stops after the
// repaint, and preferences actions try the delegate first.
void MKToolbarView::performTool(uint64_t index) {
    if (index >= uint64_t(m_tools.size()))
        return;
    const QString action = m_tools[int(index)].action;
    if (m_isPreferences) {
        m_prefSelection = index;
        update();
    } else {
        invalTool(index);
    }
    if (action.isEmpty())
        return;
    if (m_isPreferences)
        sendToDelegate(action, this);
    else
        ActionRouter::sendAction(action, this);
}

// The overflow target toggles the window between maximized and normal.
void MKToolbarView::performZoom() {
    QWidget* win = window();
    if (win->isMaximized())
        win->showNormal();
    else
        win->showMaximized();
}

// The delegate handles the action when it is a Responder that accepts it; otherwise ActionRouter
// sends it.
void MKToolbarView::sendToDelegate(const QString& action, QObject* sender) {
    if (auto* responder = dynamic_cast<Responder*>(m_delegate);
        responder && responder->respondsToAction(action)) {
        responder->performAction(action, sender);
        return;
    }
    ActionRouter::sendAction(action, sender);
}

// mouseReleaseEvent calls performTool before clearing m_clickIndex, so during the sent action this
// gives the clicked tool's tag; it is -1 for non-Icon tools or with no click.
int64_t MKToolbarView::tag() const {
    if (m_clickIndex < uint64_t(m_tools.size()) &&
        m_tools[int(m_clickIndex)].toolType == ToolbarTool::Icon)
        return m_tools[int(m_clickIndex)].item->tag;
    return -1;
}

// On preferences toolbars the selection decides; elsewhere the clicked tool of any type. Any index
// past the end, kNotFound included, gives -1.
int64_t MKToolbarView::selectedTag() const {
    if (m_isPreferences)
        return m_prefSelection < uint64_t(m_tools.size()) ? m_tools[int(m_prefSelection)].item->tag
                                                          : -1;
    if (m_clickIndex < uint64_t(m_tools.size()))
        return m_tools[int(m_clickIndex)].item->tag;
    return -1;
}

// Ignored outside preferences. The first tool with the tag becomes selected, repainting only if
// the selection moves; an unknown tag leaves it unchanged.
void MKToolbarView::selectTag(int64_t tag) {
    if (!m_isPreferences)
        return;
    for (int i = 0; i < m_tools.size(); ++i) {
        if (m_tools[i].item->tag == tag) {
            if (uint64_t(i) != m_prefSelection) {
                m_prefSelection = uint64_t(i);
                update();
            }
            return;
        }
    }
}

// First match wins. An empty action never matches, so tools without an action can't be found this
// way; index is written only on a match.
ToolbarTool* MKToolbarView::toolForAction(const QString& action, uint64_t* index) {
    for (int i = 0; i < m_tools.size(); ++i) {
        if (!action.isEmpty() && m_tools[i].action == action) {
            if (index)
                *index = uint64_t(i);
            return &m_tools[i];
        }
    }
    return nullptr;
}

// Unlike toolForAction, an empty identifier is matched like any other.
ToolbarTool* MKToolbarView::toolForGuid(const QString& identifier, uint64_t* index) {
    for (int i = 0; i < m_tools.size(); ++i) {
        if (m_tools[i].item->identifier == identifier) {
            if (index)
                *index = uint64_t(i);
            return &m_tools[i];
        }
    }
    return nullptr;
}

// Returns a widget only for View tools; other types, or no match, give null.
QWidget* MKToolbarView::viewForAction(const QString& action) {
    const ToolbarTool* tool = toolForAction(action);
    return tool && tool->toolType == ToolbarTool::View ? tool->view.data() : nullptr;
}

QWidget* MKToolbarView::viewForGuid(const QString& identifier) {
    const ToolbarTool* tool = toolForGuid(identifier);
    return tool && tool->toolType == ToolbarTool::View ? tool->view.data() : nullptr;
}

namespace {

// Does nothing for a null tool or an unchanged state. View tools pass the state to their widget,
// Icon tools repaint; other types only record it.
void setToolEnabled(MKToolbarView* toolbar, bool enabled, ToolbarTool* tool, uint64_t index) {
    if (!tool || tool->isEnabled == enabled)
        return;
    tool->isEnabled = enabled;
    if (tool->toolType == ToolbarTool::View && tool->view)
        tool->view->setEnabled(enabled);
    else if (tool->toolType == ToolbarTool::Icon)
        toolbar->invalTool(index);
}

} // namespace

// index stays kNotFound when no tool matches, but setToolEnabled then returns before using it.
void MKToolbarView::setEnabledForToolWithAction(bool enabled, const QString& action) {
    uint64_t index = kNotFound;
    setToolEnabled(this, enabled, toolForAction(action, &index), index);
}

void MKToolbarView::setEnabledForToolWithGuid(bool enabled, const QString& identifier) {
    uint64_t index = kNotFound;
    setToolEnabled(this, enabled, toolForGuid(identifier, &index), index);
}

// Sets m_validatesTools even when it returns early, so later presses revalidate before hit
// testing. Skipped for preferences and while customizing. One probe QAction is reused for every
// Icon or View tool with an action, reset each time with its label and tag (0 without an item),
// and passed to ActionRouter to decide enablement.
void MKToolbarView::validateTools() {
    m_validatesTools = true;
    if (m_isPreferences || m_customizing)
        return;
    QAction probe;
    for (qsizetype i = 0; i < m_tools.size(); ++i) {
        ToolbarTool& tool = m_tools[i];
        if (tool.action.isEmpty() ||
            (tool.toolType != ToolbarTool::Icon && tool.toolType != ToolbarTool::View))
            continue;
        probe.setText(tool.item ? tool.item->label : QString());
        probe.setData(QVariant::fromValue<qlonglong>(tool.item ? tool.item->tag : 0));
        probe.setCheckable(false);
        const bool enabled = ActionRouter::validateActionInWindow(tool.action, this, &probe);
        setToolEnabled(this, enabled, &tool, uint64_t(i));
    }
}

// Only Icon tools. The alternate image is loaded the first time it is asked for; if loading fails,
// nothing changes. Turning it off keeps the loaded image for later.
void MKToolbarView::setAlternateForToolWithAction(bool alternate, const QString& action) {
    uint64_t index = kNotFound;
    ToolbarTool* tool = toolForAction(action, &index);
    if (!tool || tool->toolType != ToolbarTool::Icon)
        return;
    if (alternate && !tool->alternateImage) {
        tool->alternateImage = imageNamed(tool->item->imageOrClassName, true);
        if (!tool->alternateImage)
            return;
    }
    tool->useAlternate = alternate;
    invalTool(index);
}

// Tools from index 0 up to, not including, m_overflowIndex, capped at the tool count.
QList<ToolbarItemInfo> MKToolbarView::visibleItems() const {
    QList<ToolbarItemInfo> items;
    const uint64_t end = std::min<uint64_t>(m_overflowIndex, uint64_t(m_tools.size()));
    for (uint64_t i = 0; i < end; ++i)
        items.append(*m_tools[int(i)].item);
    return items;
}

// Searches the same range as visibleItems, so a view that sits past the overflow point counts as
// not visible.
bool MKToolbarView::isViewToolVisible(const QWidget* view) const {
    const uint64_t end = std::min<uint64_t>(m_overflowIndex, uint64_t(m_tools.size()));
    for (uint64_t i = 0; i < end; ++i) {
        if (m_tools[int(i)].toolType == ToolbarTool::View && m_tools[int(i)].view == view)
            return true;
    }
    return false;
}
