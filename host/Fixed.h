#pragma once
// 16.16 fixed-point numbers and the points, rectangles and matrices built of
// them, in PDF user space (y grows upwards).

#include <cstdint>

namespace host {

using Fixed = std::int32_t;  // 1.0 is 0x10000

constexpr Fixed FixedOne = 0x10000;
constexpr Fixed FixedMax = 0x7FFFFFFF;
constexpr Fixed FixedMin = static_cast<Fixed>(0x80000000u);

// The nearest fixed value, saturated at FixedMin and FixedMax; NaN gives 0.
Fixed fixedFromDouble(double value);
Fixed fixedFromInt(int value);  // saturated like fixedFromDouble
double fixedToDouble(Fixed value);
// Rounded to the nearest whole number.
int fixedToInt(Fixed value);
// Product and quotient of two fixed values, saturated; division by zero
// saturates to the sign of the dividend.
Fixed fixedMul(Fixed a, Fixed b);
Fixed fixedDiv(Fixed a, Fixed b);

struct FixedPoint {
    Fixed h = 0;
    Fixed v = 0;
};

// Left, top, right, bottom: the order the plug-in interface uses throughout.
struct FixedRect {
    Fixed left = 0;
    Fixed top = 0;
    Fixed right = 0;
    Fixed bottom = 0;
};

// A PDF matrix [a b c d h v]: a point (x, y) maps to
// (a x + c y + h, b x + d y + v).
struct FixedMatrix {
    Fixed a = FixedOne;
    Fixed b = 0;
    Fixed c = 0;
    Fixed d = FixedOne;
    Fixed h = 0;
    Fixed v = 0;
};

// The matrix that applies first, then second (the PDF product first x second
// in row-vector form). concatenating an operator "cm" M onto a current matrix
// C is matrixConcat(M, C).
FixedMatrix matrixConcat(const FixedMatrix& first, const FixedMatrix& second);
// The inverse; false (and out unchanged) for a singular matrix.
bool matrixInvert(const FixedMatrix& m, FixedMatrix& out);
FixedPoint matrixTransformPoint(const FixedMatrix& m, FixedPoint p);
// The smallest rectangle holding the mapped corners of the rectangle.
FixedRect matrixTransformRect(const FixedMatrix& m, const FixedRect& r);
// The rectangle with left <= right and bottom <= top.
FixedRect rectNormalized(const FixedRect& r);

} // namespace host
