// A measured length converted and saved in the host's program on the geo
// module, as a script drives it: `press` reaches the measure window's link,
// the saved file holds the annotation (read by qpdf), and the program ends
// cleanly after the module wrote its markup store (under the sanitizers, a
// leak fails the run).
#include "plugin/tests/gui/GeoModuleSession.h"

#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/PdfAnnotations.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using geo_module_test::inChild;
using geo_module_test::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::shellQuoted;

// A map of 600 x 400 points in UTM zone 33N, "map.pdf" in the session's folder.
void writeUtmMap(const Session& session, Problems& problems) {
    const vantorel::testing::CommandResult made = vantorel::testing::makeGeoPdf(
        session.folder.pathOf("map.pdf"),
        "-outsize 600 400 -bands 1 -a_srs EPSG:32633 -a_ullr 500000 5004000 506000 5000000", "-co DPI=72");
    problems.check("map made: " + made.output, made.ok());
}

TEST(MeasureMarkupHostrun, ConvertedLengthIsSavedFromAScript) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        session.addModule(VANTOREL_TEST_PINLORE_MODULE, "pinlore.api", problems);
        writeUtmMap(session, problems);
        const std::string script = session.folder.write("convert.hostrun",
                                                        "open $SCRIPT_DIR/map.pdf\n"
                                                        "zoom 1\n"
                                                        "button PXRW:PLOTWISE_MEASURE_Button\n"
                                                        "click 100 100\n"
                                                        "click 300 200\n"
                                                        "click 300 200 double\n"
                                                        "press \"Measure Length\" \"Convert to Pinlore\"\n"
                                                        "expect \"pressed \\\"Convert to Pinlore\\\"\"\n"
                                                        "show windows\n"
                                                        "expect \"button \\\"Convert to Pinlore\\\" insensitive\"\n"
                                                        "save-as $SCRIPT_DIR/converted.pdf\n"
                                                        "expect \"saved as converted.pdf\"\n");
        const vantorel::testing::CommandResult run = geo_module_test::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);

        const vantorel::testing::PdfAnnotations read =
            vantorel::testing::pdfAnnotations(session.folder.pathOf("converted.pdf"));
        problems.check("qpdf read the saved file: " + read.run.output, read.run.ok());
        problems.equal("annotations", read.annotations.size(), 1u);
        if (read.annotations.size() == 1) {
            vantorel::testing::PdfAnnotation annotation = read.annotations[0];
            problems.equal("Subtype", annotation["Subtype"], std::string("/PolyLine"));
            problems.equal("Vertices", annotation["Vertices"], std::string("100 100 300 200"));
            problems.check("TWX", annotation["PXRW:Info/TWX"].rfind("TWXUUID-", 0) == 0);
        }
    });
}

} // namespace

// Without a display the viewer has no windows to give the measure window:
// starting a measurement from each of its commands opens nothing, and the
// script goes on.
TEST(MeasureMarkupHostrun, WithoutADisplayMeasuringOpensNothing) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        writeUtmMap(session, problems);
        const std::string script = session.folder.write("headless.hostrun",
                                                        "open $SCRIPT_DIR/map.pdf\n"
                                                        "button PXRW:PLOTWISE_MEASURE_Button\n"
                                                        "menu PXRW:KRLQMLength\n"
                                                        "menu PXRW:KRLQMArea\n"
                                                        "menu PXRW:PLOTWISE_MEASURE_AREA_Button\n"
                                                        "click 100 100\n"
                                                        "echo went on\n"
                                                        "expect \"went on\"\n");
        const vantorel::testing::CommandResult run =
            geo_module_test::runHostScript(session, script, "env -u DISPLAY -u WAYLAND_DISPLAY");
        problems.equal("exit status\n" + run.output, run.status, 0);
    });
}
