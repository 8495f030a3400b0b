// PDF objects over a real document: kinds, identity, the needs-save rule,
// round trips through a saved file and copies between documents.
#include "PdfFixtures.h"

#include "host/Cos.h"
#include "host/Error.h"
#include "host/PDBookmark.h"
#include "host/PDNameTree.h"
#include "host/PDOptionalContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <functional>
#include <set>

using namespace host;
using namespace hosttest;

namespace {

// Gives each test its own freshly opened document over one shared file. Tests edit the document in
// memory and save to other scratch paths, so the file stays as written for the next test.
class CosTest : public ::testing::Test {
protected:
    // Runs once, before the first test. The doubled backslash puts the PDF escape \000 into the
    // file, so Text holds a zero byte between a and b. Self points back at object 5, which gives
    // the copy and identity tests a cycle, and Length 11 must match the bytes of "hello world".
    static void SetUpTestSuite() {
        fixture_ = new std::string(writePagesPdf(
            "cos.pdf", 2, "/Extra 5 0 R",
            "5 0 obj << /Int 7 /Real 2.5 /Flag true /Name /Hello /Text (a\\000b) /List [1 2 3] "
            "/Data 6 0 R /Self 5 0 R >> endobj\n"
            "6 0 obj << /Length 11 >> stream\nhello world\nendstream endobj\n"));
    }
    static void TearDownTestSuite() { delete fixture_; }

    // Handles belong to one opened document, so the object document and Extra are fetched again
    // after every opening and mean nothing once TearDown has closed it.
    void SetUp() override {
        doc_ = openDoc(*fixture_);
        cos_ = pdDocCosDoc(doc_);
        extra_ = cosDictGet(cosDocRoot(cos_), "Extra");
    }
    void TearDown() override { pdDocClose(doc_); }

    // Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite and only read by
    // the tests in between.
    static std::string* fixture_;
    PDDoc doc_;
    CosDoc cos_;
    CosObj extra_;
};

std::string* CosTest::fixture_ = nullptr;

} // namespace

TEST_F(CosTest, ReadsEveryKind) {
    EXPECT_EQ(cosType(extra_), CosType::Dict);
    EXPECT_EQ(cosIntegerValue(cosDictGet(extra_, "Int")), 7);
    EXPECT_DOUBLE_EQ(cosRealValue(cosDictGet(extra_, "Real")), 2.5);
    // Fixed values carry 16 fraction bits: 2.5 * 65536 = 163840 = 0x28000. The integer 7 converts
    // the same way, to 7 * 65536 = 0x70000.
    EXPECT_EQ(cosFixedValue(cosDictGet(extra_, "Real")), 0x28000);
    EXPECT_EQ(cosFixedValue(cosDictGet(extra_, "Int")), 0x70000);
    EXPECT_TRUE(cosBooleanValue(cosDictGet(extra_, "Flag")));
    EXPECT_EQ(cosNameValue(cosDictGet(extra_, "Name")), atomFromString("Hello"));
    // The length is given because building the string from the literal alone would stop at the
    // zero byte and expect just "a".
    EXPECT_EQ(cosStringValue(cosDictGet(extra_, "Text")), std::string("a\0b", 3));
    const CosObj list = cosDictGet(extra_, "List");
    EXPECT_EQ(cosArrayLength(list), 3u);
    EXPECT_EQ(cosIntegerValue(cosArrayGet(list, 2)), 3);
    // Index 3 is one past the end of [1 2 3]. Reading there, like reading an absent key, answers
    // the null object instead of raising; only a wrong kind of container raises, as the checks
    // further down show.
    EXPECT_TRUE(cosIsNull(cosArrayGet(list, 3)));
    EXPECT_TRUE(cosIsNull(cosDictGet(extra_, "Absent")));
    const CosObj data = cosDictGet(extra_, "Data");
    // Compared as a number on purpose: the check fails if the enumeration is renumbered, which a
    // comparison with the enumerator would not notice.
    EXPECT_EQ(static_cast<int>(cosType(data)), 8);
    EXPECT_EQ(cosStreamDecodedData(data), "hello world");
    EXPECT_TRUE(cosDictKnown(data, "Length"));  // dictionary calls reach the stream's dictionary

    std::vector<std::string> keys;
    cosDictEnum(extra_, [&](Atom key, CosObj) { keys.push_back(atomToString(key)); return true; });
    // The keys arrive sorted by name, not in the file's order, where Int comes first and Data
    // seventh. They carry no leading slash.
    EXPECT_EQ(keys, (std::vector<std::string>{"Data", "Flag", "Int", "List", "Name", "Real", "Self", "Text"}));
    // A callback that returns false ends the enumeration, and that false is handed on as the
    // result.
    EXPECT_FALSE(cosDictEnum(extra_, [](Atom, CosObj) { return false; }));
    EXPECT_EQ(cosDictCount(extra_), 8u);

    CallFailure failure;
    // The fallback is false, which a real boolean could be as well, so it is the failure code that
    // proves the call raised on an integer.
    EXPECT_FALSE(guardedCall<bool>([&] { return cosBooleanValue(cosDictGet(extra_, "Int")); }, false, &failure));
    EXPECT_EQ(failure.code, errors::ObjectKind);
    EXPECT_THROW(cosDictGet(cosDictGet(extra_, "Int"), "X"), Error);
    EXPECT_THROW(cosArrayLength(extra_), Error);
    EXPECT_EQ(pdDocFlags(doc_) & DocNeedsSave, 0u);  // reading changes nothing
}

TEST_F(CosTest, HandlesAreIdentities) {
    EXPECT_EQ(sizeof(CosObj), sizeof(void*));
    EXPECT_EQ(cosDictGet(extra_, "List"), cosDictGet(extra_, "List"));
    // Following the reference from inside the object leads to the same handle as coming from the
    // catalog, so handles can be compared to recognise an object.
    EXPECT_EQ(cosDictGet(extra_, "Self"), extra_);
    EXPECT_TRUE(cosIsIndirect(extra_));
    EXPECT_GT(cosObjectNumber(extra_), 0);
    EXPECT_FALSE(cosIsIndirect(cosDictGet(extra_, "List")));
    EXPECT_EQ(cosDocOf(extra_), cos_);

    // Putting a direct dictionary stores that very object, not a copy, so the handle held from
    // before still names what the parent contains. Two empty dictionaries made apart stay
    // different objects.
    const CosObj fresh = cosNewDict(cos_, false);
    cosDictPut(extra_, "Fresh", fresh);
    EXPECT_EQ(cosDictGet(extra_, "Fresh"), fresh);
    EXPECT_NE(cosNewDict(cos_, false), fresh);

    // cosCompare is a total order over a mixed set.
    std::vector<CosObj> objects = {CosObj{}, extra_, fresh, cosDictGet(extra_, "Data"), cosDocRoot(cos_),
                                   cosDictGet(extra_, "List"), cosNewInteger(cos_, true, 1)};
    // Tries all pairs and triples of the seven objects, the null one included: an object equals
    // itself, swapping the arguments swaps the sign, and a < b with b < c gives a < c. Sorted
    // containers keyed by handles depend on these rules.
    for (CosObj a : objects) {
        EXPECT_EQ(cosCompare(a, a), 0);
        for (CosObj b : objects) {
            EXPECT_EQ(cosCompare(a, b) < 0, cosCompare(b, a) > 0);
            for (CosObj c : objects) {
                if (cosCompare(a, b) < 0 && cosCompare(b, c) < 0) {
                    EXPECT_LT(cosCompare(a, c), 0);
                }
            }
        }
    }
    // A set drops elements that its order treats as equal, so keeping all seven shows that
    // distinct objects never tie here.
    EXPECT_EQ(std::set<CosObj>(objects.begin(), objects.end()).size(), objects.size());
    EXPECT_LT(cosCompare(CosObj{}, extra_), 0);
}

TEST_F(CosTest, EveryMutationSetsNeedsSave) {
    using Mutation = std::function<void()>;
    const CosObj list = cosDictGet(extra_, "List");
    const CosObj data = cosDictGet(extra_, "Data");
    // The entries run in this order on one document and build on each other. Int is already gone
    // when "put null" runs, yet that call must still mark the document. List goes from three items
    // to five through the insert and the append, then back to three through the two removals, so
    // the indexes used stay valid.
    const struct { const char* name; Mutation run; } mutations[] = {
        {"dict put", [&] { cosDictPut(extra_, "New", cosNewInteger(cos_, false, 1)); }},
        {"dict remove", [&] { cosDictRemove(extra_, "Int"); }},
        {"put null", [&] { cosDictPut(extra_, "Int", CosObj{}); }},
        {"array put", [&] { cosArrayPut(list, 0, cosNewBoolean(cos_, false, false)); }},
        {"array insert", [&] { cosArrayInsert(list, 1, cosNewReal(cos_, false, 0.5)); }},
        {"array append", [&] { cosArrayAppend(list, cosNewName(cos_, false, atomFromString("N"))); }},
        {"array remove", [&] { cosArrayRemoveAt(list, 0); }},
        {"array remove each", [&] { cosArrayRemoveEach(list, {cosArrayGet(list, 0)}); }},
        {"new indirect", [&] { cosNewString(cos_, true, "x"); }},
        {"new stream", [&] { cosNewStream(cos_, ScopedStream("x"), -1, StreamData::Decoded, CosObj{}); }},
        {"stream data", [&] { cosStreamReplaceData(data, "other"); }},
        {"stream dict", [&] { cosDictPut(data, "Extra", cosNewInteger(cos_, false, 2)); }},
        {"stream copy", [&] { cosCopy(data, cos_); }},
        {"copy in", [&] {
             // The source document is closed inside the entry; the flag checked afterwards is that
             // of the destination, which received the copy.
             PDDoc other = openDoc(*fixture_);
             cosCopy(cosDictGet(cosDocRoot(pdDocCosDoc(other)), "Extra"), cos_);
             pdDocClose(other);
         }},
    };
    for (const auto& m : mutations) {
        // Cleared before each entry, otherwise the mark left by the previous one would let a
        // mutation that sets nothing pass.
        pdDocClearFlags(doc_, DocNeedsSave);
        m.run();
        EXPECT_TRUE(pdDocFlags(doc_) & DocNeedsSave) << m.name;
    }
    // The counterpart: new direct objects that no container holds, decoding, and enumerating must
    // leave the flag clear, so that looking at a document does not make it ask for a save.
    pdDocClearFlags(doc_, DocNeedsSave);
    cosNewDict(cos_, false);
    cosNewArray(cos_, false);
    cosStreamDecodedData(data);
    cosCopy(list, cos_);  // a direct copy belongs to nothing yet
    cosDictEnum(extra_, [](Atom, CosObj) { return true; });
    EXPECT_FALSE(pdDocFlags(doc_) & DocNeedsSave) << "reads and unattached direct objects";
}

// Items are objects, not values: an equal integer made apart is another
// object, and an object the array holds twice goes twice.
TEST_F(CosTest, RemoveEachTakesOutEveryItemThatIsOneOfTheObjects) {
    const CosObj shared = cosNewDict(cos_, true);
    const CosObj kept = cosNewDict(cos_, true);
    const CosObj list = cosNewArray(cos_, false);
    cosArrayAppend(list, shared);
    cosArrayAppend(list, cosNewInteger(cos_, false, 7));
    cosArrayAppend(list, shared);
    cosArrayAppend(list, cosNewName(cos_, false, atomFromString("Gone")));
    cosArrayAppend(list, kept);
    cosDictPut(extra_, "Mixed", list);
    const CosObj held = cosDictGet(extra_, "Mixed");
    // Taken before the removal, so that the check below can tell this very object from any other
    // 7.
    const CosObj seven = cosArrayGet(held, 1);

    // The list is [shared 7 shared Gone kept]. Both places of shared and the name go, which makes
    // 3. The new integer 7 is a different object from the one in the list and the null handle
    // matches nothing, so 7 and kept remain, in their old order.
    EXPECT_EQ(cosArrayRemoveEach(held, {shared, cosArrayGet(held, 3), cosNewInteger(cos_, false, 7), CosObj{}}), 3u);
    ASSERT_EQ(cosArrayLength(cosDictGet(extra_, "Mixed")), 2u);
    EXPECT_EQ(cosArrayGet(held, 0), seven);
    EXPECT_EQ(cosArrayGet(held, 1), kept);
    pdDocClearFlags(doc_, DocNeedsSave);
    EXPECT_EQ(cosArrayRemoveEach(held, {shared}), 0u);
    EXPECT_FALSE(pdDocFlags(doc_) & DocNeedsSave) << "nothing removed, nothing changed";
}

TEST_F(CosTest, EditsSurviveSaveAndReopen) {
    const CosObj list = cosDictGet(extra_, "List");
    cosDictPut(extra_, "Pi", cosNewReal(cos_, false, 3.141592653589793));
    cosDictPut(extra_, "Tiny", cosNewReal(cos_, false, -0.000123456789012));
    cosDictPut(extra_, "Fixed", cosNewFixed(cos_, false, -0x18001));  // -1.5 - 1/65536
    // The escape \0 ends before the A, which is no octal digit, so the five bytes are FE FF 00 41
    // 00. The length keeps the zero bytes, including the last one.
    cosDictPut(extra_, "Bytes", cosNewString(cos_, false, std::string("\xFE\xFF\0A\0", 5)));
    // List grows from [1 2 3] to [First 1 2 3]; removing index 3 then takes out the 3. After
    // reopening, [First 1 2] is expected, with 2 at index 2.
    cosArrayInsert(list, 0, cosNewName(cos_, false, atomFromString("First")));
    cosArrayRemoveAt(list, 3);
    const CosObj attrs = cosNewDict(cos_, false);
    // With StreamData::Decoded the caller hands over plain bytes and the Filter entry names the
    // encoding for the stream. Decoding after the reopen must therefore give back the 5000 plain
    // bytes.
    cosDictPut(attrs, "Filter", cosNewName(cos_, false, atomFromString("FlateDecode")));
    cosDictPut(attrs, "Subtype", cosNewName(cos_, false, atomFromString("U3D")));
    const std::string payload(5000, 'z');
    cosDictPut(extra_, "Packed", cosNewStream(cos_, ScopedStream(payload), -1, StreamData::Decoded, attrs));
    // The count limits how much is taken from the source: 4 keeps "0123" of the ten bytes, whereas
    // -1 above reads to the end.
    cosDictPut(extra_, "Raw", cosNewStream(cos_, ScopedStream("0123456789"), 4, StreamData::Decoded, CosObj{}));
    cosDictRemove(extra_, "Flag");

    const std::string saved = scratchPath("cos-edit.pdf");
    saveDoc(doc_, saved);
    // A successful save leaves the document clean, so later changes can be told from saved ones.
    EXPECT_FALSE(pdDocFlags(doc_) & DocNeedsSave);

    bool ok = false;
    // qpdf reads the file independently of the host's own reader, so a mistake shared by the
    // host's writing and reading does not go unnoticed.
    const std::string check = tool("qpdf --check " + saved, ok);
    EXPECT_TRUE(ok) << check;
    const std::string json = tool("qpdf --json=2 --json-key=qpdf " + saved, ok);
    EXPECT_NE(json.find("\"/Pi\": 3.141592653589793"), std::string::npos) << json.substr(0, 2000);
    EXPECT_NE(json.find("\"/Subtype\": \"/U3D\""), std::string::npos);

    PDDoc again = openDoc(saved);
    const CosObj e = cosDictGet(cosDocRoot(pdDocCosDoc(again)), "Extra");
    EXPECT_DOUBLE_EQ(cosRealValue(cosDictGet(e, "Pi")), 3.141592653589793);
    EXPECT_DOUBLE_EQ(cosRealValue(cosDictGet(e, "Tiny")), -0.000123456789012);
    EXPECT_EQ(cosFixedValue(cosDictGet(e, "Fixed")), -0x18001);
    EXPECT_EQ(cosStringValue(cosDictGet(e, "Bytes")), std::string("\xFE\xFF\0A\0", 5));
    const CosObj l = cosDictGet(e, "List");
    ASSERT_EQ(cosArrayLength(l), 3u);
    EXPECT_EQ(cosNameValue(cosArrayGet(l, 0)), atomFromString("First"));
    EXPECT_EQ(cosIntegerValue(cosArrayGet(l, 2)), 2);
    EXPECT_EQ(cosStreamDecodedData(cosDictGet(e, "Packed")), payload);
    EXPECT_EQ(cosStreamDecodedData(cosDictGet(e, "Raw")), "0123");
    EXPECT_FALSE(cosDictKnown(e, "Flag"));
    pdDocClose(again);
}

TEST_F(CosTest, RealsOfAnyMagnitudeSurviveSaveAndReopen) {
    // From tiny to the largest single-precision value, both signs, straight
    // in the catalog: a real misread as an integer would make it unreadable.
    const double magnitudes[] = {0.0,  1e-20, 1.2345678901234567e-17, 2.5e-7,        0.1,    1.0,
                                 123456.789, 1e15, 1e16, 1e20, 9.87654321e29, 3.4e38, 3.4028234663852886e38};
    const CosObj root = cosDocRoot(cos_);
    std::vector<std::pair<std::string, double>> expected;
    for (double magnitude : magnitudes) {
        // Gives 13 magnitudes with two signs each, 26 entries from R0 to R25. The key uses the
        // list's size before the entry is added, so no key repeats.
        for (double value : {magnitude, -magnitude}) {
            const std::string key = "R" + std::to_string(expected.size());
            cosDictPut(root, key, cosNewReal(cos_, false, value));
            expected.emplace_back(key, value);
        }
    }
    const std::string saved = scratchPath("cos-reals.pdf");
    saveDoc(doc_, saved);

    bool ok = false;
    const std::string check = tool("qpdf --check " + saved, ok);
    EXPECT_TRUE(ok) << check;  // qpdf fails on warnings too
    // A second reader, used as a library here because the test needs the exact text of each
    // number, not only a verdict on the file.
    QPDF oracle;
    oracle.setSuppressWarnings(true);
    oracle.processFile(saved.c_str());
    for (const auto& [key, value] : expected) {
        QPDFObjectHandle written = oracle.getRoot().getKey("/" + key);
        // A large whole value such as 1e20 must still be written as a real. PDF tells the two
        // kinds apart by the decimal point and has no exponent notation, hence the two checks on
        // the text that follow.
        ASSERT_TRUE(written.isReal()) << value << " written as " << written.unparse();
        const std::string text = written.getRealValue();
        EXPECT_NE(text.find('.'), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        // Exact equality is meant: the written digits must be enough to give back the same double,
        // not one close to it.
        EXPECT_EQ(written.getNumericValue(), value) << text;
    }

    CallFailure failure;
    // Opening is guarded so that an unreadable catalog shows up as a failed check with its message
    // instead of an exception that ends the test.
    PDDoc again = guardedCall<PDDoc>([&] { return openDoc(saved); }, PDDoc{}, &failure);
    ASSERT_TRUE(again) << failure.text;
    const CosObj reread = cosDocRoot(pdDocCosDoc(again));
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(cosType(cosDictGet(reread, key)), CosType::Real) << value;
        EXPECT_EQ(cosRealValue(cosDictGet(reread, key)), value);
    }
    pdDocClose(again);
}

namespace {

// Names that need escapes in a file: '#', spaces, delimiters, bytes above
// 0x7E and control bytes, alone and mixed with text that looks escaped.
const std::vector<std::string>& awkwardNames() {
    // "A#20B" and "A B" are both present on purpose: if a '#' were written unescaped, the first
    // would read back as the second and two keys would become one. "x#" and "#" end without the
    // two hex digits that an escape needs.
    static const std::vector<std::string> names = {
        "plain", "A#20B", "Hash#Sign", "x#", "#", "##23", "Key#1", "A B", "(", ")", "<",
        ">",     "[",     "]",         "{",  "}", "/",    "%",     "a/b(c)", "\xC3\xA9t\xC3\xA9",
        "\x80\xFF", "\x01\x1F", "tab\tline\n", "\x7F"};
    return names;
}

} // namespace

TEST_F(CosTest, NamesOfAnyBytesSurviveSaveAndReopen) {
    const CosObj table = cosNewDict(cos_, true);
    const CosObj list = cosNewArray(cos_, false);
    // Each name is used as a key, as a value and as an array item, so that escaping is checked in
    // every place a name can stand. The array also keeps the order for the comparison by index.
    for (const std::string& name : awkwardNames()) {
        cosDictPut(table, name, cosNewName(cos_, false, atomFromString(name)));
        cosArrayAppend(list, cosNewName(cos_, false, atomFromString(name)));
    }
    cosDictPut(cosDocRoot(cos_), "Names#List", list);
    cosDictPut(cosDocRoot(cos_), "Names#Table", table);
    const std::string saved = scratchPath("cos-names.pdf");
    saveDoc(doc_, saved);

    bool ok = false;
    const std::string check = tool("qpdf --check " + saved, ok);
    EXPECT_TRUE(ok) << check;
    QPDF oracle;
    oracle.setSuppressWarnings(true);
    oracle.processFile(saved.c_str());
    QPDFObjectHandle writtenTable = oracle.getRoot().getKey("/Names#Table");
    QPDFObjectHandle writtenList = oracle.getRoot().getKey("/Names#List");
    ASSERT_TRUE(writtenTable.isDictionary());
    ASSERT_TRUE(writtenList.isArray());
    // Equal counts show that no two names fell together in the file, which a lookup name by name
    // could miss.
    EXPECT_EQ(writtenTable.getKeys().size(), awkwardNames().size());
    for (std::size_t i = 0; i < awkwardNames().size(); ++i) {
        const std::string& name = awkwardNames()[i];
        QPDFObjectHandle value = writtenTable.getKey("/" + name);
        EXPECT_TRUE(value.isName() && value.getName() == "/" + name) << name << ": " << value.unparse();
        EXPECT_EQ(writtenList.getArrayItem(static_cast<int>(i)).getName(), "/" + name);
    }

    PDDoc again = openDoc(saved);
    const CosObj root = cosDocRoot(pdDocCosDoc(again));
    const CosObj t = cosDictGet(root, "Names#Table"), l = cosDictGet(root, "Names#List");
    ASSERT_EQ(cosArrayLength(l), awkwardNames().size());
    std::set<std::string> keys;
    // The callback answers whether the key was new, so a repeated key would stop the enumeration
    // early and leave the set short.
    cosDictEnum(t, [&](Atom key, CosObj) { return keys.insert(atomToString(key)).second; });
    EXPECT_EQ(keys, std::set<std::string>(awkwardNames().begin(), awkwardNames().end()));
    for (std::size_t i = 0; i < awkwardNames().size(); ++i) {
        const Atom name = atomFromString(awkwardNames()[i]);
        EXPECT_EQ(cosNameValue(cosDictGet(t, name)), name) << awkwardNames()[i];
        EXPECT_EQ(cosNameValue(cosArrayGet(l, i)), name) << awkwardNames()[i];
    }
    pdDocClose(again);
}

TEST_F(CosTest, EscapedHashesReadFromAFileSurviveASave) {
    // In a file #23 stands for '#' and takes exactly two digits: Key#231 is "Key#1", Hash#23Sign
    // is "Hash#Sign" and A#23#20B is "A# B". The array holds "x#" and "##". Resolving twice, or
    // not escaping again on saving, would change these names.
    const std::string path = writeRawPdf(
        "hashes.pdf",
        {"<< /Type /Catalog /Pages 2 0 R /Hash#23Sign /Key#231 /A#23#20B [/x#23 /#23#23] >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R >>"},
        "/Root 1 0 R");
    PDDoc doc = openDoc(path);
    const CosObj root = cosDocRoot(pdDocCosDoc(doc));
    EXPECT_EQ(cosNameValue(cosDictGet(root, "Hash#Sign")), atomFromString("Key#1"));
    // The edit goes into the catalog, the very dictionary that holds the names with hashes.
    cosDictPut(root, "Added", cosNewInteger(pdDocCosDoc(doc), false, 1));
    const std::string saved = scratchPath("hashes-saved.pdf");
    saveDoc(doc, saved);
    EXPECT_EQ(cosNameValue(cosDictGet(root, "Hash#Sign")), atomFromString("Key#1")) << "names kept in memory";
    pdDocClose(doc);

    bool ok = false;
    const std::string check = tool("qpdf --check " + saved, ok);
    EXPECT_TRUE(ok) << check;
    doc = openDoc(saved);
    const CosObj again = cosDocRoot(pdDocCosDoc(doc));
    EXPECT_EQ(cosNameValue(cosDictGet(again, "Hash#Sign")), atomFromString("Key#1"));
    const CosObj list = cosDictGet(again, "A# B");
    ASSERT_EQ(cosArrayLength(list), 2u);
    EXPECT_EQ(cosNameValue(cosArrayGet(list, 0)), atomFromString("x#"));
    EXPECT_EQ(cosNameValue(cosArrayGet(list, 1)), atomFromString("##"));
    pdDocClose(doc);
}

// Checks who owns a source: making a stream object or attaching data reads from the caller's
// stream but leaves it open, and closing it remains the caller's task.
TEST_F(CosTest, StreamSourcesStayTheCallers) {
    // A source that tells when its stream closes it.
    class Source final : public IStreamSource {
    public:
        Source(std::string bytes, bool& closed) : bytes_(std::move(bytes)), closed_(closed) {}
        // Reports the closing through a reference, so the flag must live longer than the source;
        // both flags are locals of the test, declared before the streams.
        ~Source() override { closed_ = true; }
        // Hands out at most what is left and moves on by that amount. Once the bytes are used up
        // it returns 0, which means the end.
        std::size_t readSome(void* buffer, std::size_t size) override {
            const std::size_t n = std::min(size, bytes_.size() - at_);
            std::memcpy(buffer, bytes_.data() + at_, n);
            at_ += n;
            return n;
        }

    private:
        std::string bytes_;
        std::size_t at_ = 0;
        bool& closed_;
    };

    bool headClosed = false, dataClosed = false;
    ReadStream head = streamOpenSource(new Source("0123456789", headClosed));
    const CosObj stream = cosNewStream(cos_, head, 4, StreamData::Decoded, CosObj{});
    ReadStream data = streamOpenSource(new Source("attached", dataClosed));
    const PDFileSpec spec = pdFileSpecFromCosObj(cosNewDict(cos_, true));
    pdFileSpecReplaceData(spec, data);
    EXPECT_FALSE(headClosed || dataClosed) << "the caller closes the sources";

    char rest[16];
    // The buffer has room for 16 bytes but only 6 of 10 are left, so the read comes back short.
    // This shows that making the stream took its 4 bytes and did not read ahead at the caller's
    // cost.
    EXPECT_EQ(streamRead(rest, 1, sizeof rest, head), 6u) << "the source stands after the bytes taken";
    EXPECT_EQ(std::string(rest, 6), "456789");
    EXPECT_EQ(streamRead(rest, 1, sizeof rest, data), 0u) << "read to its end";
    streamClose(head);
    streamClose(data);
    EXPECT_TRUE(headClosed && dataClosed);
    // Both were read before the calls returned.
    EXPECT_EQ(cosStreamDecodedData(stream), "0123");
    EXPECT_EQ(pdFileSpecSize(spec), 8);
}

TEST_F(CosTest, NumbersReadAlikeUnderADecimalCommaLocale) {
    // Plug-ins may switch the process to a locale whose decimal point is ','.
    class CommaLocale {
    public:
        // Passing a null name asks for the current locale without changing it. The answer is
        // copied because later setlocale calls may overwrite the returned text.
        CommaLocale() : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
            // Systems spell the encoding differently, so the second name is tried when the first
            // is unknown.
            switched_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.utf8");
        }
        // Puts the old locale back on every way out of the block, including a failed ASSERT, so
        // that later tests are not run with a decimal comma.
        ~CommaLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
        bool switched() const { return switched_; }

    private:
        std::string previous_;
        bool switched_ = false;
    };
    const std::string path = writeRawPdf(
        "fractions.pdf",
        {"<< /Type /Catalog /Pages 2 0 R /Dests << /Here [3 0 R /XYZ 10.5 20.25 0] >> /Near 7.9 >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200.5 100.25] >>"},
        "/Root 1 0 R");
    // The document is opened and the destination built before the switch; the block below tests
    // reading values while the comma is in force. A conversion that follows the locale would stop
    // at the point and turn 200.5 into 200.
    PDDoc doc = openDoc(path);
    PDPage page = pdDocAcquirePage(doc, 0);
    const CosObj root = cosDocRoot(pdDocCosDoc(doc));
    const PDViewDest here = pdViewDestFromCosObj(cosNewName(pdDocCosDoc(doc), false, atomFromString("Here")));
    {
        CommaLocale comma;
        ASSERT_TRUE(comma.switched()) << "the set-up provides de_DE.UTF-8";
        EXPECT_EQ(cosRealValue(cosDictGet(extra_, "Real")), 2.5);
        // Asking a real for its integer value drops the fraction, so 7.9 gives 7, not 8.
        EXPECT_EQ(cosIntegerValue(cosDictGet(root, "Near")), 7);
        EXPECT_EQ(pdPageMediaBox(page).right, fixedFromDouble(200.5));
        EXPECT_EQ(pdPageMediaBox(page).top, fixedFromDouble(100.25));
        EXPECT_EQ(pdViewDestRect(here, doc).left, fixedFromDouble(10.5));
        EXPECT_EQ(pdViewDestRect(here, doc).top, fixedFromDouble(20.25));
    }
    pdPageRelease(page);
    pdDocClose(doc);
}

TEST_F(CosTest, CopiesFromAnotherDocumentOutliveIt) {
    PDDoc source = openDoc(*fixture_);
    const CosObj theirs = cosDictGet(cosDocRoot(pdDocCosDoc(source)), "Extra");
    // The source closes right after the copy, so everything the copy reaches, stream data
    // included, must already belong to the destination.
    const CosObj ours = cosCopy(theirs, cos_);
    pdDocClose(source);

    EXPECT_EQ(cosDocOf(ours), cos_);
    EXPECT_NE(cosDictGet(ours, "Data"), cosDictGet(extra_, "Data"));
    EXPECT_EQ(cosStreamDecodedData(cosDictGet(ours, "Data")), "hello world");
    EXPECT_EQ(cosDictGet(ours, "Self"), ours) << "a cycle stays a cycle";
    // Hooked into the catalog so that the copy can be reached from there in the saved file.
    cosDictPut(cosDocRoot(cos_), "Copied", ours);

    const std::string saved = scratchPath("cos-copy.pdf");
    saveDoc(doc_, saved);
    bool ok = false;
    // The comma expression runs the tool first and then yields ok, which the call has just set.
    EXPECT_TRUE((tool("qpdf --check " + saved, ok), ok));

    // Within one document a stream copy is a new stream over the same data.
    const CosObj data = cosDictGet(extra_, "Data");
    const CosObj twin = cosCopy(data, cos_);
    EXPECT_NE(twin, data);
    EXPECT_EQ(cosStreamDecodedData(twin), "hello world");
    const CosObj list = cosCopy(cosDictGet(extra_, "List"), cos_);
    // A copy keeps the kind of its original: a direct array gives a direct array, with no object
    // number of its own.
    EXPECT_FALSE(cosIsIndirect(list));
    EXPECT_EQ(cosArrayLength(list), 3u);

}

TEST_F(CosTest, DocumentWithoutCatalog) {
    // Takes the catalog away from an open document. The calls below that need it must raise an
    // error instead of working on a null object, while the page count still answers.
    cosDictRemove(cosDocTrailer(cos_), "Root");
    EXPECT_TRUE(pdDocFlags(doc_) & DocNeedsSave);
    EXPECT_TRUE(cosIsNull(cosDocRoot(cos_)));
    EXPECT_EQ(pdDocPageCount(doc_), 2) << "pages found at opening stay";
    EXPECT_TRUE(cosIsNull(pdDocInfoDict(doc_)));
    CallFailure failure;
    EXPECT_FALSE(guardedRun([&] { pdDocBookmarkRoot(doc_); }, &failure));
    EXPECT_TRUE(failure);
    EXPECT_FALSE(guardedRun([&] { pdDocHasOptionalContent(doc_); }));
    EXPECT_FALSE(guardedRun([&] { pdDocNameTree(doc_, atomFromString("Dests")); }));
}

TEST_F(CosTest, CopiesLongChainsWithoutDeepRecursion) {
    const int length = 20000;
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Chain 4 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R >>"};
    // Objects are numbered by their place in the list, starting at 1. The first three are catalog,
    // page tree and page, so item i is object i + 4 and its Next is object i + 5. The last item
    // has no Next.
    for (int i = 0; i < length; ++i)
        objects.push_back("<< /N " + std::to_string(i) +
                          (i + 1 < length ? " /Next " + std::to_string(i + 5) + " 0 R" : std::string()) + " >>");
    PDDoc chain = openDoc(writeRawPdf("chain.pdf", objects, "/Root 1 0 R"));
    // All 20000 items hang on one another, so a copy that called itself once per link would nest
    // 20000 calls deep and could exhaust the stack.
    const CosObj copied = cosCopy(cosDictGet(cosDocRoot(pdDocCosDoc(chain)), "Chain"), cos_);
    pdDocClose(chain);
    int count = 0;
    // The missing Next reads as null and ends the walk. Comparing N with the running count proves
    // the order, and the count after the loop shows that no tail was lost.
    for (CosObj item = copied; !cosIsNull(item); item = cosDictGet(item, "Next"))
        EXPECT_EQ(cosIntegerValue(cosDictGet(item, "N")), count++);
    EXPECT_EQ(count, length);
}

TEST_F(CosTest, ForeignValuesAndBadArgumentsRaise) {
    PDDoc other = openDoc(*fixture_);
    const CosObj foreign = cosNewInteger(pdDocCosDoc(other), false, 1);
    // Each entry names the error code it must raise. "array index" is wrong in two ways, a foreign
    // value and index 9, and expects the document error, so that check has to come before the one
    // on the range. "range" uses index 3 of a three-item list, the first invalid one. "filter"
    // asks for plain data to be encoded as DCTDecode, which is refused as not supported.
    const struct { const char* name; std::function<void()> run; std::int32_t code; } cases[] = {
        {"foreign value", [&] { cosDictPut(extra_, "F", foreign); }, errors::ObjectDocument},
        {"array index", [&] { cosArrayInsert(cosDictGet(extra_, "List"), 9, foreign); }, errors::ObjectDocument},
        {"range", [&] { cosArrayRemoveAt(cosDictGet(extra_, "List"), 3); }, errors::ObjectRange},
        {"nan", [&] { cosNewReal(cos_, false, 0.0 / 0.0); }, errors::BadParameter},
        {"filter", [&] {
             const CosObj a = cosNewDict(cos_, false);
             cosDictPut(a, "Filter", cosNewName(cos_, false, atomFromString("DCTDecode")));
             cosNewStream(cos_, ScopedStream("x"), -1, StreamData::Decoded, a);
         }, errors::NotSupported},
        {"null dict", [&] { cosDictGet(CosObj{}, "K"); }, errors::ObjectKind},
        {"zero byte in a name", [&] { cosNewName(cos_, false, atomFromString(std::string("a\0b", 3))); },
         errors::BadParameter},
        {"zero byte in a key", [&] { cosDictPut(extra_, std::string("a\0b", 3), extra_); }, errors::BadParameter},
    };
    for (const auto& c : cases) {
        CallFailure failure;
        // The result only says that something was raised; the code compared next makes sure it was
        // the intended error.
        EXPECT_FALSE(guardedRun(c.run, &failure)) << c.name;
        EXPECT_EQ(failure.code, c.code) << c.name;
    }
    pdDocClose(other);
}

TEST_F(CosTest, StreamsReadAndMadeThroughReadStreams) {
    // A model file read through a file stream becomes a stream object ...
    IFileSys& fs = defaultFileSys();
    Path path = fs.tempPathName();
    File out = fs.open(path, OpenWrite | OpenCreate);
    std::string bytes;
    // Since 7 and 256 share no factor, any 256 steps in a row give every byte value once. The 600
    // bytes thus include zeros and line ends, which a text-minded reader would damage.
    for (int i = 0; i < 600; ++i)
        bytes += static_cast<char>(i * 7);
    fs.write(out, bytes.data(), bytes.size());
    fs.close(out);
    File in = fs.open(path, OpenRead);
    ReadStream fileStream = streamOpenFile(in);
    const CosObj attrs = cosNewDict(cos_, false);
    cosDictPut(attrs, "Filter", cosNewName(cos_, false, atomFromString("FlateDecode")));
    const CosObj model = cosNewStream(cos_, fileStream, -1, StreamData::Decoded, attrs);
    // The stream is closed before the file it reads from, and the path is released last because
    // remove still needs it. The object is used after all this, so it must hold the bytes itself.
    streamClose(fileStream);
    fs.close(in);
    fs.remove(path);
    fs.releasePath(path);
    EXPECT_EQ(cosNameValue(cosDictGet(model, "Filter")), atomFromString("FlateDecode"));

    // ... whose decoded data reads back in chunks.
    ReadStream decoded = streamOpenCosStream(model);
    std::string back;
    char chunk[256];
    std::vector<std::size_t> sizes;
    // With an item size of 1 the result counts bytes, and 0 means the end. The 600 bytes arrive as
    // 256 + 256 + 88, so only the last chunk is short.
    for (std::size_t n; (n = streamRead(chunk, 1, sizeof chunk, decoded)) > 0;) {
        sizes.push_back(n);
        back.append(chunk, n);
    }
    streamClose(decoded);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{256, 256, 88}));
    EXPECT_EQ(back, bytes);

    // Data handed over encoded is kept as it is.
    const CosObj raw = cosNewStream(cos_, ScopedStream(std::string("41 42>")), -1, StreamData::Encoded,
                                    [&] {
                                        const CosObj a = cosNewDict(cos_, false);
                                        cosDictPut(a, "Filter", cosNewName(cos_, false, atomFromString("ASCIIHexDecode")));
                                        return a;
                                    }());
    EXPECT_EQ(cosStreamDecodedData(raw), "AB");
    // Extra is a plain dictionary without data, so opening it as a stream must raise.
    EXPECT_THROW(streamOpenCosStream(extra_), Error);
}
