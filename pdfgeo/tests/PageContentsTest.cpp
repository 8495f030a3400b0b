// Page content read through the host: streams joined (with and without a
// separator), absent and wrong-kind content, a filter that cannot be undone,
// and arrays of numbers.
#include "pdfgeo/PageContents.h"

#include "host/Error.h"
#include "host/FileSys.h"
#include "host/Memory.h"
#include "pdfgeo/tests/PdfFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace host;
namespace pk = vantorel::pdflkit;

namespace {

class PageContentsTest : public ::testing::Test {
protected:
    // The page is written without a "Contents" entry, so each test starts from a page with no
    // content and adds its own.
    void SetUp() override {
        const std::string file = pdfgeo_test::writePdf(
            folder_, "pages.pdf",
            {"<< /Type /Catalog /Pages 2 0 R >>",
             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"});
        Path path = pathFromText(defaultFileSys(), file);
        doc_ = pdDocOpen(path);
        defaultFileSys().releasePath(path);
        page_ = pdDocAcquirePage(doc_, 0);
        cos_ = pdDocCosDoc(doc_);
    }
    void TearDown() override {
        // The page is released before its document is closed, the reverse of the order in SetUp.
        pdPageRelease(page_);
        pdDocClose(doc_);
    }

    // The data is handed over as plain bytes in both cases; with flate set, the "Filter" entry
    // makes the host compress it. The source is closed before returning, so callers use the stream
    // without it.
    CosObj newStream(const std::string& data, bool flate) {
        CosObj attributes = cosNewDict(cos_, false);
        if (flate)
            cosDictPut(attributes, "Filter", cosNewName(cos_, false, atomFromString("FlateDecode")));
        ReadStream source = streamOpenMemory(data);
        CosObj stream = cosNewStream(cos_, source, -1, StreamData::Decoded, attributes);
        streamClose(source);
        return stream;
    }
    void setContents(CosObj contents) { cosDictPut(pdPageCosObj(page_), "Contents", contents); }
    std::string readContents() {
        // Starts at a wrong value, so a read that leaves the length unset on empty content shows
        // up as a failure.
        std::size_t length = 99;
        char* bytes = pk::readPageContents(page_, length);
        // Built from the reported length, not from a terminator. The caller owns the buffer and
        // gives it back with hostFree.
        std::string text(bytes, length);
        hostFree(bytes);
        return text;
    }

    vantorel::testing::TempFolder folder_;
    PDDoc doc_;
    PDPage page_;
    CosDoc cos_;
};

TEST_F(PageContentsTest, StreamsAreJoinedWithOneSpaceOrNoSeparator) {
    // The second stream spans several 20480-byte chunks.
    const std::string first = "1 0 0 RG";
    std::string second(50000, 'x');
    // Replaces five characters with five, so the size stays 50000: two full chunks of 20480 and a
    // last one of 9040.
    second.replace(0, 5, "0 0 m");
    CosObj array = cosNewArray(cos_, false);
    cosArrayAppend(array, newStream(first, true));
    cosArrayAppend(array, newStream(second, false));
    setContents(array);
    // The raw read puts one space between streams, 8 + 1 + 50000 = 50009 bytes, while
    // pageContentsText joins them directly to 50008. A single stream gets no extra space from
    // either.
    EXPECT_EQ(readContents(), first + " " + second);
    EXPECT_EQ(pk::pageContentsText(page_), first + second);

    setContents(newStream(first, true));
    EXPECT_EQ(readContents(), first);
    EXPECT_EQ(pk::pageContentsText(page_), first);
}

TEST_F(PageContentsTest, NoContentReadsEmpty) {
    EXPECT_EQ(readContents(), "");
    EXPECT_EQ(pk::pageContentsText(page_), "");
    // An empty array must read the same as a missing entry.
    setContents(cosNewArray(cos_, false));
    EXPECT_EQ(readContents(), "");
}

TEST_F(PageContentsTest, WrongKindAndBrokenFilterRaiseHostErrors) {
    setContents(cosNewInteger(cos_, false, 7));
    std::size_t length = 0;
    CallFailure failure;
    EXPECT_FALSE(guardedRun([&] { pk::readPageContents(page_, length); }, &failure));
    EXPECT_EQ(failure.code, errors::WrongObjectKind);
    // The same content that makes readPageContents raise gives an empty text here, so callers of
    // pageContentsText can't tell an error from an empty page.
    EXPECT_EQ(pk::pageContentsText(page_), "");

    // Bytes that claim to be Flate-compressed but are not: reading raises,
    // nothing is left allocated (the sanitizer build checks for leaks).
    CosObj attributes = cosNewDict(cos_, false);
    cosDictPut(attributes, "Filter", cosNewName(cos_, false, atomFromString("FlateDecode")));
    ReadStream source = streamOpenMemory(std::string("not compressed at all"));
    // Marked as already encoded, so the host stores the bytes unchanged and the mismatch with the
    // filter appears only on reading.
    CosObj broken = cosNewStream(cos_, source, -1, StreamData::Encoded, attributes);
    streamClose(source);
    CosObj array = cosNewArray(cos_, false);
    // A readable stream comes first, so the failure strikes when part of the content has already
    // been read. That part must be dropped too: the text below is empty, not "q Q".
    cosArrayAppend(array, newStream("q Q", false));
    cosArrayAppend(array, broken);
    setContents(array);
    EXPECT_FALSE(guardedRun([&] { pk::readPageContents(page_, length); }, &failure));
    EXPECT_NE(failure.code, 0);
    EXPECT_EQ(pk::pageContentsText(page_), "");
}

TEST_F(PageContentsTest, NumberArrays) {
    CosObj numbers = cosNewArray(cos_, false);
    cosArrayAppend(numbers, cosNewInteger(cos_, false, 1));
    cosArrayAppend(numbers, cosNewReal(cos_, false, 2.5));
    // A string holding a number is accepted as an element and read as 3.
    cosArrayAppend(numbers, cosNewString(cos_, false, "3"));
    std::vector<double> values;
    EXPECT_TRUE(pk::readNumberArray(values, numbers));
    EXPECT_EQ(values, (std::vector<double>{1, 2.5, 3}));

    CosObj mixed = cosNewArray(cos_, false);
    cosArrayAppend(mixed, cosNewInteger(cos_, false, 1));
    cosArrayAppend(mixed, cosNewName(cos_, false, atomFromString("a")));
    // One element that is not a number fails the whole array. The output is left empty, holding
    // neither the 1 read before it nor the three earlier values.
    EXPECT_FALSE(pk::readNumberArray(values, mixed));
    EXPECT_TRUE(values.empty());

    // Fills the output again, so that the next call, on an object that is no array, can be seen to
    // clear it.
    EXPECT_TRUE(pk::readNumberArray(values, numbers));
    EXPECT_FALSE(pk::readNumberArray(values, cosNewInteger(cos_, false, 4)));
    EXPECT_TRUE(values.empty());
}

} // namespace
