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
    // The next row, all of it the one pixel `fill` but for the `count`
    // pixels of `rgba` from column `first`: it costs those pixels and the
    // width of the smaller picture, whatever the width of the larger.
    void addRow(const uchar* fill, int first, const uchar* rgba, int count);
    // The next `rows` rows, every pixel `fill`, at the cost of one row of
    // the smaller picture for each of its rows they fall on.
    void addRows(const uchar* fill, int rows);
    // The smaller picture once every row was added: RGB32 when every pixel
    // is opaque, else premultiplied ARGB32. Null when it could not be made.
    QImage result();

    // `image` scaled down to `to` the same way, a strip of rows at a time.
    static QImage scaled(const QImage& image, QSize to);

private:
    // Starts the next row of the larger picture, first writing out the row
    // of the smaller one it has left.
    void beginRow();
    void addPixels(const uchar* rgba, int first, int count);
    // Columns `begin` to `end` of `rows` rows, every pixel `fill`.
    void addFill(const uchar* fill, int begin, int end, quint64 rows);
    void flush();

    QSize m_from;
    QSize m_to;
    QImage m_result;
    // The column of the smaller picture each column of the larger falls
    // on, and the first column of the larger falling on each of the
    // smaller's (and past its last, the larger's width).
    std::vector<int> m_columnOf;
    std::vector<int> m_firstColumn;
    // Red, green and blue (each times alpha) and alpha, by column.
    std::vector<quint64> m_sums;
    std::vector<quint64> m_counts;
    int m_row = 0;
    int m_resultRow = 0;
    bool m_opaque = true;
};
