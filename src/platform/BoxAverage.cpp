/*
 * Scales a picture down by box averaging while its rows arrive from the top. The add methods
 * accumulate alpha-weighted colour sums for each column of the smaller picture. beginRow writes
 * those sums into m_result whenever a row of the larger maps onto a new row of the smaller, and
 * result() writes the last row. Rows must come in order, exactly m_from.height() of them, before
 * result() gives a picture.
 */
#include "BoxAverage.h"

#include <algorithm>

BoxAverage::BoxAverage(QSize from, QSize to)
    : m_from(from), m_to(to), m_result(to, QImage::Format_ARGB32_Premultiplied),
      m_sums(size_t(std::max(0, to.width())) * 4, 0), m_counts(size_t(std::max(0, to.width())), 0) {
    m_columnOf.resize(size_t(std::max(0, from.width())));
    for (int x = 0; x < from.width(); ++x)
        m_columnOf[size_t(x)] = int(qint64(x) * to.width() / from.width());
    m_firstColumn.resize(size_t(std::max(0, to.width())) + 1);
    // This is the ceiling of column × from ÷ to, the first larger column of each smaller one. From
    // 10 to 4 it gives 0, 3, 5, 8, 10, so column 2 covers columns 5 to 7.
    for (int column = 0; column <= to.width(); ++column)
        m_firstColumn[size_t(column)] =
            to.width() > 0 ? int((qint64(column) * from.width() + to.width() - 1) / to.width()) : 0;
}

void BoxAverage::beginRow() {
    // Rows use the same floor mapping as columns: 10 rows to 4 put rows 0 to 2 on row 0. Row 0
    // maps to the starting m_resultRow, so nothing is flushed before any sums exist.
    const int resultRow = int(qint64(m_row) * m_to.height() / m_from.height());
    if (resultRow != m_resultRow) {
        flush();
        m_resultRow = resultRow;
    }
}

void BoxAverage::addPixels(const uchar* rgba, int first, int count) {
    for (int x = first; x < first + count; ++x) {
        const int column = m_columnOf[size_t(x)];
        // `rgba` holds only the `count` pixels that start at column `first`, so it is indexed from
        // zero.
        const uchar* pixel = rgba + 4 * qsizetype(x - first);
        const quint64 alpha = pixel[3];
        quint64* sums = m_sums.data() + 4 * qsizetype(column);
        sums[0] += pixel[0] * alpha;
        sums[1] += pixel[1] * alpha;
        sums[2] += pixel[2] * alpha;
        sums[3] += alpha;
        ++m_counts[size_t(column)];
    }
}

void BoxAverage::addFill(const uchar* fill, int begin, int end, quint64 rows) {
    if (begin >= end)
        return;
    const quint64 alpha = fill[3];
    for (int column = m_columnOf[size_t(begin)]; column <= m_columnOf[size_t(end - 1)]; ++column) {
        // This is the overlap of [begin, end) with the column's span, times the rows. Filling
        // columns 4 to 10 in the 10-to-4 example gives column 1 one pixel (column 4), column 2
        // three pixels and column 3 two.
        const quint64 pixels = quint64(std::min(end, m_firstColumn[size_t(column) + 1]) -
                                       std::max(begin, m_firstColumn[size_t(column)])) *
                               rows;
        quint64* sums = m_sums.data() + 4 * qsizetype(column);
        sums[0] += fill[0] * alpha * pixels;
        sums[1] += fill[1] * alpha * pixels;
        sums[2] += fill[2] * alpha * pixels;
        sums[3] += alpha * pixels;
        m_counts[size_t(column)] += pixels;
    }
}

void BoxAverage::addRow(const uchar* rgba) {
    if (m_result.isNull() || m_row >= m_from.height())
        return;
    beginRow();
    addPixels(rgba, 0, m_from.width());
    ++m_row;
}

void BoxAverage::addRow(const uchar* fill, int first, const uchar* rgba, int count) {
    if (m_result.isNull() || m_row >= m_from.height())
        return;
    // Out-of-range spans are clamped, so a `first` past the width leaves the whole row to the
    // fill.
    first = std::clamp(first, 0, m_from.width());
    count = std::clamp(count, 0, m_from.width() - first);
    beginRow();
    addFill(fill, 0, first, 1);
    addPixels(rgba, first, count);
    addFill(fill, first + count, m_from.width(), 1);
    ++m_row;
}

void BoxAverage::addRows(const uchar* fill, int rows) {
    while (rows > 0 && !m_result.isNull() && m_row < m_from.height()) {
        beginRow();
        // The rows of the larger picture that fall on this row of the
        // smaller end before the first of the next.
        const int next =
            int((qint64(m_resultRow + 1) * m_from.height() + m_to.height() - 1) / m_to.height());
        // A batch never crosses into the next row of the smaller picture, so beginRow flushes at
        // each boundary. With 10 rows to 4, a batch starting at row 0 takes at most 3 rows.
        const int taken = std::min({rows, next - m_row, m_from.height() - m_row});
        addFill(fill, 0, m_from.width(), quint64(taken));
        m_row += taken;
        rows -= taken;
    }
}

void BoxAverage::flush() {
    auto* line = reinterpret_cast<QRgb*>(m_result.scanLine(m_resultRow));
    for (int column = 0; column < m_to.width(); ++column) {
        quint64* sums = m_sums.data() + 4 * qsizetype(column);
        // A column with no pixels would divide by zero. Its sums are zero as well, so it comes out
        // transparent black.
        const quint64 count = std::max<quint64>(m_counts[size_t(column)], 1);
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
    // Incomplete input gives a null image rather than a half-written one.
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
    // The average's source is already the target's width, since each strip is narrowed before its
    // rows are added.
    BoxAverage average(QSize(to.width(), image.height()), to);
    for (int y = 0; y < image.height(); y += kRowsAtOnce) {
        const int rows = std::min(kRowsAtOnce, image.height() - y);
        QImage strip = image.copy(0, y, image.width(), rows);
        if (to.width() < image.width())
            strip = strip.scaled(to.width(), rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        strip.convertTo(QImage::Format_RGBA8888);
        // This check also catches a wider target: that strip is not narrowed, so it keeps the
        // image's own width.
        if (strip.isNull() || strip.size() != QSize(to.width(), rows))
            return {};
        for (int row = 0; row < rows; ++row)
            average.addRow(strip.constScanLine(row));
    }
    return average.result();
}
