// The registration points window on a (virtual) display over the map of the
// point-select fixture: the listing and the buttons for every number of
// points in 2-D and 3-D, residuals checked against GDAL's own first-order
// fit, a projected registration with a row typed as longitude and latitude
// (checked with cs2cs), point entry through the select-point window, import
// of registration files, and OK and Cancel as the owner hears them.
#include "georeg/RegistrationPointsDialog.h"
#include "georeg/tests/PointSelectFixture.h"

#include "geokit/CoordSys.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/CommaLocale.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace georeg_test {
namespace {

namespace geokit = vantorel::geokit;
using georeg::RegistrationPointsDialog;
using vantorel::testing::runCommand;

// Counts the calls and keeps nothing else, since the callback has no arguments: a test learns from
// the dialog's result() whether OK or Cancel ended it.
struct CountingOwner : georeg::RegistrationPointsOwner {
    void onRegistrationPointsClosed() override { ++calls; }
    int calls = 0;
};

// Holds at most one window at a time. The owner belongs to the fixture and not to the window, so
// its count runs on when a test ends the dialog twice or opens another one.
class RegistrationPointsDialogTest : public PointSelectTest {
protected:
    // The macro around the wx start is needed because a failed ASSERT leaves just the function it
    // stands in; without it the set-up would carry on without a toolkit.
    void SetUp() override {
        PointSelectTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
    }
    // The window goes before the base fixture is taken down, the reverse of the set-up order. A
    // test that opened no window leaves a null pointer, which delete accepts.
    void TearDown() override {
        delete dialog;
        dialog = nullptr;
        PointSelectTest::TearDown();
    }

    // Replaces the current window, so a reference from an earlier call dangles after the next one.
    // With a null system the dialog is left without a call to setRegistrationSystem, as the LOCAL
    // tests want it.
    RegistrationPointsDialog& open(const char* kind, bool is3D, const char* system = nullptr) {
        delete dialog;
        dialog = new RegistrationPointsDialog(nullptr, kind, is3D);
        dialog->setOwner(&owner);
        if (system)
            dialog->setRegistrationSystem(std::make_unique<geokit::CoordSys>(system));
        return *dialog;
    }

    // Runs the handler synchronously, so its effects can be checked on the next line without an
    // event loop. The event goes out whether or not the button is enabled; tests that care about
    // that ask IsEnabled themselves.
    static void press(wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    // Reads what the list control shows, while window.rows() gives the dialog's own record; the
    // tests compare both because they can drift apart.
    std::string cell(long row, int column) const { return dialog->list()->GetItemText(row, column).utf8_string(); }
    std::string meanError() const { return dialog->meanErrorBox()->GetValue().utf8_string(); }

    // The stream is a temporary that ends with its statement, so the text is flushed and the file
    // closed before the path reaches the importer.
    std::string writeFile(const std::string& name, const std::string& text) const {
        const std::string path = folder().pathOf(name);
        std::ofstream(path) << text;
        return path;
    }

    // Owned by the fixture: open() and TearDown() delete it, and no test may do so without setting
    // it to null.
    RegistrationPointsDialog* dialog = nullptr;
    CountingOwner owner;
};

// Page points and the world points they map to; world z only in 3-D.
struct PointSet {
    // The two polygons are matched by index: world[i] is the place of page[i], so they must have
    // the same number of points.
    yanal::Polygon page;
    yanal::Polygon world;
};

// n points mapped exactly by world = 2 page + (1000, 2000[, 30]); in 3-D the
// first four are not coplanar.
PointSet exactSet(int n, bool is3D) {
    // Five corners, so n may be at most 5. The fourth differs from the first only in z, which
    // matters for the 2-D shift below.
    const double corners[][3] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}, {100, 100, 50}};
    PointSet set;
    for (int i = 0; i < n; ++i) {
        const double* p = corners[i];
        if (is3D) {
            set.page.add(yanal::Point(p[0], p[1], p[2]));
            set.world.add(yanal::Point(2 * p[0] + 1000, 2 * p[1] + 2000, 2 * p[2] + 30));
        } else {
            // In 2-D the z is dropped, and without the shift of (10, 5) per index the first and
            // fourth points would both be (0, 0). With it the fourth is page (30, 15) and world
            // (1060, 2030), and the fifth is page (140, 120) and world (1280, 2240).
            set.page.add(yanal::Point(p[0] + 10 * i, p[1] + 5 * i));
            set.world.add(yanal::Point(2 * (p[0] + 10 * i) + 1000, 2 * (p[1] + 5 * i) + 2000));
        }
    }
    return set;
}

// Each case gets a fresh window, because the mean error of an earlier set would otherwise still
// stand when the count is 0.
TEST_F(RegistrationPointsDialogTest, TheListingAndButtonsFollowTheNumberOfPoints) {
    struct Case {
        bool is3D;
        int count;
        bool ok, modify, remove;
        // Null where there is no first row; the loop leaves such a case before it reads this
        // field.
        const char* error;  // column of the first row's error
        const char* mean;
    };
    // OK does not simply switch on at a minimum count. In 2-D it needs two points, though
    // residuals appear from three on. In 3-D a single point is enough, two and three are not, and
    // four give a fit; Modify and Remove stay disabled there at every count listed.
    const Case cases[] = {
        {false, 0, false, false, false, nullptr, "n/a"},
        {false, 1, false, true, true, "n/a", "n/a"},
        {false, 2, true, true, true, "n/a", "n/a"},
        // Three points determine the affine fit: their residuals are 0.
        {false, 3, true, true, true, "      0.00", "0.0000"},
        {false, 4, true, true, true, "      0.00", "0.0000"},
        {false, 5, true, true, true, "      0.00", "0.0000"},
        {true, 0, false, false, false, nullptr, "n/a"},
        {true, 1, true, false, false, "n/a", "n/a"},
        {true, 2, false, false, false, "n/a", "n/a"},
        {true, 3, false, false, false, "n/a", "n/a"},
        {true, 4, true, false, false, "      0.00", "0.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.is3D ? "3-D, " : "2-D, ") + std::to_string(c.count) + " points");
        RegistrationPointsDialog& window = open("LOCAL", c.is3D);
        // Taken before the points go in, so that the empty case can show that a listing without
        // rows leaves the column widths as they were built.
        std::vector<int> headerWidths;
        for (int i = 0; i < window.list()->GetColumnCount(); ++i)
            headerWidths.push_back(window.list()->GetColumnWidth(i));
        // World coordinates, page coordinates and one error column: 3 + 3 + 1 in 3-D, 2 + 2 + 1 in
        // 2-D.
        ASSERT_EQ(headerWidths.size(), c.is3D ? 7u : 5u);
        const PointSet set = exactSet(c.count, c.is3D);
        window.setPoints(set.page, set.world);
        EXPECT_TRUE(answerer.boxes().empty());
        EXPECT_EQ(window.okButton()->IsEnabled(), c.ok);
        EXPECT_EQ(window.modifyButton()->IsEnabled(), c.modify);
        EXPECT_EQ(window.removeButton()->IsEnabled(), c.remove);
        EXPECT_EQ(meanError(), c.mean);
        EXPECT_EQ(window.list()->GetItemCount(), c.count);
        // The checks further down read row 0, so an empty listing has to leave the loop here.
        if (c.count == 0) {
            for (int i = 0; i < window.list()->GetColumnCount(); ++i)
                EXPECT_EQ(window.list()->GetColumnWidth(i), headerWidths[size_t(i)]) << "column " << i;
            EXPECT_EQ(window.selectedRow(), -1);
            continue;
        }
        const int errorColumn = c.is3D ? 6 : 4;
        EXPECT_EQ(cell(0, errorColumn), c.error);
        // World numbers are padded to 16 characters with six decimals, page numbers to 10
        // characters with two; the leading blanks are part of the expected text.
        EXPECT_EQ(cell(0, 0), "     1000.000000");
        EXPECT_EQ(cell(0, c.is3D ? 3 : 2), "      0.00");
        // A 2-D row keeps an empty text for world z instead of a zero, which tells it apart from a
        // point at height 0.
        EXPECT_EQ(window.rows()[0].worldZ.empty(), !c.is3D);
        for (int i = 0; i < window.list()->GetColumnCount(); ++i)
            EXPECT_GE(window.list()->GetColumnWidth(i), 20);
        // The first row is selected and marked on the page.
        EXPECT_EQ(window.selectedRow(), 0);
        // The dialog's idea of the selection and the control's own state are separate, so both are
        // checked.
        EXPECT_EQ(window.list()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
        EXPECT_TRUE(georeg::pointMarkerState().shown);
        EXPECT_EQ(georeg::pointMarkerState().markedDocument, doc);
        // The host keeps page positions as fixed-point numbers, so the expected x is converted the
        // same way before the exact comparison.
        EXPECT_EQ(georeg::pointMarkerState().markedPoint.h, host::fixedFromDouble(set.page[0].x));
    }
}

// A set that does not fit exactly gives a mean that is neither "n/a" nor zero, so a text left
// standing can be told from one that was reset.
TEST_F(RegistrationPointsDialogTest, TheMeanErrorStaysWhenTheLastPointGoes) {
    RegistrationPointsDialog& window = open("LOCAL", false);
    PointSet set = exactSet(4, false);
    set.world.clear();
    // The first three points alone would put the fourth, page (30, 15), at world (1052.5, 2027.5):
    // a quarter of the way to the second plus an eighth of the way to the third. It is given as
    // (1263, 2231), so no affine fit takes all four.
    const double shifted[][2] = {{1000, 2000}, {1200, 2010}, {1020, 2200}, {1263, 2231}};
    for (const auto& p : shifted)
        set.world.add(p[0], p[1]);
    window.setPoints(set.page, set.world);
    const std::string mean = meanError();
    EXPECT_NE(mean, "n/a");
    EXPECT_NE(mean, "0.0000");
    // The empty set clears the rows and disables OK but does not touch the mean error text, unlike
    // a new window, which starts with "n/a".
    window.setPoints(yanal::Polygon(), yanal::Polygon());
    EXPECT_EQ(meanError(), mean);
    EXPECT_FALSE(window.okButton()->IsEnabled());
}

// Numbers are written and read back with a decimal point under a locale
// whose separator is a comma.
TEST_F(RegistrationPointsDialogTest, NumberTextsIgnoreTheLocale) {
    // Stands first so that the window is built and its texts are written while the comma is in
    // force. If the locale were not active, the checks below would pass without testing anything.
    const vantorel::testing::CommaLocale comma;
    ASSERT_TRUE(comma.active());
    RegistrationPointsDialog& window = open("LOCAL", false);
    yanal::Polygon page, world;
    // The first three points put the fourth at (1189.5, 2210), but it is given as (1190, 2205).
    // Over a square a least-squares fit leaves a quarter of that miss of (0.5, -5) at each corner,
    // so the residuals are about 1.26 and their texts have real decimals to get wrong.
    const double points[][4] = {{0, 0, 1000.5, 2000}, {100, 0, 1200, 2010}, {0, 100, 990, 2200}, {100, 100, 1190, 2205}};
    for (const auto& p : points) {
        page.add(p[0], p[1]);
        world.add(p[2], p[3]);
    }
    window.setPoints(page, world);
    EXPECT_EQ(cell(0, 0), "     1000.500000");
    EXPECT_EQ(meanError().find(','), std::string::npos) << meanError();
    EXPECT_EQ(cell(0, 4).find(','), std::string::npos) << cell(0, 4);
    // A reader that followed the locale would stop at the point and return 1000, hence the half in
    // the first coordinate.
    EXPECT_EQ(georeg::readRegistrationPoint(window.rows()[0]).x, 1000.5);
}

// The counts cover two points, which have no residuals even when they fit, three, which determine
// a fit, and four, which overdetermine it. All of them must fail in the same way.
TEST_F(RegistrationPointsDialogTest, AFitThatFailsShowsTheErrorAndDisablesOk) {
    for (int count : {2, 3, 4}) {
        SCOPED_TRACE(count);
        // The answerer outlives the window, so without this the box of the previous count would be
        // counted again.
        answerer.clear();
        RegistrationPointsDialog& window = open("LOCAL", false);
        yanal::Polygon page, world;
        for (int i = 0; i < count; ++i) {
            page.add(10, 10);  // every page point the same: nothing to fit
            world.add(1000 + i, 2000 + i);
        }
        window.setPoints(page, world);
        // One box for the whole set, not one for each row that could not be fitted.
        ASSERT_EQ(answerer.boxes().size(), 1u);
        EXPECT_EQ(answerer.boxes()[0].text, georeg::kUnableToProcessPoints);
        EXPECT_EQ(answerer.boxes()[0].caption, "Error");
        EXPECT_EQ(answerer.boxes()[0].icon, platform::BoxIcon::Error);
        EXPECT_FALSE(window.okButton()->IsEnabled());
        // The rows stay in the listing after the failure, with "n/a" for their errors, so the
        // points can still be corrected or removed.
        EXPECT_EQ(window.list()->GetItemCount(), count);
        EXPECT_EQ(cell(count - 1, 4), "n/a");
        EXPECT_EQ(meanError(), "n/a");
        EXPECT_EQ(window.rows().size(), size_t(count));
    }
}

// The residuals against GDAL's first-order polynomial through the same
// points as ground control points.
// The residuals against GDAL's first-order polynomial through the same
// points as ground control points (world numbers as large as UTM's): six
// points leave residuals; three determine the fit, GDAL's and ours, and
// every residual is 0.
TEST_F(RegistrationPointsDialogTest, ResidualsAgreeWithGdalsFirstOrderFit) {
    // A missing tool fails the test instead of skipping it, so a machine without GDAL cannot pass
    // unnoticed.
    ASSERT_TRUE(vantorel::testing::toolAvailable("gdaltransform")) << vantorel::testing::missingTool("gdaltransform");
    using Pair = std::array<double, 4>;  // page x, y; world x, y
    const std::vector<Pair> allPoints = {{0, 0, 501000, 5302000},     {100, 0, 501200, 5302010},
                                         {0, 100, 500990, 5302200},   {100, 100, 501190, 5302205},
                                         {50, 50, 501101, 5302100},   {30, 70, 501063, 5302141}};
    // The run with three uses the first three of the same points, so both runs differ just in how
    // many points constrain the fit.
    for (const size_t count : {size_t(3), allPoints.size()}) {
        SCOPED_TRACE(count);
        const std::vector<Pair> points(allPoints.begin(), allPoints.begin() + long(count));
        yanal::Polygon page, world;
        std::ostringstream command, input;
        // Without std::fixed the stream would write six significant digits: 5302141 would become
        // 5.30214e+06 and lose its last metre before GDAL saw it.
        command << std::fixed << "gdaltransform -order 1";
        input << std::fixed;
        for (const Pair& p : points) {
            page.add(p[0], p[1]);
            world.add(p[2], p[3]);
            // Each page point is passed twice: here as a control point with its world position,
            // and on the input as a position to transform. GDAL's output line is then the fitted
            // world position, and its distance from the given one is the residual.
            command << " -gcp " << p[0] << ' ' << p[1] << ' ' << p[2] << ' ' << p[3];
            input << p[0] << ' ' << p[1] << '\n';
        }
        const auto result = runCommand(command.str(), input.str());
        ASSERT_TRUE(result.ok()) << command.str();
        RegistrationPointsDialog& window = open("LOCAL", false);
        window.setPoints(page, world);
        std::istringstream lines(result.output);
        double sum = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            double x = 0, y = 0, z = 0;
            // The tool prints three numbers a line; the z has to be read as well, or the next x
            // would be taken from it.
            ASSERT_TRUE(lines >> x >> y >> z) << result.output;
            const double residual = std::hypot(x - points[i][2], y - points[i][3]);
            sum += residual;
            // The cell has two decimals, so rounding alone may account for 0.005; the rest of the
            // tolerance is for differences in arithmetic.
            EXPECT_NEAR(std::stod(cell(long(i), 4)), residual, 0.006) << "row " << i;
        }
        // The mean is the plain average of the residual lengths, not a root mean square. Its text
        // has four decimals, which gives the tolerance of just over 0.00005.
        EXPECT_NEAR(std::stod(meanError()), sum / double(points.size()), 0.00006);
        if (count == 3) {
            // At world numbers in the millions GDAL's three-point fit need not come out at exactly
            // 0, so its sum is bounded while our rounded texts must be zeros.
            EXPECT_LT(sum, 1e-3);
            EXPECT_EQ(cell(2, 4), "      0.00");
            EXPECT_EQ(meanError(), "0.0000");
        } else {
            // Guards the comparison above: if the six points happened to fit exactly, agreement
            // would show nothing.
            EXPECT_GT(sum, 1.0);
        }
    }
}

// Four rows in UTM zone 33 and one typed as longitude and latitude that
// cs2cs puts exactly where the others' fit expects it: the residuals are in
// metres and all 0, and the row's texts stay as typed.
TEST_F(RegistrationPointsDialogTest, ALongitudeLatitudeRowOfAProjectedRegistrationIsTransformedFirst) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("cs2cs")) << vantorel::testing::missingTool("cs2cs");
    // Longitude comes first on the input line. At 0.1 degrees east of the zone's central meridian,
    // 15, the easting is a little under 8 km more than the false easting of 500000.
    const auto projected = runCommand("cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=33 +datum=WGS84",
                                      "15.1 45.2\n");
    ASSERT_TRUE(projected.ok());
    double east = 0, north = 0;
    std::istringstream(projected.output) >> east >> north;
    // Output that could not be read would leave both numbers at 0 and make the later checks fail
    // far from the cause.
    ASSERT_GT(east, 500000);

    // world = 10 page + (400000, 4900000)
    yanal::Polygon page, world;
    const double pages[][2] = {{0, 0}, {600, 0}, {0, 400}, {600, 400}};
    for (const auto& p : pages) {
        page.add(p[0], p[1]);
        world.add(10 * p[0] + 400000, 10 * p[1] + 4900000);
    }
    RegistrationPointsDialog& window = open("PROJECTED", false, "EPSG:32633");
    window.setPoints(page, world);
    ASSERT_EQ(window.systemKind(), "PROJECTED");
    ASSERT_EQ(window.meanErrorBox()->GetValue(), "0.0000");

    // Add hides the points window and hands over to the select-point window; the points window
    // comes back when that one reports.
    press(window.addButton());
    georeg::SelectPointDialog* select = window.selectPointWindow();
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(select->IsShown());
    EXPECT_FALSE(window.IsShown());
    EXPECT_TRUE(select->geographicMode());  // new points start as longitude and latitude
    // Stands for a click and typing. The page position is the inverse of the mapping above, so
    // (east - 400000) / 10 is the place where the fit of the four rows expects this longitude and
    // latitude.
    select->setPoint((east - 400000) / 10, (north - 4900000) / 10, "15.1", "45.2");
    press(select->okButton());

    EXPECT_TRUE(window.IsShown());
    EXPECT_FALSE(select->IsShown());
    ASSERT_EQ(window.rows().size(), 5u);
    // The mode is remembered for each row, as the other four remain eastings and northings. The
    // cells show the typed texts, without the padding that rows from setPoints get.
    EXPECT_TRUE(window.rows()[4].enteredAsGeographic);
    EXPECT_EQ(cell(4, 0), "15.1");
    EXPECT_EQ(cell(4, 1), "45.2");
    EXPECT_EQ(cell(4, 4), "      0.00");
    EXPECT_EQ(meanError(), "0.0000");
    EXPECT_TRUE(answerer.boxes().empty());

    // Taken as easting and northing instead, the same row is far off.
    window.list()->SetItemState(4, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The handler is called directly, so the check below does not depend on the list control
    // reporting the new selection by itself.
    wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, window.list()->GetId());
    window.OnPointSelected(selected);
    ASSERT_EQ(window.selectedRow(), 4);
    press(window.modifyButton());
    ASSERT_NE(window.selectPointWindow(), nullptr);
    // Modify opens the select-point window in the mode the row was entered in, not in the default
    // for new points, which here happens to be the same.
    EXPECT_TRUE(window.selectPointWindow()->geographicMode());
    wxCommandEvent choose(wxEVT_RADIOBUTTON);
    // SetValue changes the radio button without sending an event, so the event that switches the
    // mode is sent by hand.
    window.selectPointWindow()->eastNorthRadio()->SetValue(true);
    window.selectPointWindow()->eastNorthRadio()->ProcessWindowEvent(choose);
    press(window.selectPointWindow()->okButton());
    // Modify replaces the row in place, so there are still five and the changed one is still the
    // last; the selection goes back to the first row.
    ASSERT_EQ(window.rows().size(), 5u);
    EXPECT_FALSE(window.rows()[4].enteredAsGeographic);
    EXPECT_EQ(window.selectedRow(), 0);
    // As metres, 15.1 is about 500 km from the easting the other rows call for. The bad row also
    // pulls the fit towards itself, so just a lower bound is checked.
    EXPECT_GT(std::stod(cell(4, 4)), 1000.0);
}

// No row is chosen here: setPoints selects the first row, so the first press removes that one and
// the old second row moves up.
TEST_F(RegistrationPointsDialogTest, RemoveTakesOutTheSelectedRow) {
    RegistrationPointsDialog& window = open("LOCAL", false);
    const PointSet set = exactSet(5, false);
    window.setPoints(set.page, set.world);
    // Copied before the press, because the rows shift when the first is taken out.
    const wxString second = window.rows()[1].worldX;
    press(window.removeButton());
    ASSERT_EQ(window.rows().size(), 4u);
    EXPECT_EQ(window.rows()[0].worldX, second);
    EXPECT_EQ(meanError(), "0.0000");
    // Four more presses without choosing a row empty the listing, which works because a remaining
    // row is selected again after each removal.
    for (int i = 0; i < 4; ++i)
        press(window.removeButton());
    EXPECT_TRUE(window.rows().empty());
    EXPECT_FALSE(window.removeButton()->IsEnabled());
}

// Both buttons end in the same callback, so the owner has to read result() to tell them apart. The
// window is used again after Cancel, which means neither button destroys it.
TEST_F(RegistrationPointsDialogTest, OkHandsThePolygonsAndCancelOnlyTellsTheOwner) {
    RegistrationPointsDialog& window = open("LOCAL", false);
    const PointSet set = exactSet(4, false);
    window.setPoints(set.page, set.world);
    press(window.cancelButton());
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(window.result(), georeg::kRegistrationPointsCancel);
    EXPECT_FALSE(georeg::pointMarkerState().shown);

    window.setPoints(set.page, set.world);  // the dialog's own polygons start as the points given
    press(window.okButton());
    EXPECT_EQ(owner.calls, 2);
    EXPECT_EQ(window.result(), georeg::kRegistrationPointsOk);
    ASSERT_EQ(window.worldPolygon().count(), 4u);
    ASSERT_EQ(window.pagePolygon().count(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // World coordinates are held as texts with six decimals and are read back for the polygon,
        // hence the tolerance; page coordinates are kept as numbers and must come back unchanged.
        EXPECT_NEAR(window.worldPolygon()[i].x, set.world[i].x, 1e-6);
        EXPECT_NEAR(window.worldPolygon()[i].y, set.world[i].y, 1e-6);
        EXPECT_EQ(window.pagePolygon()[i].x, set.page[i].x);
    }
    EXPECT_FALSE(georeg::pointMarkerState().shown);
}

// The fourth point would have to be at (1200, 2200) to fit the other three exactly; it is 10 off
// in both directions, so importing the file has to produce a real mean error.
const char* const kTwoDFile = R"(<?xml version="1.0"?>
<georeg version="1.0">
  <points>
    <point><projected east="1000" north="2000"/><document x="0" y="0"/></point>
    <point><projected east="1200" north="2000"/><document x="100" y="0"/></point>
    <point><projected east="1000" north="2200"/><document x="0" y="100"/></point>
    <point><projected east="1210" north="2190"/><document x="100" y="100"/></point>
  </points>
</georeg>
)";

// The axes and scales all differ, and one axis is negated, so that values stored in each other's
// place show up.
const char* const kThreeDFile = R"(<?xml version="1.0"?>
<georeg version="1.0">
  <points>
    <point><projected east="500000" north="4000000" elev="12.5"/><model x="1" y="2" z="3"/></point>
  </points>
  <axes>
    <projected east="x" north="-z" elev="y" elev-unit="feet"/>
    <scale x="2" y="3" z="4"/>
  </axes>
</georeg>
)";

// The file name's ending decides whether a file is read, in upper or lower case: the same text is
// ignored as .txt and read as .XML. The check for no boxes after both imports shows that the
// ignored file causes no message either.
TEST_F(RegistrationPointsDialogTest, ImportReadsRegistrationFiles) {
    RegistrationPointsDialog& window = open("LOCAL", false);
    window.importPointsFile(writeFile("points.txt", kTwoDFile));
    EXPECT_TRUE(window.rows().empty());

    window.importPointsFile(writeFile("points.XML", kTwoDFile));
    ASSERT_EQ(window.rows().size(), 4u);
    // Imported numbers are written anew in the listing's format: the file's "1210" becomes a text
    // of 16 characters with six decimals.
    EXPECT_EQ(window.rows()[3].worldX, "     1210.000000");
    EXPECT_EQ(window.rows()[3].worldY, "     2190.000000");
    EXPECT_TRUE(window.rows()[3].worldZ.empty());
    EXPECT_EQ(window.rows()[3].page[0], 100);
    EXPECT_NE(meanError(), "n/a");
    EXPECT_TRUE(answerer.boxes().empty());

    struct Bad {
        const char* text;
        // A part of the message to look for, not the whole text.
        const char* box;
    };
    // The first text is well-formed but its point has no north attribute, so the error comes from
    // reading the point. The second breaks off inside an element, so the parser itself fails.
    const Bad bad[] = {
        {"<georeg><points><point><projected east=\"1\"/><document x=\"0\" y=\"0\"/></point></points></georeg>",
         "The northing"},
        {"<georeg><points><point><cartesian x=\"1\"", georeg::kXmlParseError},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        answerer.clear();
        window.importPointsFile(writeFile("bad.xml", b.text));
        ASSERT_EQ(answerer.boxes().size(), 1u);
        EXPECT_EQ(answerer.boxes()[0].caption, "Error");
        EXPECT_NE(answerer.boxes()[0].text.find(b.box), std::string::npos) << answerer.boxes()[0].text;
        EXPECT_EQ(window.rows().size(), 4u);  // the points stay
    }

    // This deletes the first window, so the reference named window must not be used from here on.
    RegistrationPointsDialog& model = open("PROJECTED", true, "EPSG:32633");
    model.importPointsFile(writeFile("model.xml", kThreeDFile));
    ASSERT_EQ(model.rows().size(), 1u);
    EXPECT_EQ(model.rows()[0].worldZ, "       12.500000");
    EXPECT_EQ(model.rows()[0].page[2], 3);
    // The file names the model axis behind each world direction: north="-z" arrives as axisY with
    // its sign, and elev="y" as axisZ.
    EXPECT_EQ(model.axisY(), "-z");
    EXPECT_EQ(model.axisZ(), "y");
    EXPECT_EQ(model.elevationUnit(), "feet");
    EXPECT_EQ(model.scaleZ(), 4);
    EXPECT_TRUE(model.okButton()->IsEnabled());
}

TEST_F(RegistrationPointsDialogTest, ImportPointsAsksForAFileAndShowsItselfAgain) {
    RegistrationPointsDialog& window = open("LOCAL", false);
    // Shown first, so that the last check can tell whether the window is visible again after the
    // file dialog.
    window.Show();
    platform::FileDialogAnswer chosen;
    chosen.accepted = true;
    chosen.paths = {writeFile("chosen.xml", kTwoDFile)};
    // The answer has to be queued before the press, because the handler asks for the file and
    // imports it before press() returns.
    answerer.queueFileAnswer(chosen);
    press(window.importButton());
    EXPECT_EQ(window.rows().size(), 4u);
    EXPECT_TRUE(window.IsShown());
}

} // namespace
} // namespace georeg_test
