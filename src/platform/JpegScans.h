// Whether a JPEG is coded in more than one scan (progressive, or sequential
// with its colours in scans of their own), and what its decoder then holds.
// libjpeg keeps every coefficient of such an image in memory, two bytes a
// sample at full size, whatever size it is decoded at; a single-scan JPEG
// decodes line by line.
#pragma once

#include <QByteArray>

#include <optional>

namespace JpegScans {

// The bytes of coefficients libjpeg holds to decode `data` when its header
// is that of a JPEG of more than one scan (every component's blocks, 64
// coefficients of two bytes each); none for a single-scan JPEG or one whose
// header it cannot read.
std::optional<qint64> multiScanCoefficientBytes(const QByteArray& data);

} // namespace JpegScans
