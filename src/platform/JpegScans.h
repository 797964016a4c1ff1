// Whether a JPEG is coded in more than one scan (progressive, or sequential
// with its colours in scans of their own). libjpeg keeps every coefficient of
// such an image in memory, two bytes a sample at full size, whatever size it
// is decoded at; a single-scan JPEG decodes line by line.
#pragma once

#include <QByteArray>

namespace JpegScans {

// True when libjpeg reads `data`'s header as that of a JPEG with more than
// one scan; false for a single-scan JPEG or one whose header it cannot read.
bool hasMultipleScans(const QByteArray& data);

} // namespace JpegScans
