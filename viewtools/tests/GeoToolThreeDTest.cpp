// The geo tool on a map with a 3-D annotation naming its map frame: 3-D
// cursor moves and clicks come through the shell's exported procedures and
// reach the 3-D view interface table's location marker (entries 3 and 4),
// read back from the fake table.
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "plugin/HostTables.h"
#include "plugin/exported/Selectors.h"
#include "plugin/notification/Mouse3D.h"
#include "plugin/tests/support/HostTableFakes.h"
#include "plugin/tests/support/ThreeDMapSupport.h"
#include "toolkit/ProductInfo.h"
#include "viewtools/AcroInterface3D.h"
#include "viewtools/tests/GeoToolFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace plugin = vantorel::plugin;
using plugin_test::AcroInterfaceCall;
using plugin_test::acroInterfaceCalls;

constexpr const char* kProduct = "Vantorel GeoTool 3-D Test";

class GeoToolThreeDTest : public viewtools_test::GeoToolTest {
protected:
    void SetUp() override {
        GeoToolTest::SetUp();
        plugin_test::resetTableFakes();
        ASSERT_NO_FATAL_FAILURE(plugin_test::stageInstallFolder(folder(), env_, kProduct));
        previousProduct_ = vantorel::toolkit::ProductInfo::productName();
        vantorel::toolkit::ProductInfo::setProductName(kProduct);
        map3d_ = folder().pathOf("map3d.pdf");
        ASSERT_NO_FATAL_FAILURE(plugin_test::writeThreeDMap(mapPath(), map3d_, ""));
    }
    void TearDown() override {
        plugin::acroInterfaceTable = host::HFT();
        plugin_test::resetTableFakes();
        GeoToolTest::TearDown();
        vantorel::toolkit::ProductInfo::setProductName(previousProduct_);
    }

    static void acquireTable() {
        plugin_test::publishAcroInterfaceFake();
        plugin::acroInterfaceTable =
            host::hftAcquire(host::atomFromString(plugin::kAcroInterfaceTableName), plugin::kAcroInterfaceTableVersion);
        ASSERT_TRUE(plugin::acroInterfaceTable);
    }

    // The cursor over the 3-D view at the model position, then a click
    // there (the 3-D plug-in's exported calls).
    static void clickAt(host::AVDoc view, const std::string& id, double x, double y, double z) {
        plotwise::notification::onMouseMove3D(view, 0, vantorel::toolkit::String(id), 100, 100, 0, x, y, z, 0, 0, 0);
        EXPECT_TRUE(plugin::PlotwiseGeoToolUpdate3D(view, id));
    }

    static std::vector<std::string> entries() {
        std::vector<std::string> out;
        for (const AcroInterfaceCall& call : acroInterfaceCalls()) {
            std::string text = std::to_string(call.entry);
            if (call.entry == 3)
                text += " " + std::to_string(call.x) + " " + std::to_string(call.y) + " " + std::to_string(call.z);
            else if (call.entry == 4 || call.entry == 6)
                text += " " + std::to_string(call.value);
            out.push_back(text);
        }
        return out;
    }

    vantorel::testing::ScopedEnv env_;
    vantorel::toolkit::String previousProduct_;
    std::string map3d_;
};

TEST_F(GeoToolThreeDTest, TheLocationMarkerFollowsTheFreezeThroughEntriesThreeAndFour) {
    ASSERT_NO_FATAL_FAILURE(acquireTable());
    const host::AVDoc view = openWithGeoTool(map3d_);
    vantorel::geokit::Mapframe& frame =
        vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view)->page(0)->mapframe(0);
    // The map frame the 3-D annotation names, flagged 3-D as the 3-D
    // annotations' own map frames are.
    frame.setIs3D(true);
    const std::string id = vantorel::viewtools::mapframeIdText(frame);
    plugin::GeoToolInfo* info = toolOf(view);
    plugin_test::resetTableFakes();

    clickAt(view, id, 1.5, 2.5, 3.5);
    EXPECT_EQ(entries(), (std::vector<std::string>{"3 1.500000 2.500000 3.500000", "4 1"}));
    for (const AcroInterfaceCall& call : acroInterfaceCalls())
        EXPECT_EQ(call.mapframeId, id);
    EXPECT_EQ(info->tracking, 0);
    EXPECT_EQ(info->marked, 1);
    EXPECT_EQ(info->mapframe, &frame);

    plugin_test::resetTableFakes();
    host::driver::draw(view);
    EXPECT_EQ(entries(), (std::vector<std::string>{"3 1.500000 2.500000 3.500000", "4 1"}))
        << "a repaint while frozen shows the location marker, never the GPS flag";

    plugin_test::resetTableFakes();
    clickAt(view, id, 7, 8, 9);
    EXPECT_EQ(entries(), std::vector<std::string>{"4 0"});
    EXPECT_EQ(info->tracking, 1);
    EXPECT_EQ(info->marked, 0);

    // Without the table the clicks still freeze and release; nothing is called.
    plugin::acroInterfaceTable = host::HFT();
    plugin_test::resetTableFakes();
    clickAt(view, id, 1, 2, 3);
    EXPECT_EQ(info->tracking, 0);
    EXPECT_EQ(info->marked, 1);
    host::driver::draw(view);
    clickAt(view, id, 1, 2, 3);
    EXPECT_EQ(info->tracking, 1);
    EXPECT_TRUE(acroInterfaceCalls().empty());
}

} // namespace
