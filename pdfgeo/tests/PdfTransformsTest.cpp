// Fixed-point transforms with their operator texts, fixed conversions and
// the placement matrix of a named XObject in page content.
#include "pdfgeo/PageContents.h"
#include "pdfgeo/PdfTransforms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace host;
namespace pk = vantorel::pdflkit;

namespace {

TEST(PdfTransforms, IdentityTextAndChangesKeepTextInStep) {
    pk::CPDFTransform transform;
    EXPECT_TRUE(transform.isIdentity());
    EXPECT_STREQ(transform.operatorText(),
                 "1.000000 0.000000 0.000000 1.000000 0.000000 0.000000 cm\n");
    transform.set(FixedOne, 0, 0, FixedOne, FixedOne / 2, -3 * FixedOne);
    EXPECT_FALSE(transform.isIdentity());
    EXPECT_STREQ(transform.operatorText(),
                 "1.000000 0.000000 0.000000 1.000000 0.500000 -3.000000 cm\n");
    EXPECT_EQ(transform.operatorLength(), std::strlen(transform.operatorText()));
    transform.setIdentity();
    EXPECT_TRUE(transform.isIdentity());
}

TEST(PdfTransforms, RotationByNinetyDegrees) {
    pk::CPDFRotateTransform rotation(90 * FixedOne);
    const FixedMatrix m = rotation.getMatrix();
    EXPECT_EQ(m.a, 0);
    EXPECT_EQ(m.b, FixedOne);
    EXPECT_EQ(m.c, -FixedOne);
    EXPECT_EQ(m.d, 0);
    EXPECT_STREQ(rotation.operatorText(),
                 "0.000000 1.000000 -1.000000 0.000000 0.000000 0.000000 cm\n");
}

TEST(PdfTransforms, ConcatAppliesTheGivenMatrixFirst) {
    // Like a "cm" written before the current ones, a concatenated matrix
    // applies first: (1, 0) is translated to (11, 20), then rotated by 90
    // degrees to (-20, 11). The other order would give (10, 21).
    pk::CPDFTransform placement;
    placement.concatMatrix(pk::CPDFRotateTransform(90 * FixedOne).getMatrix());
    placement.concatTransform(pk::CPDFTranslateTransform(10 * FixedOne, 20 * FixedOne));
    const FixedPoint p = matrixTransformPoint(placement.getMatrix(), FixedPoint{FixedOne, 0});
    EXPECT_EQ(p.h, -20 * FixedOne);
    EXPECT_EQ(p.v, 11 * FixedOne);
    EXPECT_STREQ(placement.operatorText(),
                 "0.000000 1.000000 -1.000000 0.000000 -20.000000 10.000000 cm\n");

    pk::CPDFTransform copy;
    copy.assign(placement);
    EXPECT_EQ(copy.operatorString(), placement.operatorString());
    pk::CPDFScaleTransform scale(2 * FixedOne, 3 * FixedOne);
    EXPECT_STREQ(scale.operatorText(),
                 "2.000000 0.000000 0.000000 3.000000 0.000000 0.000000 cm\n");
}

TEST(PdfTransforms, DoubleToFixedTable) {
    const struct {
        double value;
        Fixed expected;
    } cases[] = {
        {40000, FixedMax},      {32767, 32767 * 65536}, {1.5, 98304},
        {0, 0},                 {-1.5, -98304},          {-40000, FixedMin},
        {-32768, FixedMin},     {0.25, 16384},
        // Negative values round to the nearest fixed value like positive
        // ones: a whole number stays whole.
        {-20, -20 * 65536},     {-0.25, -16384},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pk::doubleToFixed(c.value), c.expected) << c.value;
}

TEST(PdfTransforms, RectanglesRoundTrip) {
    const FixedRect fixed = pk::rectToFixedRect(pk::DoubleRect{10, 792.5, 612, -20});
    EXPECT_EQ(fixed.left, 10 * FixedOne);
    EXPECT_EQ(fixed.top, 792 * FixedOne + FixedOne / 2);
    EXPECT_EQ(fixed.right, 612 * FixedOne);
    EXPECT_EQ(fixed.bottom, -20 * FixedOne);
    const pk::DoubleRect back = pk::fixedRectToRect(fixed);
    EXPECT_EQ(back.left, 10);
    EXPECT_EQ(back.top, 792.5);
    EXPECT_EQ(back.right, 612);
    EXPECT_EQ(back.bottom, -20);
}

TEST(XObjectPlacementMatrix, Table) {
    const struct {
        const char* content;
        const char* name;
        pk::DoubleMatrix expected;
    } cases[] = {
        {"q 2 0 0 2 10 20 cm /Im0 Do Q", "Im0", {2, 0, 0, 2, 10, 20}},
        {"1 0 0 1 5 5 cm q 2 0 0 2 0 0 cm /Im0 Do Q", "Im0", {2, 0, 0, 2, 5, 5}},
        // Twelve pending operands: the "cm" is ignored.
        {"0 0 10 10 re f 1 0 0 1 5 5 cm /Im0 Do", "Im0", {1, 0, 0, 1, 0, 0}},
        {"q\t2\t0\t0\t2\t10\t20\tcm\t/Im0\tDo\tQ", "Im0", {2, 0, 0, 2, 10, 20}},
        {"q\r\n3 0 0 3 1 2 cm\r\n/Im0 Do\r\nQ\r\n", "Im0", {3, 0, 0, 3, 1, 2}},
        // More "Q" than "q": the extra one leaves the matrix as it is.
        {"Q Q 2 0 0 2 0 0 cm Q /Im0 Do", "Im0", {2, 0, 0, 2, 0, 0}},
        // Restored before the painting.
        {"q 2 0 0 2 0 0 cm Q /Im0 Do", "Im0", {1, 0, 0, 1, 0, 0}},
        // Another XObject is painted first; the scan goes on to ours.
        {"q 2 0 0 2 0 0 cm /Im1 Do Q 1 0 0 1 7 8 cm /Im0 Do 5 0 0 5 0 0 cm", "Im0",
         {1, 0, 0, 1, 7, 8}},
        // Never painted: the matrix at the end of the content.
        {"4 0 0 4 0 0 cm", "Im0", {4, 0, 0, 4, 0, 0}},
        // Rotation then translation, as a row-vector product.
        {"0 1 -1 0 0 0 cm 1 0 0 1 10 20 cm /Im0 Do", "Im0", {0, 1, -1, 0, -20, 10}},
        {"2 0 0 2 0 0 cm /Im0 Do", "", {1, 0, 0, 1, 0, 0}},
        {"", "Im0", {1, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        const pk::DoubleMatrix m = pk::xobjectPlacementMatrix(c.content, c.name);
        EXPECT_EQ(m.a, c.expected.a) << c.content;
        EXPECT_EQ(m.b, c.expected.b) << c.content;
        EXPECT_EQ(m.c, c.expected.c) << c.content;
        EXPECT_EQ(m.d, c.expected.d) << c.content;
        EXPECT_EQ(m.e, c.expected.e) << c.content;
        EXPECT_EQ(m.f, c.expected.f) << c.content;
    }
}

} // namespace
