// The picture table: adding an image, putting a picture knot at the
// selection, and loading an image file for it.
#pragma once

#include "EngineTypes.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class MKImage;

// The zoom of a picture fitted to its line, and of one at its natural size.
inline constexpr int16_t kFittedPictureZoom = 16383;
inline constexpr uint32_t kFullPictureAlign = 3;

// Appends an entry for the image under `guid`, or under a new GUID when
// `guid` is null; the new index, kNone when the table cannot grow.
uint32_t StorePicture(KorvelDoc* doc, const QImage& image, const QString& guid);
// Replaces the current pane's selection by a picture knot for picture
// `index`, fitted to the line (a selected picture's alignment and zoom are
// kept), with the typing properties, and puts the caret after it.
bool InsertPictureWithIndex(KorvelDoc* doc, uint32_t index);
// The image in a file, decoded now; null (and logged) when it cannot be read.
std::unique_ptr<MKImage> CreateImageFromFile(const QString& path, const QString& name);
