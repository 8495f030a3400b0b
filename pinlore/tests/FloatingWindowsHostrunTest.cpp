// The viewer's floating windows (the two coordinate displays, the inbox
// indicator and the locate window) as a person meets them on a display
// without a window manager: the viewer over geo and pinlore on the sample
// map, handed to the person after the script has opened the locate window;
// then a modal dialog opened and closed with real pointer and key events
// (the GeoTool's first-use box, Preferences). After each the floating
// windows still lie above the viewer window in the X stacking order, each
// is transient for it (WM_TRANSIENT_FOR), and none covers its menu bar or
// toolbars.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/Command.h"
#include "testsupport/PersonAtViewer.h"
#include "testsupport/RunningCommand.h"
#include "testsupport/ScreenPicture.h"
#include "testsupport/XWindows.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
namespace vt = vantorel::testing;

// The rectangle on the line after `prefix` ("X Y W H").
vt::ScreenRect rectAfter(const std::string& output, const std::string& prefix) {
    std::istringstream at(vt::restOfLine(output, prefix));
    vt::ScreenRect rect;
    at >> rect.x >> rect.y >> rect.width >> rect.height;
    return rect;
}

// The toolbar button's place as `show screen` lists it ("    NAME ...: enabled at X Y W H").
vt::ScreenRect buttonRect(const std::string& output, const std::string& name) {
    const std::string line = vt::restOfLine(output, "    " + name);
    const std::size_t at = line.find(" at ");
    return at == std::string::npos ? vt::ScreenRect{} : rectAfter(line, " at ");
}

std::string centre(const vt::ScreenRect& rect) {
    return std::to_string(rect.x + rect.width / 2) + " " + std::to_string(rect.y + rect.height / 2);
}

// What `xdotool search` and xwininfo say of the process's shown windows,
// one a line, for the messages.
std::string windowsText(int pid) {
    std::string text;
    for (unsigned long window : vt::xVisibleWindowsOf(pid)) {
        const vt::ScreenRect r = vt::xWindowRect(window);
        text += vt::xWindowText(window) + " \"" + vt::xWindowName(window) + "\" at " + std::to_string(r.x) + " " +
                std::to_string(r.y) + " size " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                ", transient for " + vt::xWindowText(vt::xTransientFor(window)) + "\n";
    }
    return text;
}

// The viewer window (the one holding the page view) and the windows
// floating over or beside it: the process's other shown windows that are
// transient for a window (the application window below it, like the viewer
// window itself, is transient for none; wx's 1x1 helper window is no window
// a person sees; a tooltip or a menu, override-redirect, comes and goes
// with the pointer and floats over anything).
struct ViewerWindows {
    unsigned long viewer = 0;
    vt::ScreenRect viewerRect;
    std::vector<unsigned long> floating;
};

ViewerWindows viewerWindows(int pid, const vt::ScreenRect& pageView) {
    ViewerWindows found;
    std::vector<std::pair<unsigned long, vt::ScreenRect>> shown;
    for (unsigned long window : vt::xVisibleWindowsOf(pid)) {
        const vt::ScreenRect rect = vt::xWindowRect(window);
        shown.emplace_back(window, rect);
        if (rect.contains(pageView))
            found.viewer = window, found.viewerRect = rect;
    }
    for (const auto& [window, rect] : shown) {
        if (window != found.viewer && rect.width > 2 && rect.height > 2 && vt::xTransientFor(window) != 0 &&
            !vt::xOverrideRedirect(window))
            found.floating.push_back(window);
    }
    return found;
}

// What keeps the floating windows from lying as they should: the two
// coordinate displays, the inbox indicator and the locate window, each
// above the viewer window in the stacking order, transient for it and
// clear of its bars (between its top and the page view's). Empty when they
// do; the viewer window is set when found.
std::vector<std::string> stackingFaults(int pid, const vt::ScreenRect& pageView, unsigned long& viewer) {
    const ViewerWindows windows = viewerWindows(pid, pageView);
    viewer = windows.viewer;
    if (!viewer)
        return {"the viewer window not found"};
    std::vector<std::string> faults;
    if (windows.floating.size() != 4)
        faults.push_back(std::to_string(windows.floating.size()) + " windows floating over the viewer, not 4");
    const std::vector<unsigned long> order = vt::xStackingOrder();
    const auto viewerAt = std::find(order.begin(), order.end(), viewer);
    const vt::ScreenRect bars{windows.viewerRect.x, windows.viewerRect.y, windows.viewerRect.width,
                              pageView.y - windows.viewerRect.y};
    for (unsigned long window : windows.floating) {
        const std::string name = vt::xWindowText(window) + " \"" + vt::xWindowName(window) + "\"";
        const auto at = std::find(order.begin(), order.end(), window);
        if (viewerAt == order.end() || at < viewerAt)
            faults.push_back(name + " below the viewer window " + vt::xWindowText(viewer));
        if (vt::xTransientFor(window) != viewer)
            faults.push_back(name + " not transient for the viewer window");
        if (vt::xWindowRect(window).intersects(bars))
            faults.push_back(name + " over the menu bar or toolbars");
    }
    return faults;
}

// Waits (as the X server reports the windows' changes) until the floating
// windows lie as stackingFaults asks, then records what is still wrong.
// Answers the viewer window.
unsigned long checkFloatingWindows(Problems& problems, const std::string& when, int pid,
                                   const vt::ScreenRect& pageView) {
    unsigned long viewer = 0;
    std::vector<std::string> faults;
    vt::xWaitUntil([&] {
        faults = stackingFaults(pid, pageView, viewer);
        return faults.empty();
    });
    for (const std::string& fault : faults)
        problems.check(when + ": " + fault + "\n" + windowsText(pid), false);
    return viewer;
}

TEST(FloatingWindowsHostrun, StayAboveTheViewerAfterAPersonClosesAModal) {
    ASSERT_TRUE(vt::toolAvailable("xdotool")) << vt::missingTool("xdotool");
    ASSERT_TRUE(vt::toolAvailable("xwininfo")) << vt::missingTool("xwininfo");
    ASSERT_TRUE(vt::toolAvailable("xprop")) << vt::missingTool("xprop");
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        pinlore_hostrun_test::linkPinlore(session, problems);
        const std::string script = session.folder.write("floating.hostrun", "open \"" VANTOREL_SAMPLE_MAP "\"\n"
                                                                            "move 200.5 150.5\n"
                                                                            "button PXRW:PLOTWISE_Zoom_Button\n"
                                                                            "settle\n"
                                                                            "show screen\n");
        vt::RunningCommand run("exec " + vt::shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                               vt::shellQuoted(session.pluginsFolder) + " --language en-US --interactive " +
                               vt::shellQuoted(script));
        const bool handedOver = run.readUntil("the session is the person's");
        problems.check("handed to the person\n" + run.output(), handedOver);
        if (!handedOver)
            return;
        const int pid = run.pid();
        const vt::ScreenRect pageView = rectAfter(run.output(), "page view at ");
        unsigned long viewer = checkFloatingWindows(problems, "before a modal", pid, pageView);

        // Each dialog is opened by a click on its toolbar button and closed
        // as a person does without a window manager: a click into it (which
        // gives it the keyboard), then keys. The GeoTool's first-use box
        // has no Cancel: Tab goes from its check box to OK. Preferences' OK
        // is its last button: shift+Tab from the first control reaches it.
        struct Modal {
            const char* button;
            const char* title;
            const char* keys;
        };
        const Modal modals[] = {
            {"PXRW:GeoTool", "GeoTool", "Tab Return"},
            {"PXRW:PREFS", "Vantorel Preferences", "shift+Tab Return"},
        };
        bool closed = true;
        for (const Modal& modal : modals) {
            const std::string title = modal.title;
            const vt::ScreenRect button = buttonRect(run.output(), modal.button);
            problems.check(std::string(modal.button) + " on screen\n" + run.output(), button.width > 0);
            vt::runCommand("xdotool mousemove " + centre(button) + " click 1");
            const unsigned long dialog = vt::xWaitForWindowOf(pid, title, true);
            problems.check(title + " shown\n" + windowsText(pid), dialog != 0);
            if (!dialog)
                break;
            const std::size_t opened = run.output().size();
            vt::runCommand("xdotool mousemove --window " + std::to_string(dialog) + " 5 5 click 1 key " + modal.keys);
            closed = vt::xWaitForWindowOf(pid, title, false) != 0;
            problems.check(title + " closed by " + modal.keys, closed);
            if (!closed)
                break;
            // The pointer back over the map: the move is handled once the
            // modal's whole run is over (the viewer window brought to the
            // front with the rest).
            vt::runCommand("xdotool mousemove " + centre({pageView.x + pageView.width / 2,
                                                         pageView.y + pageView.height / 2, 1, 1}));
            problems.check("the modal ended, and the viewer takes the pointer again\n" + run.output(),
                           run.readUntil("modal end 1\n", opened) && run.readUntil("> move ", opened));
            viewer = checkFloatingWindows(problems, "after " + title, pid, pageView);
        }
        if (closed && viewer) {
            vt::runCommand("xdotool windowclose " + std::to_string(viewer));
            problems.equal("exit status\n" + run.output(), run.finish(), 0);
        } else {
            // A modal dialog left open keeps the viewer from closing: the
            // test ends the program it started.
            kill(pid, SIGTERM);
        }
    });
}

// ---- Where the tool windows come up ------------------------------------------

// What keeps the floating windows from lying clear: each must be transient
// for the viewer window and keep clear of its menu bar and toolbars and of
// every other floating window. Empty when they do.
std::vector<std::string> clearnessFaults(int pid, const vt::ScreenRect& pageView) {
    const ViewerWindows windows = viewerWindows(pid, pageView);
    if (!windows.viewer)
        return {"the viewer window not found"};
    std::vector<std::string> faults;
    const vt::ScreenRect bars{windows.viewerRect.x, windows.viewerRect.y, windows.viewerRect.width,
                              pageView.y - windows.viewerRect.y};
    std::vector<vt::ScreenRect> rects;
    std::vector<std::string> names;
    for (unsigned long window : windows.floating) {
        rects.push_back(vt::xWindowRect(window));
        names.push_back("\"" + vt::xWindowName(window) + "\"");
    }
    for (std::size_t i = 0; i < windows.floating.size(); ++i) {
        if (vt::xTransientFor(windows.floating[i]) != windows.viewer)
            faults.push_back(names[i] + " not transient for the viewer");
        if (rects[i].intersects(bars))
            faults.push_back(names[i] + " over the menu bar or toolbars");
        for (std::size_t j = i + 1; j < windows.floating.size(); ++j)
            if (rects[i].intersects(rects[j]))
                faults.push_back(names[i] + " over " + names[j]);
    }
    return faults;
}

// The floating windows lie clear of the viewer's bars and of each other,
// waited for as the X server reports the windows' changes: a window that
// has just come up may still be moved beside the others once its size and
// frame are known.
void checkClearOfEachOther(Problems& problems, const std::string& when, int pid, const vt::ScreenRect& pageView) {
    std::vector<std::string> faults;
    vt::xWaitUntil([&] {
        faults = clearnessFaults(pid, pageView);
        return faults.empty();
    });
    for (const std::string& fault : faults)
        problems.check(when + ": " + fault + "\n" + windowsText(pid), false);
}

// The sample map with one markup annotation at page rectangle 50 50 90 90.
void writeMapWithMarkup(const std::string& path) {
    pinlore_hostrun_test::writeSampleMapWith(path, [](host::CosDoc cos) {
        return std::vector<host::CosObj>{pinlore_hostrun_test::markupAnnot(cos, "alice", 0, 1)};
    });
}

// Closes the window of that title as a person does: with the keyboard (the
// window given the keyboard, then Escape) or, when a button is named (its
// line in the viewer's listing, such as `button "Close"`), with a click on
// it where the viewer reports it once the window stands where the viewer
// reports it. True once the window is no longer shown; the screen where it
// stood then shows something else.
bool closeByHand(Problems& problems, vt::PersonAtViewer& person, unsigned long window, const std::string& title,
                 const std::string& button = std::string()) {
    const std::string how = button.empty() ? "Escape" : button;
    if (!button.empty()) {
        int place[4] = {0, 0, 0, 0};
        const bool settled = vt::xWaitUntil([&] {
            const vt::ScreenRect rect = vt::xWindowRect(window);
            return person.reportedPlace(title, place) && rect.x == place[0] && rect.y == place[1] &&
                   rect.width == place[2] && rect.height == place[3];
        });
        problems.check("\"" + title + "\" stands where the viewer reports it, at " + std::to_string(place[0]) + " " +
                           std::to_string(place[1]) + " " + std::to_string(place[2]) + "x" + std::to_string(place[3]) +
                           "\n" + windowsText(person.pid()),
                       settled);
    }
    const vt::ScreenRect rect = vt::xWindowRect(window);
    const vt::ScreenPicture before = vt::captureScreen(rect.x, rect.y, rect.width, rect.height);
    if (button.empty()) {
        vt::runCommand("xdotool windowfocus --sync " + std::to_string(window) + " key Escape");
    } else {
        const bool clicked = person.clickControl(title, button);
        problems.check(button + " of \"" + title + "\" clicked: " + person.problem(), clicked);
    }
    const bool gone = vt::xWaitUntil([&] {
        const std::vector<unsigned long> shown = vt::xVisibleWindowsOf(person.pid());
        return std::find(shown.begin(), shown.end(), window) == shown.end();
    });
    problems.check("\"" + title + "\" closed by " + how + "\n" + windowsText(person.pid()), gone);
    const auto changed = [&](const vt::ScreenPicture& p) { return p.differingPixels(before) > 0; };
    const vt::ScreenPicture after =
        vt::captureScreenWhen(rect.x, rect.y, rect.width, rect.height, changed, vt::kXWaitMs);
    problems.check("the screen changed where \"" + title + "\" stood", after.differingPixels(before) > 0);
    return gone;
}

// The tool windows as a person opens them one after the other (the markup
// editor by a click on a markup, the help, Identify, locate and measure
// windows by their toolbar buttons): each comes up clear of the viewer's
// menu bar and toolbars and of every window shown, without a window
// manager and under one; the help and editor windows close with Escape and
// with their Close (the editor's Cancel) buttons. The page view is small
// enough for the screen to hold the windows open together beside it. The
// pointer leaves each button it pressed, as a person's does.
void toolWindowsComeUpClear(bool underWindowManager) {
    inChild([underWindowManager](Problems& problems) {
        std::unique_ptr<vt::RunningCommand> wm;
        if (underWindowManager)
            wm = pinlore_hostrun_test::startOpenbox(problems);
        const Session session(World(), problems);
        pinlore_hostrun_test::linkPinlore(session, problems);
        writeMapWithMarkup(session.folder.pathOf("map.pdf"));
        const std::string script = session.folder.write("tools.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                         "tool Hand\n"
                                                                         "move 70 70\n"
                                                                         "settle\n"
                                                                         "show screen\n");
        vt::PersonAtViewer person(vt::shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                                  vt::shellQuoted(session.pluginsFolder) +
                                  " --language en-US --view-size 800x260 --interactive " + vt::shellQuoted(script));
        problems.check("handed to the person: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        const int pid = person.pid();
        const vt::ScreenRect pageView = rectAfter(person.output(), "page view at ");
        std::istringstream markupAt(vt::restOfLine(person.output(), "  device "));
        int markupX = 0, markupY = 0;
        markupAt >> markupX >> markupY;
        checkClearOfEachOther(problems, "at the start", pid, pageView);

        // Opens the window of that title as a person does and checks where
        // it came up; its id, or 0 when none came.
        const auto open = [&](const std::string& what, const std::string& title, const std::function<bool()>& ask) {
            const std::vector<unsigned long> before = viewerWindows(pid, pageView).floating;
            problems.check(what + " asked for: " + person.problem(), ask() && person.movePointerAway());
            unsigned long opened = 0;
            vt::xWaitUntil([&] {
                for (unsigned long window : viewerWindows(pid, pageView).floating)
                    if (std::find(before.begin(), before.end(), window) == before.end() &&
                        vt::xWindowName(window) == title)
                        opened = window;
                return opened != 0;
            });
            problems.check(what + " shown\n" + windowsText(pid), opened != 0);
            checkClearOfEachOther(problems, "with " + what, pid, pageView);
            return opened;
        };
        const auto clickMarkup = [&] { return person.clickAt(markupX, markupY); };
        const auto pressHelp = [&] { return person.pressButton("PXRW:KVX_HELP:", "button PXRW:KVX_HELP"); };
        const std::string helpTitle = "Help: Vantorel Toolbar Help (Web)";
        const std::string editorTitle = "Pinlore Editor";

        // The editor, then the help book beside it; each closed by Escape,
        // then opened again and closed by its button.
        const unsigned long editor = open("the markup editor", editorTitle, clickMarkup);
        const unsigned long help = open("the help window", helpTitle, pressHelp);
        if (help && closeByHand(problems, person, help, helpTitle)) {
            if (const unsigned long again = open("the help window again", helpTitle, pressHelp))
                closeByHand(problems, person, again, helpTitle, "button \"Close\"");
        }
        if (editor && closeByHand(problems, person, editor, editorTitle)) {
            if (const unsigned long again = open("the markup editor again", editorTitle, clickMarkup))
                closeByHand(problems, person, again, editorTitle, "button \"Cancel\"");
        }
        // The map tools' windows, each beside the ones before.
        open("the Identify window", "Identify", [&] { return person.pressButton("PXRW:CartelleX"); });
        open("the locate window", "Locate map.pdf", [&] { return person.pressButton("PXRW:PLOTWISE_Zoom_Button"); });
        open("the measure window", "Measure Length",
             [&] { return person.pressButton("PXRW:PLOTWISE_MEASURE_Button"); });
    });
}

TEST(FloatingWindowsHostrun, ToolWindowsComeUpClearOfTheMenusAndEachOtherWithoutAWindowManager) {
    ASSERT_TRUE(vt::toolAvailable("xdotool")) << vt::missingTool("xdotool");
    ASSERT_TRUE(vt::toolAvailable("xwininfo")) << vt::missingTool("xwininfo");
    toolWindowsComeUpClear(false);
}

TEST(FloatingWindowsHostrun, ToolWindowsComeUpClearOfTheMenusAndEachOtherUnderAWindowManager) {
    ASSERT_TRUE(vt::toolAvailable("openbox")) << vt::missingTool("openbox");
    ASSERT_TRUE(vt::toolAvailable("xprop")) << vt::missingTool("xprop");
    toolWindowsComeUpClear(true);
}

} // namespace
