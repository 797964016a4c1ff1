// A picture scaled down one row at a time: each pixel of the smaller picture
// is the average of the pixels of the larger one it covers, weighted by their
// alpha so that transparent pixels lend no colour. Only one row of sums is
// held, so a picture read row by row never needs its whole size in memory,
// and one decoded whole is scaled without a second copy of its size.
#pragma once

#include <QImage>
#include <QSize>

#include <vector>

class BoxAverage {
public:
    // From a picture of `from` to one of `to`, neither side larger.
    BoxAverage(QSize from, QSize to);

    // The next row of the larger picture, from the top: `from.width()`
    // pixels of 8-bit red, green, blue and alpha.
    void addRow(const uchar* rgba);
    // The smaller picture once every row was added: RGB32 when every pixel
    // is opaque, else premultiplied ARGB32. Null when it could not be made.
    QImage result();

    // `image` scaled down to `to` the same way, a strip of rows at a time.
    static QImage scaled(const QImage& image, QSize to);

private:
    void flush();

    QSize m_from;
    QSize m_to;
    QImage m_result;
    // The column of the smaller picture each column of the larger falls on.
    std::vector<int> m_columnOf;
    // Red, green and blue (each times alpha) and alpha, by column.
    std::vector<quint64> m_sums;
    std::vector<quint32> m_counts;
    int m_row = 0;
    int m_resultRow = 0;
    bool m_opaque = true;
};
