// Atoms, errors, fixed numbers, text objects, memory, handles.
#include "host/Atom.h"
#include "host/Error.h"
#include "host/Fixed.h"
#include "host/Memory.h"
#include "host/PDBookmark.h"
#include "host/PDNameTree.h"
#include "host/PDOptionalContent.h"
#include "host/Text.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

using namespace host;

TEST(Atom, InternsBothWays) {
    const Atom a = atomFromString("PXRW:Info");
    EXPECT_EQ(a, atomFromString(std::string("PXRW:") + "Info"));
    EXPECT_NE(a, atomFromString("PXRW:info"));
    EXPECT_EQ(atomToString(a), "PXRW:Info");
    EXPECT_EQ(atomExisting("PXRW:Info"), a);
    EXPECT_FALSE(atomExisting("never interned here"));
    EXPECT_EQ(atomToString(Atom{}), "");
    EXPECT_EQ(atomToString(Atom{0xFFFFFFF0u}), "");
}

TEST(Error, CodesTextsAndGuardedCalls) {
    CallFailure failure;
    EXPECT_EQ(guardedCall<int>([] { return 7; }, -1, &failure), 7);
    EXPECT_FALSE(failure);
    EXPECT_EQ(guardedCall<int>([]() -> int { raiseError(errors::FileNotFound, "/x"); }, -1, &failure), -1);
    EXPECT_EQ(failure.code, errors::FileNotFound);
    EXPECT_EQ(failure.text, "The file does not exist. /x");
    EXPECT_FALSE(guardedRun([] { raiseError(errors::DrawRetry); }));
    EXPECT_THROW(guardedRun([] { throw std::runtime_error("not ours"); }), std::runtime_error);

    EXPECT_EQ(errors::DrawRetry, 0x2007000f);
    EXPECT_EQ(errors::BadObject, 0x20010014);
    EXPECT_EQ(errorText(0x12345678), "Unknown error (0x12345678).");
    char small[8];
    EXPECT_STREQ(errorText(errors::OutOfMemory, small, sizeof small), "Out of ");
}

TEST(Fixed, ConversionsSaturateAndRound) {
    struct Case { double in; Fixed out; } cases[] = {
        {1.0, 0x10000}, {-1.5, -0x18000}, {1.0 / 65536 * 0.5, 1}, {40000.0, FixedMax},
        {-40000.0, FixedMin}, {0.0, 0}, {1e300, FixedMax}};
    for (const Case& c : cases)
        EXPECT_EQ(fixedFromDouble(c.in), c.out) << c.in;
    EXPECT_DOUBLE_EQ(fixedToDouble(0x18000), 1.5);
    EXPECT_EQ(fixedMul(fixedFromInt(3), fixedFromDouble(0.5)), fixedFromDouble(1.5));
    EXPECT_EQ(fixedDiv(fixedFromInt(3), fixedFromInt(2)), fixedFromDouble(1.5));
    EXPECT_EQ(fixedDiv(fixedFromInt(-3), 0), FixedMin);
}

TEST(Fixed, MatrixConcatAppliesFirstThenSecond) {
    const FixedMatrix translate{FixedOne, 0, 0, FixedOne, fixedFromInt(10), fixedFromInt(20)};
    const FixedMatrix scale{fixedFromInt(2), 0, 0, fixedFromInt(4), 0, 0};
    const FixedPoint p{fixedFromInt(1), fixedFromInt(1)};
    const FixedPoint q = matrixTransformPoint(matrixConcat(translate, scale), p);
    EXPECT_EQ(q.h, fixedFromInt(22));  // (1 + 10) * 2
    EXPECT_EQ(q.v, fixedFromInt(84));  // (1 + 20) * 4
    FixedMatrix inverse;
    ASSERT_TRUE(matrixInvert(matrixConcat(translate, scale), inverse));
    const FixedPoint back = matrixTransformPoint(inverse, q);
    EXPECT_EQ(back.h, p.h);
    EXPECT_EQ(back.v, p.v);
    EXPECT_FALSE(matrixInvert(FixedMatrix{0, 0, 0, 0, 0, 0}, inverse));

    const FixedMatrix rotate90{0, FixedOne, -FixedOne, 0, 0, 0};
    const FixedRect r = matrixTransformRect(rotate90, {0, fixedFromInt(2), fixedFromInt(4), 0});
    EXPECT_EQ(r.left, fixedFromInt(-2));
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.top, fixedFromInt(4));
    EXPECT_EQ(r.bottom, 0);
}

TEST(Text, Utf16AndUtf8) {
    TextObj t = textFromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x97\xBA");
    EXPECT_EQ(textUtf16(t), u"Gr\u00FC\u00DFe \U0001F5FA");
    TextObj tail = textFromUtf16(u"!", 1);
    textCat(t, tail);
    textCat(t, t);
    EXPECT_EQ(textUtf8(t), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x97\xBA!Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x97\xBA!");
    TextObj copy = textCopy(tail);
    textSetUtf8(tail, "changed");
    EXPECT_EQ(textUtf8(copy), "!");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xFF"})
        EXPECT_THROW(textFromUtf8(bad), Error) << bad;
    EXPECT_THROW(textUtf8(TextObj{}), Error);
    for (TextObj o : {t, tail, copy})
        textDestroy(o);
}

TEST(Memory, BlocksAndFailure) {
    void* block = hostMalloc(0);
    block = hostRealloc(block, 100);
    hostFree(block);
    hostFree(nullptr);
    EXPECT_THROW(hostCalloc(static_cast<std::size_t>(-1) / 2, 4), Error);
}

namespace {

template <typename Handle>
void expectKeyable() {
    static_assert(sizeof(Handle) == sizeof(void*), "a handle is one pointer");
    int a = 0, b = 0;
    const Handle x{&a}, y{&b};
    EXPECT_EQ((std::unordered_set<Handle>{x, y, x}.size()), 2u);
    EXPECT_EQ((std::set<Handle>{x, y, x}.size()), 2u);
}

} // namespace

TEST(Handles, PointerSizedHashableOrdered) {
    expectKeyable<CosObj>(), expectKeyable<CosDoc>(), expectKeyable<Path>(), expectKeyable<File>();
    expectKeyable<PDDoc>(), expectKeyable<PDPage>(), expectKeyable<PDAnnot>(), expectKeyable<PDBookmark>();
    expectKeyable<PDAction>(), expectKeyable<PDViewDest>(), expectKeyable<PDNameTree>(), expectKeyable<PDFileSpec>();
    expectKeyable<PDOCContext>(), expectKeyable<PDOCG>(), expectKeyable<PDOCMD>(), expectKeyable<ReadStream>();
    expectKeyable<TextObj>();
}
