// The sun cursor shown over a day's weather column: a small sun drawn in
// code, with its hot spot at the centre.
#pragma once

#include <QCursor>
#include <QImage>

// The cursor image "SunCursor": 16 by 16 pixels, a sun whose centre is (8, 8).
QImage SunCursorImage();

inline constexpr int kSunCursorHotSpot = 8;

// Set at start-up; the arrow cursor until then, or when the image cannot be made.
extern QCursor g_sunCursor;
