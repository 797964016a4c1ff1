// The toolbar's segmented control: a row of tabs showing strings or images,
// drawn as one rounded outline with dividers, sharing the control's width
// exactly. It tracks presses itself and reports clicks to its delegate
// according to its select style (momentary, single or multiple selection).
#pragma once

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <cstdint>

class MKToolbarSegments;

// The tab contents and the clicks. A tab content is a QString or a QImage;
// an image whose text key "template" is "1" is a template, tinted with the
// text colour in the dark appearance.
class MKToolbarSegmentsDelegate {
public:
    virtual ~MKToolbarSegmentsDelegate() = default;
    virtual QVariantList tabsForSegments(MKToolbarSegments* segments) = 0;
    virtual void tabWasSelected(int64_t tab, MKToolbarSegments* segments) = 0;
    // A click on the already selected tab of single selection; answers
    // false when the delegate does not take such clicks.
    virtual bool sameTabWasSelected(int64_t tab, MKToolbarSegments* segments);
    // The name a screen reader says for a tab: by default a text tab's text,
    // or an image tab's "Description" text.
    virtual QString accessibleNameForTab(int64_t tab, MKToolbarSegments* segments);
};

// Posted with a delegate as object: controls of that delegate forget it.
inline constexpr const char* kSegmentsDetachNotification = "MKToolbarSegments.detach";

class MKToolbarSegments : public QWidget {
    Q_OBJECT

public:
    enum SelectStyle : uint64_t { Momentary = 0, Single = 1, Multiple = 2 };

    explicit MKToolbarSegments(QWidget* parent = nullptr);
    ~MKToolbarSegments() override;

    MKToolbarSegmentsDelegate* delegate() const { return m_delegate; }
    void setDelegate(MKToolbarSegmentsDelegate* delegate) { m_delegate = delegate; }
    uint64_t barTag() const { return m_barTag; }
    void setBarTag(uint64_t tag) { m_barTag = tag; }
    uint64_t selectStyle() const { return m_selectStyle; }
    void setSelectStyle(uint64_t style) { m_selectStyle = style; }
    bool roundEndcaps() const { return m_roundEndcaps; }
    void setRoundEndcaps(bool round) { m_roundEndcaps = round; }
    double extraCenterTabWidth() const { return m_extraCenterTabWidth; }
    void setExtraCenterTabWidth(double width) { m_extraCenterTabWidth = width; }
    bool shiftTextForImage() const { return m_shiftTextForImage; }
    void setShiftTextForImage(bool shift) { m_shiftTextForImage = shift; }

    // Finishes set-up once delegate, tag, style and end caps are given.
    void awakeFromNib();
    void setup();
    // Asks the delegate for the tabs and shares the width among them.
    void layoutTabs();
    // Forgets the tabs and the selection; the next drawing loads them again.
    void reloadTabs();
    void selectTab(int64_t tab);
    void setSelectedTab(int64_t tab);
    int64_t selectedTabIndex() const;
    void setSelected(bool selected, int64_t tab);
    bool isTabSelected(int64_t tab) const;
    void setControlEnabled(bool enabled);
    bool isControlEnabled() const { return m_enabled; }
    void setEnabledForTab(bool enabled, int tab);
    // Whether the control and tab `tab` take clicks.
    bool isTabEnabled(int64_t tab) const;
    // What a click on tab `tab` does, by the select style.
    void clickTab(int64_t tab);
    void updateContent(const QVariant& content, int64_t tab);
    // The tab under `point`, -1 above or below the control.
    int64_t tabFromPoint(const QPointF& point) const;

    const QVariantList& tabs() const { return m_tabs; }
    const QList<double>& tabWidths() const { return m_tabWidths; }
    double endcapWidth() const { return m_endcapWidth; }
    bool isPressed() const { return m_isPressed; }
    int64_t pressedTab() const { return m_pressedTab; }

    // The outline of the whole control and of one tab.
    QPainterPath wholeBezier(const QRectF& bounds) const;
    QPainterPath bezierForTab(int tab, const QRectF& bounds) const;

    void paintInto(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QImage tintedTemplate(const QImage& image, const QColor& color) const;

    MKToolbarSegmentsDelegate* m_delegate = nullptr;
    uint64_t m_barTag = 0;
    uint64_t m_selectStyle = Momentary;
    bool m_roundEndcaps = false;
    bool m_hasTabs = false;
    QVariantList m_tabs;
    QList<double> m_tabWidths;
    double m_endcapWidth = 0;
    double m_extraCenterTabWidth = 0;
    uint64_t m_tabEnabledMask = ~uint64_t(0);
    bool m_useNormalFont = true;
    bool m_enabled = true;
    bool m_shiftTextForImage = false;
    bool m_isPressed = false;
    bool m_setUp = false;
    int64_t m_pressedTab = -1;
    int64_t m_selectedTab = -1;
    QSet<int64_t> m_selectedTabs;
};
