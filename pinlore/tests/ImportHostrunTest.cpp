// The markup import driven by a hostrun script over geo and pinlore from
// one plug-ins folder: pinlore's "Import as Pinlores" item opens the file
// dialog (the script chooses a KML file that ogr2ogr wrote from points on
// the sample map), the options dialog is answered OK, and the page then
// holds one annotation per point; the copy saved afterwards passes
// qpdf --check. A GPX file's routes, which are not imported, and its track
// of two segments, joined into one line, are counted in the options
// dialog. A map opened from an unpacked package folder imports the
// package's markups as it opens.
#include "pinlore/tests/HostrunSampleMap.h"

#include "markuptools/tests/support/ImportFixtures.h"
#include "testsupport/Command.h"
#include "testsupport/PdfAnnotations.h"
#include "twx/PackageManifest.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace hr = pinlore_hostrun_test;
using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::toolkit::String;


// The session's plug-ins with pinlore beside geo, and a copy of the sample
// map at map.
void preparePlugins(const Session& session, const std::string& map, Problems& problems) {
    hr::linkPinlore(session, problems);
    problems.check("map copied",
                   vantorel::testing::runCommand("cp " + shellQuoted(VANTOREL_SAMPLE_MAP) + " " + shellQuoted(map)).ok());
}

// The saved copy passes qpdf --check and holds that many annotations.
void checkSavedCopy(const std::string& copy, size_t annotations, Problems& problems) {
    const vantorel::testing::CommandResult check =
        vantorel::testing::runCommand("qpdf --check " + shellQuoted(copy) + " 2>&1");
    problems.check("qpdf --check\n" + check.output, check.ok());
    const vantorel::testing::PdfAnnotations read = vantorel::testing::pdfAnnotations(copy);
    problems.check("qpdf read the saved copy: " + read.run.output, read.run.ok());
    problems.equal("annotations", read.annotations.size(), annotations);
}

TEST(ImportHostrun, AChosenKmlFileBecomesOneAnnotationPerPoint) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        const std::string map = session.folder.pathOf("map.pdf");
        preparePlugins(session, map, problems);
        const vantorel::testing::CommandResult made = markuptools_test::writeOgrPoints(
            session.folder.pathOf("points.kml"), markuptools_test::kOgrKml, markuptools_test::kTwoPointsOnSampleMap);
        problems.check("ogr2ogr wrote the KML file\n" + made.output, made.ok());
        const std::string script = session.folder.write("import.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                          "choose $SCRIPT_DIR/points.kml\n"
                                                                          "menu PXRW:KrlqImportData\n"
                                                                          "answer OK in Features\n"
                                                                          "show docs\n"
                                                                          "save-as $SCRIPT_DIR/copy.pdf\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);
        problems.check("one annotation per point\n" + run.output,
                       run.output.find("2 annotations on the page") != std::string::npos);
        checkSavedCopy(session.folder.pathOf("copy.pdf"), 2, problems);
    });
}

// A GPX file on the sample map: two waypoints, two routes and a track of
// two segments.
const char* const kGpxWithRoutes = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="48.717009" lon="15.067975"><name>Well</name></wpt>
  <rte><name>Planned</name><rtept lat="48.71" lon="15.05"/><rtept lat="48.712" lon="15.055"/></rte>
  <trk><name>Ridge</name>
    <trkseg><trkpt lat="48.710" lon="15.045"/><trkpt lat="48.712" lon="15.050"/></trkseg>
    <trkseg><trkpt lat="48.713" lon="15.055"/><trkpt lat="48.715" lon="15.060"/></trkseg>
  </trk>
  <rte><rtept lat="48.709" lon="15.045"/><rtept lat="48.711" lon="15.048"/></rte>
  <wpt lat="48.708026" lon="15.040778"><name>Mill</name></wpt>
</gpx>
)";

// The "Features" window, as the viewer lists it while it is open, says what
// the import left out: for the GPX file with routes "2 routes not imported"
// and the joined track under the counts; for a KMZ file (the KML file of
// points that ogr2ogr wrote, zipped), no such line. Both files are then
// imported: the waypoints and the track, then the points.
TEST(ImportHostrun, TheFeaturesWindowCountsTheGpxRoutesAndJoinedTracksLeftOut) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        const std::string map = session.folder.pathOf("map.pdf");
        preparePlugins(session, map, problems);
        session.folder.write("routes.gpx", kGpxWithRoutes);
        const vantorel::testing::CommandResult made = markuptools_test::writeOgrPoints(
            session.folder.pathOf("points.kml"), markuptools_test::kOgrKml, markuptools_test::kTwoPointsOnSampleMap);
        problems.check("ogr2ogr wrote the KML file\n" + made.output, made.ok());
        const vantorel::testing::CommandResult zipped = vantorel::testing::runCommand(
            "cd " + shellQuoted(session.folder.pathOf("")) + " && " + systemPython() + " -m zipfile -c points.kmz points.kml 2>&1");
        problems.check(systemPython() + " zipped the KMZ file\n" + zipped.output, zipped.ok());
        const std::string script = session.folder.write("import.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                          "choose $SCRIPT_DIR/routes.gpx\n"
                                                                          "menu PXRW:KrlqImportData\n"
                                                                          "show windows\n"
                                                                          "answer OK in Features\n"
                                                                          "echo second import\n"
                                                                          "choose $SCRIPT_DIR/points.kmz\n"
                                                                          "menu PXRW:KrlqImportData\n"
                                                                          "show windows\n"
                                                                          "answer OK in Features\n"
                                                                          "show docs\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);
        const size_t next = run.output.find("> echo second import");
        problems.check("the script went on to the second file\n" + run.output, next != std::string::npos);
        const std::string first = run.output.substr(0, next);
        const std::string second = next == std::string::npos ? std::string() : run.output.substr(next);
        const size_t features = first.find("window \"Features\"");
        problems.check("the Features window of routes.gpx\n" + run.output, features != std::string::npos);
        problems.check("its routes and joined track counted under the counts\n" + run.output,
                       features != std::string::npos &&
                           first.find("label \"2 routes not imported\\n1 track with joined segments\"", features) !=
                               std::string::npos &&
                           first.find("label \"Excluded Features\"", features) <
                               first.find("label \"2 routes not imported"));
        problems.check("the Features window of points.kmz\n" + run.output,
                       second.find("window \"Features\"") != std::string::npos);
        problems.check("nothing counted as left out of points.kmz\n" + run.output,
                       second.find("not imported") == std::string::npos &&
                           second.find("joined") == std::string::npos);
        problems.check("the waypoints and the track imported, then the points\n" + run.output,
                       second.find("5 annotations on the page") != std::string::npos);
    });
}

// The folder an unpacked package lies in, below the family's application
// data: the map, the package, its markup store and the manifest naming them.
TEST(ImportHostrun, APackageMapOpenedFromItsFolderImportsThePackagesMarkups) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        const std::string folder = session.folder.pathOf("user-data/Vantorel Technologies/Vantorel Suite/shared-1");
        session.folder.write("user-data/Vantorel Technologies/Vantorel Suite/shared-1/.keep", "");
        const std::string map = folder + "/map.pdf";
        preparePlugins(session, map, problems);
        std::string error;
        auto store = markuptools_test::pointStore(markuptools_test::kTwoPointsOnSampleMap);
        for (const char* name : {"/shared.twz", "/shared.twx"}) {
            const bool written = markuptools_test::writeStore(*store, folder + name, error);
            problems.check(std::string(name) + " written: " + error, written);
        }
        problems.check("manifest written",
                       vantorel::twx::writePackageManifest(String(folder.c_str()), String((folder + "/shared.twz").c_str()),
                                                           String(map.c_str()), String(),
                                                           String((folder + "/shared.twx").c_str())));
        const std::string script = session.folder.write("package.hostrun", "open \"" + map + "\"\n"
                                                                           "answer OK in Features\n"
                                                                           "show docs\n"
                                                                           "save-as $SCRIPT_DIR/copy.pdf\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);
        problems.check("one annotation per point\n" + run.output,
                       run.output.find("2 annotations on the page") != std::string::npos);
        checkSavedCopy(session.folder.pathOf("copy.pdf"), 2, problems);
    });
}

} // namespace
