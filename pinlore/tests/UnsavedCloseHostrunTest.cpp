// Closing a map with unsaved markups, as a person does it: hostrun over geo
// and pinlore on a copy of the sample map, handed to the person after its
// script; xdotool draws a Quadrel with the markup toolbar, then closes the
// map by its window's close box (xdotool windowclose without a window
// manager; under openbox a click on the title bar's close button), by
// File > Close chosen with the pointer, or by closing the application
// window. The viewer asks in its box "Save Changes", which the person
// answers with a click on a button or with a key (Return: Save, the
// default; Escape: Cancel; Alt+N: Don't Save):
//   - Save: the file passes qpdf --check and holds the rectangle;
//   - Don't Save: the file is byte for byte what it was;
//   - Cancel: the map's window shows the rectangle again and the session
//     goes on; it ends only once the last map's question is answered.
// A map that was only looked at closes without a question. A save that
// fails (a folder the viewer may not write) is told to the person, and the
// map stays open.
#include "pinlore/tests/HostrunSampleMap.h"

#include "host/GtkCloseQuestion.h"
#include "testsupport/Command.h"
#include "testsupport/PdfAnnotations.h"
#include "testsupport/PersonAtViewer.h"
#include "testsupport/RunningCommand.h"
#include "testsupport/XWindows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::PersonAtViewer;
using vantorel::testing::ScreenPicture;
using vantorel::testing::shellQuoted;
namespace hr = pinlore_hostrun_test;
namespace vt = vantorel::testing;
using hr::AntiAliasing;
using hr::mapPart;
using hr::mapWhen;

const std::string kQuestion = host::kCloseQuestionTitle;

enum class MapClosing { CloseBox, FileClose, AppWindow };

// One close and the person's answer: a button's label clicked, or a key
// pressed ("Return", "Escape", "alt+n").
struct CloseStep {
    MapClosing closing;
    std::string answer;
};

struct UnsavedSession {
    const char* name;
    std::vector<CloseStep> steps;  // the last one ends the session
    bool saved;
};

// Whether the map's window shows (within xWaitForWindowOf's wait).
bool mapWindowShown(int pid) { return vt::xWaitForWindowOf(pid, "map.pdf", true) != 0; }

// The window the window manager framed the client window in (the root's
// child above it); the window itself without a window manager.
unsigned long frameWindowOf(unsigned long window) {
    for (;;) {
        const vt::CommandResult tree = vt::runCommand("xwininfo -tree -id " + vt::xWindowText(window));
        const std::string root = vt::restOfLine(tree.output, "Root window id: ");
        const std::string parent = vt::restOfLine(tree.output, "Parent window id: ");
        if (!tree.ok() || parent.substr(0, parent.find(' ')) == root.substr(0, root.find(' ')))
            return window;
        window = std::stoul(parent, nullptr, 16);
    }
}

// The map window's close box: under openbox the button at the right end of
// its title bar (a square as high as the bar), clicked; without a window
// manager there is none, and xdotool closes the window as another program
// does.
bool clickCloseBox(Problems& problems, int pid, bool openbox) {
    const unsigned long window = vt::xWaitForWindowOf(pid, "map.pdf", true);
    problems.check("the map's window shows", window != 0);
    if (!window)
        return false;
    if (!openbox)
        return vt::runCommand("xdotool windowclose " + std::to_string(window)).ok();
    const vt::ScreenRect frame = vt::xWindowRect(frameWindowOf(window));
    const int titleBar = vt::xWindowRect(window).y - frame.y;
    problems.check("the map's window has a title bar", titleBar > 4);
    return vt::runCommand("xdotool mousemove " + std::to_string(frame.x + frame.width - titleBar / 2 - 2) + " " +
                          std::to_string(frame.y + titleBar / 2) + " click 1")
        .ok();
}

bool closeMap(Problems& problems, PersonAtViewer& person, MapClosing closing, bool openbox) {
    switch (closing) {
    case MapClosing::CloseBox: return clickCloseBox(problems, person.pid(), openbox);
    case MapClosing::FileClose: return person.chooseMenuItem("menu &File", "&Close");
    case MapClosing::AppWindow: return person.closeApplicationWindow();
    }
    return false;
}

// Answers the question as the step says, and waits until the viewer has
// heard the answer. A key goes to the box, which has the keyboard: Return
// presses Save (the default), Escape cancels, Alt+N is Don't Save's
// mnemonic. (Under a window manager the box is reported once before the
// manager places it: its buttons are not clicked there.)
bool answerQuestion(PersonAtViewer& person, const std::string& label) {
    struct Key {
        const char* key;
        const char* heard;
    };
    static const Key keys[] = {{"Return", "Save"}, {"Escape", "Cancel"}, {"alt+n", "Don't Save"}};
    std::string heard = label;
    for (const Key& key : keys)
        if (label == key.key)
            heard = key.heard;
    if (!person.waitForControl(kQuestion, "button \"Cancel\""))
        return false;
    const bool given = heard != label ? vt::runCommand("xdotool key " + label).ok()
                                      : person.clickControl(kQuestion, "button \"" + label + "\"");
    return given && person.waitForReport("save question map.pdf answered " + heard + "\n");
}

// What the transcript says last when the session ends by that close.
const char* sessionEndLine(MapClosing closing) {
    switch (closing) {
    case MapClosing::CloseBox: return "the last document window was closed";
    case MapClosing::FileClose: return "no document is open any more";
    case MapClosing::AppWindow: break;
    }
    return "the application window was closed";
}

// The viewer on map.pdf of the session's folder (or of the folder given),
// at zoom 1; under a window manager the windows are placed before the
// screen is listed. prefix runs the viewer (in its own place).
std::string personViewer(const Session& session, bool openbox, const std::string& folder = "",
                          const std::string& prefix = "") {
    const std::string script =
        session.folder.write("person.hostrun", "open $SCRIPT_DIR/" + folder + "map.pdf\nzoom 1\n" +
                                                   (openbox ? "settle\n" : "") + "show screen\n");
    return prefix + shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " + shellQuoted(session.pluginsFolder) +
           " --language en-US --interactive " + shellQuoted(script);
}

// The file as the session left it: saved with the Quadrel (a sound PDF
// holding one square annotation), or byte for byte the original.
void checkMapFile(Problems& problems, const std::string& what, const std::string& map, const std::string& original,
               bool saved) {
    if (!saved) {
        problems.check(what + ": the file unchanged", vt::readFile(map) == original);
        return;
    }
    const vt::CommandResult check = vt::runCommand("qpdf --check " + shellQuoted(map) + " 2>&1");
    problems.check(what + ": qpdf --check passes\n" + check.output, check.ok());
    const vt::PdfAnnotations read = vt::pdfAnnotations(map);
    problems.check(what + ": annotations read\n" + read.run.output, read.run.ok());
    problems.equal(what + ": annotations saved", read.annotations.size(), std::size_t{1});
    if (read.annotations.size() == 1)
        problems.equal(what + ": the Quadrel's subtype", read.annotations[0].at("Subtype"), std::string("/Square"));
}

// One session: the Quadrel drawn, then each step's close answered. A close
// the person cancels leaves the map's window showing the Quadrel; the
// session ends after the last step's answer, not before.
void runUnsavedSession(const UnsavedSession& c, bool openbox) {
    inChild([&](Problems& problems) {
        const Session session(World(), problems);
        const std::unique_ptr<vt::RunningCommand> wm = openbox ? hr::startOpenbox(problems) : nullptr;
        hr::linkPinlore(session, problems);
        const std::string map = hr::copySampleMap(session, problems);
        const std::string original = vt::readFile(map);
        PersonAtViewer person(personViewer(session, openbox));
        problems.check(std::string(c.name) + ": handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        if (!hr::drawQuadrel(person, problems, mapPart(person.viewPicture())))
            return;
        const ScreenPicture drawn = mapPart(person.viewPicture());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const CloseStep& step = c.steps[i];
            const std::string what = std::string(c.name) + ", step " + std::to_string(i + 1);
            const bool answered =
                closeMap(problems, person, step.closing, openbox) && answerQuestion(person, step.answer);
            problems.check(what + ": asked and answered: " + person.problem(), answered);
            if (!answered)
                return;
            if (step.answer != "Cancel" && step.answer != "Escape")
                continue;
            problems.check(what + ": the map's window shows again", mapWindowShown(person.pid()));
            problems.equal(what + ": pixels unlike the map with its Quadrel",
                           mapWhen(person, drawn, true).differingPixels(drawn, AntiAliasing), std::size_t{0});
        }
        problems.equal(std::string(c.name) + ": exit status\n" + person.output(), person.finish(), 0);
        const std::string& out = person.output();
        const std::size_t ended = out.find(sessionEndLine(c.steps.back().closing));
        problems.check(std::string(c.name) + ": the session ended after the last answer\n" + out,
                       ended != std::string::npos && ended > out.rfind("save question map.pdf answered"));
        checkMapFile(problems, c.name, map, original, c.saved);
    });
}

TEST(UnsavedCloseHostrun, EachCloseAsksAndDoesWhatThePersonAnswersWithoutAWindowManager) {
    ASSERT_TRUE(vt::toolAvailable("xdotool")) << vt::missingTool("xdotool");
    ASSERT_TRUE(vt::toolAvailable("qpdf")) << vt::missingTool("qpdf");
    const UnsavedSession cases[] = {
        {"close box, Save", {{MapClosing::CloseBox, "Save"}}, true},
        {"File > Close, Return", {{MapClosing::FileClose, "Return"}}, true},
        {"close box, Cancel; File > Close, Don't Save",
         {{MapClosing::CloseBox, "Cancel"}, {MapClosing::FileClose, "Don't Save"}},
         false},
        {"application window, Cancel; close box, Save",
         {{MapClosing::AppWindow, "Cancel"}, {MapClosing::CloseBox, "Save"}},
         true},
    };
    for (const UnsavedSession& c : cases)
        runUnsavedSession(c, false);
}

TEST(UnsavedCloseHostrun, EachCloseAsksAndDoesWhatThePersonAnswersUnderAWindowManager) {
    ASSERT_TRUE(vt::toolAvailable("xdotool")) << vt::missingTool("xdotool");
    ASSERT_TRUE(vt::toolAvailable("openbox")) << vt::missingTool("openbox");
    ASSERT_TRUE(vt::toolAvailable("xprop")) << vt::missingTool("xprop");
    const UnsavedSession cases[] = {
        {"close box, Escape; close box, Return",
         {{MapClosing::CloseBox, "Escape"}, {MapClosing::CloseBox, "Return"}},
         true},
        {"File > Close, Alt+N", {{MapClosing::FileClose, "alt+n"}}, false},
    };
    for (const UnsavedSession& c : cases)
        runUnsavedSession(c, true);
}

// Looking at a map writes nothing the person would be asked about: the map
// holds a markup without a markup identifier (pinlore gives it one as the
// map opens, and as its editor opens), the person moves over the map,
// zooms in and out and opens the markup's editor and cancels it. File >
// Close then closes it at once.
TEST(UnsavedCloseHostrun, AMapOnlyLookedAtClosesWithoutAQuestion) {
    ASSERT_TRUE(vt::toolAvailable("xdotool")) << vt::missingTool("xdotool");
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        const std::string map = session.folder.pathOf("map.pdf");
        hr::writeSampleMapWith(map, [](host::CosDoc cos) {
            const host::CosObj markup = hr::sideBySideAnnot(cos, "Square", 0);
            host::cosDictPut(markup, "PXRW:RovUder", host::cosNewBoolean(cos, false, true));
            return std::vector<host::CosObj>{markup};
        });
        const std::string original = vt::readFile(map);
        PersonAtViewer person(personViewer(session, false));
        problems.check("handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        // The square lies at page 50 50 90 90: device 50 210 90 250.
        const std::string drawn = "notification PageViewDidDraw\n";
        const bool looked = person.moveTo(200, 100) && person.moveTo(300, 150) && person.pressButton("ZoomIn", drawn) &&
                            person.pressButton("ZoomOut", drawn) && person.clickAt(70, 230) &&
                            person.waitForWindow("Pinlore Editor") &&
                            person.clickControl("Pinlore Editor", "button \"Cancel\"") &&
                            person.waitForWindowClosed("Pinlore Editor") &&
                            person.chooseMenuItem("menu &File", "&Close");
        problems.check("looked at and closed: " + person.problem(), looked);
        if (!looked)
            return;
        problems.equal("exit status\n" + person.output(), person.finish(), 0);
        const std::string& out = person.output();
        problems.check("no question\n" + out, out.find("\"" + kQuestion + "\"") == std::string::npos);
        problems.check("the session ended\n" + out, out.find("no document is open any more") != std::string::npos);
        checkMapFile(problems, "looked at", map, original, false);
    });
}

// The map lies in a folder the viewer may not write (its permission bits
// hold for the viewer even when the test runs as root): Save fails, the
// person is told why, and the map stays open with its Quadrel; nothing is
// left in the folder. Don't Save then closes it.
TEST(UnsavedCloseHostrun, ASaveThatFailsIsToldAndTheMapStaysOpen) {
    ASSERT_TRUE(vt::toolAvailable("xdotool")) << vt::missingTool("xdotool");
    ASSERT_TRUE(vt::toolAvailable("setpriv")) << vt::missingTool("setpriv");
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        const std::string map = session.folder.pathOf("locked/map.pdf");
        session.folder.write("locked/.keep", "");
        problems.check("map copied", vt::runCommand("cp " + shellQuoted(VANTOREL_SAMPLE_MAP) + " " + shellQuoted(map) +
                                                    " && rm " + shellQuoted(session.folder.pathOf("locked/.keep")) +
                                                    " && chmod 555 " + shellQuoted(session.folder.pathOf("locked")))
                                         .ok());
        const std::string original = vt::readFile(map);
        const std::string bitsHold = "setpriv --inh-caps=-dac_override,-dac_read_search,-fowner "
                                     "--bounding-set=-dac_override,-dac_read_search,-fowner ";
        PersonAtViewer person(personViewer(session, false, "locked/", geteuid() == 0 ? bitsHold : ""));
        problems.check("handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        if (!hr::drawQuadrel(person, problems, mapPart(person.viewPicture())))
            return;
        const ScreenPicture drawn = mapPart(person.viewPicture());
        // geo tells of the failed save in its own box first, then the
        // viewer says that the map stays open.
        const std::string geoBox = "Vantorel Toolbar";
        const bool told = person.chooseMenuItem("menu &File", "&Close") && answerQuestion(person, "Save") &&
                          person.waitForControl(geoBox, "button \"OK\"") &&
                          person.clickControl(geoBox, "button \"OK\"") &&
                          person.waitForReport("save failed map.pdf\n") &&
                          person.waitForControl("File Error", "button \"OK\"");
        problems.check("the failure told: " + person.problem(), told);
        if (!told)
            return;
        const std::string message = person.controlLine("File Error", "label");
        problems.check("the box names the file and why: " + message,
                       message.find("map.pdf could not be saved, so it stays open") != std::string::npos &&
                           message.find("ermission denied") != std::string::npos);
        problems.check("the box closed: " + person.problem(), person.clickControl("File Error", "button \"OK\""));
        problems.check("the map's window shows", mapWindowShown(person.pid()));
        problems.equal("pixels unlike the map with its Quadrel",
                       mapWhen(person, drawn, true).differingPixels(drawn, AntiAliasing), std::size_t{0});
        const bool closed = person.chooseMenuItem("menu &File", "&Close") && answerQuestion(person, "Don't Save");
        problems.check("closed without saving: " + person.problem(), closed);
        problems.equal("exit status\n" + person.output(), closed ? person.finish() : -1, 0);
        checkMapFile(problems, "after the failed save", map, original, false);
        problems.equal("what the folder holds",
                       vt::runCommand("ls -A " + shellQuoted(session.folder.pathOf("locked"))).output,
                       std::string("map.pdf\n"));
        vt::runCommand("chmod 755 " + shellQuoted(session.folder.pathOf("locked")));
    });
}

} // namespace
