// The geo tool's life beside the host and the shell: its hook set, handing
// the document back to the host's default tool when another hook set takes
// over or the document leaves the cache, its registration, and its button's
// enabled and marked tests.
#include "host/AVDoc.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "viewtools/tests/GeoToolFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace hooks = plotwise::notification;
namespace vt = vantorel::viewtools;

const std::vector<std::string> kPlainPage = {"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"};

class GeoToolLifecycleTest : public viewtools_test::GeoToolTest {};

// Another tool's hook set (here the measure mode's owner name) replaces the
// geo tool's: the geo tool's leave callback runs and the host's default tool
// becomes active; deactivating the tool puts the default set back.
TEST_F(GeoToolLifecycleTest, AnotherHookSetHandsTheDocumentBackToTheDefaultTool) {
    const host::AVDoc view = openWithGeoTool();
    vantorel::plugin::GeoToolInfo* info = toolOf(view);
    EXPECT_EQ(hooks::currentToolHooks.tag, vt::geoToolHooks().tag);
    EXPECT_EQ(info->active, 1);

    static const char kMeasureOwner[] = "MEASURE_TOOL";
    hooks::ToolHooks measure;
    measure.tag = kMeasureOwner;
    hooks::activateToolCallbacks(measure);
    EXPECT_TRUE(defaultToolActive());
    EXPECT_FALSE(host::avAppActiveToolIsPersistent());
    EXPECT_EQ(hooks::currentToolHooks.tag, kMeasureOwner) << "the incoming set stays current";
    EXPECT_EQ(info->active, 0);

    vt::geoToolButtonExecute();
    EXPECT_EQ(hooks::currentToolHooks.tag, vt::geoToolHooks().tag);
    host::avAppSetActiveTool(host::avAppGetDefaultTool(), true);
    EXPECT_EQ(hooks::currentToolHooks.tag, hooks::defaultToolHooks.tag);
    EXPECT_EQ(info->active, 0);
}

// Every save uncaches the document: the tool goes back to the default and
// the click locations in that document forget its map frames (they are
// deleted with it); a location in another document stays.
TEST_F(GeoToolLifecycleTest, UncachingForgetsTheClickLocationsOfThatDocumentOnly) {
    const host::AVDoc first = openWithGeoTool();
    host::driver::moveCursor(first, 100, 100);
    host::driver::click(first, 100, 100);
    const host::AVDoc second = openWithGeoTool();
    host::driver::moveCursor(second, 120, 80);
    host::driver::rightClick(second, 120, 80);
    ASSERT_TRUE(vt::clickLocation().inMapframe && vt::clickLocation().mapframe);
    ASSERT_TRUE(vt::rightClickLocation().inMapframe && vt::rightClickLocation().mapframe);

    host::driver::close(second);
    EXPECT_TRUE(defaultToolActive());
    EXPECT_FALSE(vt::rightClickLocation().mapframe);
    EXPECT_FALSE(vt::rightClickLocation().inMapframe || vt::rightClickLocation().hasWorldCoordinates ||
                 vt::rightClickLocation().hasGeographic);
    EXPECT_TRUE(vt::clickLocation().inMapframe && vt::clickLocation().mapframe) << "another document's location";

    vt::geoToolButtonExecute();
    host::driver::saveAs(first, folder().pathOf("saved.pdf"));
    EXPECT_TRUE(defaultToolActive());
    EXPECT_FALSE(vt::clickLocation().mapframe);
    EXPECT_FALSE(vt::clickLocation().inMapframe || vt::clickLocation().hasWorldCoordinates ||
                 vt::clickLocation().hasGeographic);
    // Cached again after the save, with a new record that follows the cursor.
    ASSERT_NE(toolOf(first), nullptr);
    EXPECT_EQ(toolOf(first)->tracking, 1);
    EXPECT_EQ(toolOf(first)->marked, 0);
}

TEST_F(GeoToolLifecycleTest, ARefusedRegistrationIsShownAndStartUpGoesOn) {
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    // The fixture registered the tool: a second one of that type is refused.
    EXPECT_NO_THROW(vt::registerGeoTool());
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].text, "There was an error initializing the GeoTool tool!");
    EXPECT_TRUE(host::avAppGetToolByType(host::atomFromString(vt::kGeoToolType)));
}

TEST_F(GeoToolLifecycleTest, TheButtonIsEnabledOnlyOverAKnownMapAndMarkedWhileTheToolIsActive) {
    const host::AVTool tool = host::avAppGetToolByType(host::atomFromString(vt::kGeoToolType));
    struct Case {
        const char* what;
        bool enabled;
    };
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vt::geoToolButtonIsEnabled(), c.enabled);
        EXPECT_EQ(vt::geoToolComputeEnabled(), c.enabled);
        EXPECT_EQ(host::avToolIsEnabled(tool), c.enabled);
    };
    check({"no document", false});
    const host::AVDoc map = openMap();
    check({"a map in front", true});
    host::avDocSetRestricted(map, true);
    check({"a restricted map in front", false});
    host::avDocSetRestricted(map, false);
    host::driver::open(pdfgeo_test::writePdf(folder(), "plain.pdf", kPlainPage));
    check({"a page without map frame in front (not cached)", false});

    host::driver::activate(map);
    EXPECT_FALSE(vt::geoToolButtonIsMarked());
    vt::geoToolButtonExecute();
    EXPECT_TRUE(vt::geoToolButtonIsMarked());
}

} // namespace
