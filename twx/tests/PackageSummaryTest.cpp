// The summary an announcement shows of a received share: its comment read
// from the start of its store, or why it cannot be read; a store past the
// size bound refused from the package's directory (or the file's size)
// before any of it is read, by the summary and by the import alike.
#include "twx/PackageSummary.h"

#include "testsupport/TempFolder.h"
#include "testsupport/ZipFixtures.h"
#include "toolkit/files/Path.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxArchive.h"
#include "twx/TwxConverter.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"
#include "twx/tests/TwxZipFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vantorel::twx {
namespace {

using toolkit::Path;
using toolkit::String;
using vantorel::testing::TempFolder;
namespace fs = std::filesystem;

class PackageSummaryTest : public ::testing::Test {
protected:
    void SetUp() override { ensureDefaultConverters(); }
    void TearDown() override {
        clearExporterRegistry();
        clearImporterRegistry();
    }

    // A store of one markup with the description.
    static std::unique_ptr<TwxStore> store(const std::string& description) {
        auto written = std::make_unique<TwxStore>();
        written->setDescription(String(description.c_str()));
        auto* twixie = new Twixie(written.get(), true);
        twixie->setName("gate");
        twixie->setGeometry(new TwxPoint(8.5, 47.25));
        written->provider().getOrCreateCollection("site")->append(twixie);
        return written;
    }

    std::string package(const std::string& name, const std::string& description) {
        const std::string path = folder_.pathOf(name);
        TwxExporter::Opts options = TwxExporter::Opts::forTarget("TWZ", String(path), Path());
        TwxTwzConverter converter;
        EXPECT_TRUE(converter.exportStore(options, *store(description))) << options.message.c_str();
        return path;
    }

    std::string document(const std::string& name, const std::string& description) {
        TwxXmlConverter converter;
        std::unique_ptr<TwxResource> written(converter.exportToResource(*store(description)));
        return folder_.write(name, std::string(reinterpret_cast<const char*>(written->data()), written->size()));
    }

    std::string zip(const std::string& name, const std::string& statements) {
        const std::string path = folder_.pathOf(name);
        testing::makeZip(path, statements);
        return path;
    }

    // What importing the package whole says: empty when it imports.
    static std::string importFailure(const std::string& path) {
        TwxStore read;
        return importInto(path, read);
    }
    static std::string importInto(const std::string& path, TwxStore& read) {
        TwxTwzConverter converter;
        TwxImporter::Opts options{Path(path)};
        return converter.importStore(options, read) ? std::string() : std::string(options.message.c_str());
    }

    // A package, whether it imports, and then its comment or the cause
    // both name.
    struct AgreementCase {
        const char* label;
        std::string path;
        bool imports;
        std::string comment;
        std::string cause;
    };

    // The summary and the import of the package agree: readable exactly
    // when it imports, with the imported store's description as comment;
    // otherwise both name the cause.
    static void expectSummaryAsImport(const std::string& path, bool imports, const std::string& comment,
                                      const std::string& cause = std::string()) {
        TwxStore read;
        const std::string imported = importInto(path, read);
        const PackageSummary summary = readPackageSummary(String(path.c_str()));
        const std::string failure = summary.failure.toStdString();
        EXPECT_EQ(imported.empty(), imports) << imported;
        EXPECT_EQ(summary.readable, imports) << failure;
        if (imports) {
            EXPECT_EQ(read.getDescription().toStdString(), comment);
            EXPECT_EQ(summary.comment.toStdString(), comment);
            return;
        }
        EXPECT_NE(failure.find(path), std::string::npos) << failure;
        EXPECT_NE(failure.find(cause), std::string::npos) << failure;
        EXPECT_NE(imported.find(cause), std::string::npos) << imported;
    }

    TempFolder folder_{"twx-summary"};
};

// The comment is the store's description, from a package or a bare store
// document. Only the store's start is read: a store broken after its
// description (which the import refuses) still shows it, and a description
// placed after the first folder is not looked for.
TEST_F(PackageSummaryTest, TheCommentComesFromTheStoresStart) {
    const std::string broken =
        zip("broken.twz", vantorel::testing::largeStoreEntry("broken.twx", 1, "Mill pond", true));
    ASSERT_FALSE(importFailure(broken).empty()) << "the whole store does not read";
    const struct {
        const char* label;
        std::string path;
        std::string comment;
    } cases[] = {
        {"package", package("survey.twz", "Mill pond, north bank"), "Mill pond, north bank"},
        {"package without description", package("plain.twz", ""), ""},
        {"bare store", document("share.twx", "sent bare"), "sent bare"},
        {"broken after the description", broken, "Mill pond"},
        {"description after the first folder",
         zip("late.twz", "    z.writestr('late.twx', '<twx><Document><Folder/><ExtendedData><SchemaData "
                         "schemaUrl=\"#twx/store/1.2\"><SimpleData name=\"description\">late</SimpleData>"
                         "</SchemaData></ExtendedData></Document></twx>')\n"),
         ""},
        {"resources only", zip("resources.twz", "    z.writestr('photo.jpg', b'x')\n"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const PackageSummary summary = readPackageSummary(String(c.path.c_str()));
        EXPECT_TRUE(summary.readable) << summary.failure.c_str();
        EXPECT_EQ(summary.comment.toStdString(), c.comment);
        EXPECT_TRUE(summary.failure.isEmpty());
    }
}

// What cannot be read says why, naming the file.
TEST_F(PackageSummaryTest, UnreadableSharesNameTheFileAndTheCause) {
    const struct {
        const char* label;
        std::string path;
        const char* cause;
    } cases[] = {
        {"missing", folder_.pathOf("missing.twz"), "cannot be read"},
        {"garbage", folder_.write("garbage.twz", "not a package"), "cannot be read"},
        {"not a store", folder_.write("other.twx", "<gpx><trk/></gpx>"), "no markup store"},
        {"malformed store", zip("bad.twz", "    z.writestr('bad.twx', '<twx><Document><Style></Document></twx>')\n"),
         "bad.twx"},
        {"entry too deep", zip("deep.twz", "    z.writestr('d/' * 40 + 'deep.twx', b'<twx/>')\n"),
         "more than 32 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const PackageSummary summary = readPackageSummary(String(c.path.c_str()));
        EXPECT_FALSE(summary.readable);
        EXPECT_TRUE(summary.comment.isEmpty());
        const std::string failure = summary.failure.toStdString();
        EXPECT_NE(failure.find(c.path), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.cause), std::string::npos) << failure;
    }
}

// A 33 MiB store of small markups (some 400 KB zipped, within the zip
// reader's bounds) is refused by its recorded size, naming size and bound,
// by the summary and by the import, before anything of it is read: a
// package whose directory only claims such a size, its data a few bytes,
// is refused for the size alike, not found damaged. A bare store past the
// bound is judged by the file's size (here a sparse file, read nowhere).
TEST_F(PackageSummaryTest, AStorePastTheBoundIsRefusedByItsSize) {
    const std::string bound = std::to_string(ZipTwxArchive::kMaxStoreSize);
    const std::string large = zip("large.twz", vantorel::testing::largeStoreEntry("large.twx", 33, "Large survey"));
    ASSERT_LT(fs::file_size(large), 1u << 20);
    const std::string claiming = zip("claims.twz", "    z.writestr('claims.twx', '<twx/>')\n");
    const auto claimed = vantorel::testing::claimEntrySizes(claiming, "claims.twx", 40u << 20, 1u << 20);
    ASSERT_TRUE(claimed.ok()) << claimed.output;
    for (const std::string& path : {large, claiming}) {
        SCOPED_TRACE(path);
        const PackageSummary summary = readPackageSummary(String(path.c_str()));
        EXPECT_FALSE(summary.readable);
        const std::string failure = summary.failure.toStdString();
        EXPECT_NE(failure.find("store holds "), std::string::npos) << failure;
        EXPECT_NE(failure.find("more than the " + bound + " a store may hold"), std::string::npos) << failure;
        EXPECT_NE(failure.find(path), std::string::npos) << failure;
        const std::string imported = importFailure(path);
        EXPECT_NE(imported.find("more than the " + bound + " a store may hold"), std::string::npos) << imported;
    }

    const std::string bare = folder_.pathOf("large.twx");
    fs::resize_file(folder_.write("large.twx", "<twx/>"), ZipTwxArchive::kMaxStoreSize + 1);
    const PackageSummary summary = readPackageSummary(String(bare.c_str()));
    EXPECT_FALSE(summary.readable);
    EXPECT_NE(summary.failure.toStdString().find(std::to_string(ZipTwxArchive::kMaxStoreSize + 1) +
                                                 " bytes, more than the " + bound),
              std::string::npos)
        << summary.failure.c_str();
}

// Store candidates found damaged only once read whole (their CRCs broken)
// are passed over by the import and the summary alike, but what is read in
// search of the store is bounded in all: 1 000 such candidates of 50 KiB
// (some 200 KB on disk, 49 MiB inflated) refuse the package once the bound
// is reached, by the summary as by the import. A few damaged candidates before
// a sound store leave it taken; with no sound store and nothing else the
// package holds nothing, for both.
TEST_F(PackageSummaryTest, DamagedStoreCandidatesAreBoundedInAllAndJudgedAsTheImportJudges) {
    const auto broken = [this](const std::string& name, const std::string& statements) {
        const std::string path = zip(name, statements);
        const auto flipped = vantorel::testing::breakEntryCrcs(path, "c");
        EXPECT_TRUE(flipped.ok()) << flipped.output;
        return path;
    };
    const std::string many = broken("many.twz", vantorel::testing::storeCandidateEntries(1000, 50));
    const std::string few = broken("few.twz", vantorel::testing::storeCandidateEntries(3, 50));
    const std::string before = broken(
        "before.twz", vantorel::testing::storeCandidateEntries(2, 50) +
                          vantorel::testing::exactStoreEntry("sound.twx", 4096, "The sound one"));
    const AgreementCase cases[] = {
        {"many damaged candidates", many, false, "", "more than the 33554432 bytes"},
        {"only damaged candidates", few, false, "", "holds neither a store nor resources"},
        {"damaged candidates before a sound store", before, true, "The sound one", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expectSummaryAsImport(c.path, c.imports, c.comment, c.cause);
    }
}

// A store is what the store readers take as one: a KML root written with a
// prefix bound to the KML namespace (`<kml:kml xmlns:kml=...>`) imports, and
// is announced with its description; a prefix bound to nothing, or a root
// no reader takes, is refused by both.
TEST_F(PackageSummaryTest, AStoreIsWhatTheStoreReadersTake) {
    // A KML store whose element names carry the prefix at each "@".
    const auto kmlStore = [](const std::string& prefix, const std::string& declaration) {
        std::string text = "<?xml version=\"1.0\"?><@kml" + declaration +
                           "><@Document><@ExtendedData><@SchemaData schemaUrl=\"#twx/store/1.2\"><@SimpleData "
                           "name=\"description\">Prefixed survey</@SimpleData></@SchemaData></@ExtendedData>"
                           "<@Placemark><@name>gate</@name><@Point><@coordinates>8.5,47.25</@coordinates></@Point>"
                           "</@Placemark></@Document></@kml>";
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + prefix.size()))
            text.replace(at, 1, prefix);
        return text;
    };
    const auto packaged = [this](const std::string& name, const std::string& text) {
        return zip(name + ".twz", "    z.writestr('" + name + ".kml', '" + text + "')\n");
    };
    const std::string bound = kmlStore("kml:", " xmlns:kml=\"http://www.opengis.net/kml/2.2\"");
    const AgreementCase cases[] = {
        {"kml: prefix", packaged("prefixed", bound), true, "Prefixed survey", ""},
        {"kml: prefix, bare", folder_.write("bare.kml", bound), true, "Prefixed survey", ""},
        {"prefix bound to nothing", packaged("unbound", kmlStore("k:", "")), false, "", "unbound.kml"},
        {"no store root", packaged("other", "<gpx><trk/></gpx>"), false, "", "other.kml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.path.size() > 4 && c.path.compare(c.path.size() - 4, 4, ".kml") == 0) {
            // A bare store document: the file import is the KML reader's.
            TwxStore read;
            TwxImporter::Opts options{Path(c.path)};
            TwxImporter* importer = findImporterForFile(options);
            ASSERT_NE(importer, nullptr);
            EXPECT_TRUE(importer->importStore(options, read)) << options.message.c_str();
            EXPECT_EQ(read.getDescription().toStdString(), c.comment);
            const PackageSummary summary = readPackageSummary(String(c.path.c_str()));
            EXPECT_TRUE(summary.readable) << summary.failure.c_str();
            EXPECT_EQ(summary.comment.toStdString(), c.comment);
            continue;
        }
        expectSummaryAsImport(c.path, c.imports, c.comment, c.cause);
    }
}

// The store bound holds to the byte, for the summary and the import alike:
// a store of exactly kMaxStoreSize bytes is taken, one byte more refuses the
// package, naming its size and the bound.
TEST_F(PackageSummaryTest, TheStoreBoundHoldsToTheByte) {
    const uint64_t bound = ZipTwxArchive::kMaxStoreSize;
    const std::string at =
        zip("at.twz", vantorel::testing::exactStoreEntry("at.twx", bound, "At the bound"));
    const std::string past =
        zip("past.twz", vantorel::testing::exactStoreEntry("past.twx", bound + 1, "Past the bound"));
    expectSummaryAsImport(at, true, "At the bound");
    expectSummaryAsImport(past, false, "",
                          "holds " + std::to_string(bound + 1) + " bytes, more than the " + std::to_string(bound) +
                              " a store may hold");
}

} // namespace
} // namespace vantorel::twx
