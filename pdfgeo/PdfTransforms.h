#pragma once
// Affine matrices in the host's 16.16 fixed-point numbers, each kept together
// with the content-stream text that applies it ("a b c d h v cm\n"), plus
// conversions between fixed and double rectangles and numbers.
//
// Every change of the matrix rebuilds the text, so the text always shows the
// current matrix; only assign copies text and matrix as they are. Plain
// values; host user-interface thread only. Nothing here raises.

#include "host/Fixed.h"

#include <string>

namespace vantorel::pdflkit {

class CPDFTransform {
public:
    // The identity.
    CPDFTransform();
    // The matrix [a 0 0 d h v].
    CPDFTransform(host::Fixed a, host::Fixed d, host::Fixed h, host::Fixed v);
    CPDFTransform(const CPDFTransform&) = default;
    CPDFTransform& operator=(const CPDFTransform&) = default;
    virtual ~CPDFTransform();

    virtual host::FixedMatrix getMatrix() const;
    virtual void setMatrix(const host::FixedMatrix& matrix);
    virtual void set(host::Fixed a, host::Fixed b, host::Fixed c, host::Fixed d, host::Fixed h,
                     host::Fixed v);
    virtual void concatTransform(const CPDFTransform& other);
    // The current matrix becomes host::matrixConcat(matrix, current): the
    // given matrix applies first, as a "cm" operator written before ours.
    virtual void concatMatrix(const host::FixedMatrix& matrix);
    virtual void concat(host::Fixed a, host::Fixed b, host::Fixed c, host::Fixed d, host::Fixed h,
                        host::Fixed v);
    virtual void setIdentity();
    // Copies the other's text and matrix unchanged.
    virtual void assign(const CPDFTransform& other);
    // The operator text, terminated; valid until the next change.
    virtual const char* operatorText() const;
    virtual std::size_t operatorLength() const;
    virtual const std::string& operatorString() const;
    virtual bool isIdentity() const;
    // Rebuilds the operator text from the matrix ("%f" six times, "cm\n").
    virtual void updateOperator();

private:
    std::string operator_;
    host::FixedMatrix matrix_;
};

// [1 0 0 1 tx ty].
class CPDFTranslateTransform : public CPDFTransform {
public:
    CPDFTranslateTransform(host::Fixed tx, host::Fixed ty);
    ~CPDFTranslateTransform() override;
};

// [sx 0 0 sy 0 0].
class CPDFScaleTransform : public CPDFTransform {
public:
    CPDFScaleTransform(host::Fixed sx, host::Fixed sy);
    ~CPDFScaleTransform() override;
};

// Counter-clockwise rotation by an angle in degrees (a fixed number):
// [cos sin -sin cos 0 0].
class CPDFRotateTransform : public CPDFTransform {
public:
    explicit CPDFRotateTransform(host::Fixed angle);
    ~CPDFRotateTransform() override;
};

// A rectangle of doubles in the host's order: left, top, right, bottom.
struct DoubleRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Above 32767 gives host::FixedMax; otherwise value * 65536 rounded to the
// nearest whole number (halves upwards), host::FixedMin when that lies below
// the 32-bit range. A value that is not a number gives 0.
host::Fixed doubleToFixed(double value);
DoubleRect fixedRectToRect(const host::FixedRect& rect);
host::FixedRect rectToFixedRect(const DoubleRect& rect);

} // namespace vantorel::pdflkit
