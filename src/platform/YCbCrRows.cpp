/*
 * Converts one 4:2:0 row of 8-bit YCbCr to RGBA with integer arithmetic. matrixFor turns a
 * colour-description code into red and blue weights, and toRgba works out fixed-point factors from
 * them once per row, then applies those factors to each pixel.
 */
#include "YCbCrRows.h"

#include <algorithm>
#include <cmath>

namespace YCbCrRows {

std::optional<Matrix> matrixFor(int matrixCoefficients, bool fullRange) {
    switch (matrixCoefficients) {
    case 1:
        return Matrix{0.2126, 0.0722, fullRange};
    case 5:
    case 6:
        return Matrix{0.299, 0.114, fullRange};
    case 9:
        return Matrix{0.2627, 0.0593, fullRange};
    default:
        return std::nullopt;
    }
}

void toRgba(const uchar* y, const uchar* cb, const uchar* cr, int width, const Matrix& matrix,
            uchar* rgba) {
    // In fixed point, 16 bits of fraction: a row of a 48-megapixel photo is
    // 8064 pixels, and there are 6048 of them.
    const auto fixed = [](double value) { return int(std::lround(value * 65536)); };
    const double kg = 1.0 - matrix.kr - matrix.kb;
    const int lumaScale = fixed(matrix.fullRange ? 1.0 : 255.0 / 219.0);
    const int lumaOffset = matrix.fullRange ? 0 : 16;
    const double colourScale = matrix.fullRange ? 1.0 : 255.0 / 224.0;
    const int crToRed = fixed((2 - 2 * matrix.kr) * colourScale);
    const int cbToBlue = fixed((2 - 2 * matrix.kb) * colourScale);
    // Green is what luma leaves after red and blue, so its share of Cb is kb × (2 − 2kb) / kg; for
    // BT.601 full range that is 0.114 × 1.772 / 0.587, about 0.344.
    const int cbToGreen = fixed(matrix.kb * (2 - 2 * matrix.kb) / kg * colourScale);
    const int crToGreen = fixed(matrix.kr * (2 - 2 * matrix.kr) / kg * colourScale);
    const auto clamped = [](int value) {
        // Adding half of 65536 before the shift rounds to the nearest value: studio Y 235 gives
        // 219 × 76309 + 32768, which shifts to 255.
        return uchar(std::clamp((value + 32768) >> 16, 0, 255));
    };
    for (int x = 0; x < width; ++x) {
        const int luma = (y[x] - lumaOffset) * lumaScale;
        // Pixels 2k and 2k+1 share colour sample k, so a row of odd width needs (width + 1) / 2
        // colour samples, not width / 2.
        const int blueDifference = cb[x / 2] - 128;
        const int redDifference = cr[x / 2] - 128;
        uchar* pixel = rgba + 4 * qsizetype(x);
        pixel[0] = clamped(luma + crToRed * redDifference);
        pixel[1] = clamped(luma - cbToGreen * blueDifference - crToGreen * redDifference);
        pixel[2] = clamped(luma + cbToBlue * blueDifference);
        pixel[3] = 255;
    }
}

} // namespace YCbCrRows
