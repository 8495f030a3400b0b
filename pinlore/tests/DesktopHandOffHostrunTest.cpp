// What a person sees while the desktop's helpers take their time, the
// viewer over geo and pinlore handed to the person (xdotool), with
// stand-ins first in PATH for the desktop's mail and open helpers
// (xdg-email, xdg-open) that fail once the test lets them go on, which it
// does only after it saw what the person should see meanwhile:
//   - a share by mail: the busy window comes on screen (the X server maps
//     it, its text drawn) before the failure box, which says why the mail
//     program failed, in its own words; with and without a window manager;
//   - "Google Map it!": the viewer takes the pointer again while xdg-open
//     still runs, and the box comes when xdg-open fails, however late.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/PersonAtViewer.h"
#include "testsupport/XMapWatch.h"
#include "testsupport/XWindows.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace desktop_hand_off_hostrun_test {

namespace hr = pinlore_hostrun_test;
namespace vt = vantorel::testing;
using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vt::PersonAtViewer;

// A FIFO a stand-in reads one line from before it goes on. The test holds
// it open for reading and writing: the stand-in's open never waits, and
// its read waits until the test lets it go.
class Gate {
public:
    explicit Gate(const std::string& path) {
        if (mkfifo(path.c_str(), 0600) == 0)
            fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~Gate() {
        if (fd_ >= 0)
            close(fd_);
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    bool ok() const { return fd_ >= 0; }
    bool letGo() { return write(fd_, "go\n", 3) == 3; }

private:
    int fd_ = -1;
};

// The middle of the rectangle "X Y W H", as xdotool's arguments.
std::string middleOf(const std::string& rect) {
    int x = 0, y = 0, width = 0, height = 0;
    std::istringstream(rect) >> x >> y >> width >> height;
    return std::to_string(x + width / 2) + " " + std::to_string(y + height / 2);
}

// A stand-in helper in the session's bin folder: it waits at the gate, then
// says why it failed on its error output and ends with status 3 (xdg-utils:
// no program found for the request).
void writeFailingHelper(const Session& session, const std::string& name, const std::string& says) {
    const std::string script =
        session.folder.write("bin/" + name, "#!/bin/sh\nread line < " + vt::shellQuoted(session.folder.pathOf("gate")) +
                                                "\necho " + vt::shellQuoted(says) + " >&2\nexit 3\n");
    chmod(script.c_str(), 0700);
}

// The viewer on the map with one markup, the script's last command `show
// screen`, the helpers of the session's bin folder first in PATH and the
// mail hand-off built beside the geo module (env runs the viewer in its
// own place, keeping the process the windows are found by).
std::string viewerCommand(const Session& session, Problems& problems, const std::string& script) {
    hr::linkPinlore(session, problems);
    hr::linkPinloreIcons(session, problems);
    hr::writeSampleMapWith(session.folder.pathOf("map.pdf"), [](host::CosDoc cos) {
        return std::vector<host::CosObj>{hr::markupAnnot(cos, "alice", 0, 1)};
    });
    const std::string module = VANTOREL_TEST_GEO_MODULE;
    return "env PATH=" + vt::shellQuoted(session.folder.pathOf("bin")) + ":\"$PATH\" VANTOREL_MAIL_LIBRARY=" +
           vt::shellQuoted(module.substr(0, module.rfind('/')) + "/vantorel-mail.so") + " " +
           vt::shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " + vt::shellQuoted(session.pluginsFolder) +
           " --language en-US --interactive " + vt::shellQuoted(session.folder.write("person.hostrun", script));
}

// A box that says the text comes on screen (the viewer reports its label);
// a click on its OK closes it: the viewer, which takes no pointer while a
// box is open, takes it again (wx's boxes captioned as its default have no
// title to report their closing by).
void boxSays(PersonAtViewer& person, Problems& problems, const std::string& title, const std::string& says) {
    const std::string ok = "> button \"OK\" at ";
    const bool shown = person.waitForReport("shown window \"" + title + "\" > label ") &&
                       person.waitForReport(says) && person.waitForReport(ok);
    problems.check("a box \"" + title + "\" saying " + says + ": " + person.problem(), shown);
    if (!shown)
        return;
    const std::string& output = person.output();
    const std::string okLine = vt::restOfLine(output, ok, output.rfind(says));
    problems.check("the box's OK clicked: " + okLine,
                   !okLine.empty() && vt::runCommand("xdotool mousemove " + middleOf(okLine) + " click 1").ok());
    problems.check("the box closed: " + person.problem(), person.moveTo(20, 20));
}

const std::string MailFailure = "xdg-email: no method available for opening 'mailto:ann@example.org'";
const std::string Busy = "Peer-to-Peer Collaboration";

void mailFailureShowsAfterTheBusyWindow(bool underWindowManager) {
    inChild([underWindowManager](Problems& problems) {
        std::unique_ptr<vt::RunningCommand> openbox;
        if (underWindowManager)
            openbox = hr::startOpenbox(problems);
        const Session session(World(), problems);
        Gate gate(session.folder.pathOf("gate"));
        problems.check("the gate", gate.ok());
        writeFailingHelper(session, "xdg-email", MailFailure);
        PersonAtViewer person(viewerCommand(session, problems, "open $SCRIPT_DIR/map.pdf\nzoom 1\nshow screen\n"));
        problems.check("handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        const std::string recipients = "Peer-to-peer Recipients";
        const bool asked = person.chooseMenuItem("PDFS:AddRovUder-Collaboration flyout",
                                                 "Collaboration > &Peer-to-Peer Collaboration") &&
                           person.waitForWindow(recipients) && person.typeIntoField(recipients, "ann@example.org");
        problems.check("a recipient typed: " + person.problem(), asked);
        if (!asked)
            return;
        vt::XMapWatch maps;
        problems.check("OK: " + person.problem(), person.clickControl(recipients, "button \"OK\""));
        // The mail program still waits: the busy window is on screen, its
        // text drawn.
        const int busy = maps.waitForMapped(Busy);
        problems.check("the busy window mapped " + maps.problem(), busy >= 0);
        const vt::ScreenRect place = vt::xWindowRect(vt::xWaitForWindowOf(person.pid(), Busy, true));
        const vt::ScreenPicture shows = vt::captureScreenWhen(place.x, place.y, place.width, place.height,
                                                              [](const vt::ScreenPicture& p) { return p.darkPixels() >= 20; });
        problems.check("the busy window's text on screen " + shows.error, shows.ok() && shows.darkPixels() >= 20);
        problems.check("the mail program let go", gate.letGo());
        const int box = maps.waitForMapped("Vantorel Toolbar");
        std::string order;
        for (const std::string& name : maps.mapped())
            order += " \"" + name + "\"";
        problems.check("the busy window mapped before the failure box:" + order, busy >= 0 && box > busy);
        boxSays(person, problems, "Vantorel Toolbar", MailFailure);
        problems.check("the busy window gone once the share ended",
                       vt::xWaitForWindowOf(person.pid(), Busy, false) != 0);
        problems.equal("exit status\n" + person.sinceHandOver(), person.close(), 0);
    });
}

TEST(DesktopHandOffHostrun, AFailedMailShowsTheBusyWindowFirstThenWhyWithoutAWindowManager) {
    mailFailureShowsAfterTheBusyWindow(false);
}

TEST(DesktopHandOffHostrun, AFailedMailShowsTheBusyWindowFirstThenWhyUnderAWindowManager) {
    mailFailureShowsAfterTheBusyWindow(true);
}

TEST(DesktopHandOffHostrun, GoogleMapItLeavesTheViewerFreeAndSaysWhenTheOpenerFailsLater) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        Gate gate(session.folder.pathOf("gate"));
        problems.check("the gate", gate.ok());
        const std::string says = "xdg-open: no method available for opening the web map";
        writeFailingHelper(session, "xdg-open", says);
        PersonAtViewer person(viewerCommand(
            session, problems, "open $SCRIPT_DIR/map.pdf\nzoom 1\ntool Pxrw:GeoDisplayTool\nshow screen\n"));
        problems.check("handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        // The right click is reported handled once its menu is done with.
        const bool opened = person.moveTo(150, 120) && vt::runCommand("xdotool click 3").ok() &&
                            person.choosePopupItem("PLOTWISE:GeoInfoMenu", "Google Map it!") &&
                            person.waitForReport("shell open: http://maps.google.com/maps?q=");
        problems.check("Google Map it! chosen: " + person.problem(), opened);
        if (!opened)
            return;
        // xdg-open waits at the gate: the viewer handles the person's
        // pointer meanwhile.
        problems.check("the viewer takes the pointer while xdg-open runs: " + person.problem(),
                       person.moveTo(300, 200));
        problems.check("xdg-open let go", gate.letGo());
        boxSays(person, problems, "", says);
        problems.equal("exit status\n" + person.sinceHandOver(), person.close(), 0);
    });
}

} // namespace desktop_hand_off_hostrun_test
