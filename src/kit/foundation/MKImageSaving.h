// Encoding an image into a file or into memory in a chosen format at a chosen
// pixel size. A file is never overwritten in place: the new bytes go to a
// temporary file in the same folder that replaces the old one only when the
// whole picture was written, so a failed save keeps the old file.
#pragma once

#include "MKImage.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

enum : uint32_t {
    kImageKindAutomatic = 0,
    kImageKindHeic = 1,
    kImageKindJpeg = 2,
    kImageKindPdf = 3,
    kImageKindPng = 4,
    kImageKindTiff = 5, // and every other value
};

struct SaveImageRequest {
    // The destination; none encodes into `data`. The save may change it
    // (the format's extension, a unique name).
    std::optional<QString> path;
    QByteArray data;                // out: the encoded bytes when there is no path
    uint32_t kind = 0;              // kImageKind...; the automatic choice is written back
    QString fileExtension;          // out: "heic", "jpg", "pdf", "png" or "tiff"
    QRectF rect;                    // out: origin 0, 0 and the size written
    double quality = 0;             // 0 to 1
    bool uniqueName = false;        // never replace a file; choose a free name instead
    bool destinationFailed = false; // out: the file could not be created or written
};

// Encodes `image` as `request` says at `width` × `height` pixels (a zero
// side: the image's own size). The automatic kind is PNG for an image with
// transparency and JPEG without; with a path, its extension "png" asks for
// PNG, and "jpg" keeps a transparent image JPEG, any other a TIFF. True when
// the picture was written (and, with a path, the file now exists).
bool SaveImageCore(MKImage& image, SaveImageRequest& request, double width, double height);

// The image as an LZW-compressed TIFF; empty when it cannot be encoded.
QByteArray TiffFromImage(const MKImage& image);
