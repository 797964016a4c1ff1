// An inspector-style stack of levels: each a 20-point header with a
// disclosure triangle and a name, above a subview that a controller
// supplies. Clicking a header opens or shuts its level; the subview slides
// open or shut while the levels below move. Inside a scroll area (scroll
// mode) the view is as tall as its content and as wide as the area less its
// vertical scroll bar; on its own (stretch mode, chosen by awakeFromNib) it
// keeps its size and the last open level fills the rest. Main thread only.
#pragma once

#include "fields/MKDisclosureAnimation.h"
#include "fields/MKDisclosureCell.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class MKPropertyView;
class QScrollArea;

// What a level shows: its view, and the window it is shown in.
class MKPropertyLevelController {
public:
    virtual ~MKPropertyLevelController() = default;
    virtual QWidget* view() = 0;
    // Told the window the property view is in; ignored unless overridden.
    virtual void setWindowController(QWidget* /*window*/) {}
};

// Supplies the levels. An optional operation answers nothing (std::nullopt)
// unless overridden.
class MKPropertyViewDelegate {
public:
    virtual ~MKPropertyViewDelegate() = default;
    virtual int64_t numberOfLevelsInPropertyView(MKPropertyView* view) = 0;
    virtual MKPropertyLevelController* controllerForLevel(MKPropertyView* view, int64_t level) = 0;
    // The header text; nothing takes the subview's tool tip (and clears it).
    virtual std::optional<QString> nameForLevel(MKPropertyView* view, int64_t level) = 0;

    virtual std::optional<bool> propertyViewShouldDrawTopLine(MKPropertyView*) {
        return std::nullopt;
    }
    // Whether the level starts open.
    virtual std::optional<bool> shouldOpenLevel(MKPropertyView*, int64_t) { return std::nullopt; }
    // False keeps the level open, without a triangle.
    virtual std::optional<bool> mayCloseLevel(MKPropertyView*, int64_t) { return std::nullopt; }
    virtual void didOpenLevel(MKPropertyView*, int64_t) {}
    virtual void didCloseLevel(MKPropertyView*, int64_t) {}
    // Whether to look for scroll areas inside `subview` around an animation.
    virtual std::optional<bool> mayCheckSubview(MKPropertyView*, QWidget*) { return std::nullopt; }
    // The view entered `window`, or left its window (null).
    virtual void didMoveToWindow(MKPropertyView*, QWidget* /*window*/) {}
    // The text shown when there are no levels.
    virtual std::optional<QString> emptyMessage() { return std::nullopt; }
};

class MKPropertyView : public QWidget, public MKDisclosureAnimationDelegate {
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 20;
    static constexpr double kBottomMargin = 4;

    explicit MKPropertyView(QWidget* parent = nullptr);
    ~MKPropertyView() override;

    // Call once the view has been placed: inside a scroll area it takes the
    // panel background there and lays out again shortly; on its own it
    // turns stretch mode on.
    void awakeFromNib();

    MKPropertyViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(MKPropertyViewDelegate* delegate) { m_delegate = delegate; }

    // Loads the levels from the delegate; nothing without a delegate or
    // while the view is not shown.
    void reloadProperties();
    // Re-stacks the levels after subviews changed height (scroll mode).
    void repositionSubviews();
    // Opens a shut level or shuts an open one, animated; blocks meanwhile.
    void toggleLevelOpen(int64_t level);
    bool isLevelOpen(int64_t level) const;
    int64_t levelCount() const { return m_levels.size(); }
    // The level whose header holds `point`, or -1 (also for a level kept
    // open); `headerRect` is left where the search stopped.
    int64_t levelForPoint(const QPointF& point, QRectF* headerRect) const;
    // The size the levels may use.
    QSizeF workingSize() const;
    // How long opening or shutting `level` takes, in seconds.
    double animationDuration(int64_t level) const;
    // Stretch mode: the last open level takes the rest of the view.
    void stretchLastView();
    bool isStretchMode() const { return m_stretchLastView; }
    bool isPressed() const { return m_isPressed; }
    int64_t pressedLevel() const { return m_pressedLevel; }

    void setDisclosurePosition(float position) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Level {
        MKPropertyLevelController* controller = nullptr;
        QPointer<QWidget> subview;
        QString name;
        float height = 0;
        bool opened = false;
        bool stayOpen = false;
    };

    QScrollArea* enclosingScrollArea() const;
    bool hasWindow() const;
    void viewDidMoveToWindow();
    void lookUpDelegate();
    void fadeFloatingScrollViews(QWidget* view, bool opening, bool beforeAnimation);
    void setContentFrame(const QRectF& frame);
    void cancelOperation();
    static void rebuildGradients();

    MKPropertyViewDelegate* m_delegate = nullptr;
    QList<Level> m_levels;
    MKDisclosureCell m_disclosureCell;
    QPointer<QWidget> m_window;
    bool m_initialized = false;
    bool m_drawTopLine = true;
    bool m_delegateCategorized = false;
    bool m_reloadingProps = false;
    bool m_stretchLastView = false;
    bool m_isPressed = false;
    int64_t m_pressedLevel = -1;
    double m_topOfPressedHeader = 0;
    float m_animationPosition = -1;
};
