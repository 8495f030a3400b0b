// Return in a plug-in dialog whose focus is on a check box, pressed by a
// person at the display (xdotool's pointer and keys under a window manager,
// no script answering the dialog): the viewer over geo and pinlore on a
// copy of the sample map with a rectangle drawn, handed to the person, who
// visits in turn the GeoTool's hint, the Pinlores View filter, the
// preferences and the export's Select Annotation Types. The person clicks
// the box, which flips it and gives it the focus, and presses Return: the
// dialog closes as by its OK, and what OK made of the box shows afterwards
// (the box as clicked, not flipped once more by the key).
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/Command.h"
#include "testsupport/OgrInfoFeatures.h"
#include "testsupport/PersonAtViewer.h"
#include "testsupport/XWindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dialog_return_hostrun_test {
namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::PersonAtViewer;
namespace vt = vantorel::testing;
namespace hr = pinlore_hostrun_test;

const std::string CollaborationMenu = "PDFS:AddRovUder-Collaboration flyout";

std::string checkLine(const std::string& box, bool on) { return "check \"" + box + "\" " + (on ? "on" : "off"); }

struct BoxDialog;
// What shows, once the dialog closed, that its OK took the box as the person
// left it.
using KeptCheck = std::function<bool(PersonAtViewer&, Problems&, const BoxDialog&)>;

// A dialog with a check box: what opens it, the box and its state when the
// dialog shows, how often the person clicks it (once flips it, twice leaves
// it as it was; either way it has the focus then), and the check of OK's
// work.
struct BoxDialog {
    std::string title;
    std::function<bool(PersonAtViewer&)> open;
    std::string box;
    bool shownOn;
    int clicks;
    KeptCheck kept;

    bool leftOn() const { return clicks % 2 == 1 ? !shownOn : shownOn; }
};

// The box clicked as the row says, Return pressed with the focus on it; the
// dialog must close.
bool returnOnBox(PersonAtViewer& person, const BoxDialog& dialog) {
    bool on = dialog.shownOn;
    if (!dialog.open(person) || !person.waitForWindow(dialog.title) ||
        !person.waitForControl(dialog.title, checkLine(dialog.box, on)))
        return false;
    for (int click = 0; click < dialog.clicks; ++click) {
        on = !on;
        if (!person.clickControl(dialog.title, "check \"" + dialog.box + "\"") ||
            !person.waitForControl(dialog.title, checkLine(dialog.box, on)))
            return false;
    }
    return person.typeText(std::string(), "Return") && person.waitForWindowClosed(dialog.title);
}

// Opened again, the dialog shows the box as the person left it (OK stored
// it); Cancel closes it.
bool showsAgainAsLeft(PersonAtViewer& person, Problems& problems, const BoxDialog& dialog) {
    const bool shown = dialog.open(person) && person.waitForWindow(dialog.title) &&
                       person.waitForControl(dialog.title, checkLine(dialog.box, dialog.leftOn())) &&
                       person.clickControl(dialog.title, "button \"Cancel\"") &&
                       person.waitForWindowClosed(dialog.title);
    problems.check(dialog.title + " shows \"" + dialog.box + "\" as left: " + person.problem(), shown);
    return shown;
}

// Ticked, the GeoTool's hint stays away: the next press of the button runs
// no modal, and the viewer goes on handling the pointer over the page (a
// modal run would hold it).
bool hintStaysAway(PersonAtViewer& person, Problems& problems, const BoxDialog&) {
    const std::size_t pressed = person.output().size();
    const bool quiet = person.pressButton("PXRW:GeoTool") && person.moveTo(400, 300);
    problems.check("the viewer handles the pointer after the GeoTool's next press: " + person.problem(), quiet);
    problems.check("no hint at the GeoTool's next press\n" + person.sinceHandOver(),
                   person.output().find("modal begin", pressed) == std::string::npos);
    return quiet;
}

std::vector<BoxDialog> dialogs(const Session& session) {
    const auto collaboration = [](const std::string& item) {
        return [item](PersonAtViewer& person) {
            return person.chooseMenuItem(CollaborationMenu, "Collaboration > " + item);
        };
    };
    const auto button = [](const std::string& name) {
        return [name](PersonAtViewer& person) { return person.pressButton(name); };
    };
    // The export's file dialog takes the script's answer; with Pinlores
    // ticked the export holds the drawn rectangle.
    const KeptCheck exportHoldsTheRectangle = [path = session.folder.pathOf("out.kml")](
                                                  PersonAtViewer& person, Problems& problems, const BoxDialog&) {
        // Once the viewer handles the pointer again, the export ended.
        const bool ended = person.moveTo(500, 400);
        problems.check("the viewer handles the pointer after the export: " + person.problem(), ended);
        std::string read;
        problems.equal("features of the export\n" + read, ended ? vt::ogrFeatureCount(path, read) : -1, 1);
        return ended;
    };
    return {
        {"GeoTool", button("PXRW:GeoTool"), "Do not show this again", false, 1, hintStaysAway},
        {"Pinlores View", collaboration("Pinlores View &Filter"), "Include Modified", false, 1, showsAgainAsLeft},
        {"Vantorel Preferences", button("PXRW:PREFS"), "Automatically enable Web plugin", false, 1, showsAgainAsLeft},
        {"Select Annotation Types", collaboration("&Export Pinlores"), "Pinlores", true, 2, exportHoldsTheRectangle},
    };
}

TEST(DialogReturnHostrun, ReturnOnACheckBoxClosesTheDialogAsItsOkDoes) {
    inChild([](Problems& problems) {
        // A click gives a window the keyboard as a person's window manager
        // does (without one, the viewer's window keeps it once a modal run
        // gave it back).
        const auto windowManager = vt::startOpenbox();
        problems.check("openbox runs", windowManager != nullptr);
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::linkPinloreIcons(session, problems);
        hr::copySampleMap(session, problems);
        // The export's file dialog, later, takes the answer queued here.
        const std::string script = session.folder.write("person.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                        "zoom 1\n"
                                                                        "button \"PDFS:AddRovUder-Add Rectangle\"\n"
                                                                        "click 300 100\n"
                                                                        "choose $SCRIPT_DIR/out.kml\n"
                                                                        "show screen\n");
        PersonAtViewer person(vt::shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                              vt::shellQuoted(session.pluginsFolder) + " --language en-US --interactive " +
                              vt::shellQuoted(script));
        problems.check("handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        for (const BoxDialog& dialog : dialogs(session)) {
            const bool closed = returnOnBox(person, dialog);
            problems.check(dialog.title + ": Return on \"" + dialog.box + "\" closed it: " + person.problem(), closed);
            if (!closed || !dialog.kept(person, problems, dialog))
                return;
        }
        problems.equal("exit status\n" + person.output(), person.close("Don't Save"), 0);
    });
}

} // namespace
} // namespace dialog_return_hostrun_test
