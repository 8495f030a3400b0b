// The markup commands of the collaboration submenu driven by a hostrun
// script over geo and pinlore from one plug-ins folder, on a copy of the
// sample map with markups: the delete command through the selection dialog
// and its confirmation, then a save that qpdf accepts.
#include "plugin/tests/gui/GeoModuleSession.h"

#include "host/Atom.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "testsupport/Command.h"
#include "testsupport/PdfAnnotations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::shellQuoted;

host::CosObj commandsAnnotDict(host::CosDoc cos, const char* subtype, int index) {
    const host::CosObj dict = host::cosNewDict(cos, true);
    host::cosDictPut(dict, "Type", host::cosNewName(cos, false, host::atomFromString("Annot")));
    host::cosDictPut(dict, "Subtype", host::cosNewName(cos, false, host::atomFromString(subtype)));
    const host::CosObj rect = host::cosNewArray(cos, false);
    for (double v : {50.0 + 60 * index, 50.0, 90.0 + 60 * index, 90.0})
        host::cosArrayAppend(rect, host::cosNewReal(cos, false, v));
    host::cosDictPut(dict, "Rect", rect);
    return dict;
}

// The sample map with two markups by alice and a link on its first page.
void writeMapWithMarkupsAndLink(const std::string& path) {
    host::IFileSys& fileSys = host::defaultFileSys();
    host::Path source = host::pathFromText(fileSys, VANTOREL_SAMPLE_MAP);
    const host::PDDoc doc = host::pdDocOpen(source);
    fileSys.releasePath(source);
    const host::CosDoc cos = host::pdDocCosDoc(doc);
    const host::PDPage page = host::pdDocAcquirePage(doc, 0);
    for (int i = 0; i < 3; ++i) {
        const host::CosObj dict = commandsAnnotDict(cos, i == 2 ? "Link" : "Square", i);
        if (i < 2) {
            host::cosDictPut(dict, "T", host::cosNewString(cos, false, "alice"));
            const host::CosObj info = host::cosNewDict(cos, false);
            const std::string id = "TWXUUID-0F17E500-0000-4000-8000-00000000000" + std::to_string(i + 1);
            host::cosDictPut(info, "TWX", host::cosNewString(cos, false, id));
            host::cosDictPut(dict, "PXRW:Info", info);
        }
        host::cosDictPut(dict, "P", host::pdPageCosObj(page));
        host::pdPageAddAnnot(page, host::AnnotsEnd, host::pdAnnotFromCosObj(dict));
    }
    host::pdPageRelease(page);
    host::Path target = host::pathFromText(fileSys, path);
    host::pdDocSave(doc, target);
    fileSys.releasePath(target);
    host::pdDocClose(doc);
}

void linkPinlore(const Session& session, Problems& problems) {
    session.folder.write("plug-ins/pinlore/.keep", "");
    problems.check("pinlore linked into the plug-in folder",
                   symlink(VANTOREL_TEST_PINLORE_MODULE,
                           session.folder.pathOf("plug-ins/pinlore/pinlore.api").c_str()) == 0);
}

vantorel::testing::CommandResult runScript(const Session& session, const std::string& script) {
    return vantorel::testing::runCommand(shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                                         shellQuoted(session.pluginsFolder) + " --language en-US " +
                                         shellQuoted(script) + " 2>&1");
}

TEST(MarkupCommandsHostrun, DeleteRemovesThePageMarkupsAndTheSavedMapStaysSound) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        linkPinlore(session, problems);
        writeMapWithMarkupsAndLink(session.folder.pathOf("map.pdf"));
        const std::string script = session.folder.write(
            "commands.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                "show docs\n"
                                "expect \"3 annotations on the page\"\n"
                                "menu PXRW:KrlqDelData\n"
                                "answer OK in \"Select Annotation Types\"\n"
                                "answer Yes\n"
                                "show docs\n"
                                "expect \"needs save, 1 annotations on the page\"\n"
                                "save\n");
        const vantorel::testing::CommandResult run = runScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);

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
