// The measure mode on a map whose page carries a 3-D annotation naming its
// map frame: 3-D moves and clicks come through the shell's exported
// procedures, the segments reach the 3-D view interface table (entries 7 to
// 12, read back from the fake table), and the exported selectors refresh,
// undo and clear the running measurement.
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "plugin/HostTables.h"
#include "plugin/exported/Selectors.h"
#include "plugin/notification/Mouse3D.h"
#include "plugin/tests/support/HostTableFakes.h"
#include "plugin/tests/support/ThreeDMapSupport.h"
#include "toolkit/ProductInfo.h"
#include "viewtools/AcroInterface3D.h"
#include "viewtools/tests/gui/MeasureModeFixture.h"

namespace vt = vantorel::viewtools;

namespace {

namespace plugin = vantorel::plugin;
using viewtools_gui_test::MeasureModeTest;

constexpr const char* kMeasure3dProduct = "Vantorel Measure 3-D Test";

// A clock that moves on by a second at each reading: no two 3-D clicks
// make a double click unless the flag says so.
std::uint32_t measure3dClock() {
    static std::uint32_t now = 0;
    return now += 1000;
}

class MeasureMode3DTest : public MeasureModeTest {
protected:
    void SetUp() override {
        MeasureModeTest::SetUp();
        plugin_test::resetTableFakes();
        ASSERT_NO_FATAL_FAILURE(plugin_test::stageInstallFolder(folder(), env, kMeasure3dProduct));
        previousProduct_ = vantorel::toolkit::ProductInfo::productName();
        vantorel::toolkit::ProductInfo::setProductName(kMeasure3dProduct);
        const std::string map3d = folder().pathOf("measure3d.pdf");
        ASSERT_NO_FATAL_FAILURE(plugin_test::writeThreeDMap(mapPath(), map3d, ""));
        plugin_test::publishAcroInterfaceFake();
        plugin::acroInterfaceTable =
            host::hftAcquire(host::atomFromString(plugin::kAcroInterfaceTableName), plugin::kAcroInterfaceTableVersion);
        ASSERT_TRUE(plugin::acroInterfaceTable);
        plotwise::notification::setProcessClock(&measure3dClock);
        plotwise::notification::initLastClick3DClock();

        view_ = openMeasuring(vt::kMeasureLength, map3d);
        vantorel::geokit::Mapframe& frame = documentOf(view_)->page(0)->mapframe(0);
        // Flagged 3-D as the 3-D annotations' own map frames are.
        frame.setIs3D(true);
        id_ = vt::mapframeIdText(frame);
        plugin_test::resetTableFakes();
    }
    void TearDown() override {
        plotwise::notification::setProcessClock(nullptr);
        plotwise::notification::initLastClick3DClock();
        MeasureModeTest::TearDown();
        plugin::acroInterfaceTable = host::HFT();
        plugin_test::resetTableFakes();
        vantorel::toolkit::ProductInfo::setProductName(previousProduct_);
    }

    // The 3-D view reports the cursor at a device x (y 100) and model point.
    bool move3d(int x, double modelX, double modelY) {
        return plotwise::notification::onMouseMove3D(view_, 0, vantorel::toolkit::String(id_), x, 100, 0, modelX,
                                                     modelY, 5, 0, 0, 0);
    }
    bool click3d(int x, double modelX, double modelY) {
        return plotwise::notification::onMouseClick3D(view_, 0, vantorel::toolkit::String(id_), x, 100, 0, modelX,
                                                      modelY, 5, 0);
    }

    // The entries called since the last reset, the segments' ends with their points.
    static std::vector<std::string> entries() {
        std::vector<std::string> out;
        for (const plugin_test::AcroInterfaceCall& call : plugin_test::acroInterfaceCalls()) {
            std::string text = std::to_string(call.entry);
            if (call.entry == 7 || call.entry == 8)
                text += " " + std::to_string(int(call.x)) + "," + std::to_string(int(call.y));
            out.push_back(text);
        }
        return out;
    }

    host::AVDoc view_;
    std::string id_;
    vantorel::toolkit::String previousProduct_;
};

TEST_F(MeasureMode3DTest, SegmentsAreDrawnInTheThreeDViewAsClicksAndMovesComeIn) {
    EXPECT_TRUE(click3d(100, 1, 1));
    EXPECT_TRUE(vt::measureState().is3dMeasurement);
    EXPECT_EQ(vt::measureState().annotation3dName, id_);
    EXPECT_EQ(entries(), (std::vector<std::string>{"9", "12"})) << "one vertex: no segment";
    for (const plugin_test::AcroInterfaceCall& call : plugin_test::acroInterfaceCalls())
        EXPECT_EQ(call.mapframeId, id_);

    plugin_test::resetTableFakes();
    EXPECT_TRUE(move3d(150, 2, 2));
    EXPECT_EQ(entries(), (std::vector<std::string>{"7 1,1", "8 2,2"})) << "the rubber band";
    EXPECT_TRUE(click3d(150, 2, 2));
    plugin_test::resetTableFakes();
    EXPECT_TRUE(move3d(200, 3, 3));
    EXPECT_EQ(entries(), (std::vector<std::string>{"11", "7 1,1", "8 2,2", "7 2,2", "8 3,3"}));
    EXPECT_EQ(vt::measureState().drawn3dSegments, 2);
    EXPECT_FALSE(fieldText(view_, vt::MeasureField::Total).empty());

    // The 2-D drawing is left alone.
    EXPECT_TRUE(invertedLines(view_).empty());
}

TEST_F(MeasureMode3DTest, TheSelectorsActOnTheRunningMeasurementOnly) {
    EXPECT_TRUE(click3d(100, 1, 1));
    EXPECT_TRUE(move3d(150, 2, 2));
    EXPECT_TRUE(click3d(150, 2, 2));
    EXPECT_TRUE(move3d(200, 3, 3));
    ASSERT_EQ(vt::measureState().count, 2);

    plugin_test::resetTableFakes();
    EXPECT_FALSE(plugin::PlotwiseMeasureUndoPoint("another"));
    EXPECT_FALSE(plugin::PlotwiseMeasureClear("another"));
    EXPECT_FALSE(plugin::PlotwiseMeasureRefresh("another"));
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(vt::measureState().count, 2);

    EXPECT_TRUE(plugin::PlotwiseMeasureUndoPoint(id_));
    EXPECT_EQ(vt::measureState().count, 1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"11", "11"})) << "the band and the last segment";
    EXPECT_EQ(vt::measureState().drawn3dSegments, 0);

    EXPECT_TRUE(move3d(250, 4, 4));
    plugin_test::resetTableFakes();
    EXPECT_TRUE(plugin::PlotwiseMeasureClear(id_));
    EXPECT_EQ(vt::measureState().count, 0);
    EXPECT_EQ(entries(), std::vector<std::string>{"12"});

    // A new measurement; the refresh places the band's end and finishes there.
    EXPECT_TRUE(click3d(100, 1, 1));
    EXPECT_TRUE(move3d(300, 6, 6));
    EXPECT_TRUE(plugin::PlotwiseMeasureRefresh(id_));
    EXPECT_EQ(vt::measureState().count, 2);
    EXPECT_FALSE(vt::measureState().measuring);
}

TEST_F(MeasureMode3DTest, AnAnnotationRefusingTheMeasurementLeavesItToThePage) {
    plugin_test::setMeasurementAccepted(false);
    EXPECT_TRUE(click3d(100, 1, 1));
    EXPECT_FALSE(vt::measureState().is3dMeasurement);
    EXPECT_TRUE(move3d(150, 2, 2));
    EXPECT_EQ(entries(), std::vector<std::string>{"9"});
    // The band from the vertex to itself drawn with the vertex and erased by
    // the move, then the band to the cursor.
    EXPECT_EQ(invertedLines(view_), (std::vector<std::string>{"100,100-100,100", "100,100-100,100", "100,100-150,100"}))
        << "the band on the page view";
    EXPECT_FALSE(plugin::PlotwiseMeasureUndoPoint(id_)) << "no 3-D measurement runs";
}

TEST_F(MeasureMode3DTest, TheHundredAndFirstVertexIsIgnored) {
    for (int i = 0; i < vt::kMeasure3dVertexLimit + 1; ++i)
        EXPECT_TRUE(click3d(10 + i, i, i)) << i;
    EXPECT_EQ(vt::measureState().count, vt::kMeasure3dVertexLimit);
    EXPECT_EQ(vt::measureState().drawn3dSegments, vt::kMeasure3dVertexLimit - 1);
}

} // namespace
