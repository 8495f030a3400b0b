// Stamps placed by a hostrun script over geo and pinlore from one plug-ins
// folder, on a copy of the sample map with the stamp libraries the build
// generates: choosing "Bench Mark" in the stamp button's menu makes the
// stamp tool active and a click places the stamp; the stamp button then
// activates the tool again (armed as the markup tools are) and a second
// click places another. The page lists both, "Recent" names the stamp, and
// the saved copy passes qpdf --check with each Stamp linked to its markup.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/Command.h"
#include "testsupport/PdfAnnotations.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace hr = pinlore_hostrun_test;
using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::shellQuoted;

bool shows(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(StampPlacementHostrun, AStampChosenInTheMenuAndTheStampButtonPlaceStampMarkups) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::copySampleMap(session, problems);
        const std::string script = session.folder.write("stamp.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                         "menu PDFS:Stamp:Benchmark\n"
                                                                         "click 200 300\n"
                                                                         "button \"PDFS:AddRovUder-Add Stamp\"\n"
                                                                         "click 300 300\n"
                                                                         "show docs\n"
                                                                         "show menus\n"
                                                                         "save-as $SCRIPT_DIR/copy.pdf\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);
        problems.check("both stamps listed\n" + run.output,
                       shows(run.output, "annotation 1 subject \"Bench Mark\"") &&
                           shows(run.output, "annotation 2 subject \"Bench Mark\""));
        problems.check("Recent names the stamp\n" + run.output,
                       shows(run.output, "Survey Marks: Bench Mark (PXRW:AddRovUder_recent0)"));

        const std::string copy = session.folder.pathOf("copy.pdf");
        const vantorel::testing::CommandResult check =
            vantorel::testing::runCommand("qpdf --check " + shellQuoted(copy) + " 2>&1");
        problems.check("qpdf --check\n" + check.output, check.ok());
        const vantorel::testing::PdfAnnotations read = vantorel::testing::pdfAnnotations(copy);
        problems.check("qpdf read the saved copy: " + read.run.output, read.run.ok());
        int linkedStamps = 0;
        for (const vantorel::testing::PdfAnnotation& annot : read.annotations)
            linkedStamps += annot.count("Subtype") && annot.at("Subtype") == "/Stamp" && annot.count("Name") &&
                            annot.at("Name") == "/Benchmark" && annot.count("PXRW:Info/TWX") == 1;
        problems.equal("Bench Mark stamps linked to their markups in the saved copy", linkedStamps, 2);
    });
}

// A measurement is on, its vertices clicked, when a stamp is chosen: in the
// stamp button's menu (the measurement started with the GeoMeasure button),
// then with the stamp button (a second one, started from the GeoTool's
// GeoInfo menu).
// Each choice ends the measurement (the GeoMeasure button is no longer
// marked) and makes the next click place a stamp, not a vertex. Each stamp
// markup is named after the stamp, as the exported KML shows.
TEST(StampPlacementHostrun, ChoosingAStampEndsTheMeasurementAndNamesTheStamp) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::copySampleMap(session, problems);
        const std::string vertices = "click 100 100\n"
                                     "click 200 100\n"
                                     "show toolbar\n";
        const std::string script = session.folder.write(
            "stamp.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                 "button PXRW:PLOTWISE_MEASURE_Button\n" +
                                 vertices +
                                 "menu PDFS:Stamp:Benchmark\n"
                                 "expect \"tool PDFS:GeoStamp\"\n"
                                 "show toolbar\n"
                                 "click 250 200\n"
                                 "show docs\n"
                                 "expect \"annotation 1 subject \\\"Bench Mark\\\"\"\n"
                                 "tool Pxrw:GeoDisplayTool\n"
                                 "popup-answer \"Measure Length\"\n"
                                 "right-click 150 150\n"
                                 "expect \"answered Measure Length\"\n" +
                                 vertices +
                                 "button \"PDFS:AddRovUder-Add Stamp\"\n"
                                 "show toolbar\n"
                                 "click 250 100\n"
                                 "show docs\n"
                                 "expect \"annotation 2 subject \\\"Bench Mark\\\"\"\n"
                                 "choose $SCRIPT_DIR/stamps.kml\n"
                                 "menu PXRW:KrlqExpData\n"
                                 "answer OK in \"Select Annotation Types\"\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);
        // The toolbar shows the button marked while each measurement runs,
        // and not after the stamp is chosen.
        std::size_t marked = 0;
        for (std::size_t at = run.output.find("GeoMeasure\": enabled, marked"); at != std::string::npos;
             at = run.output.find("GeoMeasure\": enabled, marked", at + 1))
            ++marked;
        problems.equal("measurements shown running\n" + run.output, marked, std::size_t(2));

        const vantorel::testing::CommandResult kml = vantorel::testing::runCommand(
            "ogrinfo -ro -al " + shellQuoted(session.folder.pathOf("stamps.kml")) + " 2>&1");
        problems.equal("ogrinfo\n" + kml.output, kml.status, 0);
        std::size_t named = 0;
        for (std::size_t at = kml.output.find("Name (String) = Bench Mark\n"); at != std::string::npos;
             at = kml.output.find("Name (String) = Bench Mark\n", at + 1))
            ++named;
        problems.equal("stamps named after the stamp\n" + kml.output, named, std::size_t(2));
    });
}

} // namespace
