// The stamp button's menu driven by a hostrun script over geo and pinlore
// from one plug-ins folder, on a copy of the sample map, with the stamp
// libraries the build generates: the menu lists both libraries' stamps and
// "Recent", choosing a stamp runs, an empty recent slot does not, and "Load
// Additional Stamps" adds the sub-folder's library and leaves the menu.
#include "pinlore/tests/HostrunSampleMap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
namespace hr = pinlore_hostrun_test;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(StampMenuHostrun, StampsRecentAndLoadAdditionalStampsFromTheStampButtonsMenu) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::writeSampleMapWith(session.folder.pathOf("map.pdf"), [](host::CosDoc) {
            return std::vector<host::CosObj>{};
        });
        const std::string script = session.folder.write(
            "stamps.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                              "show menus\n"
                              "expect \"(PDFS:Stamp:Benchmark)\"\n"
                              "menu PDFS:Stamp:Control\n"
                              "expect \"ran PDFS:Stamp:Control\"\n"
                              "menu PXRW:AddRovUder_recent0\n"
                              "expect \"not run: PXRW:AddRovUder_recent0 is disabled\"\n"
                              "menu PXRW:LoadAddStamps\n"
                              "expect \"ran PXRW:LoadAddStamps\"\n"
                              "show menus\n"
                              "expect \"(PDFS:Stamp:Approved)\"\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);

        // Before the command: only the top folder's library.
        const std::size_t loaded = run.output.find("ran PXRW:LoadAddStamps");
        problems.check("command ran\n" + run.output, loaded != std::string::npos);
        if (loaded == std::string::npos)
            return;
        const std::string before = run.output.substr(0, loaded), after = run.output.substr(loaded);
        problems.check("Recent on the stamp button's menu\n" + before,
                       contains(before, "PDFS:AddRovUder-Add Stamp > ") &&
                           contains(before, "- n/a - (PXRW:AddRovUder_recent4)"));
        problems.check("Survey Marks listed\n" + before, contains(before, "Survey Marks (PXRW:StampDirName"));
        problems.check("Load All Stamp Icons offered\n" + before, contains(before, "(PXRW:LoadStampIcons)"));
        problems.check("no sub-folder library yet\n" + before, !contains(before, "(PDFS:Stamp:Approved)"));
        problems.check("Load Additional Stamps offered\n" + before, contains(before, "(PXRW:LoadAddStamps)"));
        problems.check("the sub-folder's submenu\n" + after, contains(after, "Review (PXRW:PinloreToolbar:Review)"));
        problems.check("Load Additional Stamps gone\n" + after, !contains(after, "(PXRW:LoadAddStamps)"));
    });
}

} // namespace
