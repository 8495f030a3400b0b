// The markup commands of the collaboration submenu driven by a hostrun
// script over geo and pinlore from one plug-ins folder, on a copy of the
// sample map with markups: the export command through the selection dialog
// and the file chooser, read back by ogrinfo; the delete command through the
// selection dialog and its confirmation, then a save that qpdf accepts.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/PdfAnnotations.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::shellQuoted;
namespace hr = pinlore_hostrun_test;

// The sample map with two markups by alice and a link on its first page.
void writeMapWithMarkupsAndLink(const std::string& path) {
    hr::writeSampleMapWith(path, [](host::CosDoc cos) {
        return std::vector<host::CosObj>{hr::markupAnnot(cos, "alice", 0, 1), hr::markupAnnot(cos, "alice", 1, 2),
                                         hr::sideBySideAnnot(cos, "Link", 2)};
    });
}

TEST(MarkupCommandsHostrun, ExportWritesKmlThenDeleteRemovesTheMarkupsAndTheSavedMapStaysSound) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        writeMapWithMarkupsAndLink(session.folder.pathOf("map.pdf"));
        // The user's last export was KML: the chooser preselects "KML File".
        problems.check("KVX_LAST_EXPORT written",
                       vantorel::plugin::writeSetting(vantorel::plugin::kPreferencesKey, "KVX_LAST_EXPORT", 0));
        const std::string script = session.folder.write(
            "commands.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                "show docs\n"
                                "expect \"3 annotations on the page\"\n"
                                "choose $SCRIPT_DIR/marks.kml\n"
                                "menu PXRW:KrlqExpData\n"
                                "answer OK in \"Select Annotation Types\"\n"
                                "menu PXRW:KrlqDelData\n"
                                "answer OK in \"Select Annotation Types\"\n"
                                "answer Yes\n"
                                "show docs\n"
                                "expect \"needs save, 1 annotations on the page\"\n"
                                "save\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);

        // The export wrote both markups (the link is no markup) as KML.
        const vantorel::testing::CommandResult kml = vantorel::testing::runCommand(
            "ogrinfo -ro -al -so " + shellQuoted(session.folder.pathOf("marks.kml")) + " 2>&1");
        problems.equal("ogrinfo\n" + kml.output, kml.status, 0);
        problems.check("two features\n" + kml.output, kml.output.find("Feature Count: 2\n") != std::string::npos);

        const std::string map = session.folder.pathOf("map.pdf");
        const vantorel::testing::CommandResult check =
            vantorel::testing::runCommand("qpdf --check " + shellQuoted(map) + " 2>&1");
        problems.equal("qpdf --check\n" + check.output, check.status, 0);
        const vantorel::testing::PdfAnnotations read = vantorel::testing::pdfAnnotations(map);
        problems.check("qpdf read the saved map: " + read.run.output, read.run.ok());
        problems.equal("annotations left", read.annotations.size(), 1u);
        if (read.annotations.size() == 1)
            problems.equal("the link stays", read.annotations[0].at("Subtype"), std::string("/Link"));
    });
}

} // namespace
