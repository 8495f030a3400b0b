/*
 * Checks the TWZ converter from both sides, writing packages from stores built in memory and
 * reading packages made by Python. On the writing side, a test fills a store, exports it into the
 * test's own temporary folder and examines the result with zipinfo, unzip, zipnote, Python or
 * ZipReader, so a mistake common to the project's own writer and reader still shows. On the
 * reading side, Python zips a generated TWX document with extra entries, and the import is judged
 * by its result, the store and the message left in the options. Exporters and importers are looked
 * up in process-wide registries, which the fixture resets around each test. Several tests compare
 * the whole content of the folder, so a helper that leaves another file there changes their
 * outcome.
 */
#include "twx/TwxTwzConverter.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ZipFixtures.h"
#include "toolkit/zip/ZipReader.h"
#include "toolkit/zip/ZipWriter.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxArchive.h"
#include "twx/TwxException.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"
#include "twx/tests/TwxLogCapture.h"
#include "twx/tests/TwxZipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utime.h>
#include <vector>

using namespace vantorel::twx;
using vantorel::testing::linesOf;
using vantorel::testing::readFile;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;
using vantorel::twx::testing::LogCapture;
using vantorel::twx::testing::makeZip;
namespace fs = std::filesystem;

namespace {

// Fixed so that the layout test can compare the photo's entry comment literally. The id's text
// form differs from this one: it drops the braces and starts with "TWXUUID-".
const char* const kPhotoId = "{8E0A3C2F-6B4D-4E1A-9C7B-0D5F2A1B3C4D}";

// The bytes are copied into a new array, which goes to the resource with its length; neither the
// array nor the resource is freed here, so the caller must hand the resource to an owner such as a
// store.
TwxResource* bytesResource(const char* name, const char* contentType, const std::string& bytes) {
    auto* data = new unsigned char[bytes.size()];
    std::memcpy(data, bytes.data(), bytes.size());
    return new TwxResource(name, contentType, data, uint32_t(bytes.size()));
}

// Error output is merged in, so a failing tool explains itself in the test log. The same merging
// means that a mere warning from a tool breaks the tests that compare its whole output. The check
// is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value;
// the caller goes on with whatever was printed.
std::string output(const std::string& command) {
    const auto result = runCommand(command + " 2>&1");
    EXPECT_TRUE(result.ok()) << command << ":\n" << result.output;
    return result.output;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Every file below the folder, relative to it.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> files;
    // The iterator yields folders as well as files, so a stray subfolder also shows up in the
    // comparisons.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files.push_back(fs::relative(entry.path(), folder).string());
    // Directory iteration has no fixed order; sorting lets callers compare with a literal list.
    std::sort(files.begin(), files.end());
    return files;
}

// The converters live in process-wide registries: each test starts with
// the built-in ones and ends with none.
class TwxTwzConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearRegistries();
        ensureDefaultConverters();
    }
    void TearDown() override { clearRegistries(); }
    static void clearRegistries() {
        clearExporterRegistry();
        clearImporterRegistry();
    }

    // Two markups (one with a two-line note), a photo with a content type
    // and fixed id, and a data file without content type; one store
    // attachment refers to the photo, none to the data file.
    static void fill(TwxStore& store) {
        // The markups are handed over as raw pointers to the store and the collection, and nothing
        // here deletes them.
        TwixieCollection* site = store.provider().getOrCreateCollection("site");
        auto* gate = new Twixie(&store, true);
        gate->setName("gate");
        gate->setDescription("first line\nsecond line");
        gate->setGeometry(new TwxPoint(8.5, 47.25));
        site->append(gate);
        auto* fence = new Twixie(&store, true);
        fence->setName("fence");
        fence->setGeometry(new TwxPoint(8.75, 47.5));
        site->append(fence);
        TwxResource* photo = bytesResource("photos/gate.jpg", "image/jpeg", std::string(3000, '\x7f'));
        photo->setId(TwxUuid::fromText(String(kPhotoId)));
        // A failed ASSERT leaves only this function: the calling test still runs on, with a store
        // that is only partly filled.
        ASSERT_TRUE(store.addResource(photo));
        ASSERT_TRUE(store.addResource(bytesResource("data.bin", "", "raw\0bytes")));
        store.addAttachment(TwxRef("photos/gate.jpg", ""));
    }

    // count further markups in the folder "survey", each with a description
    // that deflates poorly, so that the documents span many of deflate's
    // windows and of the XML writer's buffers.
    static void addSurvey(TwxStore& store, int count) {
        TwixieCollection* survey = store.provider().getOrCreateCollection("survey");
        // A fixed seed gives the same notes on every run, and unsigned arithmetic wraps by
        // definition. The state lives outside the loop, so the sequence continues from one markup
        // to the next instead of repeating the same note.
        uint32_t state = 2024;
        for (int i = 0; i < count; ++i) {
            std::string note;
            for (int c = 0; c < 60; ++c) {
                state = state * 1103515245u + 12345u;
                // The upper bits are used because the low bits of such a generator repeat after
                // short periods. The first step from 2024 gives 131874305; shifted by 16 that is
                // 2012, and 2012 % 26 is 10, so the first letter is "k".
                note += char('a' + (state >> 16) % 26);
            }
            auto* twixie = new Twixie(&store, true);
            twixie->setName(String::format("survey point %d", i));
            twixie->setDescription(String(note.c_str()));
            // The points differ but stay close together: for i = 599 the first value is 7.599 and
            // the second 46.017, since 599 % 97 is 17. The second value never passes 46.096.
            twixie->setGeometry(new TwxPoint(7.0 + i * 0.001, 46.0 + (i % 97) * 0.001));
            survey->append(twixie);
        }
    }

    // The package of the store written by a new converter to name.
    std::string writePackage(TwxStore& store, const std::string& name, std::vector<std::string> extraFormats = {}) {
        const std::string path = folder_.pathOf(name);
        TwxExporter::Opts options = TwxExporter::Opts::forTarget("TWZ", String(path), Path());
        // TWX need not be among the extra formats: the converter adds it itself, after those
        // listed here.
        for (const std::string& key : extraFormats)
            options.formats.addText(String(key));
        TwxTwzConverter converter;
        // A failed export is recorded, but the path is still returned, so the caller's later steps
        // may then fail for lack of the file.
        EXPECT_TRUE(converter.exportStore(options, store));
        return path;
    }

    // A package made by Python with pkg.twx (a TWX document of one markup)
    // and the given statements.
    std::string pythonPackage(const std::string& name, const std::string& storeEntry, const std::string& statements) {
        TwxStore store;
        auto* twixie = new Twixie(&store, true);
        twixie->setName("from python");
        twixie->setGeometry(new TwxPoint(1, 2));
        store.provider().getOrCreateCollection("f")->append(twixie);
        TwxXmlConverter twx;
        std::unique_ptr<TwxResource> document(twx.exportToResource(store));
        // The length is passed along because the document is a block of bytes and need not end in
        // a zero. Each call writes the same document.twx anew, which does no harm to earlier
        // packages, as they hold their own copy; the file stays in the folder beside the package.
        const std::string documentPath = folder_.write(
            "document.twx", std::string(reinterpret_cast<const char*>(document->data()), document->size()));
        const std::string path = folder_.pathOf(name);
        // The statements become part of an indented Python block, so each line needs four leading
        // spaces and a line end. The shell-quoted texts are placed in Python source here, so they
        // must also read as Python string literals.
        makeZip(path, "    z.write(" + shellQuoted(documentPath) + ", " + shellQuoted(storeEntry) + ")\n" +
                          statements);
        return path;
    }

    // gtest builds a new fixture object for each test, so tests do not see each other's files and
    // may reuse names such as old.twz.
    TempFolder folder_{"twx-twz"};
};

// The accepted target is spelled in lower case here and in capitals in the other tests, so the
// match must not depend on case.
TEST_F(TwxTwzConverterTest, namesAndFormatsAnswerAsTwz) {
    TwxTwzConverter converter;
    EXPECT_EQ(String("TwxTwzConverter"), converter.getDescription());
    EXPECT_EQ(kTwzFormatName, converter.getFormatName());
    TwxExporter::Opts twz = TwxExporter::Opts::forTarget("twz", "a.twz", Path());
    TwxExporter::Opts kml = TwxExporter::Opts::forTarget("KML", "a.kml", Path());
    EXPECT_TRUE(converter.canExport(twz));
    EXPECT_FALSE(converter.canExport(kml));
}

TEST_F(TwxTwzConverterTest, packageLayoutAsZipToolsShowIt) {
    TwxStore store;
    fill(store);
    // Only kml is asked for. That site.twx appears in the listing below shows that the converter
    // adds the TWX by itself.
    const std::string package = writePackage(store, "site.twz", {"kml"});
    const std::string q = shellQuoted(package);

    // Resources in the archive's order, then the formats in list order with
    // TWX added last.
    const std::string listing = output("zipinfo -1 " + q);
    EXPECT_EQ("photos/gate.jpg\ndata.bin\nsite.kml\nsite.twx\n", listing);
    EXPECT_NE(std::string::npos, output("unzip -t " + q).find("No errors detected"));
    EXPECT_EQ("Vantorel Collaboration Suite Package\n", output("unzip -qz " + q));

    // zipnote writes "@" inside a comment as "\\@".
    const std::string photoId = store.archive().getResource("photos/gate.jpg")->id().toText().c_str();
    // fill sets no id for data.bin, so its expected text has to come from the store; the photo's
    // id is known and is checked literally.
    const std::string dataId = store.archive().getResource("data.bin")->id().toText().c_str();
    EXPECT_EQ("TWXUUID-8E0A3C2F-6B4D-4E1A-9C7B-0D5F2A1B3C4D", photoId);
    // An entry's comment carries what a zip has no field for. A resource has its id, followed by
    // "@" and the content type if it has one, so data.bin shows the id alone. A document has its
    // format key, spelled as it was requested: "kml" but "TWX".
    EXPECT_EQ("@ photos/gate.jpg\n" + photoId + "\\@image/jpeg\n@ (comment above this line)\n"
              "@ data.bin\n" + dataId + "\n@ (comment above this line)\n"
              "@ site.kml\nkml\n@ (comment above this line)\n"
              "@ site.twx\nTWX\n@ (comment above this line)\n"
              "@ (zip file comment below this line)\nVantorel Collaboration Suite Package\n",
              output("zipnote " + q));

    // Deflated, without extra fields (so no zip64) or attributes, in all
    // four entries, each dated (resource and document entries made in
    // memory when they are written).
    const std::string details = output("zipinfo -v " + q);
    // The count of 4 stands for two resources and two documents. The texts match zipinfo's column
    // layout, so their spaces matter.
    for (const char* line : {"compression method:                             deflated\n",
                             "length of extra field:                          0 bytes\n",
                             "MS-DOS file attributes (00 hex):                none\n"})
        EXPECT_EQ(4u, occurrences(details, line)) << line << details;
    EXPECT_EQ(4u, occurrences(details, "file last modified on (DOS date/time):")) << details;
    // Zip dates begin in 1980, so an entry that was never given a date would show that year.
    EXPECT_EQ(0u, occurrences(details, "file last modified on (DOS date/time):          1980")) << details;
    EXPECT_EQ(std::string::npos, details.find("Zip64")) << details;
}

TEST_F(TwxTwzConverterTest, writingLeavesTheStoreUnchangedAndListsEveryResourceInTheTwx) {
    TwxStore store;
    fill(store);
    const std::string package = writePackage(store, "site.twz");
    // The store attaches only the photo, yet the TWX in the package must link data.bin too. The
    // counts prove that the additional link does not stay behind in the caller's store.
    EXPECT_EQ(1u, store.attachments().count());
    EXPECT_EQ(2u, store.archive().names().count());
    const std::string twx = output("unzip -p " + shellQuoted(package) + " site.twx");
    EXPECT_NE(std::string::npos, twx.find("url=\"data.bin\"")) << twx;
    EXPECT_NE(std::string::npos, twx.find("url=\"photos/gate.jpg\"")) << twx;
}

// Resources named by their file names beyond ASCII go in under those names,
// flagged UTF-8 and dated by their files (bytes made in memory: when they
// are written); the TWX links them by the same names. A resource named by
// an absolute path (which every reader refuses) is left out, and no path of
// the writer's folders shows in the package.
TEST_F(TwxTwzConverterTest, resourceEntriesAreRelativeUtf8AndDated) {
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" of "e Karte" is one. Joined up, it would be a single escape too large for a
    // char.
    const std::string map = folder_.write("Gr\xC3\xBC\xC3\x9F" "e Karte.pdf", "%PDF-1.4 map");
    const std::time_t mapTime = 1600000000;  // even seconds, as DOS times count them
    const utimbuf times{mapTime, mapTime};
    ASSERT_EQ(0, utime(map.c_str(), &times));
    // Makes sure that the resource reports the file's time; otherwise a wrong date in the package
    // could not be blamed on the converter.
    ASSERT_EQ(mapTime, (MemFileTwxResource(String(map)).modificationTime()));
    TwxStore store;
    auto named = std::make_unique<MemFileTwxResource>(String(map));
    named->setName(Path(String(map)).fileName());
    ASSERT_TRUE(store.addResource(named.get()));
    // The pointer is given up only once the store has accepted the resource. If the ASSERT above
    // returns early, the unique_ptr still frees it.
    named.release();
    // The same file once more, but without setName, so this resource keeps the absolute path as
    // its name and must not reach the package.
    auto absolute = std::make_unique<MemFileTwxResource>(String(map));
    ASSERT_TRUE(store.addResource(absolute.get()));
    absolute.release();
    ASSERT_TRUE(store.addResource(bytesResource("Notiz \xC3\xBC.txt", "", "note")));
    const std::time_t before = std::time(nullptr);
    const std::string package = writePackage(store, "p.twz");
    const std::time_t after = std::time(nullptr);

    // Python reads the script from its standard input. 0x800 is the zip flag for UTF-8 names,
    // printed as 2048 when set. Zip dates are local time without a zone: the three added values
    // fill up the tuple mktime expects, and the final -1 lets it work out daylight saving time
    // itself.
    const auto listed = runCommand(systemPython() + " - " + shellQuoted(package) + " 2>&1", R"PY(
import sys, time, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print(i.filename, i.flag_bits & 0x800, int(time.mktime(i.date_time + (0, 0, -1))))
)PY");
    ASSERT_TRUE(listed.ok()) << listed.output;
    long long noteTime = 0;
    long long twxTime = 0;
    // The map's time is part of the pattern, while the other two times are read out, hence the
    // expected 2. A wrong name, flag or map time stops the match before both are read. The TWX
    // entry has an ASCII name and therefore shows 0 for the flag.
    ASSERT_EQ(2, std::sscanf(listed.output.c_str(),
                             "Gr\xC3\xBC\xC3\x9F" "e Karte.pdf 2048 1600000000\nNotiz \xC3\xBC.txt 2048 %lld\n"
                             "p.twx 0 %lld\n",
                             &noteTime, &twxTime))
        << listed.output;
    for (const long long written : {noteTime, twxTime}) {
        // DOS times count in steps of two seconds, so an entry written at second 1001 may be
        // stored as 1000, before the test's own start time. The upper bound has no such slack, so
        // times must be rounded down.
        EXPECT_GE(written, before - 2) << listed.output;
        EXPECT_LE(written, after) << listed.output;
    }
    // sscanf does not notice lines after the ones it matched; this count is what shows that the
    // resource with the absolute name was left out.
    EXPECT_EQ(3u, linesOf(listed.output).size()) << listed.output;
    const std::string twx = output("unzip -p " + shellQuoted(package) + " p.twx");
    EXPECT_NE(std::string::npos, twx.find("url=\"Gr\xC3\xBC\xC3\x9F" "e Karte.pdf\"")) << twx;
    EXPECT_EQ(std::string::npos, twx.find(folder_.path())) << twx;
}

TEST_F(TwxTwzConverterTest, aPackageWrittenHereReadsBackEqual) {
    TwxStore original;
    fill(original);
    TwxTwzConverter converter;
    // Both directions run through a resource in memory, with no target path given. That is also
    // why the package has neither a name nor a content type.
    std::unique_ptr<TwxResource> package(converter.exportToResource(original));
    ASSERT_NE(nullptr, package);
    EXPECT_TRUE(package->getName().isEmpty());
    EXPECT_TRUE(package->contentType().isEmpty());

    TwxStore copy;
    ASSERT_TRUE(converter.importResource(*package, copy));
    ASSERT_EQ(1u, copy.provider().collections().count());
    const TwixieCollection& site = *copy.provider().collections().itemAt(0);
    ASSERT_EQ(2u, site.count());
    EXPECT_EQ(String("gate"), site.itemAt(0)->getName());
    EXPECT_EQ(String("first line\nsecond line"), site.itemAt(0)->getDescription());
    EXPECT_EQ(String("fence"), site.itemAt(1)->getName());
    // The markup's id must survive the round trip, not just its visible values.
    EXPECT_TRUE(site.itemAt(0)->getId().equals(original.provider().collections().itemAt(0)->itemAt(0)->getId()));

    for (const char* name : {"photos/gate.jpg", "data.bin"}) {
        TwxResource* mine = original.archive().getResource(name);
        TwxResource* read = copy.archive().getResource(name);
        ASSERT_NE(nullptr, read) << name;
        EXPECT_EQ(mine->id().toText(), read->id().toText()) << name;
        EXPECT_EQ(mine->contentType(), read->contentType()) << name;
        // Has to stop the test on a difference, because memcmp below reads mine->size() bytes from
        // both resources.
        ASSERT_EQ(mine->size(), read->size()) << name;
        EXPECT_EQ(0, std::memcmp(mine->data(), read->data(), mine->size())) << name;
    }
}

// The store document is handed on as the package stores it, from what the
// archive read when it opened the package: with the file gone by then, so
// that opening it again would fail, the bytes are still the stored ones.
TEST_F(TwxTwzConverterTest, theStoreDocumentIsTakenFromThePackagesOneOpening) {
    TwxStore original;
    fill(original);
    const std::string path = writePackage(original, "once.twz");
    const std::string stored = folder_.pathOf("once-stored.twx");
    // Python takes the stored bytes out independently of the project's reader, and this must
    // happen while the package still exists.
    output(systemPython() + " -c " +
           shellQuoted("import sys, zipfile\n"
                       "open(sys.argv[2], 'wb').write(zipfile.ZipFile(sys.argv[1]).read('once.twx'))") +
           " " + shellQuoted(path) + " " + shellQuoted(stored));
    const std::string expected = readFile(stored);
    // Guards the final comparison: without it, a failed extraction could leave two empty strings
    // that compare equal.
    ASSERT_NE(std::string::npos, expected.find("<name>gate</name>"));

    ZipTwxArchive archive{String(path)};
    // This call must come before the file is removed, since the archive has to have read the
    // package by then.
    ASSERT_NE(nullptr, archive.getDocument());
    ASSERT_TRUE(fs::remove(path));
    std::unique_ptr<TwxResource> document(TwxTwzConverter::documentToResource(archive));
    ASSERT_NE(nullptr, document);
    EXPECT_EQ(String("once.twx"), document->getName());
    EXPECT_EQ(expected, std::string(reinterpret_cast<const char*>(document->data()), document->size()));
}

TEST_F(TwxTwzConverterTest, failedWritesReportFalseAndLeaveTheOldPackage) {
    TwxStore store;
    fill(store);
    const std::string existing = folder_.write("old.twz", "the old package");
    TwxTwzConverter converter;

    // A name longer than a zip entry name can be fails the writer. (A
    // resource of that name is left out instead, as readers refuse it.)
    TwxExporter::Opts options = TwxExporter::Opts::forTarget("TWZ", String(existing), Path());
    // Zip stores the length of an entry name in 16 bits, so 65535 bytes is the limit and 70000
    // cannot be written. The name goes into the document's entry, which cannot be skipped as a
    // resource can.
    options.name = String(std::string(70000, 'n').c_str());
    EXPECT_FALSE(converter.exportStore(options, store));
    EXPECT_EQ("the old package", readFile(existing));

    TwxStore plain;
    fill(plain);
    TwxExporter::Opts missingFolder =
        TwxExporter::Opts::forTarget("TWZ", String(folder_.pathOf("no/such/folder/x.twz")), Path());
    // The converter does not create missing folders; the folder listing at the end of the test
    // confirms that none appeared.
    EXPECT_FALSE(converter.exportStore(missingFolder, plain));

    // An exporter that cannot write to memory throws: the export answers
    // false with its text, and the old file stays.
    TwxExporter::Opts unwritable = TwxExporter::Opts::forTarget("TWZ", String(existing), Path());
    unwritable.formats.addText("TWZ-NOT-IN-MEMORY");
    class NoMemoryExporter : public TwxXmlConverter {
    public:
        String getFormatName() const override { return "TWZ-NOT-IN-MEMORY"; }
        // The qualified call goes past TwxXmlConverter's own version to the base class, whose
        // version throws the "Not Implemented" error looked for below.
        TwxResource* exportToResource(TwxStore& s) override { return TwxExporter::exportToResource(s); }
    };
    // The exporter must be registered because the converter finds formats by their key. TearDown
    // empties the registry, so later tests do not meet it.
    registerExporter(new NoMemoryExporter);
    EXPECT_FALSE(converter.exportStore(unwritable, plain));
    EXPECT_NE(std::string(unwritable.message.c_str()).find("Not Implemented"), std::string::npos)
        << unwritable.message.c_str();
    EXPECT_EQ("the old package", readFile(existing));
    // Covers all three failures at once: neither a half-written package nor a temporary file may
    // remain.
    EXPECT_EQ((std::vector<std::string>{"old.twz"}), filesBelow(folder_.path()));
}

// Resources whose names readers refuse for their length or depth are left
// out of the package, so that the package itself stays readable.
TEST_F(TwxTwzConverterTest, resourcesNamedPastTheNameBoundsAreLeftOut) {
    TwxStore store;
    fill(store);
    std::string deep;
    // Forty folders are more than the 32 levels a reader accepts. The store itself takes such a
    // name, so leaving it out is the converter's work.
    for (int i = 0; i < 40; ++i)
        deep += "d/";
    ASSERT_TRUE(store.addResource(bytesResource((deep + "x.bin").c_str(), "", "x")));
    ASSERT_TRUE(store.addResource(bytesResource(std::string(2000, 'n').c_str(), "", "x")));
    const std::string package = writePackage(store, "bounded.twz");
    // Opened with the project's own reader, because its bounds are the ones the package has to
    // respect.
    vantorel::toolkit::ZipReader reader{String(package)};
    EXPECT_FALSE(reader.boundsRefusal()) << reader.boundsRefusal().text().c_str();
    std::vector<std::string> names;
    for (uint32_t i = 0; i < reader.entryCount(); ++i)
        names.push_back(reader.entryName(i).toStdString());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"bounded.twx", "data.bin", "photos/gate.jpg"}), names);
}

// The package is what zipping each export whole gives, byte for byte:
// documents deflated as they are written, resources deflated where they
// lie and the archive written straight into the file that replaces the
// target change nothing in it.
TEST_F(TwxTwzConverterTest, packageBytesAreThoseOfEachExportZippedWhole) {
    TwxStore store;
    fill(store);
    // Every resource attached: the package's TWX is then the store's own.
    store.addAttachment(TwxRef("data.bin", ""));
    // The notes alone make 600 * 60 = 36000 letters, and the markup around them brings each
    // document above the 100000 bytes asserted below. A small document might fit into a single
    // buffer and would not test writing in pieces.
    addSurvey(store, 600);
    const std::string package = writePackage(store, "site.twz", {"kml"});

    const std::string expected = folder_.pathOf("expected.zip");
    {
        vantorel::toolkit::ZipWriter writer(String(expected), TwxTwzConverter::kPackageComment);
        // The order must be that of the converter, resources first and then kml and TWX, because
        // the comparison covers the position of every entry as well.
        for (const char* name : {"photos/gate.jpg", "data.bin"}) {
            const TwxResource* resource = store.archive().getResource(name);
            ASSERT_NE(nullptr, resource);
            String comment = resource->id().toText();
            if (!resource->contentType().isEmpty())
                comment += "@" + resource->contentType();
            ASSERT_TRUE(writer.writeEntry(resource->getName(), comment.c_str(), resource->data(), resource->size()));
        }
        for (const char* key : {"kml", "TWX"}) {
            std::unique_ptr<TwxResource> document(findExporterByName(key)->exportToResource(store));
            ASSERT_NE(nullptr, document);
            ASSERT_GT(document->size(), 100000u) << key;
            // Only the entry name is in lower case; the entry comment keeps the key as it is, so
            // the TWX document becomes site.twx with the comment "TWX".
            const String name = String("site.") + String(key).toLower();
            ASSERT_TRUE(writer.writeEntry(name, key, document->data(), document->size()));
        }
        // Closing writes the zip's central directory, without which the file is no complete
        // archive, so its result counts as much as that of each entry.
        ASSERT_TRUE(writer.close());
    }
    EXPECT_NE(std::string::npos, output("unzip -t " + shellQuoted(package)).find("No errors detected"));
    EXPECT_EQ((std::vector<std::string>{"expected.zip", "site.twz"}), filesBelow(folder_.path()));
    // The entries are dated when they are written: the two archives may
    // have been written in different seconds.
    for (const std::string& archive : {package, expected}) {
        const auto undated = vantorel::testing::zeroEntryDates(archive);
        ASSERT_TRUE(undated.ok()) << undated.output;
    }
    // Compared inside EXPECT_TRUE so that a difference does not print two binary files into the
    // log.
    EXPECT_TRUE(readFile(package) == readFile(expected));
}

// A disk that fills while the document is deflated into the package fails
// the package as any failed write does, and the old package stays.
TEST_F(TwxTwzConverterTest, aDiskThatFillsDuringTheDocumentKeepsTheOldPackage) {
    const std::string existing = folder_.write("old.twz", "the old package");
    TwxStore store;
    fill(store);
    addSurvey(store, 1000);
    vantorel::testing::ChildOpts limits;
    // The limit has to be reached within the document. The 1000 notes hold 60000 nearly random
    // letters of about 4.7 bits each, so even well packed they need some 35000 bytes, while the
    // two small resources written before them take far less than 20000.
    limits.fileSizeLimit = 20000;
    // Run in a child process so that the limit does not hit the test program itself. gtest
    // failures recorded there would not reach the parent, so the outcome comes back as an exit
    // code: 1 if the export succeeded, 2 if the message is wrong, 0 if all is as expected.
    const int status = vantorel::testing::runInChild(limits, [&] {
        TwxTwzConverter converter;
        TwxExporter::Opts options = TwxExporter::Opts::forTarget("TWZ", String(existing), Path());
        if (converter.exportStore(options, store))
            return 1;
        if (options.message != String::format("The package %s could not be written.", existing.c_str()))
            return 2;
        return 0;
    });
    EXPECT_EQ(0, status);
    EXPECT_EQ("the old package", readFile(existing));
    EXPECT_EQ((std::vector<std::string>{"old.twz"}), filesBelow(folder_.path()));
}

TEST_F(TwxTwzConverterTest, hostilePackagesWriteNothingOutsideAndKeepNoRefusedNames) {
    // Has to exist before the import, as the names of refused entries are looked for in what it
    // collects.
    LogCapture log({"vantorel::twx::TwxTwzConverter"});
    const std::string package = pythonPackage(
        "pkg.twz", "pkg.twx",
        "    for name in ['/etc/twz-absolute', '../twz-escape', 'C:/twz-drive', 'a/../../twz-nested']:\n"
        "        z.writestr(name, 'evil')\n"
        "    link = zipfile.ZipInfo('twz-link')\n"
        "    link.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
        "    z.writestr(link, '/etc/passwd')\n"
        "    z.writestr('fine.txt', 'kept')\n");
    // Taken after the package is built, since pythonPackage itself leaves the package and
    // document.twx in the folder.
    const std::vector<std::string> before = filesBelow(folder_.path());

    TwxStore store;
    TwxTwzConverter converter;
    TwxImporter::Opts options{Path(package)};
    // Refused resource entries do not fail the import: they are skipped and logged, and the
    // remaining entries are still read.
    ASSERT_TRUE(converter.importStore(options, store)) << options.message.c_str();
    EXPECT_EQ(before, filesBelow(folder_.path()));
    EXPECT_FALSE(fs::exists(folder_.path() + "/../twz-escape"));
    std::vector<std::string> names;
    for (const String* name : store.archive().names())
        names.push_back(name->toStdString());
    // The link entry is only bytes.
    std::sort(names.begin(), names.end());
    // pkg.twx is missing from the names because the entry read as the store document does not
    // count as a resource.
    EXPECT_EQ((std::vector<std::string>{"fine.txt", "twz-link"}), names);
    for (const char* refused : {"/etc/twz-absolute", "../twz-escape", "C:/twz-drive", "a/../../twz-nested"})
        EXPECT_NE(std::string::npos, log.all().find(refused)) << log.all();
}

// A package whose entries would expand past the reader's bounds is refused
// before any entry is read, with a message naming the package, the entry
// and the cause; the same store read from a sound package imports.
TEST_F(TwxTwzConverterTest, packagesPastTheZipBoundsAreRefusedNamingEntryAndCause) {
    // Each case gives the statements that break a bound and the parts of the message that must
    // name the entry and the cause.
    const struct {
        const char* name;
        std::string statements;
        const char* entry;
        const char* cause;
    } cases[] = {
        {"bomb.twz", vantorel::testing::zeroEntry("photos/blank.bmp", 200), "\"photos/blank.bmp\"",
         "more than 100 times"},
        {"many.twz", vantorel::testing::emptyEntries(vantorel::toolkit::ZipBoundsOpts::kMaxEntries), "", "entries, more than"},
        {"deep.twz", "    z.writestr('d/' * 40 + 'x.png', b'x')\n", "\"d/d/d/", "more than 32 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The package's own pkg.twx counts as an entry too, so kMaxEntries empty entries together
        // with it are one more than allowed.
        const std::string package = pythonPackage(c.name, "pkg.twx", c.statements);
        TwxStore store;
        TwxTwzConverter converter;
        TwxImporter::Opts options{Path(package)};
        EXPECT_FALSE(converter.importStore(options, store));
        const std::string message = options.message.c_str();
        EXPECT_NE(std::string::npos, message.find("The package " + package + " cannot be opened")) << message;
        EXPECT_NE(std::string::npos, message.find(c.entry)) << message;
        EXPECT_NE(std::string::npos, message.find(c.cause)) << message;
        EXPECT_EQ(0u, store.provider().collections().count());
        // The store holds the zip archive even after a failed import, so a caller can still ask
        // why it was refused; isBound tells that a bound was the reason.
        auto* archive = dynamic_cast<ZipTwxArchive*>(&store.archive());
        ASSERT_NE(nullptr, archive);
        EXPECT_TRUE(archive->refusal().isBound());
    }
    // The same helper with 1 in place of 200 gives a package that imports, so the refusal does not
    // come from the kind of entry.
    const std::string sound = pythonPackage("sound.twz", "pkg.twx", vantorel::testing::zeroEntry("blank.bmp", 1));
    TwxStore store;
    TwxTwzConverter converter;
    TwxImporter::Opts options{Path(sound)};
    EXPECT_TRUE(converter.importStore(options, store)) << options.message.c_str();
    EXPECT_TRUE(store.archive().hasResource("blank.bmp"));
}

TEST_F(TwxTwzConverterTest, aStoreEntryNamedOutsideTheFolderFailsClearly) {
    const std::string package = pythonPackage("pkg.twz", "../pkg.twx", "");
    TwxStore store;
    TwxTwzConverter converter;
    TwxImporter::Opts options{Path(package)};
    // Unlike a refused resource, which is skipped, a refused store document fails the whole
    // import, because the markups would otherwise be missing without a word.
    EXPECT_FALSE(converter.importStore(options, store));
    EXPECT_NE(std::string::npos, std::string(options.message.c_str()).find("../pkg.twx")) << options.message.c_str();
    EXPECT_EQ(0u, store.provider().collections().count());
}

TEST_F(TwxTwzConverterTest, storeEntryChoiceAndKmlOnlyPackages) {
    TwxTwzConverter converter;
    {
        // a.twx comes first, but pkg.twx is named like the package.
        const std::string package = pythonPackage(
            "pkg.twz", "pkg.twx", "    z.writestr('a.twx', '<twx version=\"1.2\"><Document/></twx>')\n"
                                  "    z.writestr('MAP.TWX', 'not a store entry')\n");
        TwxStore store;
        TwxImporter::Opts options{Path(package)};
        ASSERT_TRUE(converter.importStore(options, store));
        // The source path is the name of the entry inside the package, which shows which document
        // was chosen.
        EXPECT_EQ(String("pkg.twx"), store.getSourcePath());
        // The extension is matched by case, so MAP.TWX is a plain resource and its invalid content
        // is never parsed. A .twx entry that was not chosen, such as a.twx, also remains available
        // as a resource.
        EXPECT_TRUE(store.archive().hasResource("MAP.TWX"));
        EXPECT_TRUE(store.archive().hasResource("a.twx"));
    }
    {
        const std::string package = folder_.pathOf("doc.twz");
        makeZip(package, "    z.writestr('doc.kml', '<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
                         "<Placemark><name>from kml</name><Point><coordinates>8.5,47.25</coordinates></Point>"
                         "</Placemark></Document></kml>')\n");
        TwxStore store;
        TwxImporter::Opts options{Path(package)};
        // Without a .twx entry the KML document supplies the markups, so a package from another
        // program still imports.
        ASSERT_TRUE(converter.importStore(options, store)) << options.message.c_str();
        ASSERT_EQ(1u, store.provider().collections().count());
        ASSERT_EQ(1u, store.provider().collections().itemAt(0)->count());
        EXPECT_EQ(String("from kml"), store.provider().collections().itemAt(0)->itemAt(0)->getName());
    }
}

TEST_F(TwxTwzConverterTest, unreadablePackagesAndDocumentsAreFailures) {
    TwxTwzConverter converter;
    struct Case {
        const char* label;
        std::string path;
    } cases[] = {
        {"missing file", folder_.pathOf("missing.twz")},
        {"not a zip", folder_.write("text.twz", "plain text")},
        {"no entries at all", [&] {
             const std::string path = folder_.pathOf("empty.twz");
             // The block needs at least one statement, and "pass" yields a valid zip without
             // entries.
             makeZip(path, "    pass\n");
             return path;
         }()},
        {"a cut-short store document", [&] {
             const std::string path = folder_.pathOf("cut.twz");
             // The zip itself is intact, but the XML ends with its elements still open, so the
             // failure has to come from parsing the document.
             makeZip(path, "    z.writestr('cut.twx', '<twx version=\"1.2\"><Document><Folder><name>f</name>')\n");
             return path;
         }()},
    };
    for (const Case& c : cases) {
        TwxStore store;
        TwxImporter::Opts options{Path(c.path)};
        EXPECT_FALSE(converter.importStore(options, store)) << c.label;
    }
    // A zip of resources only still gives them.
    const std::string resourcesOnly = folder_.pathOf("res.twz");
    makeZip(resourcesOnly, "    z.writestr('a.txt', 'a')\n");
    TwxStore store;
    TwxImporter::Opts options{Path(resourcesOnly)};
    // The difference from the empty package above is that there is something to give: one resource
    // is enough for success, even with no markups.
    EXPECT_TRUE(converter.importStore(options, store));
    EXPECT_TRUE(store.archive().hasResource("a.txt"));

    TwxResource garbage("not a package", "garbage");
    TwxStore other;
    // Importing from a resource takes no options that could carry a message, so the failure
    // arrives as an exception instead of false.
    EXPECT_THROW(converter.importResource(garbage, other), TwxException);
}

TEST_F(TwxTwzConverterTest, canImportJudgesByPathAndFormat) {
    TwxTwzConverter converter;
    const std::string package = pythonPackage("pkg.twz", "pkg.twx", "");
    const std::string resourcesOnly = folder_.pathOf("res.twz");
    makeZip(resourcesOnly, "    z.writestr('a.txt', 'a')\n");
    // With no path the format alone decides, in any case, and "twz" is rewritten to "TWZ". A
    // package that holds a store document is accepted even when the format says GPX, and the
    // format is corrected. One with resources only yields to a stated GPX but is accepted when no
    // format is given, and so is a path to a missing file; in both of these the format stays
    // empty.
    struct Case {
        std::string path;
        const char* format;
        bool accepted;
        const char* formatAfter;
    } cases[] = {
        {"", "twz", true, "TWZ"},
        {"", "", false, ""},
        {package, "", true, "TWZ"},
        {package, "GPX", true, "TWZ"},
        {resourcesOnly, "GPX", false, "GPX"},
        {resourcesOnly, "", true, ""},
        {folder_.pathOf("missing.twz"), "", true, ""},
    };
    for (const Case& c : cases) {
        // canImport may rewrite formatName, so each case needs options of its own.
        TwxImporter::Opts options{Path(c.path), String(c.format)};
        EXPECT_EQ(c.accepted, converter.canImport(options)) << c.path << " " << c.format;
        EXPECT_EQ(String(c.formatAfter), options.formatName) << c.path << " " << c.format;
    }
}

} // namespace
