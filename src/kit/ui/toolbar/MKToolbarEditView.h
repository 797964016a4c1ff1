// The customization panel of a toolbar: laid over the window's content below
// the toolbar while customization lasts, it shows every tool the delegate
// offers and the default set, to be dragged into the toolbar, a pop-up for
// the display mode and a Done button. Done, Return, Enter, Escape or closing
// the window hand the chosen mode back to the toolbar, which removes it.
// Left and Right mark a tool of the toolbar, Ctrl+Left and Ctrl+Right move it.
// While it shows it keeps the keyboard: Tab and Shift+Tab go round its four
// stops (the palette, the default set, the pop-up, Done) and no widget of
// the window behind it can take the focus.
#pragma once

#include "toolbar/MKToolbarView.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QComboBox;
class QPushButton;

class MKToolbarEditView : public QWidget {
    Q_OBJECT

public:
    // Rectangles of the panel's parts; see panelRect.
    enum PanelPart {
        Panel = 0,
        DefaultSet = 1,
        DoneButton = 2,
        FirstHeading = 3,
        SecondHeading = 4,
        Separator = 5,
        ModePopup = 6,
        ShowLabel = 7,
        Checkbox = 8,
        Palette = 9,
    };

    // Places itself over the content of the toolbar's window, below the toolbar.
    explicit MKToolbarEditView(MKToolbarView* toolbar);
    ~MKToolbarEditView() override;

    // Whether a panel shows over the window of `object` (a window or a
    // widget in one): a direct child of the window's content widget whose
    // class is exactly this one.
    static bool isCustomizingOver(const QObject* object);

    void done();
    uint64_t displayMode() const { return m_displayMode; }
    void setMode(uint64_t mode);
    QComboBox* modePopup() const { return m_modePopup; }
    QPushButton* doneButton() const { return m_doneButton; }
    const QList<ToolbarTool>& paletteTools() const { return m_tools; }
    const QList<ToolbarTool>& defaultTools() const { return m_defaultTools; }
    uint64_t toolRowCount() const { return m_toolRowCount; }
    uint64_t defaultRowCount() const { return m_defaultRowCount; }

    // The text the panel draws for FirstHeading, SecondHeading or ShowLabel.
    static QString partText(PanelPart part);
    MKToolbarView* toolbar() const { return m_toolbar; }

    // The stop of the panel itself that has the keyboard while the panel
    // does: Palette or DefaultSet.
    PanelPart focusedPart() const { return m_focusedPart; }

    void layoutPanel();
    // A rectangle of the layout; entry 0 in the panel's coordinates, the
    // others with the panel's x added.
    QRectF panelRect(PanelPart part) const;
    // What a press at `point` drags: an identifier, "-default-" or nothing,
    // with the dragging frame and picture.
    QString dragValueAtPoint(const QPointF& point, QRectF* frame, QImage* picture);
    // The end of a drag from the panel, with what QDrag::exec answered.
    void draggingEnded(Qt::DropAction operation);
    // Gives the palette's records back to the toolbar.
    void releasePalette();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeOverContent();
    // Takes the keyboard back when `focus`, a widget of this window outside
    // the panel, got it.
    void keepKeyboard(QWidget* focus);
    void drawTool(QPainter& painter, const ToolbarTool& tool, const QPointF& origin,
                  double flipHeight, const QString& label, double topSpacing,
                  double rowHeight) const;
    QImage defaultSetPicture() const;

    QPointer<MKToolbarView> m_toolbar;
    QPushButton* m_doneButton = nullptr;
    QComboBox* m_modePopup = nullptr;
    QSizeF m_layoutSize;
    QRectF m_panelRects[10];
    QList<ToolbarTool> m_tools;
    QList<ToolbarTool> m_defaultTools;
    uint64_t m_toolRowCount = 1;
    uint64_t m_defaultRowCount = 1;
    double m_defaultRowHeight = 0;
    uint64_t m_displayMode = 1;
    uint64_t m_originalDisplayMode = 1;
    bool m_buttonsAdded = false;
    PanelPart m_focusedPart = Palette;
};
