// A JPEG decoded by libjpeg at an eighth of its size, in little memory even
// when it is coded in several scans (a progressive one). libjpeg holds every
// coefficient of such a JPEG until its last scan, 128 bytes a block of every
// component; at an eighth, a component drawn one pixel a block needs each
// block's first coefficient alone, so its blocks are kept here as that and
// which of their other coefficients are not zero (what the refining scans
// of a progressive JPEG must know to be read at all): 10 bytes a block. A
// component whose colours are at half the width and height is drawn from
// more of its coefficients and keeps them all. A 100-megapixel photo holds
// 47 MB with its colours whole, 116 MB with them at half size.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace JpegEighth {

// The eighth of `size` the decoder gives: each side an eighth, rounded up.
QSize eighthOf(QSize size);

// The bytes of coefficients decoding `data` holds here; none when libjpeg
// cannot read its header.
std::optional<qint64> heldBytes(const QByteArray& data);

// Whether `data` decodes whole: false when libjpeg stops with an error or
// warns that the data ended early or is corrupt (a premature end, a marker
// inside a scan, a bad Huffman or arithmetic code). Extraneous bytes between
// markers and such slips of many cameras are no damage to the picture.
bool isWhole(const QByteArray& data);

enum class Outcome {
    Read,
    Damaged,     // not whole, or libjpeg stopped
    Unsupported, // colours of a kind turned into RGB by Qt's reader alone
};

struct Result {
    Outcome outcome = Outcome::Damaged;
    // With Read: the picture at the size asked for.
    QImage image;
};

// `data` decoded at an eighth of its size and averaged a row at a time into
// `size`, which is no larger than that eighth; its colours as Qt's reader
// gives them (a CMYK JPEG taken as its inverted form, as Adobe writes it).
Result readInto(const QByteArray& data, QSize size);

} // namespace JpegEighth
