// The library's own toolbar: one row of tools above a window's content, in
// three display modes (Icon and Text, Icon Only, Text Only), drawn by the
// toolbar itself. Icon tools are images it draws; view tools (segmented
// controls, search fields, pop-ups, delegate views) are child widgets it
// places. Tools that do not fit hide behind an overflow tool that maximizes
// the window. The toolbar keeps its mode, visibility and tool set in the
// defaults, follows other toolbars of the same identifier, offers a context
// menu, turns clicks into actions, and can be rearranged by drag and drop
// with its customization panel (MKToolbarEditView).
#pragma once

#include "MKImage.h"
#include "MKNotFound.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <span>

class MKToolbarEditView;
class MKToolbarView;
class QAction;

// One entry of a delegate's constant item table.
struct ToolbarItemInfo {
    QString identifier;
    // Icon tool: its image's name; view tool: the class name of its view.
    QString imageOrClassName;
    QString label;
    QString paletteLabel;
    QString actionName;
    QString toolTip;
    int64_t tag = 0;
    // Width 0: an icon tool; otherwise a view tool of this size.
    QSizeF size;
    int64_t selectStyle = 0;
    // Segments: round end caps; pop-up: pulls down; search: sends at once.
    bool option1 = false;
    // Search field: sends the whole search string.
    bool option2 = false;
};

// The toolbar's record of one built tool.
struct ToolbarTool {
    enum Type : int32_t { None = 0, FlexibleSpace = 1, Icon = 2, Space = 3, View = 4 };

    const ToolbarItemInfo* item = nullptr;
    // Icon tools and spaces: the image, owned by the image cache.
    const MKImage* image = nullptr;
    // View tools: the view. The toolbar is its Qt parent and only owner.
    QPointer<QWidget> view;
    const MKImage* alternateImage = nullptr;
    // A picture of a view tool, made for customization.
    std::shared_ptr<MKImage> customizingImage;
    QRectF rect;
    double labelWidth = 0;
    double paletteLabelWidth = 0;
    double x = 0;
    QString action;
    int32_t toolType = None;
    uint64_t sequenceID = 0;
    bool isEnabled = false;
    bool useAlternate = false;
};

// The window controller's side of a toolbar. The first four are required;
// the others answer "not answered" by default.
class MKToolbarDelegate {
public:
    virtual ~MKToolbarDelegate() = default;
    virtual QStringList defaultToolbarItems() = 0;
    virtual std::span<const ToolbarItemInfo> toolbarItems() = 0;
    virtual QString toolbarGuid() = 0;

    virtual bool canCustomize() { return true; }
    virtual bool isPreferences() { return false; }
    virtual void customizationWillBeginForToolbar(MKToolbarView*) {}
    virtual void customizationDidEndForToolbar(MKToolbarView*) {}
    // The menu of a pop-up tool, or null; the toolbar takes it over.
    virtual QMenu* menuForPopup(const ToolbarItemInfo&, MKToolbarView*) { return nullptr; }
    // The defaults key of a search field's recent searches; empty: none kept.
    virtual QString recentSearchKey(const ToolbarItemInfo&, MKToolbarView*) { return {}; }
    virtual void setupCompleteForToolbar(MKToolbarView*) {}
    virtual void toolbarBecameVisible(MKToolbarView*) {}
    virtual void toolbarItemsChanged(MKToolbarView*) {}
    virtual void toolbarResizedContainer(QWidget*) {}
    // A view for a view tool of a class the toolbar does not know, or null.
    virtual QWidget* viewForItem(const ToolbarItemInfo&, MKToolbarView*) { return nullptr; }
};

// Posted at once when a toolbar's display mode changes ({"sender"}) and
// queued for idle time when a customization ends ({"arrange"}); its object
// is ToolbarGuidObject of the toolbar's identifier.
inline constexpr const char* kToolbarCustomizeNotification = "mktoolbar.customize";
inline constexpr const char* kToolbarRedrawNotification = "mktoolbar.redraw";
// The help window's toolbar: no context menu and no show/hide.
inline constexpr const char* kHelpToolbarGuid = "CF78FC39-F3E9-4420-AD9B-AD6F1F178826";
// The drag type of customization drags: an item identifier or "-default-".
inline constexpr const char* kToolbarDragMimeType = "application/x-mktoolbar-drag";
inline constexpr const char* kDefaultSetDragValue = "-default-";
// The standard items' identifiers are stored: a person's saved toolbar, under
// the settings key "NSToolbar Configuration <id>", names its tools by their
// identifiers, so these spellings and the key's stay as they are. The other
// "NS…" names of the item tables are never stored: the view class names
// "NSSearchField" and "NSPopUpButton" choose the view a tool gets
// (setupViewItem), and "NSFolder" is the name the help window registers its
// Export tool's image under.
inline constexpr const char* kFlexibleSpaceItem = "NSToolbarFlexibleSpaceItem";
inline constexpr const char* kSpaceItem = "NSToolbarSpaceItem";
inline constexpr const char* kPrintItem = "NSToolbarPrintItem";

// One address per toolbar identifier: the object of the toolbar notifications.
const void* ToolbarGuidObject(const QString& guid);

// What a display mode sets: the toolbar's height, the spacing between tools,
// the top of the 32-point tool slot (of the text line in Text Only), and the
// mode's title in the toolbar's menu.
struct ToolbarModeMeasures {
    double height;
    double spacing;
    double topInset;
    const char* title;
};
// The display modes' measures, indexed by display mode 1-3; row 0 is empty.
extern const ToolbarModeMeasures g_modeSpecs[4];
// The height of one line of the small system font.
extern double g_toolbarLabelHeight;

class MKToolbarView : public QWidget {
    Q_OBJECT

public:
    enum DisplayMode : uint64_t { IconAndText = 1, IconOnly = 2, TextOnly = 3 };

    // `delegate` is not owned and must outlive the toolbar.
    explicit MKToolbarView(MKToolbarDelegate* delegate, QWidget* parent = nullptr);
    ~MKToolbarView() override;

    // The widget below the toolbar that takes its height when it hides.
    void setContainerView(QWidget* container) { m_containerView = container; }
    QWidget* containerView() const { return m_containerView; }
    void setSearchFieldMenu(QMenu* menu) { m_searchFieldMenu = menu; }
    // Reads the configuration and builds the tools; call once, placed.
    void awakeFromNib();

    MKToolbarDelegate* delegate() const { return m_delegate; }
    QString prefKey() const { return m_prefKey; }
    const QList<ToolbarTool>& tools() const { return m_tools; }
    uint64_t displayMode() const { return m_displayMode; }
    uint64_t originalDisplayMode() const { return m_originalDisplayMode; }
    uint64_t overflowIndex() const { return m_overflowIndex; }
    QRectF overflowRect() const { return m_overflowRect; }
    bool isCustomizing() const { return m_customizing; }
    bool canCustomizeToolbar() const { return m_canCustomize; }
    bool isPreferencesToolbar() const { return m_isPreferences; }
    MKToolbarEditView* customizingView() const;
    uint64_t dragToIndex() const { return m_dragToIndex; }
    const ToolbarTool& draggingTool() const { return m_draggingTool; }
    bool toolsetChanged() const { return m_toolsetChanged; }

    // Building tools.
    bool setupItem(ToolbarTool& tool, const QString& identifier);
    const MKImage* imageNamed(const QString& name, bool alternate);
    QString labelForTool(const ToolbarTool& tool, bool palette, double* width) const;
    double widthOfTool(const ToolbarTool& tool, bool palette, double* labelWidth = nullptr) const;

    // Layout and drawing.
    void layoutToolbar(bool withoutFlex);
    void updateLayout();
    // Lays the tools out when the width changed since the last layout.
    void layoutIfNeeded();
    void invalTool(uint64_t index);
    QRectF toolArea(uint64_t index) const;
    uint64_t toolIndexAtPoint(const QPointF& point) const;
    // The tool tip of the tool under `point`, empty for none.
    QString toolTipAt(const QPointF& point) const;
    void releaseTool(ToolbarTool* tool, bool detachView);

    // Showing, hiding and the display mode.
    void toggleToolbar();
    void setToolbarVisible(bool visible);
    bool isToolbarVisible() const { return m_isVisible; }
    // Gives the toolbar its mode's height and shows or hides it; the container
    // in the layout below takes whatever the toolbar leaves.
    void enforceHeight();
    void setDisplayMode(uint64_t mode);
    void updateDisplayMode(uint64_t mode, bool notify);
    void updateDisplayPrefs();

    // Menus.
    QMenu* menuForEvent();
    void addModeItemsToMenu(QMenu* menu) const;
    // Enables `item` (a menu item bound to "toggleToolbar:",
    // "customizeToolbar:", "changeDisplayMode:" or any other action) and
    // retitles the show/hide item.
    bool validateMenuItem(QAction* item);

    // Clicks and tags.
    int64_t tag() const;
    int64_t selectedTag() const;
    void selectTag(int64_t tag);

    // Finding, enabling and changing tools.
    ToolbarTool* toolForAction(const QString& action, uint64_t* index = nullptr);
    ToolbarTool* toolForGuid(const QString& identifier, uint64_t* index = nullptr);
    QWidget* viewForAction(const QString& action);
    QWidget* viewForGuid(const QString& identifier);
    void setEnabledForToolWithAction(bool enabled, const QString& action);
    void setEnabledForToolWithGuid(bool enabled, const QString& identifier);
    // Enables each tool that sends an action as its command is enabled now,
    // asked as the window's menu items ask, and from then on before every
    // click. Toolbars whose delegate never calls it keep the enabled states
    // set one by one.
    void validateTools();
    void setAlternateForToolWithAction(bool alternate, const QString& action);
    QList<ToolbarItemInfo> visibleItems() const;
    bool isViewToolVisible(const QWidget* view) const;

    // Customization.
    void customizeToolbar();
    void customizationComplete(uint64_t mode);
    void setToolsFromGuids(const QStringList& identifiers);
    bool getCustomizingTool(ToolbarTool& tool, const QString& identifier);
    void createImageOfViewTool(ToolbarTool& tool);
    uint64_t indexOfDraggingTool() const;
    uint64_t indexOfToolForGuid(const QString& identifier) const;
    uint64_t positionForPoint(const QPointF& point) const;
    uint64_t wiggleIndex() const { return m_wiggleIndex; }
    // Rearranging from the keyboard while customizing: the tool the keys
    // mark (drawn with a frame), moved `step` places by markTool, and the
    // marked tool itself moved `step` places by moveMarkedTool.
    uint64_t markedTool() const { return m_markedTool; }
    void markTool(int step);
    void moveMarkedTool(int step);

    // The drag destination, by what a drop event carries: its source, the
    // dragged value and the point in the toolbar. The drag events call these.
    Qt::DropAction draggingUpdated(QObject* source, const QString& value, const QPointF& point);
    void draggingExited(QObject* source);
    bool prepareForDragOperation(QObject* source) const;
    bool performDragOperation(const QString& value);
    void concludeDragOperation();
    // The end of a drag that began in the toolbar, with what QDrag::exec answered.
    void draggingEnded(Qt::DropAction operation);
    // The end of a drag from the panel that did not end on the toolbar.
    void panelDragFailed();
    // The drag that a press on tool `index` while customizing starts;
    // runs it unless `run` is false (the tests cannot run one offscreen).
    void beginToolDrag(uint64_t index, const QPointF& point, bool run = true);

    void sendToDelegate(const QString& action, QObject* sender);
    // What a click on tool `index` does: its action is sent (to the
    // delegate in a preferences toolbar, whose tool becomes the chosen one).
    void performTool(uint64_t index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class MKToolbarEditView;

    void setInitialConfig();
    void observeNotifications();
    bool setupIconItem(ToolbarTool& tool);
    bool setupViewItem(ToolbarTool& tool);
    QWidget* createSearchField(ToolbarTool& tool);
    QWidget* createPopup(ToolbarTool& tool);
    double widthOfFlexAtIndex(int index, double x, int count, int* flexCount) const;
    void addOverflowToolAtIndex(int index);
    // In Icon and Text, a tool whose label is at least as wide as the tool.
    bool isWide(double width, double labelWidth) const;
    const ToolbarModeMeasures& mode() const { return g_modeSpecs[m_displayMode]; }
    bool windowIsActive() const;
    bool windowHasSheet() const;
    bool isHelpToolbar() const;
    void customized(const QVariantMap& userInfo);
    void wiggleTimerFired();
    void drawCustomizingItem(QPainter& painter, const ToolbarTool& tool, const QRectF& rect) const;
    void drawImage(QPainter& painter, const MKImage* image, const QRectF& rect, bool enabled,
                   bool highlighted) const;
    void drawLabel(QPainter& painter, const QString& label, const QPointF& point, bool active,
                   bool highlighted) const;
    bool viewInUse(const QWidget* view, const ToolbarTool* except) const;
    void performZoom();

    MKToolbarDelegate* m_delegate;
    QPointer<QWidget> m_containerView;
    QPointer<QMenu> m_searchFieldMenu;
    QString m_prefKey;
    QList<ToolbarTool> m_tools;
    uint64_t m_displayMode = IconAndText;
    double m_layoutWidth = 0;
    QRectF m_overflowRect;
    uint64_t m_overflowIndex;
    uint64_t m_prefSelection = 0;
    uint64_t m_clickIndex;
    bool m_highlightTool = false;
    bool m_isPreferences = false;
    bool m_canCustomize = true;
    bool m_customizing = false;
    // Set by the first validateTools: tools follow their commands' validation.
    bool m_validatesTools = false;
    bool m_isVisible = true;
    bool m_firstLayoutDone = false;
    bool m_toolsetChanged = false;
    uint64_t m_originalDisplayMode = IconAndText;
    QPointer<MKToolbarEditView> m_customizingView;
    uint64_t m_wiggleIndex = 0;
    uint64_t m_markedTool = kNotFound;
    QTimer* m_wiggleTimer = nullptr;
    uint64_t m_dragFromIndex;
    uint64_t m_dragToIndex;
    ToolbarTool m_draggingTool;
    // Where a tool the toolbar had stood before a drag from the panel moved it.
    uint64_t m_panelMovedFromIndex;
    QList<std::pair<QRectF, QString>> m_toolTipRects;
};
