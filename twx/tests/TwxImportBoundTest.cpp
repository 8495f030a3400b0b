// What one import of a store document may expand to: a MultiGeometry's
// parts share their placemark's texts in the store read; an import is held
// to kMaxMarkups markups and kMaxTextBytes bytes of their texts, refused
// past either before anything is read, naming the bound; and a received
// package's announcement (readPackageSummary) and its import agree on it.
#include "twx/TwxImportBound.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ZipFixtures.h"
#include "toolkit/files/Path.h"
#include "twx/PackageSummary.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxConversion.h"
#include "twx/TwxConverter.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxStore.h"
#include "twx/TwxTwzConverter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::Path;
using toolkit::String;
using vantorel::testing::TempFolder;

constexpr uint64_t kMiB = uint64_t(1) << 20;

// Letters and digits that deflate little, as a package's texts do: the
// zip reader refuses an entry that expands a hundredfold.
// digitsOnly: decimal digits alone (the fraction of a coordinate).
std::string varied(size_t bytes, uint32_t& state, bool digitsOnly = false) {
    static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text(bytes, ' ');
    for (char& c : text) {
        state = state * 1664525u + 1013904223u;
        c = kAlphabet[(state >> 24) % (digitsOnly ? 10 : 62)];
    }
    return text;
}

// A placemark with a description of descriptionBytes and a free value of
// valueBytes; its geometry a MultiGeometry of parts points, or a point
// when parts is 0. Its texts count descriptionBytes + valueBytes for each
// markup, and each point's coordinates ("1,2", or a varied pair of
// coordinateBytes when that is above 3) once.
std::string placemark(size_t descriptionBytes, int parts, size_t valueBytes = 0, size_t coordinateBytes = 3) {
    static uint32_t state = 1;
    std::string text = "<Placemark><description>" + varied(descriptionBytes, state) + "</description>";
    if (valueBytes > 0)
        text += "<ExtendedData><Data name=\"note\"><value>" + varied(valueBytes, state) +
                "</value></Data></ExtendedData>";
    const auto point = [&] {
        const std::string coordinates =
            coordinateBytes > 3 ? "1." + varied(coordinateBytes - 4, state, true) + ",2" : std::string("1,2");
        return "<Point><coordinates>" + coordinates + "</coordinates></Point>";
    };
    if (parts == 0) {
        text += point();
    } else {
        text += "<MultiGeometry>";
        for (int i = 0; i < parts; ++i)
            text += point();
        text += "</MultiGeometry>";
    }
    return text + "</Placemark>";
}

std::string kmlDocument(const std::string& placemarks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>" +
           placemarks + "</Document></kml>";
}

std::string twxDocument(const std::string& placemarks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><twx><Document><Folder>" + placemarks +
           "</Folder></Document></twx>";
}

// A document of exactly kMaxTextBytes + over bytes of texts in 64
// markups: 63 parts of a placemark with a 1 MiB description, and one more
// placemark that makes up the rest.
std::string textBoundPlacemarks(uint64_t over) {
    const uint64_t parts = 63;
    const uint64_t rest = TwxImportBound::kMaxTextBytes - parts * kMiB - (parts + 1) * 3 + over;
    return placemark(kMiB, int(parts)) + placemark(size_t(rest), 0);
}

// A document of exactly kMaxMarkups + over markups: placemarks of 1 000
// points, then single points.
std::string markupBoundPlacemarks(uint64_t over) {
    const uint64_t markups = TwxImportBound::kMaxMarkups + over;
    std::string text;
    for (uint64_t i = 0; i < markups / 1000; ++i)
        text += placemark(0, 1000, 0, 8);
    for (uint64_t i = 0; i < markups % 1000; ++i)
        text += placemark(0, 0, 0, 8);
    return text;
}

struct ImportResult {
    bool read = false;
    std::string message;
    // What the person is told when nothing was read (the import's box).
    std::string told;
    size_t markups = 0;
};

// The file imported as the viewer imports it: a conversion run that picks
// the importer by the file.
ImportResult importDirectly(const std::string& path, TwxStore& store) {
    ensureDefaultConverters();
    TwxImporter::Opts options{Path(path)};
    TwxConversion run(options);
    ImportResult result;
    result.read = run.ok() && run.runImport(store);
    result.message = options.message.toStdString();
    result.told = run.notInFormatText().toStdString();
    const std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
    result.markups = all->count();
    return result;
}

class TwxImportBoundTest : public ::testing::Test {
protected:
    void SetUp() override { ensureDefaultConverters(); }
    void TearDown() override {
        clearExporterRegistry();
        clearImporterRegistry();
    }

    // The document packed as the store of a package.
    std::string package(const std::string& name, const std::string& documentName, const std::string& document) {
        const std::string source = folder_.write(name + ".source", document);
        const std::string path = folder_.pathOf(name);
        const auto made =
            vantorel::testing::writeZipWithPython(path, "    z.write('" + source + "', '" + documentName + "')\n");
        EXPECT_TRUE(made.ok()) << made.output;
        return path;
    }

    TempFolder folder_{"twx-import-bound"};
};

// The parts of a MultiGeometry are markups of their own (own id and
// geometry, the placemark's coordinate-system reference), and all of them
// hold the one description and value the placemark was read with: the
// store holds its 1 MiB once, however many parts carry it. TWX and KML
// documents, read directly and out of a package.
TEST_F(TwxImportBoundTest, MultiGeometryPartsShareTheirPlacemarksTexts) {
    const std::string placemarks = placemark(kMiB, 40, 4096) + placemark(10, 2);
    const struct {
        const char* label;
        std::string path;
        bool packaged;
    } cases[] = {
        {"KML", folder_.write("parts.kml", kmlDocument(placemarks)), false},
        {"TWX", folder_.write("parts.twx", twxDocument(placemarks)), false},
        {"package", package("parts.twz", "parts.twx", twxDocument(placemarks)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TwxStore store;
        if (c.packaged) {
            TwxTwzConverter converter;
            TwxImporter::Opts options{Path(c.path)};
            ASSERT_TRUE(converter.importStore(options, store)) << options.message.c_str();
        } else {
            const ImportResult read = importDirectly(c.path, store);
            ASSERT_TRUE(read.read) << read.message;
        }
        const std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
        ASSERT_EQ(all->count(), 42u);
        const Twixie& first = *all->itemAt(0);
        ASSERT_EQ(first.getDescription().length(), kMiB);
        const String firstNote = first.findValue(String("note"));
        ASSERT_EQ(firstNote.length(), 4096u);
        // Counted rather than asserted part by part: one line says it all.
        uint32_t sharingDescription = 0, sharingValue = 0, ownIds = 0, sameSystem = 0, points = 0;
        for (uint32_t i = 0; i < 40; ++i) {
            const Twixie& part = *all->itemAt(i);
            sharingDescription += part.getDescription().c_str() == first.getDescription().c_str();
            sharingValue += part.findValue(String("note")).c_str() == firstNote.c_str();
            ownIds += i == 0 || !part.getId().equals(first.getId());
            sameSystem += part.coordSysRef() == first.coordSysRef();
            points += part.geometry() && part.geometry()->kind() == TwxGeometry::kPoint;
        }
        EXPECT_EQ(sharingDescription, 40u) << "parts holding the one description";
        EXPECT_EQ(sharingValue, 40u) << "parts holding the one value";
        EXPECT_EQ(ownIds, 40u) << "parts with an id of their own";
        EXPECT_EQ(sameSystem, 40u) << "parts naming the placemark's coordinate system";
        EXPECT_EQ(points, 40u) << "parts with their point";
    }
}

// Each bound at its value imports; one past it is refused before anything
// is read, the refusal naming the bound: directly (KML and TWX) and as a
// received package, whose announcement says what its import says.
TEST_F(TwxImportBoundTest, AnImportIsHeldToTheBoundsAtTheirValueAndRefusedOnePast) {
    const std::string textBound = std::to_string(TwxImportBound::kMaxTextBytes) + " bytes (64 MiB)";
    const std::string markupBound = "at most " + std::to_string(TwxImportBound::kMaxMarkups);
    const struct {
        const char* label;
        std::string placemarks;
        size_t markups;
        bool refused;
        std::string bound;
    } cases[] = {
        {"texts at the bound", textBoundPlacemarks(0), 64, false, ""},
        {"texts one past", textBoundPlacemarks(1), 64, true, textBound},
        {"markups at the bound", markupBoundPlacemarks(0), TwxImportBound::kMaxMarkups, false, ""},
        {"markups one past", markupBoundPlacemarks(1), TwxImportBound::kMaxMarkups + 1, true, markupBound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* extension : {".kml", ".twx"}) {
            SCOPED_TRACE(extension);
            const std::string text =
                std::string(extension) == ".kml" ? kmlDocument(c.placemarks) : twxDocument(c.placemarks);
            const std::string path = folder_.write(std::string("bound") + extension, text);
            TwxStore store;
            const ImportResult read = importDirectly(path, store);
            EXPECT_EQ(read.read, !c.refused) << read.message;
            EXPECT_EQ(read.markups, c.refused ? 0 : c.markups);
            if (c.refused) {
                EXPECT_NE(read.message.find(c.bound), std::string::npos) << read.message;
                EXPECT_NE(read.message.find(path), std::string::npos) << read.message;
                EXPECT_TRUE(store.isBlank());
                // The file is in its format: the person is told the bound alone.
                EXPECT_EQ(read.told, read.message);
            }
        }

        const std::string shared = package("bound.twz", "bound.twx", twxDocument(c.placemarks));
        const PackageSummary summary = readPackageSummary(String(shared.c_str()));
        TwxStore store;
        TwxTwzConverter converter;
        TwxImporter::Opts options{Path(shared)};
        const bool imported = converter.importStore(options, store);
        EXPECT_EQ(summary.readable, !c.refused) << summary.failure.c_str();
        EXPECT_EQ(imported, !c.refused) << options.message.c_str();
        EXPECT_EQ(options.refused, c.refused);
        if (c.refused) {
            EXPECT_EQ(summary.failure, options.message) << "the announcement says what the import says";
            EXPECT_NE(summary.failure.toStdString().find(c.bound), std::string::npos) << summary.failure.c_str();
            EXPECT_NE(summary.failure.toStdString().find(shared), std::string::npos) << summary.failure.c_str();
        } else {
            const std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
            EXPECT_EQ(all->count(), c.markups);
        }
    }
}

// A bare store document shared as it is: announced as its direct import
// judges it.
TEST_F(TwxImportBoundTest, ABareStoreIsAnnouncedAsItsImportJudgesIt) {
    for (const uint64_t over : {0, 1}) {
        SCOPED_TRACE(over);
        const std::string path = folder_.write("bare.kml", kmlDocument(textBoundPlacemarks(over)));
        const PackageSummary summary = readPackageSummary(String(path.c_str()));
        TwxStore store;
        const ImportResult read = importDirectly(path, store);
        EXPECT_EQ(summary.readable, over == 0) << summary.failure.c_str();
        EXPECT_EQ(read.read, over == 0) << read.message;
        if (over) {
            EXPECT_NE(read.message.find(summary.failure.toStdString()), std::string::npos)
                << read.message << "\n" << summary.failure.c_str();
        }
    }
}

// Peak memory (kilobytes) the body adds in a child process, and its time.
struct ChildCost {
    int status = -1;
    long addedKb = 0;
    double seconds = 0;
};

ChildCost costInChild(const std::function<bool()>& body, const std::string& costFile) {
    const int status = vantorel::testing::runInChild({}, [&] {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = body();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        if (FILE* out = std::fopen(costFile.c_str(), "w")) {
            std::fprintf(out, "%ld %f\n", after.ru_maxrss - before.ru_maxrss, seconds);
            std::fclose(out);
        }
        return ok ? 0 : 1;
    });
    ChildCost cost;
    cost.status = status;
    if (FILE* in = std::fopen(costFile.c_str(), "r")) {
        if (std::fscanf(in, "%ld %lf", &cost.addedKb, &cost.seconds) != 2)
            cost.addedKb = -1;
        std::fclose(in);
    }
    return cost;
}

// The worst placemark of a 1.07 MB file: a 1 MiB description over 1 000
// points, a gigabyte of texts once every part holds its own. Its direct
// import and its import as a received package are refused, naming the
// bound, in a small part of the memory one copy per part took, and in
// about the time a placemark of 10 such parts takes: the cost no longer
// grows with the parts.
TEST_F(TwxImportBoundTest, TheWorstMultiGeometryIsRefusedInBoundedTimeAndMemory) {
    const std::string many = folder_.write("many.kml", kmlDocument(placemark(kMiB, 1000)));
    const std::string few = folder_.write("few.kml", kmlDocument(placemark(kMiB, 10)));
    ASSERT_GT(std::filesystem::file_size(many), 1070000u);
    const std::string manyPackage = package("many.twz", "many.kml", kmlDocument(placemark(kMiB, 1000)));
    const std::string bound = std::to_string(TwxImportBound::kMaxTextBytes) + " bytes (64 MiB)";

    const ChildCost direct = costInChild(
        [&] {
            TwxStore store;
            const ImportResult read = importDirectly(many, store);
            return !read.read && read.message.find(bound) != std::string::npos;
        },
        folder_.pathOf("direct.cost"));
    const ChildCost packaged = costInChild(
        [&] {
            TwxStore store;
            TwxTwzConverter converter;
            TwxImporter::Opts options{Path(manyPackage)};
            return !converter.importStore(options, store) &&
                   options.message.toStdString().find(bound) != std::string::npos;
        },
        folder_.pathOf("package.cost"));
    const ChildCost small = costInChild(
        [&] {
            TwxStore store;
            return importDirectly(few, store).read;
        },
        folder_.pathOf("few.cost"));
    EXPECT_EQ(direct.status, 0) << "the direct import is refused, naming the bound";
    EXPECT_EQ(packaged.status, 0) << "the package import is refused, naming the bound";
    EXPECT_EQ(small.status, 0) << "ten parts import";
    std::printf("peak memory added: direct %ld KiB, package %ld KiB; seconds: direct %.3f, package %.3f, ten "
                "parts %.3f\n",
                direct.addedKb, packaged.addedKb, direct.seconds, packaged.seconds, small.seconds);
    for (const ChildCost* cost : {&direct, &packaged}) {
        // One copy per part took a gigabyte and more.
        EXPECT_GE(cost->addedKb, 0);
        EXPECT_LT(cost->addedKb, 128 * 1024) << "peak memory added, KiB";
        // Generous: a loaded sanitizer build; one copy per part took a
        // hundred times as long.
        EXPECT_LT(cost->seconds, 10 * small.seconds + 2.0) << "seconds; ten parts took " << small.seconds;
    }
}

} // namespace
} // namespace vantorel::twx
