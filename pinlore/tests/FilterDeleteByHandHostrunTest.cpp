// The markup filter, export and delete as a person meets them: hostrun over
// geo and pinlore on a copy of the sample map, handed to the person after
// its script; xdotool draws a Quadrel, chooses the Collaboration button's
// menu items and clicks the dialogs' controls where the viewer reports
// them, and types the file name into the save dialog. The page view's
// pixels show the rectangle hidden and shown again; ogrinfo counts what the
// KML files hold.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/OgrInfoFeatures.h"
#include "testsupport/PersonAtViewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::CommandResult;
using vantorel::testing::PersonAtViewer;
using vantorel::testing::runCommand;
using vantorel::testing::ScreenPicture;
using vantorel::testing::shellQuoted;
namespace hr = pinlore_hostrun_test;
using hr::AntiAliasing;
using hr::drawQuadrel;
using hr::mapPart;
using hr::mapWhen;
using vantorel::testing::ogrFeatureCount;

const std::string Collaboration = "PDFS:AddRovUder-Collaboration flyout";
const std::string SelectTypes = "Select Annotation Types";

// The viewer on a copy of the sample map without markups.
std::string viewerCommand(const Session& session, Problems& problems) {
    hr::linkPinlore(session, problems);
    // With their pictures the buttons are small enough for the Collaboration
    // button to show in the window.
    hr::linkPinloreIcons(session, problems);
    hr::writeSampleMapWith(session.folder.pathOf("map.pdf"), [](host::CosDoc) { return std::vector<host::CosObj>{}; });
    session.folder.write("out/.keep", "");
    const std::string script = session.folder.write("person.hostrun", "open $SCRIPT_DIR/map.pdf\nzoom 1\nshow screen\n");
    // The person answers GTK's file chooser (env runs the viewer in its
    // own place, keeping the process the windows are found by).
    const std::string leaksAllowed = vantorel::testing::fileChooserLeakAllowed(session.folder.pathOf("gtk-leaks.supp"));
    return "env " + leaksAllowed + " " + shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
           shellQuoted(session.pluginsFolder) + " --language en-US --interactive " + shellQuoted(script);
}

// "Pinlores View Filter", then the selection button and OK.
bool filterByHand(PersonAtViewer& person, Problems& problems, const std::string& selection) {
    const bool done = person.chooseMenuItem(Collaboration, "Collaboration > Pinlores View &Filter") &&
                      person.waitForWindow("Pinlores View") &&
                      person.clickControl("Pinlores View", "button \"" + selection + "\"") &&
                      person.clickControl("Pinlores View", "button \"OK\"") &&
                      person.waitForWindowClosed("Pinlores View");
    problems.check("filter with \"" + selection + "\": " + person.problem(), done);
    return done;
}

// "Export Pinlores": the file's path typed into the save dialog
// "Export...", whose "Save" is clicked once the dialog has taken the path
// in (it stays insensitive while the dialog looks the folder up); then the
// selection dialog opened (its OK not pressed yet).
bool startExport(PersonAtViewer& person, Problems& problems, const std::string& path) {
    const std::string chooser = "Export...";
    const bool started = person.chooseMenuItem(Collaboration, "Collaboration > &Export Pinlores") &&
                         person.waitForWindow(chooser) && person.typeIntoField(chooser, path) &&
                         person.waitForControl(chooser, "button \"Save\" (gtk-save) at ") &&
                         person.clickControl(chooser, "button \"Save\"") && person.waitForWindow(SelectTypes);
    problems.check("export to " + path + " started: " + person.problem(), started);
    return started;
}

// The box "Export Annotations" shows a label holding the text; OK closes it.
bool answerExportBox(PersonAtViewer& person, Problems& problems, const std::string& text) {
    // The box may first be reported bare, its controls in a later report.
    const bool shown = person.waitForWindow("Export Annotations") && person.waitForControl("Export Annotations", "label");
    problems.check("the box \"Export Annotations\": " + person.problem(), shown);
    if (!shown)
        return false;
    problems.check("the box says: " + text + "\n" + person.sinceHandOver(),
                   person.controlLine("Export Annotations", "label").find(text) != std::string::npos);
    const bool closed = person.clickControl("Export Annotations", "button \"OK\"") &&
                        person.waitForWindowClosed("Export Annotations");
    problems.check("the box closed: " + person.problem(), closed);
    return closed;
}

// Once the viewer handles the pointer over the map again, the command that
// ran before has ended (one user-interface thread).
bool commandEnded(PersonAtViewer& person, Problems& problems) {
    const bool ended = person.moveTo(500, 400);
    problems.check("the viewer handles the pointer again: " + person.problem(), ended);
    return ended;
}

TEST(FilterDeleteByHandHostrun, DeleteKeepsTheRectangleTheFilterHidesAndTheExportsSayWhatTheyHold) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        PersonAtViewer person(viewerCommand(session, problems));
        problems.check("handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        const ScreenPicture blank = mapPart(person.viewPicture());
        if (!drawQuadrel(person, problems, blank))
            return;
        const ScreenPicture drawn = mapPart(person.viewPicture());

        // Nobody ticked: the rectangle goes from the page view.
        if (!filterByHand(person, problems, "Clear selection"))
            return;
        problems.equal("pixels of the hidden rectangle",
                       mapWhen(person, blank, true).differingPixels(blank, AntiAliasing), std::size_t{0});

        // An export leaves it out and says so.
        const std::string hidden = session.folder.pathOf("out/hidden.kml");
        if (!startExport(person, problems, hidden) || !person.clickControl(SelectTypes, "button \"OK\"") ||
            !answerExportBox(person, problems, "Hidden by the Pinlores View Filter"))
            return;
        std::string read;
        problems.equal("features of the export while hidden\n" + read, ogrFeatureCount(hidden, read), 0);

        // Delete Pinlores, Yes: nothing the filter hides goes.
        const bool deleted = person.chooseMenuItem(Collaboration, "Collaboration > &Delete Pinlores") &&
                             person.waitForWindow(SelectTypes) && person.clickControl(SelectTypes, "button \"OK\"") &&
                             person.waitForWindow("Continue?") && person.clickControl("Continue?", "button \"Yes\"") &&
                             person.waitForWindowClosed("Continue?");
        problems.check("deleted: " + person.problem(), deleted);
        if (!deleted)
            return;

        // Everybody ticked again: the rectangle is back, and exported.
        if (!filterByHand(person, problems, "Select all"))
            return;
        problems.equal("pixels unlike the drawn rectangle",
                       mapWhen(person, drawn, true).differingPixels(drawn, AntiAliasing), std::size_t{0});
        const std::string shown = session.folder.pathOf("out/shown.kml");
        const std::size_t exporting = person.output().size();
        if (!startExport(person, problems, shown) || !person.clickControl(SelectTypes, "button \"OK\"") ||
            !commandEnded(person, problems))
            return;
        problems.check("no box after the export\n" + person.output().substr(exporting),
                       person.output().find("shown window \"Export Annotations\"", exporting) == std::string::npos);
        problems.equal("features of the export once shown\n" + read, ogrFeatureCount(shown, read), 1);
        problems.equal("exit status\n" + person.output(), person.close("Don't Save"), 0);
    });
}

TEST(FilterDeleteByHandHostrun, AnExportWithPinloresUntickedWritesNothingAndSaysWhy) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        PersonAtViewer person(viewerCommand(session, problems));
        problems.check("handed over: " + person.problem(), person.ready());
        if (!person.ready() || !drawQuadrel(person, problems, mapPart(person.viewPicture())))
            return;
        const std::string target = session.folder.pathOf("out/unticked.kml");
        const bool unticked = startExport(person, problems, target) &&
                              person.waitForControl(SelectTypes, "check \"Pinlores\" on") &&
                              person.clickControl(SelectTypes, "check \"Pinlores\"") &&
                              person.waitForControl(SelectTypes, "check \"Pinlores\" off") &&
                              person.clickControl(SelectTypes, "button \"OK\"");
        problems.check("Pinlores unticked, OK: " + person.problem(), unticked);
        if (!unticked || !answerExportBox(person, problems, "Nothing was exported: no annotation type was chosen.") ||
            !commandEnded(person, problems))
            return;
        problems.check("no file written", !runCommand("test -e " + shellQuoted(target)).ok());
        problems.equal("exit status\n" + person.output(), person.close("Don't Save"), 0);
    });
}

} // namespace
