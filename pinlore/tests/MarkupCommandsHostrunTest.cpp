// The markup commands of the collaboration submenu driven by a hostrun
// script over geo and pinlore from one plug-ins folder, on a copy of the
// sample map with markups: the export command through the selection dialog
// and the file chooser, read back by ogrinfo; the delete command through the
// selection dialog and its confirmation, then a save that qpdf accepts; the
// File menu's "Save as" item on a package document, whose new package unzip
// accepts.
#include "pinlore/tests/HostrunSampleMap.h"

#include "plugin/notification/CollaborationStore.h"
#include "testsupport/PdfAnnotations.h"
#include "twx/PackageManifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::shellQuoted;
using vantorel::toolkit::String;
namespace hr = pinlore_hostrun_test;

// The sample map with two markups by alice and a link on its first page.
void writeMapWithMarkupsAndLink(const std::string& path) {
    hr::writeSampleMapWith(path, [](host::CosDoc cos) {
        return std::vector<host::CosObj>{hr::markupAnnot(cos, "alice", 0, 1), hr::markupAnnot(cos, "alice", 1, 2),
                                         hr::sideBySideAnnot(cos, "Link", 2)};
    });
}

// A package unpacked into the family's application-data folder, as the
// shell recognises it: the map with markups, a store file, the archive and
// the manifest naming them. Returns the map's path.
std::string unpackPackage(Problems& problems) {
    const std::string folder = plotwise::notification::familyAppDataFolder().toStdString() + "package/";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    problems.check("package folder made: " + folder, !made);
    const std::string pdf = folder + "map.pdf";
    writeMapWithMarkupsAndLink(pdf);
    const std::string twx = folder + "markups.twx";
    problems.check("store file written", vantorel::testing::writeFile(twx, "<twx version=\"1.0\"><Document/></twx>"));
    // The archive it was unpacked from (its content is not read here).
    problems.check("archive written", vantorel::testing::writeFile(folder + "package.twz", "archive"));
    problems.check("manifest written",
                   vantorel::twx::writePackageManifest(String(folder), String(folder + "package.twz"), String(pdf),
                                                       String(), String(twx)));
    return pdf;
}

TEST(MarkupCommandsHostrun, ExportDeleteAndSaveAsCollaborationFileRunFromTheMenus) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        writeMapWithMarkupsAndLink(session.folder.pathOf("map.pdf"));
        const std::string package = unpackPackage(problems);
        // The user's last export was KML: the chooser preselects "KML File".
        problems.check("KVX_LAST_EXPORT written",
                       vantorel::plugin::writeSetting(vantorel::plugin::kPreferencesKey, "KVX_LAST_EXPORT", 0));
        const std::string script = session.folder.write(
            "commands.hostrun", "show menus\n"
                                "expect \"&File > Save as Vanto&rel Collaboration File "
                                "(PXRW:SaveAsKvxCollaboration)\"\n"
                                "open $SCRIPT_DIR/map.pdf\n"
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
                                "save\n"
                                "close\n"
                                "open \"" + package + "\"\n"
                                "answer Cancel in Features\n"
                                "choose $SCRIPT_DIR/copy.twz\n"
                                "menu PXRW:SaveAsKvxCollaboration\n");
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

        const vantorel::testing::CommandResult zip = vantorel::testing::runCommand(
            "unzip -t " + shellQuoted(session.folder.pathOf("copy.twz")) + " 2>&1");
        problems.equal("unzip -t\n" + zip.output, zip.status, 0);
    });
}

} // namespace
