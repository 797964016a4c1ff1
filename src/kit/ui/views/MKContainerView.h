// A plain container that fills itself with a background colour; without
// one (or with a clear one) it shows the panel background of the current
// appearance.
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class MKContainerView : public QWidget {
public:
    explicit MKContainerView(QWidget* parent = nullptr);

    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<QColor>& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_backgroundColor;
};
