// A stamp placed by a hostrun script over geo and pinlore from one plug-ins
// folder: the recent list in the registry names "Witness Post" of the
// generated "Survey Marks" library, so that stamp is selected when the
// stamp menu is built; the stamp button activates the stamp tool, a click
// on the map places the stamp, and the saved copy passes qpdf --check with
// the Stamp annotation and its markup link.
#include "pinlore/tests/HostrunSampleMap.h"

#include "pinlore/RecentStamps.h"
#include "testsupport/Command.h"
#include "testsupport/PdfAnnotations.h"
#include "toolkit/RegistrySettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace hr = pinlore_hostrun_test;
using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::shellQuoted;
using vantorel::toolkit::String;

TEST(StampPlacementHostrun, TheStampButtonAndAClickPlaceTheSelectedStampAsAMarkup) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        const std::string map = session.folder.pathOf("map.pdf");
        problems.check("map copied",
                       vantorel::testing::runCommand("cp " + shellQuoted(VANTOREL_SAMPLE_MAP) + " " + shellQuoted(map))
                           .ok());
        // Stamp 2 of the catalogue: the library's third page by page order.
        problems.check("recent list written",
                       vantorel::toolkit::writeRegistryString(String("2"), String(vantorel::pinlore::kRecentStampsKey),
                                                              String("rovuder_recent1")));
        const std::string script = session.folder.write("stamp.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                         "button \"PDFS:AddRovUder-Add Stamp\"\n"
                                                                         "click 200 300\n"
                                                                         "show docs\n"
                                                                         "save-as $SCRIPT_DIR/copy.pdf\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);
        problems.check("the stamp is listed\n" + run.output,
                       run.output.find("subject \"Witness Post\"") != std::string::npos);

        const std::string copy = session.folder.pathOf("copy.pdf");
        const vantorel::testing::CommandResult check = vantorel::testing::runCommand("qpdf --check " + shellQuoted(copy) + " 2>&1");
        problems.check("qpdf --check\n" + check.output, check.ok());
        const vantorel::testing::PdfAnnotations read = vantorel::testing::pdfAnnotations(copy);
        problems.check("qpdf read the saved copy: " + read.run.output, read.run.ok());
        bool placed = false;
        for (const vantorel::testing::PdfAnnotation& annot : read.annotations)
            placed |= annot.count("Subtype") && annot.at("Subtype") == "/Stamp" && annot.count("Name") &&
                      annot.at("Name") == "/Witness" && annot.count("PXRW:Info/TWX") == 1;
        problems.check("a Witness stamp linked to its markup in the saved copy", placed);
    });
}

} // namespace
