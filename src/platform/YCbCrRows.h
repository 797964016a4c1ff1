// Rows of a picture coded as 8-bit YCbCr with its colours at half the width
// and half the height (4:2:0, as phone photos are), turned into RGBA one row
// at a time, so that a large picture never needs its whole size in RGB.
#pragma once

#include <QtGlobal>

#include <optional>

namespace YCbCrRows {

// How Y, Cb and Cr make red, green and blue: the matrix's red and blue
// weights, and whether the samples use the full 0-255 range or the studio
// range (Y 16-235, colours 16-240).
struct Matrix {
    double kr = 0.299;
    double kb = 0.114;
    bool fullRange = true;
};

// The matrix for the code an H.273 colour description gives it (1: BT.709,
// 5 and 6: BT.601, 9: BT.2020); none for any other.
std::optional<Matrix> matrixFor(int matrixCoefficients, bool fullRange);

// One row of `width` pixels into `rgba` (4 bytes each, alpha 255): `y` is the
// row's luma, `cb` and `cr` the colour row covering it, each colour sample
// shared by two pixels.
void toRgba(const uchar* y, const uchar* cb, const uchar* cr, int width, const Matrix& matrix,
            uchar* rgba);

} // namespace YCbCrRows
