#include "BoxAverage.h"

#include <algorithm>

BoxAverage::BoxAverage(QSize from, QSize to)
    : m_from(from), m_to(to), m_result(to, QImage::Format_ARGB32_Premultiplied),
      m_sums(size_t(std::max(0, to.width())) * 4, 0),
      m_counts(size_t(std::max(0, to.width())), 0) {
    m_columnOf.resize(size_t(std::max(0, from.width())));
    for (int x = 0; x < from.width(); ++x)
        m_columnOf[size_t(x)] = int(qint64(x) * to.width() / from.width());
}

void BoxAverage::addRow(const uchar* rgba) {
    if (m_result.isNull() || m_row >= m_from.height())
        return;
    const int resultRow = int(qint64(m_row) * m_to.height() / m_from.height());
    if (resultRow != m_resultRow) {
        flush();
        m_resultRow = resultRow;
    }
    const int width = m_from.width();
    for (int x = 0; x < width; ++x) {
        const int column = m_columnOf[size_t(x)];
        const uchar* pixel = rgba + 4 * qsizetype(x);
        const quint64 alpha = pixel[3];
        quint64* sums = m_sums.data() + 4 * qsizetype(column);
        sums[0] += pixel[0] * alpha;
        sums[1] += pixel[1] * alpha;
        sums[2] += pixel[2] * alpha;
        sums[3] += alpha;
        ++m_counts[size_t(column)];
    }
    ++m_row;
}

void BoxAverage::flush() {
    auto* line = reinterpret_cast<QRgb*>(m_result.scanLine(m_resultRow));
    for (int column = 0; column < m_to.width(); ++column) {
        quint64* sums = m_sums.data() + 4 * qsizetype(column);
        const quint64 count = std::max<quint32>(m_counts[size_t(column)], 1);
        const int alpha = int((sums[3] + count / 2) / count);
        // The sums of colour times alpha over 255 times the count are the
        // premultiplied averages.
        const auto premultiplied = [count](quint64 sum) {
            return int((sum + 255 * count / 2) / (255 * count));
        };
        line[column] =
            qRgba(premultiplied(sums[0]), premultiplied(sums[1]), premultiplied(sums[2]), alpha);
        m_opaque = m_opaque && alpha == 255;
        std::fill(sums, sums + 4, 0);
        m_counts[size_t(column)] = 0;
    }
}

QImage BoxAverage::result() {
    if (m_result.isNull() || m_row != m_from.height())
        return {};
    flush();
    if (m_opaque)
        m_result.convertTo(QImage::Format_RGB32);
    return std::move(m_result);
}

QImage BoxAverage::scaled(const QImage& image, QSize to) {
    // Each strip is narrowed by Qt's own smooth scaling, which averages the
    // same way along a row, so that only the narrowed rows go through the
    // sums here.
    constexpr int kRowsAtOnce = 64;
    BoxAverage average(QSize(to.width(), image.height()), to);
    for (int y = 0; y < image.height(); y += kRowsAtOnce) {
        const int rows = std::min(kRowsAtOnce, image.height() - y);
        QImage strip = image.copy(0, y, image.width(), rows);
        if (to.width() < image.width())
            strip = strip.scaled(to.width(), rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        strip.convertTo(QImage::Format_RGBA8888);
        if (strip.isNull() || strip.size() != QSize(to.width(), rows))
            return {};
        for (int row = 0; row < rows; ++row)
            average.addRow(strip.constScanLine(row));
    }
    return average.result();
}
