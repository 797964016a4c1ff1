// A window's content view that draws the keyboard focus ring round whatever
// inside it has the keyboard, for widgets that draw none of their own. It
// does not follow the focus: whoever moves the focus has it repainted.
#pragma once

#include <QWidget>

#include <optional>

class MKFocusRingContentView : public QWidget {
public:
    explicit MKFocusRingContentView(QWidget* parent = nullptr);

    // The rectangle, in this view, that the ring surrounds: the focus
    // widget's frame (its scroll area's when it sits in one) grown by one
    // point; none when the focus is elsewhere or on a control.
    std::optional<QRectF> focusRingFrame() const;
    // Width of the ring outside that rectangle.
    static constexpr double kRingWidth = 3.0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
