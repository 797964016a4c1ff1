// Whether a JPEG's compressed data is whole. Qt's reader fills what is
// missing or corrupt with grey and reports nothing, so a cut-off photo would
// be taken as if it were the picture; libjpeg itself tells.
#pragma once

#include <QByteArray>

namespace JpegIntegrity {

// False when libjpeg, decoding `data` at an eighth of its size, stops with an
// error or warns that the data ended early or is corrupt (a premature end, a
// marker inside the scan, a bad Huffman or arithmetic code).
bool isWhole(const QByteArray& data);

} // namespace JpegIntegrity
