/*
 * Drives conversion runs with fake importers and exporters, so that choosing a converter,
 * reporting errors, logging and re-projection can be checked without real file formats. A test
 * typically registers converters, builds a TwxConversion from an options record, looks at ok and
 * message, and then calls runImport or runExport on a store. The registries and the death counts
 * are shared by the whole process: the fixture empties the counts before a test and the registries
 * after it. Converters are made with new and handed to a registry, which deletes them when it is
 * cleared.
 */
#include "twx/TwxConversion.h"

#include "geokit/CoordSys.h"
#include "geokit/tests/PointOracles.h"
#include "testsupport/TempFolder.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/yanal/Point.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxException.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace vantorel::twx;
using vantorel::geokit::CoordSys;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Logger;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

namespace {

// Counts the deaths of the fake converters, by name.
std::map<std::string, int>& deaths() {
    // Kept outside the fakes because a count has to outlive the object whose destructor raises it.
    // The names serve as keys, so fakes that are to be counted apart need different names.
    static std::map<std::string, int> counts;
    return counts;
}

class FakeImporter : public TwxImporter {
public:
    // Without work, an import succeeds and leaves the store as it is.
    explicit FakeImporter(const char* format, std::function<bool(TwxStore&)> work = nullptr)
        : format_(format), work_(std::move(work)) {}
    ~FakeImporter() override { ++deaths()[format_.toStdString()]; }

    bool importStore(Opts&, TwxStore& store) override { return work_ ? work_(store) : true; }
    // Takes the options whose format name is its own, in any case.
    bool canImport(Opts& options) override { return options.formatName.toUpper() == format_; }
    String getDescription() const override { return "Fake importer"; }
    String getFormatName() const override { return format_; }

private:
    // Has to be given in upper case: canImport raises only the option's name to upper case, so a
    // fake made with "fake" as its format would match nothing.
    String format_;
    std::function<bool(TwxStore&)> work_;
};

// Takes only files that begin with its format name; its reading fails
// with a reason past that beginning.
class PickyImporter : public TwxImporter {
public:
    // Fails for any file that canImport has let through; the message left in the options is what
    // the run later adds as its reason.
    bool importStore(Opts& options, TwxStore&) override {
        options.message = "nothing after the header";
        return false;
    }
    bool canImport(Opts& options) override {
        // A file that cannot be opened or holds fewer than five bytes counts as refused. The five
        // bytes read have no closing zero, hence memcmp and not a string comparison.
        std::FILE* file = std::fopen(options.source.text().c_str(), "rb");
        char start[5] = {};
        const bool read = file && std::fread(start, 1, 5, file) == 5;
        if (file)
            std::fclose(file);
        return read && std::memcmp(start, "PICKY", 5) == 0;
    }
    String getDescription() const override { return "Picky importer"; }
    String getFormatName() const override { return "PICKY"; }
};

// What an exporter saw of one markup.
struct SeenTwixie {
    // Held by value, because a re-projecting run shows the exporter a copy of the store whose
    // markups may be gone when the test looks.
    std::vector<TwxCoord> coords;
    String srs;
};

class FakeExporter : public TwxExporter {
public:
    explicit FakeExporter(const char* format) : format_(format) {}
    ~FakeExporter() override { ++deaths()[format_.toStdString()]; }

    bool exportStore(Opts&, TwxStore& store) override {
        seen.clear();
        // getAllTwixies returns a collection that the caller has to delete.
        std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
        for (const Twixie* twixie : *all) {
            SeenTwixie& entry = seen[twixie->getId().toText().toStdString()];
            for (const TwxCoord* coord : twixie->getGeometry().coordinates())
                entry.coords.push_back(*coord);
            entry.srs = twixie->getCoordSys().toSrsText();
        }
        seenDefaultSrs = store.getCoordSys().toSrsText();
        return true;
    }
    bool canExport(Opts& options) override { return options.formatKey.toUpper() == format_; }
    String getDescription() const override { return "Fake exporter"; }
    String getFormatName() const override { return format_; }

    std::map<std::string, SeenTwixie> seen;
    String seenDefaultSrs;

private:
    String format_;
};

// Both sides, importer first.
class FakeConverter : public TwxImporter, public TwxExporter {
public:
    // One object can be reached through two base pointers, so it can sit in both registries at
    // once and must still be deleted only once.
    explicit FakeConverter(const char* format) : format_(format) {}
    ~FakeConverter() override { ++deaths()[format_.toStdString()]; }

    bool importStore(TwxImporter::Opts&, TwxStore&) override { return true; }
    bool canImport(TwxImporter::Opts& options) override { return options.formatName.toUpper() == format_; }
    bool exportStore(TwxExporter::Opts&, TwxStore&) override { return true; }
    bool canExport(TwxExporter::Opts& options) override { return options.formatKey.toUpper() == format_; }
    String getDescription() const override { return "Fake converter"; }
    String getFormatName() const override { return format_; }

private:
    String format_;
};

class TwxConversionTest : public ::testing::Test {
protected:
    void SetUp() override { deaths().clear(); }
    // Clearing the registries deletes the converters that the tests made with new, and keeps a
    // leftover one from being found by the next test's lookups.
    void TearDown() override {
        clearExporterRegistry();
        clearImporterRegistry();
    }
};

bool hasLine(const vantorel::toolkit::StringVec& lines, const std::string& part) {
    for (uint32_t i = 0; i < lines.count(); ++i) {
        if (lines[i].toStdString().find(part) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// ------------------------------------------------------------ runs: choosing

TEST_F(TwxConversionTest, ImportRunsReportUnknownFormatsAndMissingFiles) {
    TempFolder folder("twx-conversion");
    const std::string existing = folder.write("store.fake", "x");
    const std::string missing = folder.pathOf("missing.fake");
    registerImporter(new FakeImporter("FAKE"));

    struct Case {
        const char* format;
        std::string path;
        std::string message; // exactly
    };
    // The format name alone decides whether this importer is chosen, in any case of letters. A
    // missing file adds its own line to the message but does not unset the importer, so FAKE with
    // a missing path is not ok and yet runs.
    const Case cases[] = {
        {"fake", existing, ""},
        {"XYZ", existing, "There is an unknown input format: XYZ"},
        {"FAKE", missing, "The application cannot access source file: " + missing},
        {"XYZ", missing,
         "There is an unknown input format: XYZ\nThe application cannot access source file: " + missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.path);
        TwxImporter::Opts options(Path(c.path.c_str()), c.format);
        TwxConversion run(options);
        EXPECT_EQ(run.ok(), c.message.empty());
        EXPECT_EQ(run.message().toStdString(), c.message);
        TwxStore store;
        // A chosen importer runs even when the file is missing.
        EXPECT_EQ(run.runImport(store), run.importer() != nullptr);
        EXPECT_EQ(run.importer() != nullptr, String(c.format).toUpper() == "FAKE");
    }
}

// A file that the importer of the asked format refuses, or that it takes but
// reads nothing from, is named as a file not in that format.
TEST_F(TwxConversionTest, ImportRunsNameAFileThatIsNotInTheAskedFormat) {
    TempFolder folder("twx-conversion");
    registerImporter(new PickyImporter);
    const std::string garbage = folder.write("garbage.pky", "\x89\x01random bytes");
    const std::string missing = folder.pathOf("missing.pky");
    // With PickyImporter the file's content decides as well. garbage does not begin with PICKY, so
    // the run names it as not in that format; a missing file cannot be read at all, so the run
    // reports an unknown format and the missing file. The unknown-format text repeats the caller's
    // spelling, while the refusal uses the importer's own name.
    const struct {
        const char* format;
        std::string path;
        std::string message;
    } cases[] = {
        {"picky", garbage, "The file " + garbage + " is not in the PICKY format."},
        {"XYZ", garbage, "There is an unknown input format: XYZ"},
        {"picky", missing,
         "There is an unknown input format: picky\nThe application cannot access source file: " + missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.path);
        TwxImporter::Opts options(Path(c.path.c_str()), c.format);
        const TwxConversion run(options);
        EXPECT_FALSE(run.ok());
        EXPECT_EQ(run.importer(), nullptr);
        EXPECT_EQ(run.message().toStdString(), c.message);
    }

    // Exactly the five bytes that canImport looks for: the run accepts the file, and only
    // importStore then fails.
    const std::string headerOnly = folder.write("header.pky", "PICKY");
    TwxImporter::Opts options(Path(headerOnly.c_str()), "picky");
    TwxConversion run(options);
    ASSERT_TRUE(run.ok()) << run.message().toStdString();
    TwxStore store;
    EXPECT_FALSE(run.runImport(store));
    EXPECT_EQ(run.notInFormatText().toStdString(),
              "The file " + headerOnly + " is not in the PICKY format.\nnothing after the header");
    // An export run has no source file to refuse, so the text is empty.
    TwxExporter::Opts exportOptions;
    EXPECT_TRUE(TwxConversion::forExport(exportOptions).notInFormatText().isEmpty());
}

TEST_F(TwxConversionTest, ExportRunsReportUnknownFormatsAndUnreachableFolders) {
    TempFolder folder("twx-conversion");
    registerExporter(new FakeExporter("FAKE"));
    const std::string reachable = folder.pathOf("out.fake");
    const std::string unreachable = folder.pathOf("no/such/folder/out.fake");

    struct Case {
        const char* format;
        std::string target;
        std::string message;
    };
    // An unreachable target is reported by its folder, with the closing slash and without the file
    // name. The exporter is still chosen and run, as only the unknown format leaves a run here
    // without one.
    const Case cases[] = {
        {"fake", reachable, ""},
        {"xyz", reachable, "There is an unknown output format: xyz"},
        {"FAKE", unreachable, "The application cannot access destination path: " + folder.pathOf("no/such/folder/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        TwxExporter::Opts options = TwxExporter::Opts::forTarget(c.format, c.target.c_str(), Path());
        TwxConversion run = TwxConversion::forExport(options);
        EXPECT_EQ(run.message().toStdString(), c.message);
        EXPECT_EQ(run.ok(), c.message.empty());
        TwxStore store;
        EXPECT_EQ(run.runExport(store), run.exporter() != nullptr);
    }
}

// ------------------------------------------------------------ registries

TEST_F(TwxConversionTest, LookupsIgnoreCaseAndTakeTheFirstRegistered) {
    auto* first = new FakeConverter("TWX");
    auto* second = new FakeExporter("TWX");
    registerImporter(first);
    registerExporter(first);
    registerExporter(first); // the same object is registered once
    registerExporter(second);
    EXPECT_EQ(registeredExporters().count(), 2u);
    // The casts matter for an object with two bases: its importer part and its exporter part have
    // different addresses.
    EXPECT_EQ(findExporterByName("twx"), static_cast<TwxExporter*>(first));
    EXPECT_EQ(findImporterByName("Twx"), static_cast<TwxImporter*>(first));
    EXPECT_EQ(findExporterByName("KML"), nullptr);

    // The paths need not exist, because FakeConverter's canImport looks at the format name only.
    TwxImporter::Opts options(Path("/x.twx"), "twx");
    EXPECT_EQ(findImporterForFile(options), static_cast<TwxImporter*>(first));
    TwxImporter::Opts unknown(Path("/x.abc"), "abc");
    EXPECT_EQ(findImporterForFile(unknown), nullptr);
}

TEST_F(TwxConversionTest, ClearingTheRegistriesDeletesEveryConverterOnce) {
    // Whichever registry is emptied first deletes the converter that sits in both, and the other
    // must then not delete it again.
    for (const bool exportersFirst : {true, false}) {
        SCOPED_TRACE(exportersFirst ? "exporters first" : "importers first");
        deaths().clear();
        auto* both = new FakeConverter("BOTH");
        // This one and the next implement both sides but enter one registry each, so clearing that
        // registry alone has to delete them.
        auto* bothAsImporterOnly = new FakeConverter("BOTH-IMPORTER");
        auto* bothAsExporterOnly = new FakeConverter("BOTH-EXPORTER");
        registerImporter(new FakeImporter("IMPORTER"));
        registerExporter(new FakeExporter("EXPORTER"));
        registerImporter(both);
        registerExporter(both);
        registerImporter(bothAsImporterOnly);
        registerExporter(bothAsExporterOnly);
        if (exportersFirst) {
            clearExporterRegistry();
            clearImporterRegistry();
        } else {
            clearImporterRegistry();
            clearExporterRegistry();
        }
        EXPECT_EQ(registeredImporters().count(), 0u);
        EXPECT_EQ(registeredExporters().count(), 0u);
        // The whole map is compared, so a missing death, a second one or an unexpected name makes
        // the test fail.
        const std::map<std::string, int> expected = {
            {"IMPORTER", 1}, {"EXPORTER", 1}, {"BOTH", 1}, {"BOTH-IMPORTER", 1}, {"BOTH-EXPORTER", 1}};
        EXPECT_EQ(deaths(), expected);
    }
}

TEST_F(TwxConversionTest, DefaultsOfTheInterfaces) {
    // Made on the stack and never registered, since a registry would delete it.
    FakeConverter converter("X");
    TwxStore store;
    // Both bases declare getOptionsHelp, so a call without the base's name would be ambiguous.
    EXPECT_TRUE(converter.TwxImporter::getOptionsHelp().isEmpty());
    EXPECT_TRUE(converter.TwxExporter::getOptionsHelp().isEmpty());
    try {
        converter.exportToResource(store);
        ADD_FAILURE() << "exportToResource did not throw";
    } catch (const TwxException& e) {
        EXPECT_STREQ(e.what(), "Not Implemented");
    }
    TwxResource resource;
    try {
        converter.importResource(resource, store);
        ADD_FAILURE() << "importResource did not throw";
    } catch (const TwxException& e) {
        EXPECT_STREQ(e.what(), "Not implemented");
    }
}

// ------------------------------------------------------------ option records

TEST_F(TwxConversionTest, NormalizeSplitsTheTargetAndOutputPathFallsBack) {
    // Any relative path serves here: made absolute, its folder is the working directory, against
    // which the relative target and the default folder are checked. The text ends in a slash, so
    // "sub/" can be appended directly.
    const Path cwd = Path("x").absolute();
    const String cwdFolder = cwd.directory();

    // A target file: its folder, base name and extension.
    TwxExporter::Opts file = TwxExporter::Opts::forTarget("kml", "/data/out/plan.kml", Path("/docs/map.pdf"));
    EXPECT_EQ(file.folder.text(), "/data/out/");
    EXPECT_EQ(file.name, "plan");
    EXPECT_EQ(file.extension, "kml");
    EXPECT_EQ(file.targetPath, "/data/out/plan.kml");
    EXPECT_EQ(file.formats.count(), 1u);
    EXPECT_TRUE(file.formats.contains("kml"));
    // normalize twice adds the format key once.
    file.normalize();
    EXPECT_EQ(file.formats.count(), 1u);

    // A target folder: the name comes from the source document.
    TwxExporter::Opts folder = TwxExporter::Opts::forTarget("twx", "/data/out/", Path("/docs/map.pdf"));
    // The closing slash makes the target a folder, so no extension is taken from it, and the name
    // map comes from /docs/map.pdf.
    EXPECT_EQ(folder.folder.text(), "/data/out/");
    EXPECT_EQ(folder.name, "map");
    EXPECT_TRUE(folder.extension.isEmpty());

    // A relative target becomes absolute.
    TwxExporter::Opts relative = TwxExporter::Opts::forTarget("twx", "sub/plan.twx", Path());
    EXPECT_EQ(relative.folder.text(), cwdFolder + "sub/");

    TwxExporter::Opts made;
    EXPECT_EQ(made.formatKey, "twx");
    EXPECT_EQ(made.selectedCount, -1);
    EXPECT_TRUE(made.includeResources);
    EXPECT_EQ(made.encoding, 4);
    EXPECT_EQ(made.folder.text(), cwdFolder);

    struct Case {
        const char* folder;
        const char* name;
        const char* sourcePath;
        const char* extension;
        const char* fallback;
        const char* expected;
    };
    // The name falls back in steps: the options' own name, then the base name of the source path,
    // then that of the fallback, then twxstore. With no name and no source, /f/fallback.twx gives
    // /out/fallback.twx: its name is used but not its folder. An empty extension leaves the dot
    // out as well, and a folder without its closing slash is joined correctly.
    const Case cases[] = {
        {"/out", "plan", "/docs/map.pdf", "twx", "/f/fallback.twx", "/out/plan.twx"},
        {"/out/", "", "/docs/map.pdf", "twx", "/f/fallback.twx", "/out/map.twx"},
        {"/out/", "", "", "twx", "/f/fallback.twx", "/out/fallback.twx"},
        {"/out/", "", "", "twx", "", "/out/twxstore.twx"},
        {"/out/", "", "", "", "", "/out/twxstore"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TwxExporter::Opts options;
        options.folder = Path(c.folder);
        options.name = c.name;
        options.sourcePath = Path(c.sourcePath);
        options.extension = c.extension;
        EXPECT_EQ(options.outputPath(Path(c.fallback)).toStdString(), c.expected);
    }

    // With a target path: its own extension gives way to the options'.
    TwxExporter::Opts target;
    target.targetPath = "/t/plan.twz";
    target.extension = "kml";
    EXPECT_EQ(target.outputPath(Path()), "/t/plan.kml");
    // outputPath changes the record: folder held the working directory before the call and now
    // follows the target path.
    EXPECT_EQ(target.folder.text(), "/t/");
    target.extension = "";
    EXPECT_EQ(target.outputPath(Path()), "/t/plan.twz");
}

TEST_F(TwxConversionTest, ExportOptionsFromImportOptionsAndCopies) {
    TwxImporter::Opts imported(Path("/maps/site.shp"), "SHP");
    imported.encoding = 7;
    EXPECT_EQ(imported.formats.count(), 1u);
    TwxExporter::Opts options(imported);
    EXPECT_EQ(options.folder.text(), "/maps/");
    EXPECT_EQ(options.name, "site");
    // The extension comes from the path as spelled there, while the format key keeps the spelling
    // given as the format, so shp and SHP stand side by side.
    EXPECT_EQ(options.extension, "shp");
    EXPECT_EQ(options.formatKey, "SHP");
    EXPECT_EQ(options.encoding, 7);

    options.files.addText("form.pdf");
    TwxExporter::Opts copy(options);
    // Adding to the copy must leave options with one entry in each of the two lists.
    copy.files.addText("other.pdf");
    copy.formats.addText("kml");
    EXPECT_EQ(options.files.count(), 1u);
    EXPECT_EQ(options.formats.count(), 1u);
    EXPECT_EQ(copy.files.count(), 2u);
    EXPECT_NE(copy.files[0], options.files[0]); // a new list, not shared cells
    EXPECT_EQ(*copy.files[0], "form.pdf");
}

// ------------------------------------------------------------ the run's log

TEST_F(TwxConversionTest, TheRunCollectsLinesLoggedOnEveryThreadWhileItLives) {
    Logger* logger = Logger::get("Twx.Test.Conversion");
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 200;
    registerImporter(new FakeImporter("LOGGING", [&](TwxStore&) {
        // Other threads log while the importer does.
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is copied into the thread's closure because the loop goes on changing it while the
            // thread runs.
            threads.emplace_back([logger, t] {
                for (int i = 0; i < kLinesPerThread; ++i)
                    logger->error(String::format("thread %d line %d", t, i), "worker", __LINE__);
            });
        }
        for (int i = 0; i < kLinesPerThread; ++i)
            logger->error(String::format("importer line %d", i), "importStore", __LINE__);
        // Joined before the importer returns, so that the lines are complete when the test reads
        // them; a std::thread destroyed while still joinable would end the process.
        for (std::thread& thread : threads)
            thread.join();
        return true;
    }));

    // No run is alive yet, so this line is not collected. The next one, logged between
    // construction and runImport, is dropped when runImport starts.
    logger->error("before the run", "test", __LINE__);
    TwxImporter::Opts options(Path("/nowhere/file.log"), "LOGGING");
    {
        TwxConversion run(options);
        logger->error("before runImport", "test", __LINE__);
        TwxStore store;
        ASSERT_TRUE(run.runImport(store));
        const vantorel::toolkit::StringVec lines = run.logWriter().lines();
        // Four threads and the importer each log 200 lines, which makes 1000. The exact count
        // shows that none was lost when they logged at the same time.
        EXPECT_EQ(lines.count(), uint32_t((kThreads + 1) * kLinesPerThread));
        EXPECT_FALSE(hasLine(lines, "before")); // runImport emptied them
        EXPECT_TRUE(hasLine(lines, "importer line 199"));
        for (int t = 0; t < kThreads; ++t)
            EXPECT_TRUE(hasLine(lines, "thread " + std::to_string(t) + " line 199"));
    }
    // The writer left the manager with its run: logging goes on safely.
    logger->error("after the run", "test", __LINE__);
}

// ------------------------------------------------------------ re-projection

namespace {

const char* const kWgs84Proj = "+proj=longlat +datum=WGS84";

struct ReprojectionFixture {
    ReprojectionFixture() {
        utmWkt = CoordSys("EPSG:32633").toWkt();
        geographicWkt = CoordSys("EPSG:4326").toWkt();
        collection = store.provider().getOrCreateCollection("markups");
        // The store's default is UTM as well, so a test can see whether an export moves the
        // default along with the markups.
        store.setCoordSys(utmWkt);
    }

    // Takes a geometry made with new; the tests do not delete it after handing it over.
    Twixie* add(TwxGeometry* geometry, const String& srsWkt) {
        Twixie* twixie = Twixie::create(&store, true);
        twixie->setGeometry(geometry);
        twixie->setCoordSysText(srsWkt);
        collection->append(twixie);
        return twixie;
    }
    static TwxGeometry* line(const std::vector<TwxCoord>& coords) {
        auto* geometry = new TwxPolyLine();
        for (const TwxCoord& coord : coords)
            appendCoord(geometry->coordinates(), coord);
        return geometry;
    }

    String utmWkt;
    String geographicWkt;
    TwxStore store;
    // Set by the constructor from the store's provider, so it is good only while store lives.
    TwixieCollection* collection = nullptr;
};

std::vector<TwxCoord> coordsOf(const Twixie& twixie) {
    std::vector<TwxCoord> coords;
    for (const TwxCoord* coord : twixie.getGeometry().coordinates())
        coords.push_back(*coord);
    return coords;
}

// Bit for bit, NaN included.
bool sameCoords(const std::vector<TwxCoord>& a, const std::vector<TwxCoord>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Comparing the numbers with == would call NaN unequal to itself, and the markup that
        // holds a NaN has to pass as unchanged.
        if (std::memcmp(&a[i], &b[i], sizeof(TwxCoord)) != 0)
            return false;
    }
    return true;
}

} // namespace

TEST_F(TwxConversionTest, ExportToAnotherSystemWritesAReprojectedCopy) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("cs2cs")) << vantorel::testing::missingTool("cs2cs");
    TempFolder folder("twx-conversion");
    auto* exporter = new FakeExporter("FAKE");
    registerExporter(exporter);

    ReprojectionFixture fixture;
    // The NaN goes into the second coordinate of a line, after one that can be transformed, so a
    // markup left half converted would show.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Twixie* point = fixture.add(new TwxPoint(500000, 5000000, 123.5), fixture.utmWkt);
    Twixie* line = fixture.add(ReprojectionFixture::line({{350000, 6650000, 10}, {720000, 100000, -4}}), fixture.utmWkt);
    Twixie* geographic = fixture.add(new TwxPoint(15.25, 45.5, 7), fixture.geographicWkt);
    // One coordinate cannot be transformed: the whole markup stays as it is.
    Twixie* broken = fixture.add(ReprojectionFixture::line({{500000, 5000000, 1}, {nan, 5000000, 2}}), fixture.utmWkt);

    // Snapshots by id, taken before the export. They serve both for the markups that the exporter
    // should see unchanged and to show that the caller's store was left alone.
    std::map<std::string, std::vector<TwxCoord>> before;
    std::map<std::string, String> srsBefore;
    for (const Twixie* twixie : {point, line, geographic, broken}) {
        before[twixie->getId().toText().toStdString()] = coordsOf(*twixie);
        srsBefore[twixie->getId().toText().toStdString()] = twixie->coordSysRef();
    }
    const String defaultBefore = fixture.store.getCoordSys().toSrsText();
    const uint32_t systemsBefore = fixture.store.coordSystems().count();

    TwxExporter::Opts options = TwxExporter::Opts::forTarget("fake", folder.pathOf("out.fake").c_str(), Path());
    options.targetSrs = "EPSG:4326";
    TwxConversion run = TwxConversion::forExport(options);
    ASSERT_TRUE(run.ok()) << run.message().toStdString();
    ASSERT_TRUE(run.runExport(fixture.store));

    const TwxCoordSys target(fixture.geographicWkt);
    // The order here has to match results below, point first and then the two ends of the line, as
    // the two lists are compared by index.
    const std::vector<yanal::Point> utmPoints = {{500000, 5000000}, {350000, 6650000}, {720000, 100000}};
    const std::vector<yanal::Point> expected = vantorel::testing::cs2cs("EPSG:32633", kWgs84Proj, utmPoints);
    ASSERT_EQ(expected.size(), utmPoints.size());

    const auto seenOf = [&](const Twixie* twixie) -> const SeenTwixie& {
        // at throws for an id that the exporter did not see, so a missing markup ends the test.
        return exporter->seen.at(twixie->getId().toText().toStdString());
    };
    ASSERT_EQ(exporter->seen.size(), 4u);
    const SeenTwixie& seenPoint = seenOf(point);
    const SeenTwixie& seenLine = seenOf(line);
    ASSERT_EQ(seenPoint.coords.size(), 1u);
    ASSERT_EQ(seenLine.coords.size(), 2u);
    const std::vector<std::pair<TwxCoord, double>> results = {
        {seenPoint.coords[0], 123.5}, {seenLine.coords[0], 10}, {seenLine.coords[1], -4}};
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        const TwxCoord& got = results[i].first;
        // Compared as a distance on the ground, with one millimetre allowed, since two programs
        // need not round alike.
        EXPECT_LT(vantorel::testing::metresApart(yanal::Point(got.x, got.y), expected[i]), 0.001)
            << got.x << " " << got.y << " vs " << expected[i].x << " " << expected[i].y;
        EXPECT_EQ(got.z, results[i].second); // heights unchanged
    }
    // Compared as systems and not as text, because two wordings of one system can differ.
    EXPECT_TRUE(TwxCoordSys(seenPoint.srs).equals(target)) << seenPoint.srs.toStdString();
    EXPECT_TRUE(TwxCoordSys(seenLine.srs).equals(target));
    EXPECT_TRUE(TwxCoordSys(exporter->seenDefaultSrs).equals(target));

    // Already in the target: untouched.
    EXPECT_TRUE(sameCoords(seenOf(geographic).coords, before[geographic->getId().toText().toStdString()]));
    // The failed markup: its coordinates and system as they were, and logged.
    EXPECT_TRUE(sameCoords(seenOf(broken).coords, before[broken->getId().toText().toStdString()]));
    EXPECT_TRUE(TwxCoordSys(seenOf(broken).srs).equals(TwxCoordSys(fixture.utmWkt)));
    // The log names the markup that failed by its id and does not name point, which was converted.
    EXPECT_TRUE(hasLine(run.logWriter().lines(), broken->getId().toText().toStdString()));
    EXPECT_FALSE(hasLine(run.logWriter().lines(), point->getId().toText().toStdString()));

    // The caller's store is as it was.
    for (const Twixie* twixie : {point, line, geographic, broken}) {
        const std::string id = twixie->getId().toText().toStdString();
        EXPECT_TRUE(sameCoords(coordsOf(*twixie), before[id])) << id;
        EXPECT_EQ(twixie->coordSysRef(), srsBefore[id]) << id;
    }
    EXPECT_EQ(fixture.store.getCoordSys().toSrsText(), defaultBefore);
    // An unchanged count shows that the export left no additional system behind in the caller's
    // table.
    EXPECT_EQ(fixture.store.coordSystems().count(), systemsBefore);
    std::unique_ptr<TwixieCollection> all(fixture.store.getAllTwixies());
    EXPECT_EQ(all->count(), 4u);
}

TEST_F(TwxConversionTest, ASelectionLimitsTheReprojectionAndABadTargetWritesNothing) {
    auto* exporter = new FakeExporter("FAKE");
    registerExporter(exporter);
    ReprojectionFixture fixture;
    Twixie* chosen = fixture.add(new TwxPoint(500000, 5000000, 0), fixture.utmWkt);
    Twixie* other = fixture.add(new TwxPoint(500000, 5000000, 0), fixture.utmWkt);
    const TwxUuid chosenId = chosen->getId();
    // The comparer gets a null argument: it picks by a captured id.
    static const TwxUuid* wanted = nullptr;
    // The lambda captures nothing and can use wanted only because it is static. It points at a
    // local, so it is good only for the length of this test.
    wanted = &chosenId;
    const BasicTwixieComparer onlyChosen(
        [](const Twixie& twixie, const void*) { return twixie.getId().equals(*wanted); });

    TwxExporter::Opts options = TwxExporter::Opts::forTarget("fake", "/tmp/out.fake", Path());
    options.targetSrs = "EPSG:4326";
    // The options hold the address of the comparer, which therefore has to outlive the runs built
    // from them.
    options.selection = &onlyChosen;
    {
        TwxConversion run = TwxConversion::forExport(options);
        ASSERT_TRUE(run.runExport(fixture.store));
        // An easting of 500000 lies on the zone's central meridian, which for zone 33 is 33 * 6 -
        // 183 = 15 degrees, so x must come out as 15.
        EXPECT_LT(std::abs(exporter->seen.at(chosenId.toText().toStdString()).coords[0].x - 15), 1e-6);
        // The other markup still reaches the exporter with its UTM numbers: the selection limits
        // what is re-projected, not what this exporter is shown.
        EXPECT_EQ(exporter->seen.at(other->getId().toText().toStdString()).coords[0].x, 500000);
    }

    // Emptied first, so that an empty map afterwards shows that the exporter saw nothing for the
    // bad target.
    exporter->seen.clear();
    options.targetSrs = "no such system";
    TwxConversion bad = TwxConversion::forExport(options);
    EXPECT_FALSE(bad.runExport(fixture.store));
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.message(), "The target coordinate system is not valid: no such system");
    EXPECT_TRUE(exporter->seen.empty());
}
