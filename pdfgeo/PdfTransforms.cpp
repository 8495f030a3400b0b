/*
 * Keeps a fixed-point matrix and its "cm" operator text in step, and converts between doubles and
 * fixed numbers. Constructors and setters go through set, concatenations through concatMatrix;
 * both end in updateOperator, which prints the matrix anew. The derived classes add no state and
 * differ in the matrix they build. doubleToFixed saturates input that is out of range, and
 * rectToFixedRect applies it to each edge separately.
 */
#include "pdfgeo/PdfTransforms.h"

#include "toolkit/NumberText.h"

#include <cmath>
#include <cstdint>

namespace vantorel::pdflkit {

// Inside a constructor the virtual set resolves to the class being constructed, so an override
// further down would not run.
CPDFTransform::CPDFTransform() {
    const host::Fixed one = host::fixedFromDouble(1.0);
    set(one, 0, 0, one, 0, 0);
}

CPDFTransform::CPDFTransform(host::Fixed a, host::Fixed d, host::Fixed h, host::Fixed v) {
    set(a, 0, 0, d, h, v);
}

CPDFTransform::~CPDFTransform() = default;

host::FixedMatrix CPDFTransform::getMatrix() const { return matrix_; }

void CPDFTransform::setMatrix(const host::FixedMatrix& m) { set(m.a, m.b, m.c, m.d, m.h, m.v); }

void CPDFTransform::set(host::Fixed a, host::Fixed b, host::Fixed c, host::Fixed d, host::Fixed h,
                        host::Fixed v) {
    matrix_ = host::FixedMatrix{a, b, c, d, h, v};
    updateOperator();
}

void CPDFTransform::concatTransform(const CPDFTransform& other) { concatMatrix(other.getMatrix()); }

void CPDFTransform::concatMatrix(const host::FixedMatrix& matrix) {
    // The given matrix is the first operand because matrix products depend on order; swapping the
    // two would apply it after the current one.
    matrix_ = host::matrixConcat(matrix, matrix_);
    updateOperator();
}

void CPDFTransform::concat(host::Fixed a, host::Fixed b, host::Fixed c, host::Fixed d, host::Fixed h,
                           host::Fixed v) {
    concatMatrix(host::FixedMatrix{a, b, c, d, h, v});
}

void CPDFTransform::setIdentity() { set(host::FixedOne, 0, 0, host::FixedOne, 0, 0); }

void CPDFTransform::assign(const CPDFTransform& other) {
    operator_ = other.operatorString();
    matrix_ = other.getMatrix();
}

const char* CPDFTransform::operatorText() const { return operator_.c_str(); }

std::size_t CPDFTransform::operatorLength() const { return operator_.size(); }

const std::string& CPDFTransform::operatorString() const { return operator_; }

bool CPDFTransform::isIdentity() const {
    return matrix_.a == host::FixedOne && matrix_.d == host::FixedOne && matrix_.b == 0 &&
           matrix_.c == 0 && matrix_.h == 0 && matrix_.v == 0;
}

void CPDFTransform::updateOperator() {
    // Ample: a 16.16 number prints as at most 13 characters ("-32768.000000"), so six of them with
    // spaces and "cm" stay below 100. Six decimals round the finest step, 1/65536, to 0.000015.
    char text[256];
    toolkit::sprintfC(text, "%f %f %f %f %f %f cm\n", host::fixedToDouble(matrix_.a),
                      host::fixedToDouble(matrix_.b), host::fixedToDouble(matrix_.c),
                      host::fixedToDouble(matrix_.d), host::fixedToDouble(matrix_.h),
                      host::fixedToDouble(matrix_.v));
    operator_ = text;
}

CPDFTranslateTransform::CPDFTranslateTransform(host::Fixed tx, host::Fixed ty)
    : CPDFTransform(host::FixedOne, host::FixedOne, tx, ty) {}
CPDFTranslateTransform::~CPDFTranslateTransform() = default;

CPDFScaleTransform::CPDFScaleTransform(host::Fixed sx, host::Fixed sy)
    : CPDFTransform(sx, sy, 0, 0) {}
CPDFScaleTransform::~CPDFScaleTransform() = default;

CPDFRotateTransform::CPDFRotateTransform(host::Fixed angle) {
    // std::cos wants radians. 90 degrees gives a cosine near 6e-17, which becomes 0 as a fixed
    // number, and a sine of 1, hence [0 1 -1 0 0 0].
    const double theta = host::fixedToDouble(angle) * 3.141592653589793 / 180.0;
    const host::Fixed cosine = host::fixedFromDouble(std::cos(theta));
    const host::Fixed sine = host::fixedFromDouble(std::sin(theta));
    set(cosine, sine, -sine, cosine, 0, 0);
}
CPDFRotateTransform::~CPDFRotateTransform() = default;

host::Fixed doubleToFixed(double value) {
    if (std::isnan(value))
        return 0;  // no fixed value; converting it would be undefined
    // Bounds the cast at the end: 32767 scales to 2147418112, which still fits in 32 bits.
    // Positive infinity stops here too.
    if (value > 32767.0)
        return host::FixedMax;
    // Rounded to the nearest fixed value, halves upwards. Truncating toward
    // zero instead would move every negative whole number by 1/65536.
    const double scaled = std::floor(value * 65536.0 + 0.5);
    // Tested after rounding; negative infinity lands here. -1.0 passes, as floor(-65535.5) =
    // -65536.
    if (scaled < static_cast<double>(INT32_MIN))
        return host::FixedMin;
    return static_cast<host::Fixed>(scaled);
}

DoubleRect fixedRectToRect(const host::FixedRect& r) {
    return DoubleRect{host::fixedToDouble(r.left), host::fixedToDouble(r.top),
                      host::fixedToDouble(r.right), host::fixedToDouble(r.bottom)};
}

host::FixedRect rectToFixedRect(const DoubleRect& r) {
    return host::FixedRect{doubleToFixed(r.left), doubleToFixed(r.top), doubleToFixed(r.right),
                           doubleToFixed(r.bottom)};
}

} // namespace vantorel::pdflkit
