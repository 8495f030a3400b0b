// Measuring ends when the person takes up another tool, as they do it: the
// viewer over geo and pinlore on the sample map with one markup, handed to
// the person, the pointer moved and clicked by xdotool. GeoMeasure is
// pressed, then a tool's button; two clicks on the map then measure
// nothing (the measure window's length stays, no line is drawn between
// them), and a click on the markup opens its editor, which the measure
// mode would have taken as a vertex.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/PersonAtViewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::PersonAtViewer;
using vantorel::testing::ScreenPicture;
namespace vt = vantorel::testing;
namespace hr = pinlore_hostrun_test;

struct ViewPoint {
    int x, y;
};

// The text a control's line (`shown window "TITLE" > field "TEXT" at ...`)
// shows between the quotes after its window's.
std::string quotedText(const std::string& line) {
    const std::size_t control = line.find("\" > ");
    const std::size_t open = control == std::string::npos ? control : line.find('"', control + 3);
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

// Whether the picture shows what `before` showed at the points a quarter,
// half and three quarters of the way from a to b.
bool unchangedBetween(const ScreenPicture& picture, const ScreenPicture& before, ViewPoint a, ViewPoint b) {
    for (int quarter = 1; quarter <= 3; ++quarter) {
        const int x = a.x + (b.x - a.x) * quarter / 4, y = a.y + (b.y - a.y) * quarter / 4;
        if (picture.at(x, y) != before.at(x, y))
            return false;
    }
    return true;
}

struct ToolChoice {
    const char* what;
    // A tool button pressed before GeoMeasure (none: the viewer's Hand is
    // active), the tool's button pressed while measuring, and the line the
    // viewer reports for that press.
    const char* before;
    const char* button;
    const char* report;
};

void measuringEndsWith(const ToolChoice& c) {
    inChild([&c](Problems& problems) {
        const std::string when = std::string(c.what) + ": ";
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        // The markup's square lies at page 50 50 90 90, device 50..90 x 210..250.
        hr::writeSampleMapWith(session.folder.pathOf("map.pdf"), [](host::CosDoc cos) {
            return std::vector<host::CosObj>{hr::markupAnnot(cos, "alice", 0, 1)};
        });
        const std::string script =
            session.folder.write("tools.hostrun", "open $SCRIPT_DIR/map.pdf\nzoom 1\nshow screen\n");
        PersonAtViewer person(vt::shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                              vt::shellQuoted(session.pluginsFolder) +
                              " --language en-US --view-size 600x450 --interactive " + vt::shellQuoted(script));
        problems.check(when + "handed to the person: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        if (c.before)
            problems.check(when + "the first tool chosen: " + person.problem(), person.pressButton(c.before));
        const bool measuring = person.pressButton("PXRW:PLOTWISE_MEASURE_Button") &&
                               person.waitForWindow("Measure Length") &&
                               person.waitForControl("Measure Length", "field");
        problems.check(when + "measuring: " + person.problem(), measuring);
        if (!measuring)
            return;
        const std::string length = quotedText(person.controlLine("Measure Length", "field"));
        problems.check(when + "a length shown", !length.empty());
        // The viewer's own buttons report nothing of their own: the tool
        // chosen, or the plug-ins told of it, is what the viewer reports.
        problems.check(when + "the tool chosen: " + person.problem(), person.pressButton(c.button, c.report));

        // Within the map frame, on its right, away from the markup.
        const ViewPoint a{340, 60}, b{340, 200};
        const ScreenPicture before = person.viewPicture();
        problems.check(when + "clicked on the map: " + person.problem(),
                       person.clickAt(a.x, a.y) && person.clickAt(b.x, b.y));
        problems.check(when + "the markup clicked, its editor shows: " + person.problem(),
                       person.clickAt(70, 230) && person.waitForWindow("Pinlore Editor"));
        problems.equal(when + "the measured length\n" + person.sinceHandOver(),
                       quotedText(person.controlLine("Measure Length", "field")), length);
        problems.check(when + "no line drawn between the clicks",
                       unchangedBetween(person.viewPicture(), before, a, b));
        problems.equal(when + "exit status\n" + person.output(), person.close(), 0);
    });
}

TEST(ToolChoiceEndsMeasuringHostrun, ChoosingAnotherToolEndsTheMeasureMode) {
    const ToolChoice cases[] = {
        {"the Hand, active already", nullptr, "Hand", "notification ToolChosen"},
        {"the Hand after Identify's tool", "PXRW:CartelleX", "Hand", "tool Hand"},
        {"the Identify tool", nullptr, "PXRW:CartelleX", "button PXRW:CartelleX"},
    };
    for (const ToolChoice& c : cases)
        measuringEndsWith(c);
}

} // namespace
