// The markup filter driven by a hostrun script over geo and pinlore from one
// plug-ins folder: pinlore's menu item opens the filter dialog of the front
// document, the script unchecks one author and applies, the page then shows
// that author's markups hidden without the document needing a save, and a
// copy saved afterwards keeps no Hidden bit (read by qpdf).
#include "plugin/tests/gui/GeoModuleSession.h"

#include "host/Atom.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "platform/UserIdentity.h"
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

host::CosObj filterMarkupDict(host::CosDoc cos, const char* author, int index) {
    const host::CosObj dict = host::cosNewDict(cos, true);
    host::cosDictPut(dict, "Type", host::cosNewName(cos, false, host::atomFromString("Annot")));
    host::cosDictPut(dict, "Subtype", host::cosNewName(cos, false, host::atomFromString("Square")));
    const host::CosObj rect = host::cosNewArray(cos, false);
    for (double v : {50.0 + 60 * index, 50.0, 90.0 + 60 * index, 90.0})
        host::cosArrayAppend(rect, host::cosNewReal(cos, false, v));
    host::cosDictPut(dict, "Rect", rect);
    host::cosDictPut(dict, "T", host::cosNewString(cos, false, author));
    const host::CosObj info = host::cosNewDict(cos, false);
    char id[64];
    std::snprintf(id, sizeof id, "TWXUUID-0F17E500-0000-4000-8000-%012d", index + 1);
    host::cosDictPut(info, "TWX", host::cosNewString(cos, false, id));
    host::cosDictPut(dict, "PXRW:Info", info);
    return dict;
}

// The sample map with two markups by alice and two by bob on its first page.
void writeMapWithMarkups(const std::string& path) {
    host::IFileSys& fileSys = host::defaultFileSys();
    host::Path source = host::pathFromText(fileSys, VANTOREL_SAMPLE_MAP);
    const host::PDDoc doc = host::pdDocOpen(source);
    fileSys.releasePath(source);
    const host::PDPage page = host::pdDocAcquirePage(doc, 0);
    const char* authors[] = {"alice", "bob", "alice", "bob"};
    for (int i = 0; i < 4; ++i) {
        const host::CosObj dict = filterMarkupDict(host::pdDocCosDoc(doc), authors[i], i);
        host::cosDictPut(dict, "P", host::pdPageCosObj(page));
        host::pdPageAddAnnot(page, host::AnnotsEnd, host::pdAnnotFromCosObj(dict));
    }
    host::pdPageRelease(page);
    host::Path target = host::pathFromText(fileSys, path);
    host::pdDocSave(doc, target);
    fileSys.releasePath(target);
    host::pdDocClose(doc);
}

TEST(PinloreFilterHostrun, AScriptHidesOneAuthorsMarkupsAndTheSavedCopyKeepsNone) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        session.folder.write("plug-ins/pinlore/.keep", "");
        problems.check("pinlore linked into the plug-in folder",
                       symlink(VANTOREL_TEST_PINLORE_MODULE,
                               session.folder.pathOf("plug-ins/pinlore/pinlore.api").c_str()) == 0);
        writeMapWithMarkups(session.folder.pathOf("map.pdf"));
        const std::string script =
            session.folder.write("filter.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                   "menu PXRW:PinloresViewFilter\n"
                                                   "show windows\n"
                                                   "answer bob in \"Pinlores View\"\n"
                                                   "answer Apply in \"Pinlores View\"\n"
                                                   "show docs\n"
                                                   "expect \"saved, 4 annotations on the page, 2 hidden: bob, bob\"\n"
                                                   "answer OK in \"Pinlores View\"\n"
                                                   "save-as $SCRIPT_DIR/copy.pdf\n");
        const vantorel::testing::CommandResult run = vantorel::testing::runCommand(
            shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " + shellQuoted(session.pluginsFolder) +
            " --language en-US " + shellQuoted(script) + " 2>&1");
        problems.equal("exit status\n" + run.output, run.status, 0);
        // A new document's filter lists its authors checked; the login
        // name, which wrote none of the markups, starts unchecked.
        problems.check("users listed\n" + run.output,
                       run.output.find("    check \"" + platform::userName() +
                                       " (mine)\" off\n    check \"alice\" on\n    check \"bob\" on\n") !=
                           std::string::npos);

        const vantorel::testing::PdfAnnotations read =
            vantorel::testing::pdfAnnotations(session.folder.pathOf("copy.pdf"));
        problems.check("qpdf read the saved copy: " + read.run.output, read.run.ok());
        problems.equal("annotations", read.annotations.size(), 4u);
        for (vantorel::testing::PdfAnnotation annotation : read.annotations) {
            const int flags = annotation.count("F") ? std::stoi(annotation["F"]) : 0;
            problems.equal("Hidden bit of " + annotation["T"], flags & 2, 0);
        }
    });
}

} // namespace
