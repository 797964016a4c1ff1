// The size a picture is read at into a box: its proportions kept, never
// enlarged, each side rounded down and at least 1.
#pragma once

#include <QSize>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace PictureBox {

// `size` fitted into `box`; `size` itself without a valid box.
inline QSize fitted(QSize size, QSize box) {
    if (!box.isValid() || (size.width() <= box.width() && size.height() <= box.height()))
        return size;
    const double w = size.width();
    const double h = size.height();
    const double fittedHeight = box.width() * h / w;
    const QSizeF fit = box.height() >= fittedHeight ? QSizeF(box.width(), fittedHeight)
                                                    : QSizeF(w * box.height() / h, box.height());
    return QSize(std::max(1, int(std::floor(float(fit.width())))),
                 std::max(1, int(std::floor(float(fit.height())))));
}

} // namespace PictureBox
