// The markup store a PDF carries in its catalog: read before the pages, its
// markups win over their annotations, its attachments are written under
// plain names inside the reading folder only; and the stream extraction
// that writes them.
#include "pdfgeo/PdflTwxConverter.h"

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "host/Stream.h"
#include "pdfgeo/tests/PdfMarkupFixture.h"
#include "testsupport/TempFolder.h"
#include "toolkit/files/DirectoryListing.h"
#include "toolkit/files/FileOps.h"
#include "twx/Twixie.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxConverter.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"
#include "twx/TwxXmlConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using pdfgeo_test::allMarkups;
using pdfgeo_test::CosBuilder;
using pdfgeo_test::MarkupPdf;
using vantorel::acrokit::PdflTwxConverter;
using vantorel::testing::readFile;
using vantorel::testing::TempFolder;
using vantorel::toolkit::String;
using vantorel::twx::Twixie;
using vantorel::twx::TwxStore;
using vantorel::twx::TwxUuid;

std::string embeddedStr(const String& text) { return text.c_str(); }

// Wraps plain bytes in a new stream object. They are handed over as decoded data, so no filter
// needs naming, and the length argument is -1 rather than a count. The memory source is closed
// before the stream is returned, so a caller has nothing to release.
host::CosObj streamOf(host::CosDoc cos, const std::string& bytes) {
    host::ReadStream source = host::streamOpenMemory(bytes);
    const host::CosObj stream = host::cosNewStream(cos, source, -1, host::StreamData::Decoded, host::CosObj());
    host::streamClose(source);
    return stream;
}

// A file-spec dictionary ("Filespec") embedding the bytes.
host::CosObj fileSpecOf(const CosBuilder& b, const std::string& bytes) {
    // The bytes hang two levels down: the file-spec dictionary holds "EF", and the stream sits
    // there under "F". A dictionary without "EF" is one of the broken entries that embed() adds on
    // purpose.
    const host::CosObj ef = host::cosNewDict(b.cos(), false);
    host::cosDictPut(ef, "F", streamOf(b.cos(), bytes));
    return b.dict({{"Type", b.name("Filespec")}, {"EF", ef}});
}

// A TWX store file of one point markup with an attachment named
// "photo.jpg", written by the store's own writer.
std::string writeStoreFile(const TempFolder& folder, const std::string& id) {
    TwxStore store;
    // Known to the writing store, so that the link is written; its bytes
    // stay out of the file and travel as the PDF's embedded file.
    EXPECT_TRUE(store.addResource(new vantorel::twx::TwxResource(
        "photo.jpg", vantorel::twx::resource_kinds::kPhoto,
        reinterpret_cast<unsigned char*>(std::strcpy(new char[6], "stale")), 5)));
    auto* collection = store.provider().getOrCreateCollection("embedded");
    Twixie* markup = Twixie::create(&store, true);
    // The caller picks the identifier, so that a test can give an annotation in the PDF the same
    // one and make the two compete.
    markup->setIdText(String(id));
    markup->setGeometry(new vantorel::twx::TwxPoint(5, 6));
    markup->setSnippet("embedded");
    // The link refers to the attachment by the bare name "photo.jpg". The reader can resolve it
    // only if the PDF embeds a file under exactly that name.
    markup->addAttachment(vantorel::twx::TwxRef(String("photo.jpg"), String()))->name = "Photo";
    EXPECT_TRUE(collection->append(markup));
    const std::string path = folder.pathOf("store/written.twx");
    vantorel::twx::TwxExporter::Opts options =
        vantorel::twx::TwxExporter::Opts::forTarget("twx", String(path.c_str()), vantorel::toolkit::Path());
    options.includeResources = false;
    vantorel::twx::TwxXmlConverter writer;
    EXPECT_TRUE(writer.exportStore(options, store));
    return readFile(path);
}

// The importer registry is shared by the whole process, and the converter depends on it to read an
// embedded store. Each test therefore starts with the XML importer as the single entry and leaves
// the registry empty, so that no test depends on what ran before it.
class PdflTwxEmbeddedStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        vantorel::twx::clearImporterRegistry();
        vantorel::twx::registerImporter(new vantorel::twx::TwxXmlConverter());
    }
    void TearDown() override { vantorel::twx::clearImporterRegistry(); }

    // Puts the store into the catalog's info record and the named files
    // into the root of its "EmbeddedFiles" tree.
    void embed(MarkupPdf& pdf, const std::string& storeBytes,
               const std::vector<std::pair<std::string, std::string>>& files) {
        // Must run before saveAndOpenGeo(), since it changes the catalog. The store ends up as a
        // stream at "PXRW:Info" / "TWX" of the catalog, the attachments at "Names" /
        // "EmbeddedFiles" / "Names".
        const CosBuilder b = pdf.build();
        const host::CosObj catalog = host::cosDocRoot(pdf.cos());
        const host::CosObj info = host::cosNewDict(pdf.cos(), false);
        host::cosDictPut(info, "TWX", streamOf(pdf.cos(), storeBytes));
        host::cosDictPut(catalog, "PXRW:Info", info);
        // A flat array of alternating keys and values, as PDF name trees keep their leaves: name,
        // file spec, name, file spec. A reader has to step through it in twos.
        const host::CosObj names = host::cosNewArray(pdf.cos(), false);
        for (const auto& [name, bytes] : files) {
            host::cosArrayAppend(names, b.text(name));
            host::cosArrayAppend(names, fileSpecOf(b, bytes));
        }
        // Pairs that fail a test: no file-spec dictionary, no "EF", a
        // dangling name.
        host::cosArrayAppend(names, b.text("no-spec"));
        host::cosArrayAppend(names, b.integer(3));
        host::cosArrayAppend(names, b.text("no-ef"));
        host::cosArrayAppend(names, b.dict({{"Type", b.name("Filespec")}}));
        // A key with no value after it makes the length odd. With one real file the array has 2 +
        // 2 + 2 + 1 = 7 entries, so a reader that takes pairs without checking the end would reach
        // for an eighth.
        host::cosArrayAppend(names, b.text("dangling"));
        const host::CosObj tree = host::cosNewDict(pdf.cos(), false);
        host::cosDictPut(tree, "Names", names);
        const host::CosObj nameDict = host::cosNewDict(pdf.cos(), false);
        host::cosDictPut(nameDict, "EmbeddedFiles", tree);
        host::cosDictPut(catalog, "Names", nameDict);
    }

    TempFolder folder_{"embedded-store"};
};

// Sets an embedded point markup against a square annotation with the same identifier. Snippet,
// geometry kind and attachment bytes each tell which of the two sources ended up in the store.
TEST_F(PdflTwxEmbeddedStoreTest, theEmbeddedStoreIsReadFirstAndWins) {
    const std::string id = embeddedStr(TwxUuid().toText());
    MarkupPdf pdf;
    const CosBuilder b = pdf.build();
    embed(pdf, writeStoreFile(folder_, id), {{"photo.jpg", "JPEG bytes"}});
    pdf.addAnnot({{"Subtype", b.name("Square")}, {"Rect", b.numbers({10, 20, 30, 40})}, pdf.infoWithId(id)});
    // This square carries the "PXRW" mark but no identifier, so nothing in the embedded store
    // matches it and it has to come in as a markup of its own.
    pdf.addAnnot({{"Subtype", b.name("Square")}, {"Rect", b.numbers({1, 2, 3, 4})}, {"PXRW", b.integer(1)}});
    vantorel::acrokit::PdflGeoDoc& geo = pdf.saveAndOpenGeo();

    TwxStore store;
    PdflTwxConverter converter;
    PdflTwxConverter::ImporterOpts opts(&geo);
    ASSERT_TRUE(converter.import(opts, store));
    // Two, not three: the embedded markup and the unmatched square. The square sharing the
    // identifier adds nothing.
    ASSERT_EQ(allMarkups(store).size(), 2u);
    const Twixie* embedded = store.provider().findTwixie(TwxUuid::fromText(String(id)));
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embeddedStr(embedded->getSnippet()), "embedded");
    ASSERT_NE(embedded->geometry(), nullptr);
    // The annotation is a "Square" and would have given a polygon, so a point proves that the
    // embedded geometry stayed.
    EXPECT_EQ(embedded->geometry()->kind(), vantorel::twx::TwxGeometry::kPoint);
    ASSERT_EQ(embedded->attachments().count(), 1u);
    vantorel::twx::TwxResource* photo = embedded->attachments().itemAt(0)->getResource();
    ASSERT_NE(photo, nullptr);
    // "JPEG bytes" has 10 characters, while the resource known to the writing store was the 5
    // bytes "stale". Size and content together show that the data came from the PDF's embedded
    // file.
    ASSERT_EQ(photo->size(), 10u);
    EXPECT_EQ(std::memcmp(photo->data(), "JPEG bytes", 10), 0);
    EXPECT_FALSE(pdf.needsSave());
}

TEST_F(PdflTwxEmbeddedStoreTest, attachmentNamesStayInsideTheReadingFolder) {
    const std::string id = embeddedStr(TwxUuid().toText());
    MarkupPdf pdf;
    // A fresh identifier in the name keeps a file left by some other run from being taken for an
    // escape of this one.
    const std::string marker = "escaped-" + embeddedStr(TwxUuid().toText());
    // The reading folder lies directly below the temporary folder: "../x"
    // would land in the temporary folder, "../../x" one above it.
    const std::string tempBase = embeddedStr(vantorel::toolkit::tempDirectory());
    // The places where the first three attachment names would land if they were followed
    // literally. Plain concatenation is used, so tempBase has to end in a separator.
    const std::string escapes[] = {tempBase + marker, tempBase + "../" + marker, "/" + marker};
    embed(pdf, writeStoreFile(folder_, id),
          {{"../" + marker, "outside"}, {"../../" + marker, "outside"}, {"/" + marker, "outside"},
           {"vantorel.twx", "not a store"}, {"..", "dots"}, {"", "empty"}});
    TwxStore store;
    PdflTwxConverter converter;
    PdflTwxConverter::ImporterOpts opts(&pdf.saveAndOpenGeo());
    ASSERT_TRUE(converter.import(opts, store)) << "an attachment cannot replace the store file";
    EXPECT_NE(store.provider().findTwixie(TwxUuid::fromText(String(id))), nullptr);
    // Each path is probed first and removed afterwards. The removal matters only after a failure,
    // when it keeps a stray file from staying outside the test's own folder; on a missing file it
    // does nothing.
    for (const std::string& escape : escapes) {
        EXPECT_NE(vantorel::toolkit::checkAccess(String(escape), 0), 0) << escape;
        std::remove(escape.c_str());
    }
}

// Two ways for the embedded store to fail: its bytes do not parse, or they do but no importer is
// registered. Both have to end the import with false instead of falling back to the annotations.
TEST_F(PdflTwxEmbeddedStoreTest, aStoreThatCannotBeReadEndsTheImport) {
    MarkupPdf pdf;
    const CosBuilder b = pdf.build();
    embed(pdf, "<not a store", {});
    // A valid annotation that would give a markup if the pages were read, so the empty store below
    // means something.
    pdf.addAnnot({{"Subtype", b.name("Square")}, {"Rect", b.numbers({1, 2, 3, 4})}, {"PXRW", b.integer(1)}});
    PdflTwxConverter converter;
    PdflTwxConverter::ImporterOpts opts(&pdf.saveAndOpenGeo());
    TwxStore store;
    EXPECT_FALSE(converter.import(opts, store));
    EXPECT_TRUE(allMarkups(store).empty()) << "no page is read";

    // Cleared only now, because the first half needs the importer to be present and fail on the
    // content. The second store is well formed, which leaves the missing importer as the cause.
    vantorel::twx::clearImporterRegistry();
    MarkupPdf second;
    embed(second, writeStoreFile(folder_, embeddedStr(TwxUuid().toText())), {});
    PdflTwxConverter::ImporterOpts secondOpts(&second.saveAndOpenGeo());
    EXPECT_FALSE(converter.import(secondOpts, store)) << "no importer for the store's format";
}

// The stream's data replaces the file whole: a longer file written there
// before keeps no tail.
TEST_F(PdflTwxEmbeddedStoreTest, extractStreamToFileWritesExactlyTheData) {
    MarkupPdf pdf;
    const std::string target = folder_.pathOf("made/on/demand/out.bin");
    std::string big(5000, 'x');
    // The last byte differs from the rest, so a repeated or misplaced block of the right length
    // would still be noticed.
    big[4999] = 'y';
    ASSERT_TRUE(PdflTwxConverter::extractStreamToFile(streamOf(pdf.cos(), big), String(target)));
    EXPECT_EQ(readFile(target), big);
    // Writing 5 bytes over 5000 would leave 4995 old ones behind if the target were not cut to the
    // new length.
    ASSERT_TRUE(PdflTwxConverter::extractStreamToFile(streamOf(pdf.cos(), "short"), String(target)));
    EXPECT_EQ(readFile(target), "short");
    // An integer object is no stream. The call has to fail before it touches the target, which
    // still holds "short" afterwards.
    EXPECT_FALSE(PdflTwxConverter::extractStreamToFile(pdf.build().integer(1), String(target)));
    EXPECT_EQ(readFile(target), "short");
}

} // namespace
