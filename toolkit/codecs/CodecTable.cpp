// The fixed codec table and the lookups over it.

#include "toolkit/codecs/CharConverter.h"
#include "toolkit/codecs/Codec.h"

#include <cctype>
#include <cstring>
#include <string>

namespace vantorel::toolkit {

namespace {

using codecs::ConverterKind;
using codecs::UnitForm;
using codecs::UnitOrder;

// These marks are the character U+FEFF in each encoding form. The codec rows keep bare pointers to
// these arrays, so the arrays must live as long as the program.
constexpr unsigned char kMarkUtf8[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kMarkBe16[] = {0xFE, 0xFF};
constexpr unsigned char kMarkLe16[] = {0xFF, 0xFE};
constexpr unsigned char kMarkBe32[] = {0x00, 0x00, 0xFE, 0xFF};
// Its first two bytes equal the 16-bit little-endian mark. The two are not confused, because the
// conversion loop compares input only with the mark of the source set the caller named and never
// guesses a set from the bytes.
constexpr unsigned char kMarkLe32[] = {0xFF, 0xFE, 0x00, 0x00};

// Fills the form field of bindings that are not of kind Units; the table gives such rows unit size
// 1 without reading it.
constexpr UnitForm kNoForm{1, UnitOrder::BigEndian, false, false};

constexpr CodecBinding iconvBinding(const char* name) { return {ConverterKind::Iconv, name, kNoForm}; }
// The trailing true sets holdsBack, which makeDecoder and makeEncoder pass on to the iconv
// converters. Characters a decoder still holds at the end of input come out through the flush step
// of the conversion loop.
constexpr CodecBinding combiningBinding(const char* name) { return {ConverterKind::Iconv, name, kNoForm, true}; }
// The name stays null because the kind alone selects the converter in makeDecoder and makeEncoder.
constexpr CodecBinding ownBinding(ConverterKind kind) { return {kind, nullptr, kNoForm}; }
constexpr CodecBinding unitBinding(uint8_t size, UnitOrder order, bool bmpOnly, bool writesMark) {
    return {ConverterKind::Units, nullptr, {size, order, bmpOnly, writesMark}};
}

// Plain UTF-16 and UTF-32 are big-endian unless a leading mark says
// otherwise, and their encoders write the mark; plain UCS-2 and UCS-4 read
// the same way but write no mark.
constexpr CodecBinding kUtf8 = ownBinding(ConverterKind::Utf8);
constexpr CodecBinding kLatin1 = ownBinding(ConverterKind::Latin1);
constexpr CodecBinding kUtf16 = unitBinding(2, UnitOrder::Marked, false, true);
constexpr CodecBinding kUtf16Be = unitBinding(2, UnitOrder::BigEndian, false, false);
constexpr CodecBinding kUtf16Le = unitBinding(2, UnitOrder::LittleEndian, false, false);
// The three UCS-2 bindings differ from their UTF-16 counterparts in bmpOnly; the plain one also
// writes no mark.
constexpr CodecBinding kUcs2 = unitBinding(2, UnitOrder::Marked, true, false);
constexpr CodecBinding kUcs2Be = unitBinding(2, UnitOrder::BigEndian, true, false);
constexpr CodecBinding kUcs2Le = unitBinding(2, UnitOrder::LittleEndian, true, false);
// UCS-4 and UTF-32 of the same fixed byte order have equal bindings. Only the two plain sets
// differ, in whether the encoder writes a mark.
constexpr CodecBinding kUcs4 = unitBinding(4, UnitOrder::Marked, false, false);
constexpr CodecBinding kUcs4Be = unitBinding(4, UnitOrder::BigEndian, false, false);
constexpr CodecBinding kUcs4Le = unitBinding(4, UnitOrder::LittleEndian, false, false);
constexpr CodecBinding kUtf32 = unitBinding(4, UnitOrder::Marked, false, true);
constexpr CodecBinding kUtf32Be = unitBinding(4, UnitOrder::BigEndian, false, false);
constexpr CodecBinding kUtf32Le = unitBinding(4, UnitOrder::LittleEndian, false, false);

// Rows bound to this can still be found by id and name, but their converters are the failing ones,
// and canDecode returns false for them before it looks at any input.
constexpr CodecBinding kNone = ownBinding(ConverterKind::None);
constexpr CodecBinding kC99 = ownBinding(ConverterKind::C99);
constexpr CodecBinding kJava = ownBinding(ConverterKind::Java);
constexpr CodecBinding kHz = ownBinding(ConverterKind::Hz);
constexpr CodecBinding kNextstep = ownBinding(ConverterKind::Nextstep);
// The two directions differ: decoding opens iconv under the name given here, whose set is a
// superset of ISO-2022-JP-1, while encoding ignores the name and uses an encoder of its own, since
// the wider set could produce sequences ISO-2022-JP-1 does not have.
constexpr CodecBinding kIso2022Jp1 = {ConverterKind::Iso2022Jp1, "ISO-2022-JP-2", kNoForm};


// The binding is held by value, and each Codec points at the one inside its row, so the rows need
// static storage.
struct Row {
    int32_t id;
    const char* name;
    CodecBinding binding;
};

// Ids and names in table order. glibc has no converter of its own for
// CP1131, ISO-IR-165 and MuleLao-1 (bound to kNone); the HKSCS rows use
// glibc's BIG5-HKSCS, which covers both editions.
const Row kRows[] = {
    {4, "UTF-8", kUtf8},
    {5, "UTF-16", kUtf16},
    {6, "UTF-16BE", kUtf16Be},
    {7, "UTF-16LE", kUtf16Le},
    {11, "UCS-2", kUcs2},
    {12, "UCS-2BE", kUcs2Be},
    {13, "UCS-2LE", kUcs2Le},
    {14, "UCS-4", kUcs4},
    {15, "UCS-4BE", kUcs4Be},
    {16, "UCS-4LE", kUcs4Le},
    {8, "UTF-32", kUtf32},
    {9, "UTF-32BE", kUtf32Be},
    {10, "UTF-32LE", kUtf32Le},
    {49, "CP850", iconvBinding("CP850")},
    {51, "CP866", iconvBinding("CP866")},
    {57, "CP1131", kNone},
    {58, "CP1250", iconvBinding("CP1250")},
    {59, "CP1251", iconvBinding("CP1251")},
    {60, "CP1252", iconvBinding("CP1252")},
    {61, "CP1253", iconvBinding("CP1253")},
    {62, "CP1254", iconvBinding("CP1254")},
    {65, "CP1257", iconvBinding("CP1257")},
    {17, "ISO-8859-1", kLatin1},
    {18, "ISO-8859-2", iconvBinding("ISO-8859-2")},
    {19, "ISO-8859-3", iconvBinding("ISO-8859-3")},
    {20, "ISO-8859-4", iconvBinding("ISO-8859-4")},
    {21, "ISO-8859-5", iconvBinding("ISO-8859-5")},
    {23, "ISO-8859-7", iconvBinding("ISO-8859-7")},
    {25, "ISO-8859-9", iconvBinding("ISO-8859-9")},
    {26, "ISO-8859-10", iconvBinding("ISO-8859-10")},
    {28, "ISO-8859-13", iconvBinding("ISO-8859-13")},
    {29, "ISO-8859-14", iconvBinding("ISO-8859-14")},
    {30, "ISO-8859-15", iconvBinding("ISO-8859-15")},
    {31, "ISO-8859-16", iconvBinding("ISO-8859-16")},
    {46, "KOI8-R", iconvBinding("KOI8-R")},
    {47, "KOI8-RU", iconvBinding("KOI8-RU")},
    {48, "KOI8-U", iconvBinding("KOI8-U")},
    {79, "ARMSCII-8", iconvBinding("ARMSCII-8")},
    {80, "Georgian-Academy", iconvBinding("GEORGIAN-ACADEMY")},
    {81, "Georgian-PS", iconvBinding("GEORGIAN-PS")},
    {45, "KOI8-T", iconvBinding("KOI8-T")},
    {22, "ISO-8859-6", iconvBinding("ISO-8859-6")},
    {24, "ISO-8859-8", iconvBinding("ISO-8859-8")},
    {63, "CP1255", combiningBinding("CP1255")},
    {64, "CP1256", iconvBinding("CP1256")},
    {50, "CP862", iconvBinding("CP862")},
    {53, "CP932", iconvBinding("CP932")},
    {38, "SHIFT_JIS", iconvBinding("SHIFT_JIS")},
    {42, "EUC-JP", iconvBinding("EUC-JP")},
    {33, "ISO-2022-JP", iconvBinding("ISO-2022-JP")},
    {34, "ISO-2022-JP-1", kIso2022Jp1},
    {35, "ISO-2022-JP-2", iconvBinding("ISO-2022-JP-2")},
    {39, "BIG5", combiningBinding("BIG5")},
    {73, "BIG5-HKSCS:2001", combiningBinding("BIG5-HKSCS")},
    {72, "BIG5-HKSCS:1999", combiningBinding("BIG5-HKSCS")},
    {71, "BIG5", iconvBinding("BIG5")},
    {44, "EUC-TW", iconvBinding("EUC-TW")},
    {56, "CP950", iconvBinding("CP950")},
    {40, "GB18030", iconvBinding("GB18030")},
    {54, "CP936", iconvBinding("CP936")},
    {41, "EUC-CN", iconvBinding("EUC-CN")},
    {69, "ISO-IR-165", kNone},
    {36, "ISO-2022-CN", iconvBinding("ISO-2022-CN")},
    {37, "ISO-2022-CN-EXT", iconvBinding("ISO-2022-CN-EXT")},
    {70, "HZ", kHz},
    {55, "CP949", iconvBinding("CP949")},
    {43, "EUC-KR", iconvBinding("EUC-KR")},
    {78, "JOHAB", iconvBinding("JOHAB")},
    {32, "ISO-2022-KR", iconvBinding("ISO-2022-KR")},
    {74, "RK1048", iconvBinding("RK1048")},
    {75, "PT154", iconvBinding("PT154")},
    {84, "CP1133", iconvBinding("CP1133")},
    {76, "MuleLao-1", kNone},
    {52, "CP874", iconvBinding("CP874")},
    {67, "TIS-620", iconvBinding("TIS-620")},
    {27, "ISO-8859-11", iconvBinding("ISO-8859-11")},
    {66, "CP1258", combiningBinding("CP1258")},
    {68, "VISCII", iconvBinding("VISCII")},
    {77, "TCVN", combiningBinding("TCVN")},
    {82, "HP-ROMAN8", iconvBinding("HP-ROMAN8")},
    {83, "NEXTSTEP", kNextstep},
    {2, "C99", kC99},
    {3, "JAVA", kJava},
    {1, "ASCII", iconvBinding("ASCII")},
};

constexpr size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);
// Stops the build when a row is added or lost without this count being changed on purpose.
static_assert(kRowCount == 84, "the codec table has 84 rows");

struct Mark {
    const unsigned char* bytes;
    uint8_t size;
};

// Finds the mark by exact row name. Plain UTF-16, UTF-32, UCS-2 and UCS-4 are left out on purpose:
// their byte order is Marked, so the mark has to stay in the input for the decoder to read, and
// skipping it beforehand would lose the byte order. A new row of fixed byte order needs an entry
// here to have its mark skipped.
Mark markOf(const char* name) {
    struct Named {
        const char* name;
        Mark mark;
    } static const marks[] = {
        {"UTF-8", {kMarkUtf8, 3}},
        {"UTF-16BE", {kMarkBe16, 2}}, {"UCS-2BE", {kMarkBe16, 2}},
        {"UTF-16LE", {kMarkLe16, 2}}, {"UCS-2LE", {kMarkLe16, 2}},
        {"UTF-32BE", {kMarkBe32, 4}}, {"UCS-4BE", {kMarkBe32, 4}},
        {"UTF-32LE", {kMarkLe32, 4}}, {"UCS-4LE", {kMarkLe32, 4}},
    };
    for (const Named& m : marks)
        if (std::strcmp(m.name, name) == 0)
            return m.mark;
    return {nullptr, 0};
}

struct Table {
    Codec codecs[kRowCount];

    Table() {
        for (size_t i = 0; i < kRowCount; ++i) {
            const Row& row = kRows[i];
            const Mark mark = markOf(row.name);
            // This is the code unit, not the longest character: CP932 gets 1 although it has
            // two-byte characters, and UTF-16LE gets 2. The conversion loop skips this many bytes
            // after a bad sequence, and converted text ends with a zero unit of this size.
            const uint8_t unitSize = row.binding.kind == ConverterKind::Units ? row.binding.form.unitSize : 1;
            codecs[i] = Codec{row.id, row.name, unitSize, mark.bytes, mark.size, &row.binding};
        }
    }
};

// The table is built on the first call, and C++ guarantees that concurrent first calls build it
// once. It never changes or moves afterwards, so pointers to its rows can be kept.
const Table& table() {
    static const Table t;
    return t;
}

// Upper case without '-', '_' and '.' so that "utf8", "UTF-8" and "Utf_8"
// compare equal.
std::string normalisedName(const std::string& name) {
    std::string out;
    // The cast matters: toupper is undefined for negative values, which a plain char above 127 may
    // have.
    for (char c : name)
        if (c != '-' && c != '_' && c != '.')
            out += char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Code-set names glibc locales report that differ from the table's names.
int32_t codeSetAlias(const std::string& normalised) {
    // Names here must already be in normalised form, or they can never match: "ANSI_X3.4-1968"
    // arrives as "ANSIX341968".
    struct Alias {
        const char* name;
        int32_t id;
    } static const aliases[] = {
        {"ANSIX341968", 1}, {"USASCII", 1},
        {"GB2312", 41}, {"GBK", 54}, {"BIG5HKSCS", 73}, {"SJIS", 38},
        {"TCVN57121", 77}, {"UHC", 55}, {"ISO88598I", 24},
    };
    for (const Alias& a : aliases)
        if (normalised == a.name)
            return a.id;
    return 0;
}

// The row of a code-set name, 0 when none.
int32_t codeSetId(const std::string& codeSet) {
    // Rows are tried before aliases, and the first match wins. Two rows are named "BIG5", so that
    // name gives id 39, not 71. "BIG5-HKSCS" equals no row, because the row names keep their
    // ":2001" and ":1999", and reaches id 73 through the alias.
    const std::string wanted = normalisedName(codeSet);
    for (const Codec& c : table().codecs)
        if (wanted == normalisedName(c.name))
            return c.id;
    return codeSetAlias(wanted);
}

bool allDigits(const std::string& text) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    // Empty text does not count as a number.
    return !text.empty();
}

} // namespace

// A linear search that returns a pointer into the static table, so the caller must not free it. No
// row has id 0, which lets the name lookups use 0 for "no match".
const Codec* findCodec(int32_t id) {
    for (const Codec& c : table().codecs)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Tries the whole text as a code-set name first, then the part after the first '.'. For
// "ja_JP.eucJP" the whole text matches nothing, while "eucJP" normalises to "EUCJP" and gives id
// 42.
int32_t codecIdFromLocale(const char* localeName) {
    if (!localeName || !*localeName)
        return 0;
    // A bare code-set name may itself hold a '.' ("ANSI_X3.4-1968").
    if (const int32_t id = codeSetId(localeName))
        return id;
    const char* dot = std::strchr(localeName, '.');
    // A bare number ends here too: "1252" without a '.' gives 0, since only the part after a '.'
    // is read as a code page.
    if (!dot)
        return 0;
    std::string codeSet = dot + 1;
    // Without an '@', find returns npos and substr keeps the whole text.
    codeSet = codeSet.substr(0, codeSet.find('@'));
    if (codeSet.empty())
        return 0;

    // Windows names carry the code-page number.
    if (allDigits(codeSet)) {
        // "English_United States.1252" becomes "CP1252" and gives id 60. A number without a row
        // returns 0 at once; the aliases are not consulted.
        const std::string name = "CP" + codeSet;
        for (const Codec& c : table().codecs)
            if (name == c.name)
                return c.id;
        return 0;
    }
    return codeSetId(codeSet);
}

namespace codecs {

// Never returns null: kind None, and a factory that yields no converter, both end in the failing
// decoder. The conversion loop relies on this, as it uses the result without a check. The switch
// has no default, so compilers can warn when a new kind has no case.
std::unique_ptr<ICharDecoder> makeDecoder(const CodecBinding& binding) {
    std::unique_ptr<ICharDecoder> decoder;
    switch (binding.kind) {
    case ConverterKind::None: break;
    case ConverterKind::Iconv:
    case ConverterKind::Iso2022Jp1: decoder = makeIconvDecoder(binding.iconvName, binding.holdsBack); break;
    case ConverterKind::Utf8: decoder = makeUtf8Decoder(); break;
    case ConverterKind::Latin1: decoder = makeLatin1Decoder(); break;
    case ConverterKind::Units: decoder = makeUnitDecoder(binding.form); break;
    case ConverterKind::C99: decoder = makeEscapeDecoder(false); break;
    case ConverterKind::Java: decoder = makeEscapeDecoder(true); break;
    case ConverterKind::Hz: decoder = makeHzDecoder(); break;
    case ConverterKind::Nextstep: decoder = makeNextstepDecoder(); break;
    }
    // The move is required: the other branch is a temporary, so a plain name here would ask for a
    // copy, which unique_ptr forbids.
    return decoder ? std::move(decoder) : makeFailingDecoder();
}

// Mirrors makeDecoder, with the same promise never to return null, except that Iso2022Jp1 does not
// share the iconv case. A new kind needs a case in both functions, or that direction falls back to
// the failing converter.
std::unique_ptr<ICharEncoder> makeEncoder(const CodecBinding& binding) {
    std::unique_ptr<ICharEncoder> encoder;
    switch (binding.kind) {
    case ConverterKind::None: break;
    case ConverterKind::Iconv: encoder = makeIconvEncoder(binding.iconvName, binding.holdsBack); break;
    case ConverterKind::Iso2022Jp1: encoder = makeIso2022Jp1Encoder(); break;
    case ConverterKind::Utf8: encoder = makeUtf8Encoder(); break;
    case ConverterKind::Latin1: encoder = makeLatin1Encoder(); break;
    case ConverterKind::Units: encoder = makeUnitEncoder(binding.form); break;
    case ConverterKind::C99: encoder = makeEscapeEncoder(false); break;
    case ConverterKind::Java: encoder = makeEscapeEncoder(true); break;
    case ConverterKind::Hz: encoder = makeHzEncoder(); break;
    case ConverterKind::Nextstep: encoder = makeNextstepEncoder(); break;
    }
    return encoder ? std::move(encoder) : makeFailingEncoder();
}

} // namespace codecs

} // namespace vantorel::toolkit
