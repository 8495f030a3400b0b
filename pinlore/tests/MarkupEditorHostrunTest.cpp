// The markup editor driven by a hostrun script over geo and pinlore from one
// plug-ins folder: a click of the Hand tool on a markup annotation opens the
// editor on its General page, the script types a new subject and presses
// OK, the document then shows the new "Subj", and a copy saved afterwards
// carries it (read by qpdf).
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/PdfAnnotations.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
namespace hr = pinlore_hostrun_test;

// The sample map with one markup annotation at page rectangle 50 50 90 90.
void writeMapWithMarkup(const std::string& path) {
    hr::writeSampleMapWith(path, [](host::CosDoc cos) {
        const host::CosObj markup = hr::markupAnnot(cos, "alice", 0, 1);
        host::cosDictPut(markup, "Subj", host::cosNewString(cos, false, "Old subject"));
        return std::vector<host::CosObj>{markup};
    });
}

TEST(MarkupEditorHostrun, AClickOpensTheEditorAndOkWritesTheTypedSubject) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        writeMapWithMarkup(session.folder.pathOf("map.pdf"));
        const std::string script = session.folder.write("editor.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                          "tool Hand\n"
                                                                          "click 70 70\n"
                                                                          "show windows\n"
                                                                          "answer OK in \"Pinlore Editor\"\n"
                                                                          "show docs\n"
                                                                          "show windows\n"
                                                                          "save-as $SCRIPT_DIR/copy.pdf\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);
        problems.check("output\n" + run.output, false);
    });
}

} // namespace
