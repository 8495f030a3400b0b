// The GeoTool's GeoInfo menu in a person's session of the host's program on
// the geo module, on a (virtual) display with real pointer events
// (xdotool): a right click on the sample map shows the menu at the pointer,
// and a click on "Google Map it!" opens the clicked point's web map through
// the desktop, the same address the script's own answer gives there.
#include "plugin/tests/gui/GeoModuleSession.h"

#include "testsupport/Command.h"
#include "testsupport/RecordingProgram.h"
#include "testsupport/RunningCommand.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using geo_module_test::inChild;
using geo_module_test::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::restOfLine;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

// The middle of the rectangle "X Y W H" that ends a line, as xdotool
// arguments.
std::string middleOf(const std::string& rect) {
    std::istringstream in(rect);
    int x = 0, y = 0, w = 0, h = 0;
    in >> x >> y >> w >> h;
    return std::to_string(x + w / 2) + " " + std::to_string(y + h / 2);
}

// The screen point of page-view pixel (x, y), from `show screen`'s line.
std::string pageViewPoint(const std::string& output, int x, int y) {
    std::istringstream at(restOfLine(output, "page view at "));
    int left = 0, top = 0;
    at >> left >> top;
    return std::to_string(left + x) + " " + std::to_string(top + y);
}

TEST(GeoInfoPopupHostrun, APersonChoosesGoogleMapItFromTheMenuOnScreen) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xdotool")) << vantorel::testing::missingTool("xdotool");
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        session.addModule(VANTOREL_TEST_PINLORE_MODULE, "pinlore.api", problems);
        problems.check("sample map copied",
                       runCommand("cp " + shellQuoted(VANTOREL_SAMPLE_MAP) + " " +
                                  shellQuoted(session.folder.pathOf("map.pdf")))
                           .ok());
        // The desktop's opener, standing in for the browser it would start.
        session.folder.write("bin/.keep", "");
        const vantorel::testing::RecordingProgram opener(session.folder.pathOf("bin/xdg-open"));
        // The script's own answer first, at the page-view pixel the person
        // clicks afterwards.
        const std::string script = session.folder.write("geoinfo.hostrun",
                                                        "open $SCRIPT_DIR/map.pdf\n"
                                                        "zoom 1\n"
                                                        "tool Pxrw:GeoDisplayTool\n"
                                                        "popup-answer \"Google Map it!\"\n"
                                                        "right-click 150 120 device\n"
                                                        "show screen\n");
        vantorel::testing::RunningCommand run(
            "exec env PATH=" + shellQuoted(session.folder.pathOf("bin")) + ":\"$PATH\" " +
            shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " + shellQuoted(session.pluginsFolder) +
            " --language en-US --interactive " + shellQuoted(script));
        // A run that does not come to what is awaited is ended, and fails.
        const auto awaited = [&](const std::string& text, std::size_t from, const std::string& what) {
            if (run.readUntil(text, from))
                return true;
            run.stop();
            problems.check(what + ":\n" + run.output(), false);
            return false;
        };
        if (!awaited("the session is the person's", 0, "handed over"))
            return;
        const std::size_t handedOver = run.output().size();
        const std::string scripted = restOfLine(run.output(), "shell open: ");
        problems.check("the script's answer opened an address:\n" + run.output(),
                       scripted.rfind("http://maps.google.com/maps?q=", 0) == 0);

        problems.check("right click", runCommand("xdotool mousemove " + pageViewPoint(run.output(), 150, 120) +
                                                 " click 3")
                                          .ok());
        const std::string item = "shown popup PLOTWISE:GeoInfoMenu > Google Map it! "
                                 "(Pxrw:PLOTWISE_GeoInfo_GoogleMapHack): enabled at ";
        // The menu's items are printed in order as it shows, its last one last.
        if (!awaited("shown popup PLOTWISE:GeoInfoMenu > Measure Area", handedOver, "the menu on screen"))
            return;
        const std::string shown = run.output().substr(handedOver);
        for (const char* other : {"Hide Coordinates (Pxrw:PLOTWISE_GeoInfo_Coords): enabled at ",
                                  "Show GeoLocator (Pxrw:PLOTWISE_GeoInfo_Zoom): enabled at ",
                                  "Google Map it! (Pxrw:PLOTWISE_GeoInfo_GoogleMapHack): enabled at ",
                                  "Measure Length (Pxrw:GeoMeasureR): enabled at ",
                                  "Measure Area (Pxrw:GeoMeasureA): enabled at "})
            problems.check(std::string("shown with ") + other + "\n" + shown,
                           shown.find("shown popup PLOTWISE:GeoInfoMenu > " + std::string(other)) !=
                               std::string::npos);
        problems.check("click on the item", runCommand("xdotool mousemove " +
                                                       middleOf(restOfLine(run.output(), item, handedOver)) +
                                                       " click 1")
                                                .ok());
        if (!awaited("shell open: ", handedOver, "an address opened"))
            return;
        problems.equal("the person's address is the script's\n" + run.output(),
                       restOfLine(run.output(), "shell open: ", handedOver), scripted);
        problems.check("the popup's answer reported\n" + run.output(),
                       run.output().find("popup PLOTWISE:GeoInfoMenu answered Google Map it!\n", handedOver) !=
                           std::string::npos);
        const std::vector<std::string> opened = opener.nextArguments();
        problems.equal("the desktop was asked to open it", opened.size() == 1 ? opened[0] : "several", scripted);

        const vantorel::testing::CommandResult app = runCommand(
            "xdotool search --all --onlyvisible --pid " + std::to_string(run.pid()) + " --name '^$'");
        problems.check("application window found: " + app.output, app.ok());
        problems.check("application window closed",
                       runCommand("xdotool windowclose " + app.output.substr(0, app.output.find('\n'))).ok());
        problems.equal("exit status\n" + run.output(), run.finish(), 0);
    });
}

} // namespace
