// The Cos helpers over a real document: text encodings checked against
// Python's codecs, scalar texts and numbers (also under a decimal-comma
// locale), the info record, markup annotations and key paths.
#include "pdfgeo/CosHelpers.h"

#include "host/FileSys.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"
#include "testsupport/CommaLocale.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace host;
using vantorel::pdflkit::String;
namespace pk = vantorel::pdflkit;

namespace {

// A catalog with a one-page tree, written with a correct cross-reference table.
std::string writeSmallPdf(const vantorel::testing::TempFolder& folder) {
    // The references count from 1 in list order: "2 0 R" is the second entry and "3 0 R" the
    // third. An entry added in the middle means renumbering the ones that follow.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
    };
    return pdfgeo_test::writePdf(folder, "small.pdf", objects);
}

// Two lowercase digits for each byte, the high half first, which is also the form of Python's
// hex(). Expected and actual bytes can therefore be compared as text, and a failure prints
// readable digits. The byte C3 gives 12 and 3, so "c3".
std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The unsigned type matters: where char is signed, a byte from 80 up would be negative and
    // index in front of the digit table.
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The reverse of toHex for the byte lists below. Testing i + 1 against the size keeps an empty
// text from wrapping around and drops an odd last digit; std::stoi throws on a pair that does not
// start as a hex number.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Python's codecs answer each request line: "string HEX" and "name HEX" with
// the bytes written for the UTF-8 text, "read HEX" with the UTF-8 text read
// from the bytes (by mark, else UTF-8 with '?' for every invalid byte).
const char* const kCodecOracle = R"(
import sys, codecs
codecs.register_error('perbyte', lambda e: ('?', e.start + 1))
marks = [(b'\xef\xbb\xbf', 'utf-8'), (b'\xff\xfe\x00\x00', 'utf-32-le'), (b'\xff\xfe', 'utf-16-le'),
         (b'\xfe\xff', 'utf-16-be'), (b'\x00\x00\xfe\xff', 'utf-32-be')]
def read(b):
    for mark, codec in marks:
        if b.startswith(mark):
            return b[len(mark):].decode(codec, 'perbyte')
    return b.decode('utf-8', 'perbyte')
def write(t):
    return t.encode('ascii') if t.isascii() else b'\xfe\xff' + t.encode('utf-16-be')
for line in sys.stdin.read().split('\n'):
    if not line:
        continue
    kind, arg = line.split(' ')
    data = bytes.fromhex(arg)
    if kind == 'read':
        out = read(data).encode('utf-8')
    else:
        out = write(data.decode('utf-8'))
        if kind == 'name' and b'\x00' in out:
            out = data  # names cannot hold a zero byte: UTF-8 instead
    print(out.hex())
)";

// Puts all requests to one Python process and returns its answers in the same order, one for each
// request. An empty result is still printed as an empty line, so the position in the list is
// enough to match an answer to its request.
std::vector<std::string> askPython(const std::vector<std::string>& requests) {
    std::string input;
    for (const std::string& request : requests)
        input += request + "\n";
    const vantorel::testing::CommandResult result =
        vantorel::testing::runCommand(vantorel::testing::systemPython() + " -c " + vantorel::testing::shellQuoted(kCodecOracle), input);
    // This can only be an EXPECT, since an ASSERT needs a function that returns void. The caller
    // stops instead, when the number of answers differs from the number of requests.
    EXPECT_TRUE(result.ok()) << vantorel::testing::systemPython() + " is the encoding oracle";
    std::vector<std::string> answers;
    std::size_t start = 0;
    // Splits at line ends and keeps empty lines, because an empty answer is the right one for the
    // empty text. Anything after the last line end is dropped.
    for (std::size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1)
        answers.push_back(result.output.substr(start, end - start));
    return answers;
}

// Gives each test its own freshly opened document, so a test may change the catalog or even remove
// it from the trailer without affecting the others. The folder is a member built before SetUp and
// destroyed after TearDown, so the file outlives the open document.
class CosHelpersTest : public ::testing::Test {
protected:
    // The path is needed only for opening and is released right after it. The Cos document and the
    // catalog are reached through doc_, so they have to be fetched in this order.
    void SetUp() override {
        Path path = pathFromText(defaultFileSys(), writeSmallPdf(folder_));
        doc_ = pdDocOpen(path);
        defaultFileSys().releasePath(path);
        cos_ = pdDocCosDoc(doc_);
        root_ = cosDocRoot(cos_);
    }
    void TearDown() override { pdDocClose(doc_); }

    // Makes an indirect dictionary, unlike the numbers, strings and arrays of these tests, which
    // are direct.
    CosObj dict() { return cosNewDict(cos_, true); }

    const vantorel::testing::TempFolder folder_{"cos-helpers"};
    PDDoc doc_;
    CosDoc cos_;
    CosObj root_;
};

} // namespace

TEST_F(CosHelpersTest, EncodingsMatchPythonsCodecs) {
    // Texts written as strings and names.
    const std::vector<std::string> texts = {"abc", "", "Zürich", "中文", "A\xF0\x9F\x97\xBA", "\xC3\xA9t\xC3\xA9"};
    // Bytes read from strings: the five marks, invalid UTF-8, zero bytes.
    const std::vector<std::string> stringBytes = {
        "feff00410042",             // UTF-16BE: AB
        "fffe41004200",             // UTF-16LE: AB
        "efbbbf5ac3bc726963",       // UTF-8 with its mark: Zürich
        "fffe0000e9000000",         // UTF-32LE: é
        "0000feff0001f5fa",         // UTF-32BE: a map emoji
        "e9",                       // one invalid byte
        "61e9e962c3",               // invalid bytes inside and a cut sequence at the end
        "f09f9761",                 // a four-byte sequence cut short
        "610062",                   // a zero byte without a mark
        "feff00",                   // a mark followed by half a unit
        "fffe",                     // only a mark
        "5ac3bc726963",             // plain UTF-8
    };
    // Bytes read from names (no zero byte can be in a name).
    const std::vector<std::string> nameBytes = {"feff4e2d6587", "5ac3bc726963", "41e942", "efbbbf41"};

    // The order of these four groups is a contract with the loops below, which take the answers by
    // one running index: 6 strings, 6 names, 12 string reads and 4 name reads, 28 in all. A new
    // group needs its loop at the same place.
    std::vector<std::string> requests;
    for (const std::string& text : texts)
        requests.push_back("string " + toHex(text));
    for (const std::string& text : texts)
        requests.push_back("name " + toHex(text));
    for (const std::string& bytes : stringBytes)
        requests.push_back("read " + bytes);
    for (const std::string& bytes : nameBytes)
        requests.push_back("read " + bytes);
    const std::vector<std::string> expected = askPython(requests);
    // Stops before the index can run past the end of a short list of answers.
    ASSERT_EQ(expected.size(), requests.size());

    std::size_t i = 0;
    for (const std::string& text : texts) {
        // ASCII text stays as it is, other text becomes UTF-16BE with its mark: "Zürich" is
        // expected as feff005a00fc0072006900630068.
        const CosObj string = pk::newCosString(String(text), cos_);
        EXPECT_FALSE(cosIsIndirect(string));
        EXPECT_EQ(toHex(cosStringValue(string)), expected[i++]) << "string of " << text;
    }
    for (const std::string& text : texts) {
        if (text.empty()) {  // the empty name is a name too
            // The request for the empty name was sent, so its answer must be passed over too;
            // otherwise each later comparison would use the answer of its predecessor.
            ++i;
            continue;
        }
        const CosObj name = pk::newCosName(String(text), cos_);
        EXPECT_EQ(cosType(name), CosType::Name);
        // The zero byte decides the encoding of a name. "Zürich" in UTF-16BE contains 00 5a, so
        // UTF-8 is expected, while "中文" is feff4e2d6587 without a zero byte and stays UTF-16BE.
        // The next check reads both forms back to the same text.
        EXPECT_EQ(toHex(atomToString(cosNameValue(name))), expected[i++]) << "name of " << text;
        EXPECT_EQ(pk::cosValueToString(name).toStdString(), text) << "name read back";
    }
    for (const std::string& bytes : stringBytes) {
        String text;
        EXPECT_TRUE(pk::readCosValue(text, cosNewString(cos_, false, fromHex(bytes))));
        EXPECT_EQ(toHex(text.toStdString()), expected[i++]) << "string bytes " << bytes;
    }
    for (const std::string& bytes : nameBytes) {
        const CosObj name = cosNewName(cos_, false, atomFromString(fromHex(bytes)));
        EXPECT_EQ(toHex(pk::cosValueToString(name).toStdString()), expected[i++]) << "name bytes " << bytes;
    }
}

TEST_F(CosHelpersTest, ScalarTextsIgnoreTheProcessLocale) {
    const CosObj array = cosNewArray(cos_, false);
    cosArrayAppend(array, cosNewInteger(cos_, false, 1));
    struct Case {
        CosObj object;
        const char* text;
        bool read;
    };
    // The last three cases, an array, a null object and a dictionary, have no scalar text: the
    // read must return false and leave an empty text.
    const std::vector<Case> cases = {
        {pk::newCosReal(cos_, 0.5), "0.5", true},       {pk::newCosReal(cos_, 1e20), "1e+20", true},
        {cosNewInteger(cos_, false, -7), "-7", true},   {cosNewBoolean(cos_, false, true), "true", true},
        {cosNewBoolean(cos_, false, false), "false", true}, {array, "", false},
        {CosObj{}, "", false},                          {root_, "", false},
    };
    const auto check = [&](const char* when) {
        for (const Case& c : cases) {
            // The starting text shows that a failed read clears its target instead of leaving the
            // old content.
            String text("left over");
            EXPECT_EQ(pk::readCosValue(text, c.object), c.read) << when << ": " << c.text;
            EXPECT_EQ(text.toStdString(), c.text) << when;
            EXPECT_EQ(pk::cosValueToString(c.object).toStdString(), c.text) << when;
        }
        // The array has one item, so index 1 lies past its end. That and an object that is no
        // array both give an empty text.
        EXPECT_EQ(pk::arrayItemToString(array, 0).toStdString(), "1") << when;
        EXPECT_TRUE(pk::arrayItemToString(array, 1).isEmpty()) << when;
        EXPECT_TRUE(pk::arrayItemToString(root_, 0).isEmpty()) << when;

        double value = -1;
        EXPECT_TRUE(pk::readCosNumber(value, cosNewString(cos_, false, "12.5")));
        EXPECT_EQ(value, 12.5) << when;
        // A string without a number still counts as read, with the value 0, whereas the name "12"
        // further down is refused although its text is all digits. The value is set to 0 there as
        // well.
        EXPECT_TRUE(pk::readCosNumber(value, cosNewString(cos_, false, "abc")));
        EXPECT_EQ(value, 0) << when;
        // The explicit length 5 keeps the zero byte and the "x" in the string; without it the text
        // would end at "3.5". The result is false, yet the number in front of the zero byte is
        // delivered.
        EXPECT_FALSE(pk::readCosNumber(value, cosNewString(cos_, false, std::string("3.5\0x", 5))));
        EXPECT_EQ(value, 3.5) << when;
        // Compared exactly: 0.1 kept in single precision would come back as about 0.10000000149
        // and fail.
        EXPECT_TRUE(pk::readCosNumber(value, pk::newCosReal(cos_, 0.1)));
        EXPECT_EQ(value, 0.1) << when << ": double precision on this host";
        EXPECT_TRUE(pk::readCosNumber(value, cosNewInteger(cos_, false, -7)));
        EXPECT_EQ(value, -7) << when;
        EXPECT_FALSE(pk::readCosNumber(value, cosNewName(cos_, false, atomFromString("12"))));
        EXPECT_EQ(value, 0) << when;
    };
    check("C locale");
    // Under such a locale the C library writes 0.5 as "0,5" and stops reading "12.5" at the point,
    // giving 12. The same expectations as before must hold, so neither direction may depend on the
    // locale.
    vantorel::testing::CommaLocale comma;
    // Without the locale the second pass would only repeat the first and prove nothing.
    ASSERT_TRUE(comma.active()) << "the set-up generates de_DE.UTF-8";
    check("decimal-comma locale");
}

TEST_F(CosHelpersTest, InfoRecordIsCreatedOnlyWhenAsked) {
    const CosObj annot = dict();
    EXPECT_FALSE(pk::hasInfoDict(annot));
    // Asking without create gives null and adds nothing; the next call, with create, makes the
    // record as a direct dictionary inside the annotation. Later calls return that same record
    // whatever the flag.
    EXPECT_TRUE(cosIsNull(pk::getInfoDict(cos_, annot, false)));
    const CosObj made = pk::getDocInfoDict(doc_, annot, true);
    EXPECT_EQ(cosType(made), CosType::Dict);
    EXPECT_FALSE(cosIsIndirect(made));
    EXPECT_TRUE(pk::hasInfoDict(annot));
    EXPECT_EQ(pk::getInfoDict(cos_, annot, true), made);
    EXPECT_EQ(pk::getInfoDict(cos_, annot, false), made);

    // A record of the wrong kind is returned as it is, or replaced on create.
    const CosObj spoilt = dict();
    // The key is present but holds a string. Only a call with create puts an empty dictionary in
    // its place, so a plain lookup does not alter the document.
    cosDictPut(spoilt, pk::kInfoKey, cosNewString(cos_, false, "junk"));
    EXPECT_EQ(cosType(pk::getInfoDict(cos_, spoilt, false)), CosType::String);
    const CosObj replaced = pk::getInfoDict(cos_, spoilt, true);
    EXPECT_EQ(cosType(replaced), CosType::Dict);
    EXPECT_EQ(cosDictCount(replaced), 0u);
    EXPECT_EQ(cosDictGet(spoilt, pk::kInfoKey), replaced);

    // Objects that are no dictionaries hold no record.
    EXPECT_TRUE(cosIsNull(pk::getInfoDict(cos_, CosObj{}, true)));
    EXPECT_TRUE(cosIsNull(pk::getInfoDict(cos_, cosNewInteger(cos_, false, 1), true)));
    EXPECT_FALSE(pk::hasInfoDict(CosObj{}));

    // Without a catalog nothing is created.
    cosDictRemove(cosDocTrailer(cos_), "Root");
    // Confirms that removing the trailer entry really took the catalog away. This part comes last
    // in the test because the document has no catalog from here on.
    ASSERT_TRUE(cosIsNull(cosDocRoot(cos_)));
    const CosObj orphan = dict();
    EXPECT_TRUE(cosIsNull(pk::getInfoDict(cos_, orphan, true)));
    EXPECT_FALSE(pk::hasInfoDict(orphan));
}

TEST_F(CosHelpersTest, MarkupAnnotationsAreKnownByTheirKeys) {
    struct Case {
        const char* key;  // put on the annotation (null: none)
        bool recordWithTwx;
        bool recordWithout;
        bool markup;
    };
    // Each of the first three keys is enough on the annotation itself. An info record counts only
    // if it contains TWX: one with just MF does not, and neither does an unrelated key.
    const std::vector<Case> cases = {
        {"PXRW:RovUder", false, false, true}, {"RovUder", false, false, true}, {"PXRW", false, false, true},
        {nullptr, true, false, true},         {nullptr, false, true, false},   {nullptr, false, false, false},
        {"Other", false, false, false},
    };
    for (const Case& c : cases) {
        const CosObj annot = dict();
        if (c.key)
            cosDictPut(annot, c.key, cosNewInteger(cos_, false, 0));  // the value never matters
        if (c.recordWithTwx || c.recordWithout) {
            const CosObj record = pk::getInfoDict(cos_, annot, true);
            // The stored value is false on purpose, so that a check of the value instead of the
            // key's presence would fail the TWX case.
            cosDictPut(record, c.recordWithTwx ? "TWX" : "MF", cosNewBoolean(cos_, false, false));
        }
        EXPECT_EQ(pk::isMarkupAnnot(annot), c.markup) << (c.key ? c.key : "(no key)");
    }
    EXPECT_FALSE(pk::isMarkupAnnot(CosObj{}));
    EXPECT_FALSE(pk::isMarkupAnnot(cosNewInteger(cos_, false, 1)));
}

TEST_F(CosHelpersTest, FindsObjectsByKeyPaths) {
    const CosObj a = dict();
    cosDictPut(root_, "A", a);
    const CosObj kids = cosNewArray(cos_, false);
    // Fills the array with 10, 20 and 30 at the indexes 0, 1 and 2.
    for (int i = 10; i <= 30; i += 10)
        cosArrayAppend(kids, cosNewInteger(cos_, false, i));
    cosDictPut(a, "Kids", kids);
    // The handle is kept because the cases below expect this very object back.
    const CosObj seven = cosNewInteger(cos_, false, 7);
    cosDictPut(a, "Int", seven);
    const std::string longKey(100, 'k');
    const CosObj deep = dict();
    cosDictPut(a, longKey, deep);
    cosDictPut(deep, "End", cosNewBoolean(cos_, false, true));

    struct Case {
        const char* path;
        CosObj start;
        CosObj expected;
    };
    // A leading slash starts at the catalog whatever the start object is, but a null start still
    // gives null. Array segments are indexes from 0: "1" is the item 20, "x" reads as 0 and gives
    // 10, and 3 or -1 give null. A scalar ends the walk and is returned itself, so "Int/More/Keys"
    // is 7, while a missing key gives null.
    const std::vector<Case> cases = {
        {"/", a, root_},
        {"", a, a},
        {"A", root_, a},
        {"A/", root_, a},
        {"/A", kids, a},
        {"A/Kids/1", root_, cosArrayGet(kids, 1)},
        {"Kids/x", a, cosArrayGet(kids, 0)},
        {"Kids/3", a, CosObj{}},
        {"Kids/-1", a, CosObj{}},
        {"Int/More/Keys", a, seven},
        {"Absent", a, CosObj{}},
        {"Absent/More", a, CosObj{}},
        {"Any/Path", seven, seven},
        {"/A", CosObj{}, CosObj{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pk::findCosPath(String(c.path), c.start), c.expected) << c.path;

    // A segment longer than any fixed buffer is taken whole.
    EXPECT_EQ(pk::findCosPath(String("A/" + longKey), root_), deep);
    EXPECT_EQ(pk::cosValueToString(pk::findCosPath(String("/A/" + longKey + "/End"), a)).toStdString(), "true");
    // The first 67 characters of the 100-character key are a different key, so a match on a mere
    // beginning must not succeed.
    EXPECT_TRUE(cosIsNull(pk::findCosPath(String("A/" + longKey.substr(0, 67)), root_)));
}
