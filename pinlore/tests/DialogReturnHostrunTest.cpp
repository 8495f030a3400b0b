// Return in a plug-in dialog, pressed by a person at the display (xdotool's
// keys, no script answering the dialog): the viewer over geo and pinlore on
// a copy of the sample map, the dialog opened by the script's last command
// and left to the person by `interact`. The focus starts on a check box in
// both dialogs; Return presses OK instead of toggling the box:
//   - the GeoTool's first-use box closes, and "Do not show this again"
//     stayed unticked: the next press of the GeoTool button shows it again;
//   - "Select Annotation Types" closes with "Pinlores" still ticked: the
//     export writes the drawn rectangle, which ogrinfo counts.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/Command.h"
#include "testsupport/RunningCommand.h"
#include "testsupport/XWindows.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
namespace vt = vantorel::testing;

const char* const kHandedOver = "the session is the person's";

// The viewer started on the script, its session then the person's.
vt::RunningCommand viewer(const Session& session, const std::string& script) {
    return vt::RunningCommand("exec " + vt::shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                              vt::shellQuoted(session.pluginsFolder) + " --language en-US " + vt::shellQuoted(script));
}

// Waits for the viewer's next modal run (from `from` in its output) and its
// window of that title, gives it the keyboard with a click beside its
// controls and presses Return; answers whether the window showed and then
// went. Nothing else touches the dialog.
bool returnClosesWindow(Problems& problems, vt::RunningCommand& run, std::size_t from, const std::string& title) {
    problems.check(title + ": a modal run began\n" + run.output(), run.readUntil("modal begin", from));
    const int pid = run.pid();
    const unsigned long dialog = vt::xWaitForWindowOf(pid, title, true);
    problems.check(title + " shown", dialog != 0);
    if (!dialog)
        return false;
    vt::runCommand("xdotool mousemove --window " + std::to_string(dialog) + " 3 3 click 1 key Return");
    const bool closed = vt::xWaitForWindowOf(pid, title, false) != 0;
    problems.check(title + " closed by Return", closed);
    return closed;
}

// Closes the viewer's windows as a person does, or ends the program when a
// dialog still keeps it; then the exit status is checked. A map with
// unsaved changes is asked about first: the person answers Don't Save
// (Alt+N; the box has the keyboard).
void endViewer(Problems& problems, vt::RunningCommand& run, bool dialogsClosed, bool unsaved = false) {
    if (!dialogsClosed) {
        kill(run.pid(), SIGTERM);
        return;
    }
    for (unsigned long window : vt::xVisibleWindowsOf(run.pid()))
        if (vt::xWindowName(window) == "map.pdf")
            vt::runCommand("xdotool windowclose " + std::to_string(window));
    if (unsaved) {
        const bool asked = vt::xWaitForWindowOf(run.pid(), "Save Changes", true) != 0;
        problems.check("asked about the unsaved changes\n" + run.output(), asked);
        if (asked)
            vt::runCommand("xdotool key alt+n");
    }
    problems.equal("exit status\n" + run.output(), run.finish(), 0);
}

// The toolbar button's middle as `show screen` lists it ("    NAME ...: enabled at X Y W H").
std::string buttonCentre(const std::string& output, const std::string& name) {
    const std::string line = vt::restOfLine(output, "    " + name);
    const std::size_t at = line.find(" at ");
    int x = 0, y = 0, width = 0, height = 0;
    if (at != std::string::npos)
        std::istringstream(line.substr(at + 4)) >> x >> y >> width >> height;
    return width > 0 ? std::to_string(x + width / 2) + " " + std::to_string(y + height / 2) : std::string();
}

TEST(DialogReturnHostrun, ReturnClosesTheGeoToolBoxWithoutTickingItsCheckBox) {
    ASSERT_TRUE(vt::toolAvailable("xdotool")) << vt::missingTool("xdotool");
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        pinlore_hostrun_test::linkPinlore(session, problems);
        pinlore_hostrun_test::copySampleMap(session, problems);
        const std::string script = session.folder.write("geotool.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                          "show screen\n"
                                                                          "button PXRW:GeoTool\n"
                                                                          "interact\n");
        vt::RunningCommand run = viewer(session, script);
        problems.check("the screen listed\n" + run.output(), run.readUntil("page view at "));
        bool closed = returnClosesWindow(problems, run, 0, "GeoTool");
        problems.check("handed to the person after the box\n" + run.output(), closed && run.readUntil(kHandedOver));
        problems.check("the tool is on\n" + run.output(), run.readUntil("ran PXRW:GeoTool"));
        if (closed) {
            // The hint stays on: the next press shows the box again.
            const std::string button = buttonCentre(run.output(), "PXRW:GeoTool");
            problems.check("GeoTool button on screen\n" + run.output(), !button.empty());
            const std::size_t pressed = run.output().size();
            vt::runCommand("xdotool mousemove " + button + " click 1");
            closed = returnClosesWindow(problems, run, pressed, "GeoTool");
        }
        endViewer(problems, run, closed);
    });
}

TEST(DialogReturnHostrun, ReturnInSelectAnnotationTypesExportsWithPinloresTicked) {
    ASSERT_TRUE(vt::toolAvailable("xdotool")) << vt::missingTool("xdotool");
    ASSERT_TRUE(vt::toolAvailable("ogrinfo")) << vt::missingTool("ogrinfo");
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        pinlore_hostrun_test::linkPinlore(session, problems);
        pinlore_hostrun_test::copySampleMap(session, problems);
        // The export's file dialog is answered by the script; the dialog
        // of the types is the person's.
        const std::string script = session.folder.write("export.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                        "button \"PDFS:AddRovUder-Add Rectangle\"\n"
                                                                        "click 300 100\n"
                                                                        "choose $SCRIPT_DIR/out.kml\n"
                                                                        "menu PXRW:KrlqExpData\n"
                                                                        "interact\n");
        vt::RunningCommand run = viewer(session, script);
        const bool closed = returnClosesWindow(problems, run, 0, "Select Annotation Types");
        problems.check("handed to the person after the export\n" + run.output(), closed && run.readUntil(kHandedOver));
        const vt::CommandResult read =
            vt::runCommand("ogrinfo -ro -al -so " + vt::shellQuoted(session.folder.pathOf("out.kml")) + " 2>&1");
        problems.check("ogrinfo counts the rectangle in the export\n" + read.output + run.output(),
                       read.ok() && read.output.find("Feature Count: 1") != std::string::npos);
        endViewer(problems, run, closed, true);
    });
}

} // namespace
