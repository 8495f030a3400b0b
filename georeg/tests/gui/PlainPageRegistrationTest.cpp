// Georegistering a plain page (one without map frames) the way a user
// starts it: the shipped blank page in front, the Map frame Manager opened
// through its menu procedure, New making the georegistration window through
// the installed factory, and a registration point picked on the page with
// the select-point window. The point's marker is drawn again by the shell
// after a zoom, and Cancel gives the manager back.
#include "georeg/GeoRegistrationDialog.h"
#include "georeg/RegistrationPointsDialog.h"
#include "georeg/SelectPointDialog.h"
#include "georeg/tests/PointSelectFixture.h"

#include "plugin/menus/MenuProcedures.h"
#include "plugin/tests/support/WxTestSession.h"
#include "viewtools/MapframeManager.h"
#include "viewtools/MapframeSelect.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/weakref.h>

namespace georeg_test {
namespace {

namespace viewtools = vantorel::viewtools;
namespace procs = vantorel::libacro::procs;

class PlainPageRegistrationTest : public PointSelectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PointSelectTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        // The plain page in front, its top-left corner at the view's.
        doc = openMap(kInstallFolder + "/blank.pdf");
        view = host::avDocGetPageView(doc);
        host::driver::zoom(doc, host::ZoomType::Fixed, host::FixedOne);
        host::driver::scroll(doc, 0, 0);
        host::driver::draw(doc);
    }
    void TearDown() override {
        if (viewtools::MapframeManagerWindow* open = viewtools::openMapframeManagerWindow())
            open->Destroy();
        host::windowsServeEvents();
        PointSelectTest::TearDown();
    }

    // Whether the window is on screen as GTK has it: wx's own flag may turn
    // true again when a map event of an earlier showing arrives late.
    static bool onScreen(wxWindow* window) {
        return window->IsShown() && window->GetHandle() && gtk_widget_get_visible(window->GetHandle());
    }

    static void pressButton(wxButton* button) {
        ASSERT_NE(button, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    // The view drawn afresh at the zoom; the drawing log holds that drawing.
    void redrawAt(host::Fixed zoom) {
        host::driver::zoom(doc, host::ZoomType::Fixed, zoom);
        host::avPageViewInvalidateAll(view);
        host::avPageViewClearDrawLog(view);
        host::driver::draw(doc);
    }
};

TEST_F(PlainPageRegistrationTest, ThePickedPointsMarkerSurvivesAZoomAndCancelGivesTheManagerBack) {
    ASSERT_TRUE(procs::mapframeManagerEnabled(nullptr));
    procs::mapframeManagerExecute(nullptr);
    viewtools::MapframeManagerWindow* manager = viewtools::openMapframeManagerWindow();
    ASSERT_NE(manager, nullptr);
    host::windowsServeEvents();
    ASSERT_TRUE(onScreen(manager));
    ASSERT_NE(manager->panel()->page(), nullptr);
    ASSERT_EQ(manager->panel()->page()->mapframeCount(), 0u);

    ASSERT_NO_FATAL_FAILURE(pressButton(manager->panel()->newButton()));
    auto* registration = dynamic_cast<georeg::GeoRegistrationDialog*>(manager->panel()->registrationDialog());
    ASSERT_NE(registration, nullptr);
    host::windowsServeEvents();
    EXPECT_FALSE(onScreen(manager));
    ASSERT_NO_FATAL_FAILURE(pressButton(registration->registrationPointsButton()));
    georeg::RegistrationPointsDialog* points = registration->pointsWindow();
    ASSERT_NE(points, nullptr);
    ASSERT_NO_FATAL_FAILURE(pressButton(points->addButton()));
    georeg::SelectPointDialog* select = points->selectPointWindow();
    ASSERT_NE(select, nullptr);
    ASSERT_NO_FATAL_FAILURE(pressButton(select->selectPointButton()));
    ASSERT_TRUE(activeToolIsPointSelect());
    // At zoom 1 a page point is a device pixel: the pick is the point.
    ASSERT_TRUE(clickAt(100, 700));
    EXPECT_DOUBLE_EQ(select->pickedPoint()[0], 100);
    EXPECT_DOUBLE_EQ(select->pickedPoint()[1], 700);

    // Each repaint draws the marker again around the point, at the zoom.
    for (const host::Fixed zoom : {2 * host::FixedOne, host::FixedOne / 2}) {
        redrawAt(zoom);
        const std::vector<host::DrawRecord> redrawn = logged(host::DrawKind::DrawForm);
        ASSERT_EQ(redrawn.size(), 1u) << "zoom " << host::fixedToDouble(zoom);
        EXPECT_EQ(redrawn[0].rect, square(100, 700)) << "zoom " << host::fixedToDouble(zoom);
    }

    const wxWeakRef<wxFrame> closed(registration);
    ASSERT_NO_FATAL_FAILURE(pressButton(registration->cancelButton()));
    host::windowsServeEvents();
    EXPECT_FALSE(closed);
    EXPECT_EQ(viewtools::openMapframeManagerWindow(), manager);
    EXPECT_TRUE(onScreen(manager));
    EXPECT_EQ(manager->panel()->registrationDialog(), nullptr);
    EXPECT_FALSE(activeToolIsPointSelect());
}

} // namespace
} // namespace georeg_test
