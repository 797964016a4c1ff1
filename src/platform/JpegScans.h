// Whether a JPEG is coded in more than one scan (progressive, or sequential
// with its colours in scans of their own), and what its decoder then holds.
// libjpeg keeps every coefficient of such an image in memory, two bytes a
// sample at full size, whatever size it is decoded at; a single-scan JPEG
// decodes line by line.
#pragma once

#include <QByteArray>

#include <optional>

namespace JpegScans {

// The bytes of coefficients a pixel of `data` costs libjpeg when its header
// is that of a JPEG of more than one scan: two for each component sampled
// at every pixel, less for one sampled more sparsely (a photo with its
// colours at half the width and height: 3, with them whole: 6). None for a
// single-scan JPEG or one whose header it cannot read. The blocks of 8 × 8
// at the edges add a little.
std::optional<double> multiScanBytesPerPixel(const QByteArray& data);

} // namespace JpegScans
