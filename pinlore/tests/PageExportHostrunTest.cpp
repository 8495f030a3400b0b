// The page export driven by a hostrun script over geo and pinlore from one
// plug-ins folder, on a copy of the sample map with a note markup, a stamp
// and a plain square: the "Collaboration" button with a chosen manifest
// path writes sets that ogrinfo reads.
#include "pinlore/tests/HostrunSampleMap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::shellQuoted;
namespace hr = pinlore_hostrun_test;

TEST(PageExportHostrun, CollaborationButtonWritesThePageMarkupsAsShapefiles) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::writeSampleMapWith(session.folder.pathOf("map.pdf"), [](host::CosDoc cos) {
            // The three annotations cover the choice of what is exported: the note carries the
            // markup key, the stamp goes out without it, and the square without it is left out.
            const host::CosObj note = hr::sideBySideAnnot(cos, "Text", 0);
            host::cosDictPut(note, "PXRW:RovUder", host::cosNewBoolean(cos, false, true));
            host::cosDictPut(note, "Contents", host::cosNewString(cos, false, "note"));
            return std::vector<host::CosObj>{note, hr::sideBySideAnnot(cos, "Stamp", 1),
                                             hr::sideBySideAnnot(cos, "Square", 2)};
        });
        // The path is chosen before the button is pressed, because the button's command asks for
        // it while it runs. The copy is saved last, so that qpdf checks the document as the export
        // left it.
        const std::string script = session.folder.write("export.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                          "choose $SCRIPT_DIR/out/page.shm\n"
                                                                          "button PDFS:AddRovUder-Collaboration\n"
                                                                          "expect \"ran PDFS:AddRovUder-Collaboration\"\n"
                                                                          "save-as $SCRIPT_DIR/copy.pdf\n");
        // Writing a file into "out" makes the folder, which has to exist before the export puts
        // its sets there.
        session.folder.write("out/.keep", "");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);

        // The stamp becomes the point and the note the polygon. A count of 2 in the polygon set
        // would mean that the plain square was exported too.
        for (const char* set : {"page-point.shp", "page-polygon.shp"}) {
            const vantorel::testing::CommandResult read = vantorel::testing::runCommand(
                "ogrinfo -ro -al -so " + shellQuoted(session.folder.pathOf(std::string("out/") + set)) + " 2>&1");
            problems.equal(std::string("ogrinfo ") + set + "\n" + read.output, read.status, 0);
            problems.check(std::string("one feature in ") + set + "\n" + read.output,
                           read.output.find("Feature Count: 1\n") != std::string::npos);
        }
        const vantorel::testing::CommandResult check =
            vantorel::testing::runCommand("qpdf --check " + shellQuoted(session.folder.pathOf("copy.pdf")) + " 2>&1");
        problems.equal("qpdf --check\n" + check.output, check.status, 0);
        const vantorel::testing::CommandResult manifest =
            vantorel::testing::runCommand("cat -A " + shellQuoted(session.folder.pathOf("out/page.shm")));
        // Position 0 ties the match to the start of the manifest. cat -A shows a carriage return
        // as ^M and a line end as $, so CR LF endings are checked as well. The point set comes
        // first although the note was put on the page before the stamp.
        problems.check("manifest lists itself first\n" + manifest.output,
                       manifest.output.rfind("page.shm^M$\npage-point.shp^M$\n", 0) == 0);
    });
}

} // namespace
