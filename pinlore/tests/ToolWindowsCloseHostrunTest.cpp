// The map tools' windows close the ways a person closes them, without a
// window manager (no close box is drawn) and under one: the viewer over
// geo and pinlore on the sample map, handed to the person, xdotool's
// pointer and keys. The Identify window closes by its Close button, by
// Escape and by a second press of its toolbar button; the locate and
// measure windows by a second press of theirs. Each time the window is
// gone and the screen where it stood shows again what it showed before the
// window came.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/Command.h"
#include "testsupport/PersonAtViewer.h"
#include "testsupport/RunningCommand.h"
#include "testsupport/ScreenPicture.h"
#include "testsupport/XWindows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::PersonAtViewer;
using vantorel::testing::ScreenPicture;
using vantorel::testing::ScreenRect;
namespace vt = vantorel::testing;
namespace hr = pinlore_hostrun_test;

// The screen: the virtual display's size.
constexpr int ScreenWidth = 1280, ScreenHeight = 1024;
// A colour component may differ this much where an edge is drawn anew.
constexpr int Shading = 24;

// One way of closing a window: the button that opens it, the window's
// title, and what closes it.
struct Closing {
    const char* how;
    const char* button;
    const char* title;
    std::function<bool(PersonAtViewer&, unsigned long window)> close;
};

bool pressAgain(PersonAtViewer& person, const char* button) { return person.pressButton(button); }

// Where the viewer's latest report of the window places it ("shown window
// "TITLE" at X Y W H").
ScreenRect reportedPlace(const PersonAtViewer& person, const std::string& title) {
    const std::string prefix = "shown window \"" + title + "\" at ";
    const std::size_t at = person.output().rfind(prefix);
    ScreenRect place;
    if (at != std::string::npos)
        std::istringstream(vt::restOfLine(person.output(), prefix, at)) >> place.x >> place.y >> place.width >>
            place.height;
    return place;
}

bool samePlace(const ScreenRect& a, const ScreenRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Clicks the window's Close button where the viewer reports it once the
// report places the window where the screen has it: a window manager moves
// a window after the viewer first reported it.
bool clickClose(PersonAtViewer& person, unsigned long window) {
    const std::string close = "button \"Close\"";
    bool reported = person.waitForControl("Identify", close);
    while (reported && !samePlace(reportedPlace(person, "Identify"), vt::xWindowRect(window)))
        reported = person.waitForControl("Identify", close);
    return reported && person.clickControl("Identify", close);
}

void toolWindowsClose(bool underWindowManager) {
    inChild([underWindowManager](Problems& problems) {
        std::unique_ptr<vt::RunningCommand> wm;
        if (underWindowManager)
            wm = hr::startOpenbox(problems);
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        const std::string map = hr::copySampleMap(session, problems);
        const std::string script = session.folder.write("tools.hostrun", "open \"" + map + "\"\nzoom 1\nshow screen\n");
        PersonAtViewer person(vt::shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                              vt::shellQuoted(session.pluginsFolder) +
                              " --language en-US --view-size 600x450 --interactive " + vt::shellQuoted(script));
        problems.check("handed to the person: " + person.problem(), person.ready());
        if (!person.ready())
            return;

        const char* const identify = "PXRW:CartelleX";
        const char* const locate = "PXRW:PLOTWISE_Zoom_Button";
        const char* const measure = "PXRW:PLOTWISE_MEASURE_Button";
        const Closing closings[] = {
            {"its Close button", identify, "Identify", &clickClose},
            {"Escape", identify, "Identify",
             [](PersonAtViewer&, unsigned long window) {
                 // The window given the keyboard, as a click into it does
                 // under a window manager.
                 return vt::runCommand("xdotool windowfocus --sync " + std::to_string(window) + " key Escape").ok();
             }},
            {"a second press of its button", identify, "Identify",
             [identify](PersonAtViewer& p, unsigned long) { return pressAgain(p, identify); }},
            {"a second press of its button", locate, "Locate map.pdf",
             [locate](PersonAtViewer& p, unsigned long) { return pressAgain(p, locate); }},
            {"a second press of its button", measure, "Measure Length",
             [measure](PersonAtViewer& p, unsigned long) { return pressAgain(p, measure); }},
        };
        for (const Closing& c : closings) {
            const std::string what = std::string(c.title) + " closed by " + c.how;
            const ScreenPicture before = vt::captureScreen(0, 0, ScreenWidth, ScreenHeight);
            const bool opened = person.pressButton(c.button) && person.waitForWindow(c.title);
            const unsigned long window = opened ? vt::xWaitForWindowOf(person.pid(), c.title, true) : 0;
            problems.check(what + ": opened: " + person.problem(), window != 0);
            if (window == 0)
                return;
            const ScreenRect stood = vt::xWindowRect(window);
            problems.check(what + ": " + person.problem(), c.close(person, window));
            problems.check(what + ": gone\n" + person.sinceHandOver(),
                           vt::xWaitForWindowOf(person.pid(), c.title, false) != 0);
            const ScreenPicture was = before.part(stood.x, stood.y, stood.width, stood.height);
            const ScreenPicture now =
                vt::captureScreenWhen(stood.x, stood.y, stood.width, stood.height,
                                      [&](const ScreenPicture& p) { return p.differingPixels(was, Shading) == 0; });
            problems.equal(what + ": pixels unlike before it came, of " + std::to_string(stood.width) + "x" +
                               std::to_string(stood.height) + " at " + std::to_string(stood.x) + "," +
                               std::to_string(stood.y),
                           now.differingPixels(was, Shading), std::size_t(0));
        }
        problems.equal("exit status\n" + person.output(), person.close(), 0);
    });
}

TEST(ToolWindowsCloseHostrun, ByTheirControlsWithoutAWindowManager) {
    ASSERT_TRUE(vt::toolAvailable("xdotool")) << vt::missingTool("xdotool");
    toolWindowsClose(false);
}

TEST(ToolWindowsCloseHostrun, ByTheirControlsUnderAWindowManager) {
    ASSERT_TRUE(vt::toolAvailable("openbox")) << vt::missingTool("openbox");
    ASSERT_TRUE(vt::toolAvailable("xprop")) << vt::missingTool("xprop");
    toolWindowsClose(true);
}

} // namespace
