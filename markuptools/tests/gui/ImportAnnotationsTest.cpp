// The import command's own steps over the GDAL-made map opened in the
// host: the file dialog, the format preference, the importers, the
// coordinate-system text, the base-map offer of a package and the failure
// boxes. The merge is replaced by a recorder, so every imported store is
// seen as the merge would get it; boxes and file dialogs are scripted.
#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "host/PDDoc.h"
#include "libacro/AVDocManager.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "markuptools/tests/support/ImportFixtures.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/NotificationsFixture.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxException.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using markuptools_test::LonLat;
using vantorel::markuptools::ImportAnnotations;
using vantorel::toolkit::String;
namespace twx = vantorel::twx;
namespace vt = vantorel::testing;

// Inside the map (UTM 33 N, 500000..506000 E, 5000000..5004000 N).
const std::vector<LonLat> kInside = {{15.01, 45.16}, {15.03, 45.17}, {15.05, 45.18}};

const char* const kAllFilters =
    "GPX Files (*.gpx)|*.gpx|KML Files (*.kml,*.kmz)|*.kml;*.kmz|Shape Files (*.shp)|*.shp|"
    "Vantorel Collaboration Files (*.twz,*.twx,*.zip)|*.twz;*.twx;*.zip";
const char* const kCollaborationFilter = "Vantorel Collaboration Files (*.twz,*.twx,*.zip)|*.twz;*.twx;*.zip";
const char* const kCannotImport = "The application cannot import without a document.\nThere is no document open, "
                                  "and there was not one found in the package to be imported.";

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the merge was handed.
struct MergeCall {
    std::string path;
    host::PDDoc document;
    int pageNumber = -1;
    int markups = 0;
    std::string coordSys;
    bool formsAsData = false;
    int mapframe = -2;
    // What the "Features" window shows, outside the page excluded: the
    // total, the included count and the lines of what the import left out.
    int total = -1;
    int included = -1;
    std::vector<std::string> leftOut;
};

class RecordingImport : public ImportAnnotations {
public:
    void mergeImportedStore(const String& path, host::PDPage page, twx::TwxStore& imported) override {
        if (path.toStdString() == throwFor)
            throw twx::TwxException(String("broken file"));
        std::unique_ptr<twx::TwixieCollection> all(imported.getAllTwixies());
        merges.push_back({path.toStdString(), host::pdPageDoc(page), host::pdPageNumber(page), int(all->count()),
                          coordSysText().toStdString(), imported.formsAsData(), mapframeIndex(), -1, -1, {}});
        setExclusionMode(vantorel::markuptools::kExcludeOutsidePage);
        countImportable(&merges.back().total, &merges.back().included);
        for (const String& line : importReport().lines())
            merges.back().leftOut.push_back(line.toStdString());
    }
    std::vector<MergeCall> merges;
    std::string throwFor;
};

class ImportCommandTest : public plugin_test::NotificationsTest {
protected:
    static void SetUpTestSuite() {
        NotificationsTest::SetUpTestSuite();
        files_ = std::make_unique<vt::TempFolder>("import-command");
        for (const auto& [name, driver] : {std::pair{"points.kml", markuptools_test::kOgrKml},
                                           std::pair{"points.gpx", markuptools_test::kOgrGpx},
                                           std::pair{"points.shp", markuptools_test::kOgrShapefile}}) {
            const vt::CommandResult made = markuptools_test::writeOgrPoints(files_->pathOf(name), driver, kInside);
            ASSERT_TRUE(made.ok()) << name << ": " << made.output << vt::missingTool("ogr2ogr");
        }
        std::string error;
        ASSERT_TRUE(markuptools_test::writeStore(*markuptools_test::pointStore(kInside), files_->pathOf("points.twx"),
                                                 error))
            << error;
    }
    static void TearDownTestSuite() {
        files_.reset();
        NotificationsTest::TearDownTestSuite();
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(NotificationsTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(vt::ensureWxStarted());
        savedLastImport_ = preferences().kvxLastImport;
        scoped_ = std::make_unique<platform::ScopedAnswerer>(answerer_);
    }
    void TearDown() override {
        scoped_.reset();
        preferences().kvxLastImport = savedLastImport_;
        NotificationsTest::TearDown();
    }

    static vantorel::plugin::UserPreferences& preferences() { return vantorel::plugin::UserPreferences::instance(); }
    static std::string file(const std::string& name) { return files_->pathOf(name); }

    // One command, run on path, destroyed; its merges.
    std::vector<MergeCall> runImport(const std::string& path = std::string(), const std::string& throwFor = {}) {
        RecordingImport command;
        command.throwFor = throwFor;
        command.runImport(String(path.c_str()));
        return command.merges;
    }

    void chooseFiles(std::vector<std::string> paths, int filterIndex) {
        platform::FileDialogAnswer answer;
        answer.accepted = true;
        answer.paths = std::move(paths);
        answer.filterIndex = filterIndex;
        answerer_.queueFileAnswer(answer);
    }

    std::vector<std::string> boxCaptions() const {
        std::vector<std::string> captions;
        for (const platform::MessageBoxRequest& box : answerer_.boxes())
            captions.push_back(box.caption);
        return captions;
    }

    platform::RecordingAnswerer answerer_;
    std::unique_ptr<platform::ScopedAnswerer> scoped_;
    int32_t savedLastImport_ = -1;
    static inline std::unique_ptr<vt::TempFolder> files_;
};

// With a document every format is offered, several files at once, starting
// on the last format used when that is one of the filters, else on the
// collaboration files. Cancel imports nothing.
TEST_F(ImportCommandTest, FileDialogWithDocumentStartsOnTheLastFormat) {
    const host::AVDoc view = openMap();
    ASSERT_TRUE(view);
    const struct {
        int32_t last;
        int filter;
    } cases[] = {{-1, 3}, {0, 0}, {2, 2}, {3, 3}, {7, 3}};
    for (const auto& c : cases) {
        answerer_.clear();
        preferences().kvxLastImport = c.last;
        EXPECT_TRUE(runImport().empty());
        ASSERT_EQ(answerer_.fileDialogs().size(), 1u);
        const platform::FileDialogRequest& request = answerer_.fileDialogs()[0];
        EXPECT_EQ(request.filterIndex, c.filter) << "KVX_LAST_IMPORT " << c.last;
        EXPECT_EQ(request.title, "Import...");
        EXPECT_EQ(request.filter, kAllFilters);
        EXPECT_EQ(request.kind, platform::FileDialogKind::OpenMultiple);
        EXPECT_TRUE(request.mustExist);
        EXPECT_TRUE(request.folder.empty() && request.fileName.empty());
    }
}

// Without a document only collaboration files are offered, one at a time,
// whatever format was used last.
TEST_F(ImportCommandTest, FileDialogWithoutDocumentOffersOnlyCollaborationFiles) {
    preferences().kvxLastImport = 1;
    EXPECT_TRUE(runImport().empty());
    ASSERT_EQ(answerer_.fileDialogs().size(), 1u);
    EXPECT_EQ(answerer_.fileDialogs()[0].filter, kCollaborationFilter);
    EXPECT_EQ(answerer_.fileDialogs()[0].filterIndex, 0);
    EXPECT_EQ(answerer_.fileDialogs()[0].kind, platform::FileDialogKind::Open);
    EXPECT_EQ(preferences().kvxLastImport, 1);
}

// Each format read by its importer into a store for the front page, in the
// file's system; the filter chosen becomes KVX_LAST_IMPORT. Forms come as
// data for collaboration files only.
TEST_F(ImportCommandTest, ChosenFilesAreImportedAndRememberTheirFormat) {
    const host::AVDoc view = openMap();
    ASSERT_TRUE(view);
    const struct {
        const char* name;
        int filter;
        bool formsAsData;
    } cases[] = {{"points.gpx", 0, false}, {"points.kml", 1, false}, {"points.shp", 2, false}, {"points.twx", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerer_.clear();
        preferences().kvxLastImport = -1;
        chooseFiles({file(c.name)}, c.filter);
        const std::vector<MergeCall> merges = runImport();
        ASSERT_EQ(merges.size(), 1u);
        EXPECT_EQ(merges[0].path, file(c.name));
        EXPECT_EQ(merges[0].document, host::avDocGetPDDoc(view));
        EXPECT_EQ(merges[0].pageNumber, 0);
        EXPECT_EQ(merges[0].markups, int(kInside.size()));
        EXPECT_EQ(merges[0].formsAsData, c.formsAsData);
        EXPECT_EQ(preferences().kvxLastImport, c.filter);
        EXPECT_TRUE(answerer_.boxes().empty()) << answerer_.boxes()[0].caption;
    }
}

// Files other readers read whole, made here: what the "Features" window
// shows of each. A MultiGeometry counts a markup per part and a LinearRing
// one; a GPX waypoint without numeric coordinates is left out and named
// below the counts; the records of a table of null shapes are markups
// without a place, all excluded; a multipatch counts a markup per patch.
TEST_F(ImportCommandTest, FeaturesOfMultiPartAndGeometryLessFiles) {
    const host::AVDoc view = openMap();
    ASSERT_TRUE(view);
    const auto at = [](const LonLat& point) {
        return std::to_string(point.first) + "," + std::to_string(point.second);
    };
    const std::string kml =
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>m</name><MultiGeometry>"
        "<Point><coordinates>" + at(kInside[0]) + "</coordinates></Point><Point><coordinates>" + at(kInside[1]) +
        "</coordinates></Point><MultiGeometry><Point><coordinates>" + at(kInside[2]) +
        "</coordinates></Point></MultiGeometry></MultiGeometry></Placemark><Placemark><name>r</name><LinearRing>"
        "<coordinates>" + at(kInside[0]) + " " + at(kInside[1]) + " " + at(kInside[2]) +
        "</coordinates></LinearRing></Placemark></Document></kml>";
    std::string gpx = "<gpx version=\"1.1\" creator=\"t\">";
    for (const LonLat& point : kInside)
        gpx += "<wpt lat=\"" + std::to_string(point.second) + "\" lon=\"" + std::to_string(point.first) + "\"/>";
    gpx += "<wpt lat=\"north\" lon=\"15\"/></gpx>";
    const auto ring = [&](const std::vector<LonLat>& points) {
        std::string text = "[";
        for (const LonLat& point : points)
            text += "[" + at(point) + ",100],";
        return text + "[" + at(points[0]) + ",100]]";
    };
    const auto shapefile = [&](const std::string& name, const std::string& geometries, const std::string& options) {
        std::string features;
        for (const std::string& geometry : {geometries, std::string("null")}) {
            if (!features.empty())
                features += ",";
            features += "{\"type\":\"Feature\",\"properties\":{\"n\":1},\"geometry\":" + geometry + "}";
        }
        const std::string json = files_->write(name + ".geojson", "{\"type\":\"FeatureCollection\",\"features\":[" +
                                                                      features + "]}");
        const vt::CommandResult made = vt::runCommand("ogr2ogr -f 'ESRI Shapefile' " + options + " " +
                                                      vt::shellQuoted(file(name + ".shp")) + " " +
                                                      vt::shellQuoted(json) + " 2>&1");
        EXPECT_TRUE(made.ok()) << made.output << vt::missingTool("ogr2ogr");
        return file(name + ".shp");
    };
    const struct {
        std::string path;
        int filter;
        int total;
        int included;
        std::vector<std::string> leftOut;
    } cases[] = {
        {files_->write("multi.kml", kml), 1, 4, 4, {}},
        {files_->write("odd.gpx", gpx), 0, 3, 3, {"1 waypoint without numeric coordinates skipped"}},
        {shapefile("table", "null", "-nlt POINT -a_srs EPSG:4326"), 2, 2, 0, {}},
        {shapefile("patches", "{\"type\":\"MultiPolygon\",\"coordinates\":[[" + ring(kInside) + "],[" +
                                  ring({kInside[2], kInside[1], kInside[0]}) + "]]}",
                   "-lco SHPT=MULTIPATCH -a_srs EPSG:4326"),
         2, 2, 2, {"1 null shape skipped"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        answerer_.clear();
        chooseFiles({c.path}, c.filter);
        const std::vector<MergeCall> merges = runImport();
        ASSERT_EQ(merges.size(), 1u);
        EXPECT_EQ(merges[0].total, c.total);
        EXPECT_EQ(merges[0].included, c.included);
        EXPECT_EQ(merges[0].leftOut, c.leftOut);
    }
}

// A file whose extension names one of the offered formats is read in that
// format, whatever filter was left selected.
TEST_F(ImportCommandTest, TheChosenFilesExtensionDecidesItsFormat) {
    const host::AVDoc view = openMap();
    ASSERT_TRUE(view);
    const struct {
        const char* name;
        int filter;
        int format;
    } cases[] = {{"points.shp", 3, 2}, {"points.gpx", 1, 0}, {"points.kml", 2, 1}, {"points.twx", 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerer_.clear();
        chooseFiles({file(c.name)}, c.filter);
        const std::vector<MergeCall> merges = runImport();
        EXPECT_TRUE(answerer_.boxes().empty()) << answerer_.boxes()[0].text;
        ASSERT_EQ(merges.size(), 1u);
        EXPECT_EQ(merges[0].markups, int(kInside.size()));
        EXPECT_EQ(preferences().kvxLastImport, c.format);
    }
}

// A file the importer of its format reads nothing from is named as a file
// not in that format, and nothing is merged; a valid file without features
// still goes to the merge with none.
TEST_F(ImportCommandTest, AFileNotInItsFormatIsNamed) {
    const host::AVDoc view = openMap();
    ASSERT_TRUE(view);
    const std::string randomBytes("\x89\x00\xff\x13garbage\x01\x02\xfe", 15);
    const struct {
        const char* name;
        std::string bytes;
        const char* format;
    } failing[] = {
        {"random.gpx", randomBytes, "GPX"},
        {"garbage.gpx",
         "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><wpt lat=\"45.1\" lon=\"15\"><name>a</wpt>\x01<<", "GPX"},
        {"random.kml", randomBytes, "KML"},
        {"broken.kml", "<?xml version=\"1.0\"?>\n<kml><Document><Placemark><name>a</name><Point><coordinates>15,4",
         "KML"},
        {"random.twz", randomBytes, "TWZ"},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        answerer_.clear();
        const std::string path = files_->write(c.name, c.bytes);
        chooseFiles({path}, 3);
        EXPECT_TRUE(runImport().empty());
        ASSERT_EQ(boxCaptions(), std::vector<std::string>{"Problem Importing"});
        const std::string expected = "The file " + path + " is not in the " + c.format + " format.";
        EXPECT_EQ(answerer_.boxes()[0].text.substr(0, expected.size()), expected) << answerer_.boxes()[0].text;
    }

    const std::pair<const char*, const char*> empty[] = {
        {"empty.gpx", "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\"></gpx>\n"},
        {"empty.kml", "<?xml version=\"1.0\"?>\n<kml><Document></Document></kml>\n"}};
    for (const auto& [name, bytes] : empty) {
        SCOPED_TRACE(name);
        answerer_.clear();
        chooseFiles({files_->write(name, bytes)}, 3);
        const std::vector<MergeCall> merges = runImport();
        EXPECT_TRUE(answerer_.boxes().empty()) << answerer_.boxes()[0].text;
        ASSERT_EQ(merges.size(), 1u);
        EXPECT_EQ(merges[0].markups, 0);
    }
}

// A given path has no format key: it is read as a collaboration file, forms
// as data. A store whose system is "EPSG:" without a code is taken as WGS 84;
// one with a code keeps it.
TEST_F(ImportCommandTest, GivenPathIsACollaborationFileAndAMissingCodeIsWgs84) {
    openMap();
    auto utm = markuptools_test::pointStore(kInside);
    utm->setDefaultCoordSys(twx::TwxCoordSys(twx::TwxCoordSys::kEpsg, String("32633")));
    std::string error;
    ASSERT_TRUE(markuptools_test::writeStore(*utm, file("utm.twx"), error)) << error;
    // The same store with the code taken out of its system element.
    std::string xml = readFile(file("utm.twx"));
    const size_t code = xml.find(">32633<");
    ASSERT_NE(code, std::string::npos) << xml;
    xml.replace(code, 7, "><");
    files_->write("bare.twx", xml);

    preferences().kvxLastImport = 0;
    std::vector<MergeCall> merges = runImport(file("utm.twx"));
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_TRUE(merges[0].formsAsData);
    EXPECT_EQ(merges[0].coordSys, "EPSG:32633");
    EXPECT_EQ(preferences().kvxLastImport, 3);
    EXPECT_TRUE(answerer_.fileDialogs().empty());

    merges = runImport(file("bare.twx"));
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0].coordSys, "EPSG:4326");
}

// Failures are the user's to read, one box each: a path that cannot be
// read, a file no importer takes, and an import that throws (the other
// files are still imported).
TEST_F(ImportCommandTest, FailuresAreReportedAndTheNextFileFollows) {
    const host::AVDoc view = openMap();
    ASSERT_TRUE(view);
    // A missing file, and a folder, which opens but cannot be read.
    for (const std::string& unreadable : {file("nowhere.twx"), files_->path()}) {
        answerer_.clear();
        EXPECT_TRUE(runImport(unreadable).empty());
        ASSERT_EQ(answerer_.boxes().size(), 1u);
        EXPECT_EQ(answerer_.boxes()[0].text,
                  unreadable + "\nYou don't have permission to open this file.\n\nContact the file owner or an "
                               "administrator to obtain permission.");
    }

    answerer_.clear();
    // Under the GPX filter only a ".gpx" file has an importer.
    chooseFiles({files_->write("notes.txt", "no markups here")}, 0);
    EXPECT_TRUE(runImport().empty());
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"Problem Importing"});

    answerer_.clear();
    chooseFiles({file("points.gpx"), file("points.kml"), file("points.twx")}, 3);
    const std::vector<MergeCall> merges = runImport(std::string(), file("points.kml"));
    ASSERT_EQ(merges.size(), 2u);
    EXPECT_EQ(merges[0].path, file("points.gpx"));
    EXPECT_EQ(merges[1].path, file("points.twx"));
    ASSERT_EQ(answerer_.boxes().size(), 1u);
    EXPECT_EQ(answerer_.boxes()[0].caption, "Cannot import");
    EXPECT_EQ(answerer_.boxes()[0].text, "ERROR: broken file\nThe application is unable to import the file.");
    EXPECT_EQ(answerer_.boxes()[0].icon, platform::BoxIcon::Error);
}

class BaseMapTest : public ImportCommandTest {
protected:
    // A package of the inside points carrying those PDFs.
    std::string package(const std::string& name, const std::vector<markuptools_test::PackagePdf>& pdfs) {
        std::string error;
        const std::string path = file(name);
        auto store = markuptools_test::pointStore(kInside);
        EXPECT_TRUE(markuptools_test::writeStore(*store, path, error, pdfs)) << error;
        return path;
    }
};

// The first PDF in store order that no markup attaches is the base map; a
// package whose only PDF is an attachment offers none. Without a base map,
// or when the user declines it, there is nothing to import into.
TEST_F(BaseMapTest, OnlyAPdfNoMarkupAttachesIsOffered) {
    const std::string both = package("both.twz", {{"a-note.pdf", mapPath(), true}, {"b-map.pdf", mapPath(), false}});
    answerer_.queueBoxAnswer(platform::BoxAnswer::No);
    EXPECT_TRUE(runImport(both).empty());
    EXPECT_EQ(boxCaptions(), (std::vector<std::string>{"PDF file found", "Cannot Import"}));
    EXPECT_EQ(answerer_.boxes()[0].buttons, platform::BoxButtons::YesNo);
    EXPECT_EQ(answerer_.boxes()[1].text, kCannotImport);
    EXPECT_EQ(answerer_.boxes()[1].icon, platform::BoxIcon::Error);

    answerer_.clear();
    const std::string attached = package("attached.twz", {{"a-note.pdf", mapPath(), true}});
    EXPECT_TRUE(runImport(attached).empty());
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"Cannot Import"});
}

// Yes: the base map is saved where the user says, opened in a window titled
// with its path, passes the commenting test (the "Text" tool is made
// current and the previous tool comes back), and its first page takes the
// markups through its preferred map frame.
TEST_F(BaseMapTest, AcceptedBaseMapIsSavedOpenedAndImportedInto) {
    const std::string path = package("map.twz", {{"a-note.pdf", mapPath(), true}, {"b-map.pdf", mapPath(), false}});
    const std::string saved = file("saved-map.pdf");
    answerer_.queueBoxAnswer(platform::BoxAnswer::Yes);
    chooseFiles({saved}, 0);
    const host::AVTool before = host::avAppGetActiveTool();
    const std::vector<MergeCall> merges = runImport(path);

    ASSERT_EQ(answerer_.fileDialogs().size(), 1u);
    const platform::FileDialogRequest& request = answerer_.fileDialogs()[0];
    EXPECT_EQ(request.kind, platform::FileDialogKind::Save);
    EXPECT_EQ(request.fileName, "b-map.pdf");
    EXPECT_EQ(request.filter, "PDF File (*.pdf)|*.pdf");
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(std::filesystem::file_size(saved), std::filesystem::file_size(mapPath()));

    const host::AVDoc view = host::avAppGetActiveDoc();
    ASSERT_TRUE(view);
    EXPECT_EQ(host::avWindowGetTitle(host::avDocGetWindow(view)), saved);
    EXPECT_EQ(host::avAppGetActiveTool(), before);
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0].document, host::avDocGetPDDoc(view));
    EXPECT_EQ(merges[0].pageNumber, 0);
    EXPECT_EQ(merges[0].mapframe, 0);
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"PDF file found"});
}

// A base map without map frames is opened, then the command ends without a
// word: nothing is merged.
TEST_F(BaseMapTest, BaseMapWithoutMapFramesEndsSilently) {
    const std::string plain = pdfgeo_test::writePdf(*files_, "plain.pdf", plugin_test::kPlainPage);
    const std::string path = package("plain.twz", {{"plain.pdf", plain, false}});
    answerer_.queueBoxAnswer(platform::BoxAnswer::Yes);
    chooseFiles({file("saved-plain.pdf")}, 0);
    EXPECT_TRUE(runImport(path).empty());
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"PDF file found"});
    ASSERT_TRUE(host::avAppGetActiveDoc());
    EXPECT_EQ(host::avWindowGetTitle(host::avDocGetWindow(host::avAppGetActiveDoc())), file("saved-plain.pdf"));
}

} // namespace
