// The point-select tool in the host's program on the geo module, as a
// script drives it over the sample map (400 x 300 points, shown at zoom 1
// from its top-left corner, so page (x, y) lies at device (x, 300 - y)):
// the tool has no menu item or button, `tool` makes it active, a click on
// the page draws the marker square around the clicked device pixel (9
// pixels left of and above it, 10 right of and below it), and a click off
// the page shows the box, which the script answers, and draws nothing.
#include "plugin/tests/gui/GeoModuleSession.h"

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using geo_module_test::inChild;
using geo_module_test::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::shellQuoted;

// Whether the output holds the text after the line that holds `after`.
bool holdsAfter(const std::string& output, const std::string& after, const std::string& text) {
    const std::size_t from = output.find(after);
    return from != std::string::npos && output.find(text, from) != std::string::npos;
}

TEST(PointSelectHostrun, TheToolMarksAClickOnThePageAndRefusesOneBesideIt) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        session.addModule(VANTOREL_TEST_PINLORE_MODULE, "pinlore.api", problems);
        const std::string copy = session.folder.pathOf("map.pdf");
        problems.check("sample map copied",
                       vantorel::testing::runCommand("cp " + shellQuoted(VANTOREL_SAMPLE_MAP) + " " + shellQuoted(copy))
                           .ok());
        const std::string script = session.folder.write("pick.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                        "zoom 1\n"
                                                                        "show menus\n"
                                                                        "show toolbar\n"
                                                                        "echo MENUS END\n"
                                                                        "tool PXRW:pointSelectTool\n"
                                                                        "expect \"active tool PXRW:pointSelectTool\"\n"
                                                                        "move 100 100\n"
                                                                        "expect \"cursor standard 1000\"\n"
                                                                        "click 100 100\n"
                                                                        "expect \"device 100 200, page 100 100: handled\"\n"
                                                                        "show drawing\n"
                                                                        "expect \"form 91 191 110 210\"\n"
                                                                        "click 500 100\n"
                                                                        "show windows\n"
                                                                        "expect \"The mouse click was not on the registration page.\"\n"
                                                                        "answer OK\n"
                                                                        "expect \"device 500 200, page 500 100: not handled\"\n"
                                                                        "echo OFF PAGE\n"
                                                                        "show drawing\n");
        const vantorel::testing::CommandResult run = geo_module_test::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);
        const std::string menus = run.output.substr(0, run.output.find("MENUS END"));
        problems.check("no menu item or button of the tool\n" + menus,
                       menus.find("pointSelect") == std::string::npos && menus.find("Select Point") == std::string::npos);
        problems.check("nothing drawn for the click off the page\n" + run.output,
                       !holdsAfter(run.output, "OFF PAGE", "  form "));
    });
}

} // namespace
