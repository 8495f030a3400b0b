// Where windows come up as a person meets them, the viewer over geo and
// pinlore handed to the person (xdotool) and the X server asked where each
// window lies:
//   - "Select Annotation Types", the first dialog of an export, under a
//     window manager: whole (its buttons tall enough for their text, which
//     shows in them) and centred over the page view as the other dialogs
//     are, clear of the viewer's menus and toolbars; in several sessions,
//     each its first export;
//   - the help window, opened while the Identify, locate and measure
//     windows leave no clear place: it covers no more of the others than
//     the least any place on the screen below the viewer's bars would;
//   - two maps opened together under a window manager: the second window
//     stands right of and below the first, whose title bar stays in view.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/PersonAtViewer.h"
#include "testsupport/XWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace window_placement_hostrun_test {

namespace hr = pinlore_hostrun_test;
namespace vt = vantorel::testing;
using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vt::PersonAtViewer;
using vt::ScreenRect;

const std::string Collaboration = "PDFS:AddRovUder-Collaboration flyout";
const std::string SelectTypes = "Select Annotation Types";

std::string text(const ScreenRect& r) {
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The rectangle "X Y W H" at the text's start.
ScreenRect rectOf(const std::string& numbers) {
    ScreenRect rect;
    std::istringstream(numbers) >> rect.x >> rect.y >> rect.width >> rect.height;
    return rect;
}

// The rectangle after the line's last " at ".
ScreenRect placeOf(const std::string& line) {
    const std::size_t at = line.rfind(" at ");
    return at == std::string::npos ? ScreenRect{} : rectOf(line.substr(at + 4));
}

// The page view's place as the script's `show screen` gave it.
ScreenRect pageViewOf(const PersonAtViewer& person) {
    return rectOf(vt::restOfLine(person.output(), "page view at "));
}

// The viewer's menu bar and toolbars: its window from its frame's top down
// to the page view.
ScreenRect barsOf(unsigned long viewer, const ScreenRect& pageView) {
    const ScreenRect frame = vt::xFrameRect(viewer);
    return {frame.x, frame.y, frame.width, pageView.y - frame.y};
}

// The viewer on the script, which ends with `show screen`, handed to the
// person afterwards.
std::string viewerCommand(const Session& session, const std::string& script) {
    return vt::shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " + vt::shellQuoted(session.pluginsFolder) +
           " --language en-US --interactive " + vt::shellQuoted(session.folder.write("person.hostrun", script));
}

// One session's first export: the person chooses "Export Pinlores" (the
// file is the script's answer) and looks at "Select Annotation Types",
// then cancels it. Its buttons hold their text, and the dialog stands over
// the page view, centred as the other dialogs are, clear of the bars.
void firstExportDialogIsWhole(const Session& session, Problems& problems, int round) {
    const std::string when = "session " + std::to_string(round) + ": ";
    PersonAtViewer person(
        viewerCommand(session, "open $SCRIPT_DIR/map.pdf\nzoom 1\nchoose $SCRIPT_DIR/out.kml\nshow screen\n"));
    problems.check(when + "handed over: " + person.problem(), person.ready());
    if (!person.ready())
        return;
    const bool shown = person.chooseMenuItem(Collaboration, "Collaboration > &Export Pinlores") &&
                       person.waitForWindow(SelectTypes) && person.waitForControl(SelectTypes, "button \"Cancel\"");
    problems.check(when + "the dialog shown: " + person.problem(), shown);
    if (!shown)
        return;
    for (const char* button : {"OK", "Modify Filter", "Cancel"}) {
        const ScreenRect place = placeOf(person.controlLine(SelectTypes, "button \"" + std::string(button) + "\""));
        const vt::ScreenPicture face = vt::captureScreenWhen(place.x, place.y, place.width, place.height,
                                                             [](const vt::ScreenPicture& p) { return p.darkPixels() >= 10; });
        problems.check(when + button + " holds its text at " + text(place) + "\n" + face.error + "\n" +
                           person.sinceHandOver(),
                       place.height >= 20 && face.ok() && face.darkPixels() >= 10);
    }
    const int pid = person.pid();
    const unsigned long viewer = vt::xWaitForWindowOf(pid, "map.pdf", true);
    const unsigned long dialog = vt::xWaitForWindowOf(pid, SelectTypes, true);
    const ScreenRect pageView = pageViewOf(person);
    const ScreenRect bars = barsOf(viewer, pageView);
    const ScreenRect frame = vt::xFrameRect(dialog);
    problems.check(when + "the dialog " + text(frame) + " clear of the bars " + text(bars),
                   dialog != 0 && !frame.intersects(bars));
    const int offCentreX = (frame.x + frame.width / 2) - (pageView.x + pageView.width / 2);
    const int offCentreY = (frame.y + frame.height / 2) - (pageView.y + pageView.height / 2);
    problems.check(when + "the dialog " + text(frame) + " centred over the page view " + text(pageView),
                   std::abs(offCentreX) <= 40 && std::abs(offCentreY) <= 40);
    const bool closed = person.clickControl(SelectTypes, "button \"Cancel\"") && person.waitForWindowClosed(SelectTypes);
    problems.check(when + "cancelled: " + person.problem(), closed);
    problems.equal(when + "exit status\n" + person.sinceHandOver(), person.close(), 0);
}

TEST(WindowPlacementHostrun, SelectAnnotationTypesComesUpWholeOverThePageOnTheFirstExportUnderAWindowManager) {
    inChild([](Problems& problems) {
        const auto openbox = hr::startOpenbox(problems);
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        // With their pictures the buttons leave room for the Collaboration
        // button in the window.
        hr::linkPinloreIcons(session, problems);
        hr::writeSampleMapWith(session.folder.pathOf("map.pdf"), [](host::CosDoc cos) {
            return std::vector<host::CosObj>{hr::markupAnnot(cos, "alice", 0, 1)};
        });
        // The dialog came up squashed in some first exports of a session
        // only: each session is looked at.
        for (int round = 1; round <= 4; ++round)
            firstExportDialogIsWhole(session, problems, round);
    });
}

// ---- The help window where it covers the least -------------------------------

long long overlap(const ScreenRect& a, const ScreenRect& b) {
    const long long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

long long coveredOf(const ScreenRect& window, const std::vector<ScreenRect>& others) {
    long long area = 0;
    for (const ScreenRect& other : others)
        area += overlap(window, other);
    return area;
}

// The least a window of that size covers of the others at any place on
// the screen clear of the bars.
long long leastCovered(int width, int height, const ScreenRect& screen, const ScreenRect& bars,
                       const std::vector<ScreenRect>& others) {
    long long least = -1;
    for (int y = screen.y; y + height <= screen.y + screen.height; ++y)
        for (int x = screen.x; x + width <= screen.x + screen.width; ++x) {
            const ScreenRect place{x, y, width, height};
            if (place.intersects(bars))
                continue;
            const long long area = coveredOf(place, others);
            least = least < 0 ? area : std::min(least, area);
        }
    return least;
}

// The screen's size, as xdotool reads it.
ScreenRect screenRect() {
    ScreenRect screen;
    std::istringstream(vt::runCommand("xdotool getdisplaygeometry").output) >> screen.width >> screen.height;
    return screen;
}

// Moves the pointer to a point of the page view that no other window of
// the viewer covers and waits until the viewer reports the move.
bool movedOverTheMap(PersonAtViewer& person, int pid, unsigned long viewer, const ScreenRect& pageView) {
    std::vector<ScreenRect> covering;
    for (unsigned long window : vt::xVisibleWindowsOf(pid))
        if (window != viewer)
            covering.push_back(vt::xWindowRect(window));
    for (int y = 10; y < pageView.height; y += 20)
        for (int x = 10; x < pageView.width; x += 20) {
            const ScreenRect point{pageView.x + x, pageView.y + y, 1, 1};
            if (std::none_of(covering.begin(), covering.end(), [&](const ScreenRect& r) { return r.intersects(point); }))
                return person.moveTo(x, y);
        }
    return false;
}

TEST(WindowPlacementHostrun, TheHelpWindowComesUpWhereItCoversTheLeastOfTheToolWindows) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::copySampleMap(session, problems);
        // The Identify window beside the viewer, the locate window below it
        // and the measure window over the page: the help window finds no
        // clear place.
        PersonAtViewer person(viewerCommand(session,
                                            "open $SCRIPT_DIR/map.pdf\n"
                                            "button PXRW:CartelleX\nsettle\n"
                                            "button PXRW:PLOTWISE_Zoom_Button\nsettle\n"
                                            "button PXRW:PLOTWISE_MEASURE_Button\nsettle\n"
                                            "show screen\n"));
        problems.check("handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        const int pid = person.pid();
        problems.check("help asked for: " + person.problem(),
                       person.pressButton("PXRW:KVX_HELP:", "button PXRW:KVX_HELP"));
        unsigned long help = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!help && std::chrono::steady_clock::now() < deadline)
            for (unsigned long window : vt::xVisibleWindowsOf(pid))
                help = vt::xWindowName(window).rfind("Help: ", 0) == 0 ? window : help;
        problems.check("the help window shown", help != 0);
        if (!help)
            return;
        // Once it is placed for good, the loop is idle: a move over a part
        // of the map no window covers is handled then.
        const unsigned long viewer = vt::xWaitForWindowOf(pid, "map.pdf", true);
        const ScreenRect pageView = pageViewOf(person);
        problems.check("the viewer takes the pointer: " + person.problem(),
                       movedOverTheMap(person, pid, viewer, pageView));
        std::vector<ScreenRect> others;
        std::string windows;
        for (unsigned long window : vt::xVisibleWindowsOf(pid)) {
            const ScreenRect rect = vt::xWindowRect(window);
            if (window == help || rect.width <= 2 || rect.height <= 2 || vt::xTransientFor(window) != viewer)
                continue;
            others.push_back(rect);
            windows += "\"" + vt::xWindowName(window) + "\" " + text(rect) + "\n";
        }
        const ScreenRect place = vt::xWindowRect(help);
        const long long covered = coveredOf(place, others);
        const long long least =
            leastCovered(place.width, place.height, screenRect(), barsOf(viewer, pageView), others);
        problems.check("the help window " + text(place) + " covers " + std::to_string(covered) +
                           " pixels of the others, the least place " + std::to_string(least) + ":\n" + windows,
                       least >= 0 && covered <= least);
        problems.equal("exit status", person.close(), 0);
    });
}

// ---- Two maps opened together --------------------------------------------------

TEST(WindowPlacementHostrun, TwoMapsOpenedTogetherStandOneBelowAndRightOfTheOtherUnderAWindowManager) {
    inChild([](Problems& problems) {
        const auto openbox = hr::startOpenbox(problems);
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        const std::string first = hr::copySampleMap(session, problems);
        const std::string second = session.folder.pathOf("second.pdf");
        problems.check("second map", vt::runCommand("cp " + vt::shellQuoted(first) + " " + vt::shellQuoted(second)).ok());
        vt::RunningCommand run("exec " + vt::shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                               vt::shellQuoted(session.pluginsFolder) + " --language en-US " + vt::shellQuoted(first) +
                               " " + vt::shellQuoted(second));
        problems.check("handed to the person\n" + run.output(), run.readUntil("the session is the person's"));
        const unsigned long one = vt::xWaitForWindowOf(run.pid(), "map.pdf", true);
        const unsigned long two = vt::xWaitForWindowOf(run.pid(), "second.pdf", true);
        problems.check("both windows shown", one != 0 && two != 0);
        const ScreenRect frameOne = vt::xFrameRect(one);
        const ScreenRect frameTwo = vt::xFrameRect(two);
        // The first one's title bar: its frame above its own window.
        const int titleBar = vt::xWindowRect(one).y - frameOne.y;
        problems.check("the first window framed by the window manager", titleBar > 0);
        problems.check("the second window " + text(frameTwo) + " right of and below the first " + text(frameOne) +
                           ", its title bar (" + std::to_string(titleBar) + " pixels) in view",
                       frameTwo.x > frameOne.x && frameTwo.y >= frameOne.y + titleBar);
        const vt::CommandResult app =
            vt::runCommand("xdotool search --all --onlyvisible --pid " + std::to_string(run.pid()) + " --name '^$'");
        problems.check("application window closed",
                       app.ok() && vt::runCommand("xdotool windowclose " + app.output.substr(0, app.output.find('\n'))).ok());
        problems.equal("exit status\n" + run.output(), run.finish(), 0);
    });
}

} // namespace window_placement_hostrun_test
