// The page drawing and opening handlers and the other parties' tables: the
// geo tool's 3-D marker follows a locked point on a 3-D map frame through
// entries 5 and 6 of the 3-D interface table, and only when that table was
// acquired; the "Forms" table's script entry runs once per opened document.
#include "geokit/GeoPage.h"
#include "geokit/MapframeOpts.h"
#include "host/HFT.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoMapframe.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/HostTables.h"
#include "plugin/tests/support/HostTableFakes.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "plugin/tests/NotificationsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace plugin = vantorel::plugin;
using plugin_test::NotificationsTest;
using vantorel::libacro::AVDocManager;

class NotificationsDrawTest : public NotificationsTest {
protected:
    void SetUp() override {
        NotificationsTest::SetUp();
        plugin_test::resetTableFakes();
    }
    void TearDown() override {
        frame_.reset();
        plugin::acroInterfaceTable = host::HFT();
        plugin::formsTable = host::HFT();
        plugin_test::resetTableFakes();
        NotificationsTest::TearDown();
    }
    static void acquireAcroInterface() {
        plugin_test::publishAcroInterfaceFake();
        plugin::acroInterfaceTable =
            host::hftAcquire(host::atomFromString(plugin::kAcroInterfaceTableName), plugin::kAcroInterfaceTableVersion);
        ASSERT_TRUE(plugin::acroInterfaceTable);
    }
    // The tool of the opened map on a 3-D map frame of its page, frozen (as
    // a locked point is), at the model position (1, 2, 3).
    plugin::GeoToolInfo* toolOn3dFrame(host::AVDoc view) {
        auto* document = AVDocManager::instance().geoDocForAVDoc(view);
        auto* page = static_cast<vantorel::acrokit::PdflGeoPage*>(document->page(0));
        const vantorel::geokit::MapframeOpts options("", "", "", yanal::Polygon(), yanal::Polygon(), yanal::Polygon(),
                                                     nullptr, nullptr, false, 3);
        frame_ = std::make_unique<vantorel::acrokit::PdflGeoMapframe>(page, options);
        plugin::GeoToolInfo* tool = toolOf(view);
        tool->avDoc = view;
        tool->pageNum = 0;
        tool->mapframe = frame_.get();
        tool->tracking = 0;
        tool->modelX = 1;
        tool->modelY = 2;
        tool->modelZ = 3;
        return tool;
    }
    std::string frameId() const { return frame_->uuid().text(0).toStdString(); }

    std::unique_ptr<vantorel::acrokit::PdflGeoMapframe> frame_;
};

TEST_F(NotificationsDrawTest, TheToolsThreeDMarkerFollowsTheLockedPointOnlyWithTheTable) {
    const host::AVDoc view = openMap();
    plugin::GeoToolInfo* tool = toolOn3dFrame(view);
    tool->marked = 1;
    host::driver::draw(view);
    EXPECT_TRUE(plugin_test::acroInterfaceCalls().empty()) << "no table acquired";

    ASSERT_NO_FATAL_FAILURE(acquireAcroInterface());
    host::driver::draw(view);
    const auto& shown = plugin_test::acroInterfaceCalls();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].entry, 3u);
    EXPECT_EQ(shown[0].mapframeId, frameId());
    EXPECT_EQ(std::vector<double>({shown[0].x, shown[0].y, shown[0].z}), std::vector<double>({1, 2, 3}));
    EXPECT_EQ(shown[1].entry, 4u);
    EXPECT_EQ(shown[1].value, 1);

    plugin_test::resetTableFakes();
    tool->marked = 0;
    host::driver::draw(view);
    const auto& hidden = plugin_test::acroInterfaceCalls();
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].entry, 4u);
    EXPECT_EQ(hidden[0].value, 0);
}

TEST_F(NotificationsDrawTest, TheFormsScriptRunsOncePerOpenedDocument) {
    const std::string plain = pdfgeo_test::writePdf(folder(), "plain.pdf", plugin_test::kPlainPage);
    host::driver::open(plain);  // not acquired: skipped
    ASSERT_TRUE(plugin_test::countFormsScripts());
    plugin::formsTable = host::hftAcquire(host::atomFromString(host::FormsTableName), host::FormsTableVersion);
    openMap();
    host::driver::open(plain);
    EXPECT_EQ(plugin_test::formsScriptCount(), 2);
}

} // namespace
