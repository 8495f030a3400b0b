// The markup filter driven by a hostrun script over geo and pinlore from one
// plug-ins folder: pinlore's menu item opens the filter dialog of the front
// document, the script unchecks one author and applies, the page then shows
// that author's markups hidden without the document needing a save, and a
// copy saved afterwards keeps no Hidden bit (read by qpdf).
#include "pinlore/tests/HostrunSampleMap.h"

#include "platform/UserIdentity.h"
#include "testsupport/PdfAnnotations.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
namespace hr = pinlore_hostrun_test;

// The sample map with two markups by alice and two by bob on its first page.
void writeMapWithMarkups(const std::string& path) {
    hr::writeSampleMapWith(path, [](host::CosDoc cos) {
        const char* authors[] = {"alice", "bob", "alice", "bob"};
        std::vector<host::CosObj> markups;
        for (int i = 0; i < 4; ++i)
            markups.push_back(hr::markupAnnot(cos, authors[i], i, i + 1));
        return markups;
    });
}

TEST(PinloreFilterHostrun, AScriptHidesOneAuthorsMarkupsAndTheSavedCopyKeepsNone) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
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
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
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
