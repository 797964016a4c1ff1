// A bar of window tabs, 23 points high. Its delegate lists the tabs by
// identifier and names them; the bar lays them out from the left (flush-right
// ones from the right), puts those that do not fit into an overflow menu,
// draws the current one raised, shows close buttons under the pointer and
// lock badges, and tells the delegate when the user selects, closes,
// reorders or drops something on a tab.
#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class MKWindowTabs;
class QMenu;
class QMimeData;
class QPainterPath;
class QToolButton;

class MKWindowTabsDelegate {
public:
    virtual ~MKWindowTabsDelegate() = default;
    virtual uint64_t numberOfTabsInTabView(MKWindowTabs* tabs) = 0;
    virtual QString identifierOfTabAtIndex(MKWindowTabs* tabs, uint64_t index) = 0;
    virtual QString nameOfTab(MKWindowTabs* tabs, const QString& tab) = 0;
    // The user selected `tab`.
    virtual void selectTab(MKWindowTabs* tabs, const QString& tab) = 0;
    // Whether `tab` shows a close button.
    virtual bool canCloseTab(MKWindowTabs* tabs, const QString& tab) = 0;
    // The user clicked the close button of `tab`.
    virtual void closeTab(MKWindowTabs* tabs, const QString& tab) = 0;

    // The width of every tab; nothing: 200.
    virtual std::optional<double> tabWidthInTabView(MKWindowTabs*) { return std::nullopt; }
    // Each answersX says whether the delegate gives the answers below it;
    // without them no tab is flush right, every tab shows, no tab is locked.
    virtual bool answersFlushRight() { return false; }
    virtual bool isTabFlushRight(MKWindowTabs*, const QString&) { return false; }
    virtual bool answersVisible() { return false; }
    virtual bool isTabVisible(MKWindowTabs*, const QString&) { return true; }
    virtual bool answersLocked() { return false; }
    // 0 no badge, 1 closed padlock, anything else the open padlock.
    virtual int isTabLocked(MKWindowTabs*, const QString&) { return 0; }
    // Tabs can be reordered by dragging only when this answers true; such a
    // delegate is told of a move in didDragTab.
    virtual bool answersDrag() { return false; }
    virtual bool canDragTabsInTabView(MKWindowTabs*) { return false; }
    virtual void didDragTab(MKWindowTabs*, const QString&, uint64_t) {}
    // The MIME types dropped on tabs; none: the bar takes no drops.
    virtual QStringList typesForDragIntoTabView(MKWindowTabs*) { return {}; }
    virtual bool canDragPasteboard(MKWindowTabs*, const QMimeData&, const QString&) {
        return false;
    }
    virtual bool didDragPasteboard(MKWindowTabs*, const QMimeData&, const QString&) {
        return false;
    }
    virtual void doubleClickedTab(MKWindowTabs*, const QString&) {}
    // Whether contextMenuForTab is answered; without it there is no context menu.
    virtual bool answersContextMenu() { return false; }
    // The menu for `tab` (empty outside every tab); not owned by the bar.
    virtual QMenu* contextMenuForTab(MKWindowTabs*, const QString&) { return nullptr; }
};

class MKWindowTabs : public QWidget {
public:
    // The height of every tab bar; QWidget::height() is the bar's own.
    static constexpr double kStandardHeight = 23;
    static constexpr double kDefaultTabWidth = 200;
    static constexpr double kOverflowButtonWidth = 32;
    static constexpr double kOverflowButtonHeight = 19;
    static constexpr int kTrackingDelayMs = 500;
    inline static const QString kOverflowFace = QStringLiteral("\u273D");

    enum DragState : int32_t { Idle = 0, ClosePressed = 1, TabPressed = 2, TabDragging = 3 };

    struct TabRecord {
        QString guid;
        QString name;
        bool right = false;
        // The left edge; -1 while in the overflow menu.
        float pos = 0;
    };

    // The colours all bars share, made for one appearance.
    struct Colors {
        QColor outline;
        QColor lightBand;
        QColor highlightBand;
        QColor tabFace;
        bool darkMode = false;
    };

    explicit MKWindowTabs(QWidget* parent = nullptr);
    ~MKWindowTabs() override;

    MKWindowTabsDelegate* delegate() const { return m_delegate; }
    // Not owned; must outlive the bar or be replaced first.
    void setDelegate(MKWindowTabsDelegate* delegate);

    // Reads the tabs again and makes the first current; the delegate is not told.
    void reloadTabs();
    // Reads the tabs again and keeps the current index when it still exists.
    void reloadTabsWithoutSwitching();
    // Selects the first tab with identifier `tab`; the delegate is not told.
    void selectTab(const QString& tab);
    // The current tab's identifier; empty when there is none.
    QString selectedTab() const;
    void selectTabIndex(int64_t index);

    void layoutTabs();
    QRectF rectForTab(int64_t index) const;
    int64_t tabForPoint(const QPointF& point) const;
    QRectF closeButtonRect(int64_t index) const;
    void invalidateCloseButton(int64_t index);
    float positionForTab(int64_t index) const;

    // The context menu for a right click at `point`, after selecting a tab
    // there that is not current; null when the delegate gives none.
    QMenu* menuForPoint(const QPointF& point);
    // Tool tips and layout after a change of width or of the tabs.
    void updateTrackingAreas();
    // The tool tip over `point`, empty for none.
    QString toolTipAt(const QPointF& point) const;

    const std::vector<TabRecord>& tabs() const { return m_tabs; }
    int64_t currentTab() const { return m_currentTab; }
    int64_t firstOverflowTab() const { return m_firstOverflowTab; }
    int64_t lastLeftTab() const { return m_lastLeftTab; }
    int64_t firstRightTab() const { return m_firstRightTab; }
    int64_t hoverTab() const { return m_hoverTab; }
    int64_t externalDragTab() const { return m_externalDragTab; }
    DragState dragState() const { return m_dragState; }
    uint64_t dragToTab() const { return m_dragToTab; }
    double tabWidth() const { return m_tabWidth; }
    QToolButton* overflowButton() const { return m_overflowButton; }
    QMenu* overflowMenu() const { return m_overflowMenu; }

    // The shared colours, remade when the appearance differs from theirs.
    static const Colors& colors();
    // The lines of the top and bottom bands across `rect`.
    static void drawBandsInRect(QPainter& painter, const QRectF& rect);
    // The padlock drawn for a lock answer: closed for 1, else open.
    static QImage padlockImage(int lock);

    // The drop target, by what a drag event carries; the drag events call these.
    Qt::DropAction draggingUpdated(const QMimeData& data, const QPointF& point);
    void concludeDragOperation();
    bool performDragOperation(const QMimeData& data, const QPointF& point);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void interrogateDelegate();
    // Whether `index` names one of the tabs now held.
    bool isTabIndex(int64_t index) const;
    void setPosition(float x, TabRecord& record);
    void selectFromOverflow(int64_t index);
    void selectAndTell(int64_t index);
    void clearHover();
    void clearExternalDragTab();
    bool canClose(int64_t index);
    QFont titleFont(bool highlighted) const;

    void mouseDown(const QPointF& point, int clickCount);
    void mouseDragged(const QPointF& point);
    void mouseUp();
    void mouseMoved(const QPointF& point);

    void drawTab(QPainter& painter, int64_t tab, const QRectF& rect, bool highlighted);
    void drawCloseButton(QPainter& painter, int64_t tab, const QRectF& rect);
    static void setBezier(QPainterPath& path, const QRectF& rect);
    static void setEdgeBezier(QPainterPath& path, const QRectF& rect, bool leftSlope,
                              bool leftEdge);

    MKWindowTabsDelegate* m_delegate = nullptr;
    QToolButton* m_overflowButton = nullptr;
    QMenu* m_overflowMenu = nullptr;
    std::vector<TabRecord> m_tabs;
    int64_t m_currentTab = 0;
    int64_t m_firstOverflowTab = -1;
    int64_t m_lastLeftTab = -1;
    int64_t m_firstRightTab = -1;
    double m_layoutWidth = 0;
    double m_tabWidth = kDefaultTabWidth;
    DragState m_dragState = Idle;
    int64_t m_hoverTab = -1;
    int64_t m_clickedTab = -1;
    int64_t m_externalDragTab = -1;
    uint64_t m_dragToTab = 0;
    float m_clickOffset = 0;
    float m_currentDragPosition = 0;
    QPointF m_startDragPoint;
    bool m_hoverOverCloseButton = false;
    bool m_highlightOn = false;
    bool m_respondsToDrag = false;
    bool m_respondsToFlush = false;
    bool m_respondsToVisible = false;
    bool m_respondsToLocked = false;
    QStringList m_dropTypes;
    // Tool tips: the title over its tab's rectangle inset by 27 at both ends.
    std::vector<std::pair<QRectF, QString>> m_toolTips;
};
