// The markup editor driven by a hostrun script over geo and pinlore from one
// plug-ins folder: a click of the Hand tool on a markup annotation opens the
// editor on its General page, the script types a new subject and presses
// OK, the document then shows the new "Subj", and a copy saved afterwards
// carries it (read by qpdf).
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/Command.h"
#include "testsupport/PdfAnnotations.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
namespace hr = pinlore_hostrun_test;

// The current time as a PDF date in UTC, by date(1).
std::string utcPdfNow(Problems& problems) {
    const vantorel::testing::CommandResult now = vantorel::testing::runCommand("date -u +D:%Y%m%d%H%M%SZ");
    problems.check("date -u ran", now.ok());
    return now.output.substr(0, now.output.find('\n'));
}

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
        const std::string script =
            session.folder.write("editor.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                   "tool Hand\n"
                                                   "click 70 70\n"
                                                   "show windows\n"
                                                   "fill \"Pinlore Editor\" 2 New subject\n"
                                                   "answer OK in \"Pinlore Editor\"\n"
                                                   "show docs\n"
                                                   "expect \"annotation 1 subject \\\"New subject\\\"\"\n"
                                                   "save-as $SCRIPT_DIR/copy.pdf\n");
        const std::string earliest = utcPdfNow(problems);
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        const std::string latest = utcPdfNow(problems);
        problems.equal("exit status\n" + run.output, run.status, 0);
        // The click opened the editor on its General page with the markup's subject.
        const std::size_t editor = run.output.find("  window \"Pinlore Editor\"");
        const std::size_t fill = run.output.find("> fill");
        for (const char* line : {"\n    field \"Old subject\"\n", "\n    label \"Subject:\"\n"}) {
            const std::size_t at = run.output.find(line, editor);
            problems.check(std::string("editor lists ") + line + run.output,
                           editor != std::string::npos && at != std::string::npos && at < fill);
        }
        // OK hid the editor: the next listing has no editor.
        const std::size_t afterOk = run.output.find("> answer OK");
        problems.check("editor hidden after OK\n" + run.output,
                       afterOk != std::string::npos &&
                           run.output.find("window \"Pinlore Editor\"", afterOk) == std::string::npos);

        const vantorel::testing::PdfAnnotations read =
            vantorel::testing::pdfAnnotations(session.folder.pathOf("copy.pdf"));
        problems.check("qpdf read the saved copy: " + read.run.output, read.run.ok());
        problems.equal("annotations", read.annotations.size(), 1u);
        if (read.annotations.size() != 1u)
            return;
        vantorel::testing::PdfAnnotation annotation = read.annotations[0];
        problems.equal("Subj", annotation["Subj"], std::string("New subject"));
        problems.equal("markup id", annotation["PXRW:Info/TWX"],
                       std::string("TWXUUID-0F17E500-0000-4000-8000-000000000001"));
        const std::string date = annotation["M"];
        problems.check("M " + date + " between " + earliest + " and " + latest,
                       date >= earliest && date <= latest && date.size() == earliest.size());
    });
}

// Without a display there is no window to edit in: a click on a markup
// opens nothing, and the script goes on.
TEST(MarkupEditorHostrun, WithoutADisplayAClickOnAMarkupOpensNothing) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        writeMapWithMarkup(session.folder.pathOf("map.pdf"));
        const std::string script = session.folder.write("headless.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                            "tool Hand\n"
                                                                            "click 70 70\n"
                                                                            "echo went on\n"
                                                                            "expect \"went on\"\n");
        const vantorel::testing::CommandResult run =
            hr::runHostScript(session, script, "env -u DISPLAY -u WAYLAND_DISPLAY");
        problems.equal("exit status\n" + run.output, run.status, 0);
    });
}

} // namespace
