// Freezing and unfreezing through the shell's exported entries that pin and
// release the geo tool's point (selectors 11 and 12): the document's locate
// window, reached through its interface, follows and lends its map frame.
#include "geokit/GeoPage.h"
#include "libacro/HostLookups.h"
#include "plugin/exported/Selectors.h"
#include "viewtools/IGeoLocatorWindow.h"
#include "viewtools/tests/GeoToolFixture.h"

#include <gtest/gtest.h>
#include <wx/window.h>

#include <string>
#include <vector>

namespace {

namespace vt = vantorel::viewtools;

// A window object never shown (no native window is made), as the property
// map holds the locate window as its wxWindow*.
class RecordingLocator : public wxWindow, public vt::IGeoLocatorWindow {
public:
    explicit RecordingLocator(vantorel::geokit::Mapframe* mapframe) : mapframe_(mapframe) {}
    void showFrozen() override { calls.push_back("frozen"); }
    void showTracking() override { calls.push_back("tracking"); }
    vantorel::geokit::Mapframe* currentMapframe() const override { return mapframe_; }

    std::vector<std::string> calls;

private:
    vantorel::geokit::Mapframe* mapframe_;
};

class CoordinateFreezeTest : public viewtools_test::GeoToolTest {};

TEST_F(CoordinateFreezeTest, TheLocateWindowFollowsTheFreezeAndLendsItsMapframe) {
    const host::AVDoc view = openWithGeoTool();
    vantorel::geokit::GeoDoc* document = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view);
    RecordingLocator locator(&document->page(0)->mapframe(0));
    const vantorel::toolkit::String key(vantorel::libacro::kGeoLocatorDialogKey);
    document->properties().put(key, static_cast<wxWindow*>(&locator));
    vantorel::plugin::GeoToolInfo* info = toolOf(view);

    ASSERT_TRUE(vantorel::plugin::PlotwiseSetGeoToolPoint(0, host::avDocGetPageView(view), host::fixedFromInt(50),
                                                          host::fixedFromInt(300)));
    EXPECT_EQ(locator.calls, std::vector<std::string>{"frozen"});
    EXPECT_EQ(info->tracking, 0);
    EXPECT_EQ(info->marked, 1);
    EXPECT_EQ(info->mapframe, locator.currentMapframe());
    EXPECT_EQ(cursorName(), "1080");

    ASSERT_TRUE(vantorel::plugin::PlotwiseClearGeoToolPoint(0));
    EXPECT_EQ(locator.calls, (std::vector<std::string>{"frozen", "tracking"}));
    EXPECT_EQ(info->tracking, 1);
    EXPECT_EQ(info->marked, 0);
    EXPECT_EQ(info->mapframe, nullptr);
    EXPECT_EQ(cursorName(), "1072");
    document->properties().remove(key);
}

} // namespace
