// The GeoInfo menu a right click with the geo tool pops up: its items, the
// coordinate displays' and the locate window's items, and the web-map item
// (its enabled state, the address it opens, and its failures). The oracle
// of the opened point is cs2cs of the clicked UTM point.
#include "geokit/Mapframe.h"
#include "host/Error.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/minidisplay/MCDlgController.h"
#include "viewtools/tests/GeodesicOracle.h"
#include "viewtools/tests/gui/GeoInfoMenuFixture.h"

#include <wx/window.h>

#include <charconv>
#include <cstdio>
#include <locale>
#include <regex>

namespace {

using namespace viewtools_gui_test;
namespace vt = vantorel::viewtools;
using vantorel::orvanta::MiniDisplays::MCDlgControllerFactory;

// The bitmap resource of the install folder's archive whose picture the
// icon shows; 0 for no icon or another picture.
int iconResource(host::AVIcon icon) {
    if (!icon)
        return 0;
    for (int resource = 2044; resource <= 2097; ++resource) {
        std::vector<std::uint8_t> bytes;
        if (vantorel::libacro::readResourceMember(std::to_string(resource) + ".bmp", bytes) &&
            bytes == host::avIconGetBytes(icon))
            return resource;
    }
    return 0;
}

// The latitude and longitude (q) of a web-map address, checked for the
// address's whole form: six decimals and a point, the same pair in ll.
struct OpenedPoint {
    bool wellFormed = false;
    double latitude = 0;
    double longitude = 0;
};

OpenedPoint openedPoint(const std::string& address) {
    static const std::regex form(
        R"(http://maps\.google\.com/maps\?q=(-?\d+\.\d{6}),(-?\d+\.\d{6})&ll=\1,\2&spn=0\.006,0\.006&hl=en&t=h)");
    std::smatch parts;
    OpenedPoint point;
    if (!std::regex_match(address, parts, form))
        return point;
    const std::string lat = parts[1];
    const std::string lon = parts[2];
    point.wellFormed = std::from_chars(lat.data(), lat.data() + lat.size(), point.latitude).ec == std::errc() &&
                       std::from_chars(lon.data(), lon.data() + lon.size(), point.longitude).ec == std::errc();
    return point;
}

// The WGS 84 latitude and longitude of a device point of the map, as cs2cs
// converts its UTM point (EPSG:4326 answers latitude first).
yanal::Point oracleAt(int x, int y) {
    return viewtools_test::cs2csPoint("EPSG:32633", "EPSG:4326", 500000 + 10.0 * x, 5004000 - 10.0 * y);
}

void expectOpenedAt(const std::string& address, int x, int y) {
    const OpenedPoint opened = openedPoint(address);
    ASSERT_TRUE(opened.wellFormed) << address;
    const yanal::Point oracle = oracleAt(x, y);
    EXPECT_NEAR(opened.latitude, oracle.x, 1e-6) << address;
    EXPECT_NEAR(opened.longitude, oracle.y, 1e-6) << address;
}

// Every mini display of the view's document shown (1), hidden (0), or
// mixed (-1).
int displaysShown(host::AVDoc view) {
    auto* controller = MCDlgControllerFactory::instance().controllerFor(host::avDocGetPDDoc(view));
    if (!controller)
        return -1;
    std::vector<wxWindow*> windows;
    for (auto& entry : controller->entries())
        windows.push_back(entry.holder->window);
    int shown = 0;
    for (wxWindow* window : windows)
        shown += window && window->IsShown();
    return shown == int(windows.size()) ? 1 : shown == 0 ? 0 : -1;
}

TEST_F(GeoInfoMenuTest, ItemsNamesIconsAndOrder) {
    const host::AVDoc view = openWithGeoTool();
    const host::AVMenu menu = vt::buildGeoInfoPopupMenu(view);
    EXPECT_EQ(host::avMenuGetTitle(menu), "Cartelle GeoInfoAnnot");
    EXPECT_EQ(host::atomToString(host::avMenuGetName(menu)), "PLOTWISE:GeoInfoMenu");
    const struct {
        const char* row;
        int icon;
        bool enabled;
    } expected[] = {
        {"Hide Coordinates|Pxrw:PLOTWISE_GeoInfo_Coords", 0, true},
        {"Show GeoLocator|Pxrw:PLOTWISE_GeoInfo_Zoom", 2056, true},
        {"-|Pxrw:SEP1", 0, false},
        {"Google Map it!|Pxrw:PLOTWISE_GeoInfo_GoogleMapHack", 0, true},
        {"-|Pxrw:SEP2", 0, false},
        {"Measure Length|Pxrw:GeoMeasureR", 2052, true},
        {"Measure Area|Pxrw:GeoMeasureA", 2059, true},
    };
    const std::vector<std::string> rows = itemRows(menu);
    ASSERT_EQ(rows.size(), std::size(expected));
    for (int i = 0; i < int(rows.size()); ++i) {
        EXPECT_EQ(rows[i], expected[i].row);
        const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(menu, i);
        EXPECT_EQ(iconResource(host::avMenuItemGetIcon(item)), expected[i].icon) << rows[i];
        EXPECT_EQ(host::avMenuItemIsEnabled(item), expected[i].enabled) << rows[i];
        host::avMenuItemRelease(item);
    }
    // Built again, it replaces the menu of the last right click, which is
    // released (the host no longer knows it).
    const host::AVMenu rebuilt = vt::buildGeoInfoPopupMenu(view);
    EXPECT_EQ(vt::geoInfoPopupMenu(), rebuilt);
    EXPECT_THROW(host::avMenuGetNumMenuItems(menu), host::Error);
}

TEST_F(GeoInfoMenuTest, CoordinatesItemFollowsThePreferenceForEveryDocument) {
    const host::AVDoc first = openWithGeoTool();
    const host::AVDoc second = openWithGeoTool();
    ASSERT_EQ(displaysShown(first), 1);
    ASSERT_EQ(displaysShown(second), 1);
    const struct {
        const char* chosen;
        bool preference;
        int shown;
        const char* nextTitle;
    } rounds[] = {
        {"Hide Coordinates", false, 0, "Show Coordinates"},
        {"Show Coordinates", true, 1, "Hide Coordinates"},
    };
    for (const auto& round : rounds) {
        rightClickChoosing(second, 120, 80, round.chosen);
        EXPECT_EQ(vantorel::plugin::UserPreferences::instance().displayMultiCoord, round.preference) << round.chosen;
        EXPECT_EQ(displaysShown(first), round.shown) << round.chosen;
        EXPECT_EQ(displaysShown(second), round.shown) << round.chosen;
        EXPECT_EQ(titleOf(vt::buildGeoInfoPopupMenu(second), "Pxrw:PLOTWISE_GeoInfo_Coords"), round.nextTitle);
    }
}

TEST_F(GeoInfoMenuTest, GeoLocatorItemHidesOnlyAShownWindow) {
    const host::AVDoc view = openWithGeoTool();
    const auto itemTitle = [&] { return titleOf(vt::buildGeoInfoPopupMenu(view), "Pxrw:PLOTWISE_GeoInfo_Zoom"); };
    EXPECT_EQ(itemTitle(), "Show GeoLocator");
    rightClickChoosing(view, 150, 150, "Show GeoLocator");
    ASSERT_NE(locatorOf(view), nullptr);
    EXPECT_TRUE(locatorOf(view)->IsShown());
    EXPECT_EQ(itemTitle(), "Hide GeoLocator");
    // A window kept but not shown is offered to be shown.
    locatorOf(view)->Hide();
    EXPECT_EQ(itemTitle(), "Show GeoLocator");
    locatorOf(view)->Show();
    rightClickChoosing(view, 150, 150, "Hide GeoLocator");
    EXPECT_EQ(locatorOf(view), nullptr);
}

TEST_F(GeoInfoMenuTest, WebMapItemDisabledWhenNoMapFrameReachesWgs84) {
    const host::AVDoc view = openWithGeoTool();
    EXPECT_TRUE(vt::webMapItemIsEnabled(nullptr));
    // The map's only frame in a local system: a grid without a datum.
    vantorel::acrokit::PdflGeoPage* page =
        vantorel::libacro::geoPageForPageView(vantorel::libacro::AVDocManager::instance(), host::avDocGetPageView(view));
    ASSERT_EQ(page->mapframeCount(), 1u);
    page->mapframe(0).setCoordSys("LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",0],UNIT[\"metre\",1]]");
    ASSERT_FALSE(page->mapframe(0).coordSys().hasWgs84Shift());
    EXPECT_FALSE(vt::webMapItemIsEnabled(nullptr));
    EXPECT_TRUE(vt::geoToolComputeEnabled());
    // The menu still comes; its web-map item cannot be chosen.
    rightClickChoosing(view, 150, 150, "Google Map it!");
    EXPECT_TRUE(opener.opened().empty());
}

TEST_F(GeoInfoMenuTest, WebAddressIsTheClickedPointWhateverTheLocale) {
    const host::AVDoc view = openWithGeoTool();
    // A decimal-comma locale for the whole process; scripts/setup.sh makes it.
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    rightClickChoosing(view, 250, 150, "Google Map it!");
    std::locale::global(previous);
    ASSERT_STREQ(probe, "1,5");
    ASSERT_EQ(opener.opened().size(), 1u);
    expectOpenedAt(opener.opened()[0], 250, 150);
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(GeoInfoMenuTest, FrozenPointWinsUntilTheDisplaysFollowAgain) {
    const host::AVDoc view = openWithGeoTool();
    clickAt(view, 100, 100);  // freezes at the point
    rightClickChoosing(view, 300, 200, "Google Map it!");
    clickAt(view, 100, 100);  // follows the cursor again
    rightClickChoosing(view, 300, 200, "Google Map it!");
    ASSERT_EQ(opener.opened().size(), 2u);
    expectOpenedAt(opener.opened()[0], 100, 100);
    expectOpenedAt(opener.opened()[1], 300, 200);
}

TEST_F(GeoInfoMenuTest, WebMapFailuresTellTheUser) {
    const host::AVDoc view = openWithGeoTool();
    // No point located yet.
    vt::webMapItemExecute(nullptr);
    EXPECT_TRUE(opener.opened().empty());
    // The desktop refuses the address.
    opener.setStandingAnswer(false);
    rightClickChoosing(view, 150, 150, "Google Map it!");
    ASSERT_EQ(opener.opened().size(), 1u);
    // The box shows the address, which the person can open by other means.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                              "There was no geographic context.",
                              "In order for the Google Map It! feature to operate, you must uncheck Enable Protected "
                              "Mode on startup on the Security (Enhanced) tab of the General Preferences dialog.\n\n"
                              "The desktop could not open:\n" + opener.opened()[0],
                          }));
}

TEST(GeoInfoWebAddress, SixDecimalsAndAtMost1020Characters) {
    EXPECT_EQ(vt::webMapAddress(48.5, -0.0000004),
              "http://maps.google.com/maps?q=48.500000,-0.000000&ll=48.500000,-0.000000&spn=0.006,0.006&hl=en&t=h");
    EXPECT_EQ(vt::webMapAddress(1e300, 1e300).size(), 1020u);
}

} // namespace
