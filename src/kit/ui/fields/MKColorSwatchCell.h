// A framed swatch of one Kolor, for a window's layout.
#pragma once

#include "Kolor.h"

#include <QWidget>

class MKColorSwatchCell : public QWidget {
    Q_OBJECT
public:
    explicit MKColorSwatchCell(QWidget* parent = nullptr);

    Kolor kolor() const { return m_kolor; }
    // Does not redraw by itself; the swatch is named by the colour's name.
    void setKolor(Kolor kolor);

protected:
    // The colour fills the rectangle 3 points in from the edges (nothing for
    // a Kolor that is no colour), framed in grey half a point further in.
    void paintEvent(QPaintEvent* event) override;

private:
    Kolor m_kolor = kNoKolor;
};
