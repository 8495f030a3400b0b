// One session on a copy of the sample map driven by a hostrun script over
// geo and pinlore: four markups drawn with the markup tools and three points
// imported from a KML file that ogr2ogr wrote, then "Export Pinlores" to
// KML, shapefiles and a package. Each export holds all seven markups, as
// ogrinfo (KML, shapefiles, the package's KML copy) and the package's own
// store read them.
#include "pinlore/tests/HostrunSampleMap.h"

#include "markuptools/tests/support/ImportFixtures.h"
#include "testsupport/Command.h"
#include "testsupport/OgrInfoFeatures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace hr = pinlore_hostrun_test;
using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::CommandResult;
using vantorel::testing::ogrFeatureCount;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;

// Three points inside the sample map's neatline: the fixtures' two and UTM
// 33 N (507000, 5397000) (cs2cs).
std::vector<vantorel::testing::LonLat> threePoints() {
    std::vector<vantorel::testing::LonLat> points = markuptools_test::kTwoPointsOnSampleMap;
    points.emplace_back(15.095183, 48.725986);
    return points;
}

// The number of times part occurs in text.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(ExportAllMarkupsHostrun, DrawnAndImportedMarkupsAllGoIntoEveryExportFormat) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::copySampleMap(session, problems);
        const CommandResult made = markuptools_test::writeOgrPoints(session.folder.pathOf("points.kml"),
                                                                    markuptools_test::kOgrKml, threePoints());
        problems.check("ogr2ogr wrote the KML file\n" + made.output, made.ok());
        session.folder.write("out/shapes/.keep", "");
        const std::string exportAll = "menu PXRW:KrlqExpData\n"
                                      "answer OK in \"Select Annotation Types\"\n";
        const std::string script = session.folder.write(
            "export.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                              "button \"PDFS:AddRovUder-Add Text\"\n"
                              "click 50 250\n"
                              "button \"PDFS:AddRovUder-Add Rectangle\"\n"
                              "click 300 100\n"
                              "button \"PDFS:AddRovUder-Add Line\"\n"
                              "click 40 200\n"
                              "button \"PDFS:AddRovUder-Add Polygon\"\n"
                              "click 320 250\n"
                              "click 380 250\n"
                              "click 350 280\n"
                              "click 350 280 double\n"
                              "choose $SCRIPT_DIR/points.kml\n"
                              "menu PXRW:KrlqImportData\n"
                              "answer OK in Features\n"
                              "show docs\n"
                              "expect \"7 annotations on the page\"\n"
                              "choose $SCRIPT_DIR/out/all.kml\n" +
                                  exportAll +
                                  "choose $SCRIPT_DIR/out/shapes/all.shm\n" +
                                  exportAll +
                                  "choose $SCRIPT_DIR/out/all.twz\n" +
                                  exportAll);
        const CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);

        // The imported markups have no author: the view filter shows them all.
        problems.check("no markup hidden on the page\n" + run.output,
                       run.output.find(" hidden: ") == std::string::npos);

        const std::string package = session.folder.pathOf("out/all.twz");
        const CommandResult listed = runCommand(systemPython() + " -m zipfile -l " + shellQuoted(package) + " 2>&1");
        problems.check(systemPython() + " lists the package with its KML copy\n" + listed.output,
                       listed.ok() && listed.output.find("all.kml") != std::string::npos);
        const struct {
            const char* what;
            std::string source;
        } sources[] = {{"KML", session.folder.pathOf("out/all.kml")},
                       {"shapefiles", session.folder.pathOf("out/shapes")},
                       {"the package's KML copy", "/vsizip/{" + package + "}/all.kml"}};
        for (const auto& read : sources) {
            std::string output;
            const int features = ogrFeatureCount(read.source, output);
            problems.equal(std::string(read.what) + " read by ogrinfo\n" + output, features, 7);
        }
        const CommandResult store = runCommand("unzip -p " + shellQuoted(package) + " '*.twx' 2>&1");
        problems.equal("markups in the package's store\n" + store.output.substr(0, 3000),
                       occurrences(store.output, "<Placemark"), 7);
    });
}

} // namespace
