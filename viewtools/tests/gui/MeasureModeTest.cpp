// The measure mode driven as a user drives it: moves, clicks, right clicks
// and keys on a UTM and a geographic map, read back from the measure
// window's fields, the page view's drawing log and the cursor; lengths
// against GeodSolve and areas against Planimeter between the points that
// gdaltransform locates.
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVPageView.h"
#include "toolkit/Unit.h"
#include "plugin/tests/support/MapHalves.h"
#include "viewtools/WorldMagneticModel.h"
#include "viewtools/tests/gui/MeasureModeFixture.h"

#include <wx/hyperlink.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace vt = vantorel::viewtools;

namespace {

using viewtools_gui_test::MeasureModeTest;
using vt::MeasureField;

// Relative difference of a shown value from its oracle.
double measuredRelativeError(double shown, double oracle) { return std::fabs(shown - oracle) / oracle; }

// The colour of the last filled box drawn on the view.
host::AVColor lastMeasureBoxColour(host::AVDoc view) {
    host::AVColor colour;
    // Every filled box overwrites the one before, so the newest wins. The log is only as narrow as
    // the caller made it: clear it before the step under test, or an older box can answer for that
    // step.
    for (const host::DrawRecord& record : host::avPageViewDrawLog(host::avDocGetPageView(view)))
        if (record.kind == host::DrawKind::FilledRect)
            colour = record.color;
    return colour;
}

// Follows one length through its whole life: rubber band, placed segment, finish, and the first
// click of the next measurement. It runs on a projected and on a geographic map, because the shown
// lengths must be ellipsoidal on both.
TEST_F(MeasureModeTest, ALengthAgreesWithGeodSolveFinishesOnADoubleClickAndMovesIntoPreviousTotals) {
    for (const std::string& map : {utmPath(), geographicPath()}) {
        SCOPED_TRACE(map);
        const host::AVDoc view = openMeasuring(vt::kMeasureLength, map);
        // The expected length comes from the raster's own georeferencing, not from the measure
        // code. On the geographic map the points are 300 and 190 pixels apart, that is 0.03
        // degrees of longitude and 0.019 degrees of latitude.
        const double oracle = viewtools_test::ellipsoidDistance(wgs84At(map, 50, 60), wgs84At(map, 350, 250));

        EXPECT_TRUE(clickAt(view, 50, 60));
        EXPECT_TRUE(host::driver::moveCursor(view, 350, 250));
        // An empty field reads as NaN, and no comparison with NaN holds, so a field that shows
        // nothing fails here instead of slipping through.
        EXPECT_LT(measuredRelativeError(fieldNumber(view, MeasureField::CurrentLength), oracle), 1e-3);
        EXPECT_EQ(fieldText(view, MeasureField::Total), fieldText(view, MeasureField::CurrentLength))
            << "with one vertex the total is the rubber band";
        EXPECT_FALSE(fieldText(view, MeasureField::CurrentAzimuth).empty());

        // No move comes before this click: the cursor already rests there, and the band just
        // measured becomes the placed segment.
        EXPECT_TRUE(host::driver::click(view, 350, 250));
        EXPECT_EQ(vt::measureState().count, 2);
        EXPECT_LT(measuredRelativeError(fieldNumber(view, MeasureField::Total), oracle), 1e-3);
        EXPECT_EQ(fieldText(view, MeasureField::PreviousLength), fieldText(view, MeasureField::Total));
        const std::string lengthText = fieldText(view, MeasureField::Total);
        // The text from its first space on is the space and the unit, so "12.34 m" gives " m". A
        // number with a space inside it would fail this check.
        EXPECT_EQ(lengthText.substr(lengthText.find(' ')),
                  " " + vantorel::toolkit::Unit::meter().abbreviation().toStdString());
        EXPECT_EQ(fieldText(view, MeasureField::CurrentLength), "") << "the click clears Current Segment";

        // Cleared so that the red box found below can only come from finishing the measurement,
        // not from the clicks before it.
        host::avPageViewClearDrawLog(host::avDocGetPageView(view));
        // The double click lands on the last vertex's own pixel, so it ends the measurement
        // without adding a third vertex.
        EXPECT_TRUE(host::driver::doubleClick(view, 350, 250));
        EXPECT_FALSE(vt::measureState().measuring);
        EXPECT_EQ(vt::measureState().count, 2);
        EXPECT_TRUE(lastMeasureBoxColour(view) == (host::AVColor{host::fixedFromDouble(1), 0, 0}))
            << "the last box is red";
        ASSERT_NE(windowOf(view)->convertLink(), nullptr);
        EXPECT_TRUE(windowOf(view)->convertLink()->IsEnabled());

        // Read before the next click, which moves this text to the previous total and empties the
        // field.
        const std::string total = fieldText(view, MeasureField::Total);
        // After a finished measurement a plain click starts the next one; the measure button is
        // not needed again. The finished one can then no longer be converted, which is why the
        // link goes insensitive.
        EXPECT_TRUE(clickAt(view, 100, 100));
        EXPECT_TRUE(vt::measureState().measuring);
        EXPECT_EQ(vt::measureState().count, 1);
        EXPECT_EQ(fieldText(view, MeasureField::PreviousTotal), total);
        EXPECT_EQ(fieldText(view, MeasureField::Total), "");
        EXPECT_FALSE(windowOf(view)->convertLink()->IsEnabled());
        host::driver::close(view);
    }
}

TEST_F(MeasureModeTest, AnAreaClosedNearItsFirstVertexAgreesWithPlanimeter) {
    for (const std::string& map : {utmPath(), geographicPath()}) {
        SCOPED_TRACE(map);
        const host::AVDoc view = openMeasuring(vt::kMeasureArea, map);
        EXPECT_TRUE(clickAt(view, 50, 50));
        EXPECT_TRUE(clickAt(view, 300, 80));
        // Finishing needs three vertices in an area. With two, the double click is still consumed,
        // but the measurement goes on and keeps both.
        EXPECT_TRUE(host::driver::doubleClick(view, 300, 80));
        EXPECT_TRUE(vt::measureState().measuring) << "two vertices make no area";
        EXPECT_EQ(vt::measureState().count, 2);

        EXPECT_TRUE(clickAt(view, 150, 250));
        // Closeness is a straight distance, not a box. (55, 56) is 5 and 6 pixels off the first
        // vertex, about 7.8 away, and counts as near. (58, 58) is only 8 off on each axis but
        // about 11.3 away, and does not.
        EXPECT_TRUE(host::driver::moveCursor(view, 55, 56));
        EXPECT_EQ(cursorName(), "1073") << "within 10 pixels of the first vertex";
        EXPECT_TRUE(host::driver::moveCursor(view, 58, 58));
        EXPECT_EQ(cursorName(), "1078");
        // A click near the first vertex closes the ring on that vertex and stores no point of its
        // own, so the count stays at 3.
        EXPECT_TRUE(clickAt(view, 55, 56));
        EXPECT_FALSE(vt::measureState().measuring);
        EXPECT_EQ(vt::measureState().count, 3);

        // The oracle takes the three vertices and leaves out the closing click's pixel. The
        // difference is measurable: the triangle covers 23500 square pixels, but with (55, 56) in
        // place of (50, 50) it would cover 22625, nearly 4 percent less and far outside the
        // tolerance.
        const viewtools_test::EllipsoidPolygon oracle =
            viewtools_test::ellipsoidPolygon({wgs84At(map, 50, 50), wgs84At(map, 300, 80), wgs84At(map, 150, 250)});
        EXPECT_LT(measuredRelativeError(fieldNumber(view, MeasureField::Total), oracle.area), 1e-3)
            << fieldText(view, MeasureField::Total) << " against " << oracle.area;
        EXPECT_LT(measuredRelativeError(fieldNumber(view, MeasureField::Perimeter), oracle.perimeter), 1e-3)
            << "the closing side counts";
        const std::string areaText = fieldText(view, MeasureField::Total);
        EXPECT_EQ(areaText.substr(areaText.find(' ')),
                  " " + vantorel::toolkit::Unit::squareMeter().abbreviation().toStdString());
        host::driver::close(view);
    }
}

// The user closes the ring on the first vertex's own pixel: the band that
// ends there touches the first side without crossing it.
TEST_F(MeasureModeTest, AnAreaClosesOnItsFirstVertexPixel) {
    const host::AVDoc view = openMeasuring(vt::kMeasureArea);
    // Only the first element names std::pair. It fixes the element type of the list, and the bare
    // braces after it are converted to that type.
    for (auto [x, y] : {std::pair{50, 50}, {250, 50}, {250, 250}})
        EXPECT_TRUE(clickAt(view, x, y));
    // Moving and clicking are kept apart here so that the cursor and the crossing flag can be read
    // while the band ends on the first vertex.
    EXPECT_TRUE(host::driver::moveCursor(view, 50, 50));
    EXPECT_EQ(cursorName(), "1073");
    EXPECT_FALSE(vt::measureState().crossing);
    EXPECT_TRUE(host::driver::click(view, 50, 50));
    EXPECT_FALSE(vt::measureState().measuring);
    EXPECT_EQ(vt::measureState().count, 3);
    EXPECT_NE(fieldText(view, MeasureField::Total), "");
}

TEST_F(MeasureModeTest, AnAreaWhoseRubberBandOrClosingSideCrossesASideIsNotClosed) {
    host::AVDoc view = openMeasuring(vt::kMeasureArea);
    // Three sides of an open ring: along the top, down the right, and back along the bottom to
    // (150, 250), where the band starts.
    for (auto [x, y] : {std::pair{50, 50}, {250, 50}, {250, 250}, {150, 250}})
        EXPECT_TRUE(clickAt(view, x, y));
    // Draws a band that crosses nothing, so that the next move has one to erase.
    host::driver::moveCursor(view, 150, 200);
    host::avPageViewClearDrawLog(host::avDocGetPageView(view));
    // Up across the first side.
    EXPECT_TRUE(host::driver::moveCursor(view, 150, 20));
    // The band from (150, 250) to (150, 20) would meet the first side, which runs along y 50, at
    // (150, 50).
    EXPECT_EQ(cursorName(), "1074");
    EXPECT_TRUE(vt::measureState().crossing);
    EXPECT_EQ(invertedLines(view), std::vector<std::string>{"150,250-150,200"}) << "the old band goes, none comes";
    // The ignored click still returns true: it is consumed and does not fall through to the host.
    EXPECT_TRUE(host::driver::click(view, 150, 20));
    EXPECT_EQ(vt::measureState().count, 4) << "a click while crossing is ignored";

    host::avPageViewClearDrawLog(host::avDocGetPageView(view));
    EXPECT_TRUE(host::driver::moveCursor(view, 100, 150));
    EXPECT_EQ(cursorName(), "1078");
    // A single line is expected because no band was drawn while crossing. Erasing one anyway would
    // invert a line that is not on the page and leave it visible.
    EXPECT_EQ(invertedLines(view), std::vector<std::string>{"150,250-100,150"}) << "nothing to erase";
    EXPECT_TRUE(host::driver::click(view, 100, 150));
    EXPECT_EQ(vt::measureState().count, 5);

    // A ring whose closing side would cross its second side: the click at
    // the first vertex (no move there, so no band crosses first) keeps
    // measuring.
    vt::measureAreaButtonExecute();
    // The sides run (50, 150) to (150, 50), down to (150, 250), then to (250, 150). None of them
    // cross, but the closing side along y 150 would cut the second one at (150, 150).
    for (auto [x, y] : {std::pair{50, 150}, {150, 50}, {150, 250}, {250, 150}})
        EXPECT_TRUE(clickAt(view, x, y));
    // 3 and 2 pixels off the first vertex, so about 3.6 away: near enough to ask for closing,
    // which the crossing then refuses. The click is consumed and adds no vertex.
    EXPECT_TRUE(host::driver::click(view, 53, 152));
    EXPECT_EQ(cursorName(), "1074");
    EXPECT_TRUE(vt::measureState().measuring);
    EXPECT_EQ(vt::measureState().count, 4);
    EXPECT_EQ(fieldText(view, MeasureField::Total), "");
}

TEST_F(MeasureModeTest, StartingInAnotherDocumentMovesTheWindowThere) {
    const host::AVDoc first = openMeasuring(vt::kMeasureLength);
    EXPECT_TRUE(clickAt(first, 50, 50));
    const host::AVDoc second = openMeasuring(vt::kMeasureArea, geographicPath());
    // There is one measure window at a time. Starting in the second document takes it out of the
    // first document's property map, so a pointer to it must not be kept across a start.
    EXPECT_EQ(windowOf(first), nullptr);
    EXPECT_TRUE(windowOf(second)->measuresArea());
    EXPECT_EQ(vt::measureState().measureAVDoc, second);
    EXPECT_TRUE(measureHooksCurrent());
    EXPECT_TRUE(vt::geoMeasureAreaModeIsMarked());
    // The hooks are still current at this point. The click is refused because it comes from a view
    // other than the one being measured.
    EXPECT_FALSE(clickAt(first, 60, 60)) << "the first document is measured no more";
    EXPECT_TRUE(clickAt(second, 60, 60));
}

// Another component's measure tool keeps the mode from starting.
host::Atom foreignMeasureToolType(host::AVTool, void*) { return host::atomFromString(vt::kForeignMeasureToolType); }

TEST_F(MeasureModeTest, NothingStartsWhileAnotherMeasureToolIsActive) {
    const host::AVDoc view = openMap();
    // The mode looks at the type of the active tool, so a tool that merely reports the foreign
    // type is enough. It has to be active before the button is executed.
    host::AVToolProcs procs;
    procs.type = &foreignMeasureToolType;
    host::avAppSetActiveTool(host::avAppRegisterTool(procs), false);
    // Called directly, since openMeasuring expects a window to be there after the start.
    vt::measureLengthButtonExecute();
    EXPECT_EQ(windowOf(view), nullptr);
    EXPECT_FALSE(measureHooksCurrent());
}

TEST_F(MeasureModeTest, EachMoveErasesThePreviousRubberBandBeforeDrawingTheNext) {
    const host::AVDoc view = openMeasuring(vt::kMeasureLength);
    EXPECT_TRUE(clickAt(view, 60, 70));
    // Puts a first band on the page; the log is cleared after it, so that only the second move's
    // drawing is compared.
    host::driver::moveCursor(view, 200, 100);
    const host::AVPageView pageView = host::avDocGetPageView(view);
    host::avPageViewClearDrawLog(pageView);
    host::driver::moveCursor(view, 220, 140);
    // The band is erased by inverting the same line again, so the old line must be repeated with
    // exactly its old ends before the new one is drawn.
    EXPECT_EQ(invertedLines(view), (std::vector<std::string>{"60,70-200,100", "60,70-220,140"}));
    EXPECT_TRUE(host::avPageViewGetColor(pageView) == (host::AVColor{0, 0, host::fixedFromDouble(1)}));
}

// The segments the page view shows inverted since it was last drawn whole:
// each inverted line or polygon side drawn an odd number of times (drawn
// twice, an inverted figure vanishes), as "x,y-x,y" with the smaller end
// first. A single pixel drawn an odd number of times counts as well.
std::set<std::string> segmentsShownInverted(host::AVDoc view) {
    const std::vector<host::DrawRecord>& log = host::avPageViewDrawLog(host::avDocGetPageView(view));
    // Counting starts after the last whole drawing of the page, which wipes whatever was inverted
    // before it. Without such a record the entire log counts.
    auto from = log.begin();
    for (auto record = log.begin(); record != log.end(); ++record)
        if (record->kind == host::DrawKind::Draw)
            from = record + 1;
    std::map<std::string, int> times;
    for (auto record = from; record != log.end(); ++record) {
        if (!record->inverted || (record->kind != host::DrawKind::Line && record->kind != host::DrawKind::Polygon))
            continue;
        // Only neighbouring points make a side, so a polygon's side back to its start counts when
        // the record repeats the first point. Writing the test as i + 1 keeps it right for a
        // record without points, where size() - 1 would wrap around.
        for (std::size_t i = 0; i + 1 < record->points.size(); ++i) {
            host::AVDevPoint a = record->points[i], b = record->points[i + 1];
            // The ends are put in order so that a segment drawn one way and erased the other way
            // falls under one key: 150,150 to 50,50 and its reverse both become "50,50-150,150".
            if (b.x < a.x || (b.x == a.x && b.y < a.y))
                std::swap(a, b);
            ++times[std::to_string(a.x) + "," + std::to_string(a.y) + "-" + std::to_string(b.x) + "," +
                    std::to_string(b.y)];
        }
    }
    // A band drawn by one move and erased by the next has been counted twice and is left out; a
    // placed segment has to come out odd.
    std::set<std::string> shown;
    for (const auto& [segment, count] : times)
        if (count % 2 == 1)
            shown.insert(segment);
    return shown;
}

TEST_F(MeasureModeTest, EveryPlacedSegmentAndTheRubberBandStayShownWhileMeasuringAndAfter) {
    const host::AVDoc view = openMeasuring(vt::kMeasureLength);
    EXPECT_TRUE(clickAt(view, 50, 50));
    EXPECT_TRUE(clickAt(view, 150, 50));
    EXPECT_TRUE(clickAt(view, 150, 150));
    host::driver::moveCursor(view, 200, 120);
    EXPECT_EQ(segmentsShownInverted(view), (std::set<std::string>{"50,50-150,50", "150,50-150,150", "150,150-200,120"}))
        << "the placed segments and the band to the cursor";
    // Placing the vertex turns the band into a segment. If it were inverted once more without
    // being redrawn, it would vanish, and the same set is expected before and after the finish.
    EXPECT_TRUE(clickAt(view, 200, 120));
    host::driver::doubleClick(view, 200, 120, 0);
    EXPECT_FALSE(vt::measureState().measuring);
    EXPECT_EQ(segmentsShownInverted(view), (std::set<std::string>{"50,50-150,50", "150,50-150,150", "150,150-200,120"}))
        << "the finished line";

    // An area closed with a click on its first vertex: its ring.
    vt::measureAreaButtonExecute();
    for (auto [x, y] : {std::pair{50, 50}, {150, 50}, {150, 150}, {50, 50}})
        EXPECT_TRUE(clickAt(view, x, y));
    EXPECT_FALSE(vt::measureState().measuring);
    // The ring shares two sides with the line before it, and that line's last segment is not in
    // the set. The old line must therefore be gone before the ring is drawn, or the shared sides
    // would cancel out.
    EXPECT_EQ(segmentsShownInverted(view), (std::set<std::string>{"50,50-150,50", "150,50-150,150", "50,50-150,150"}))
        << "the closed ring";
}

TEST_F(MeasureModeTest, RightClicksRemoveTheLastVertexOrAllAndAClickOnTheLastVertexAddsNothing) {
    const host::AVDoc view = openMeasuring(vt::kMeasureLength);
    EXPECT_TRUE(clickAt(view, 50, 50));
    EXPECT_TRUE(clickAt(view, 150, 50));
    // Kept as text: after the third vertex is removed, the total must return to exactly this.
    const std::string firstSegment = fieldText(view, MeasureField::Total);
    EXPECT_TRUE(clickAt(view, 150, 150));
    EXPECT_NE(fieldText(view, MeasureField::Total), firstSegment);
    // A click without a move on the last vertex's pixel is consumed but adds nothing, so no
    // segment of zero length arises.
    EXPECT_TRUE(host::driver::click(view, 150, 150));
    EXPECT_EQ(vt::measureState().count, 3) << "the last vertex's pixel again";

    // On the pixel of the vertex that becomes the last one.
    EXPECT_TRUE(host::driver::rightClick(view, 150, 50));
    EXPECT_EQ(vt::measureState().count, 2);
    EXPECT_EQ(fieldText(view, MeasureField::Total), firstSegment);
    EXPECT_EQ(fieldText(view, MeasureField::PreviousLength), firstSegment);
    EXPECT_TRUE(clickAt(view, 250, 100)) << "the next click adds a vertex again";
    EXPECT_EQ(vt::measureState().count, 3);

    const host::AVPageView pageView = host::avDocGetPageView(view);
    host::avPageViewClearDrawLog(pageView);
    // A double right click sent as its two events, the last argument first 1 and then 2.
    // Afterwards none of the three vertices is left, yet measuring stays on and the next click
    // begins anew.
    EXPECT_TRUE(host::avDispatchRightClick(pageView, 300, 200, 0, 1));
    EXPECT_TRUE(host::avDispatchRightClick(pageView, 300, 200, 0, 2));
    EXPECT_EQ(vt::measureState().count, 0);
    EXPECT_TRUE(vt::measureState().measuring);
    const std::vector<host::DrawRecord>& log = host::avPageViewDrawLog(pageView);
    // Searched from the newest record backwards, so that the loop below looks only at what was
    // drawn after the last repaint.
    const auto lastRepaint = std::find_if(log.rbegin(), log.rend(), [](const host::DrawRecord& record) {
        return record.kind == host::DrawKind::Draw;
    });
    ASSERT_NE(lastRepaint, log.rend()) << "the page is repainted";
    for (auto record = log.rbegin(); record != lastRepaint; ++record)
        EXPECT_NE(record->kind, host::DrawKind::Polygon) << "the repaint draws none of the measurement again";
    EXPECT_TRUE(clickAt(view, 60, 60));
    EXPECT_EQ(vt::measureState().count, 1) << "a new measurement";
}

TEST_F(MeasureModeTest, OnATwoFramePageTheOtherFrameWaitsUntilTheMeasurementIsFinished) {
    const host::AVDoc view = openMeasuring(vt::kMeasureLength);
    vantorel::geokit::GeoPage& page = *documentOf(view)->page(0);
    // Split after the mode has started. The frame pointers are taken only afterwards, from the
    // page as it then is: x 100 to 250 lies in the left half and x 350 in the right.
    plugin_test::splitIntoHalves(page, page.mapframe(0));
    const vantorel::geokit::Mapframe* left = &page.mapframe(0);
    const vantorel::geokit::Mapframe* right = &page.mapframe(1);

    EXPECT_TRUE(clickAt(view, 100, 100));
    EXPECT_TRUE(clickAt(view, 200, 150));
    // False means the event was not consumed. The first vertex ties the measurement to its map
    // frame, so over the other frame moves and clicks are left to the host.
    EXPECT_FALSE(host::driver::moveCursor(view, 350, 150));
    EXPECT_EQ(cursorName(), "arrow");
    EXPECT_FALSE(host::driver::click(view, 350, 150));
    EXPECT_EQ(vt::measureState().count, 2);
    EXPECT_EQ(vt::measureState().firstMapframe, left);
    EXPECT_TRUE(host::driver::rightClick(view, 350, 150)) << "a removal needs no vertex under the cursor";
    EXPECT_EQ(vt::measureState().count, 1);
    EXPECT_TRUE(clickAt(view, 200, 150)) << "the next click adds a vertex again";
    EXPECT_EQ(vt::measureState().count, 2);

    EXPECT_TRUE(clickAt(view, 250, 150));
    EXPECT_TRUE(host::driver::doubleClick(view, 250, 150));
    EXPECT_FALSE(vt::measureState().measuring);
    // Finishing releases the tie: this vertex starts a new measurement, and its own frame becomes
    // the first one.
    EXPECT_TRUE(clickAt(view, 350, 150));
    EXPECT_TRUE(vt::measureState().measuring);
    EXPECT_EQ(vt::measureState().count, 1);
    EXPECT_EQ(vt::measureState().firstMapframe, right);
}

TEST_F(MeasureModeTest, EscapeLeavesTheModeAndKeepsTheWindow) {
    const host::AVDoc view = openMeasuring(vt::kMeasureLength);
    EXPECT_TRUE(measureHooksCurrent());
    EXPECT_TRUE(vt::geoMeasureButtonIsMarked());
    EXPECT_TRUE(clickAt(view, 100, 100));
    EXPECT_FALSE(host::driver::keyDown(view, host::driver::keys::Escape, host::ModifierShift)) << "not with a modifier";
    EXPECT_TRUE(measureHooksCurrent());
    // Escape returns false even though it ends the mode, the same result as with Shift above.
    // Whether it took effect shows only in the hooks and the state.
    EXPECT_FALSE(host::driver::keyDown(view, host::driver::keys::Escape));
    EXPECT_FALSE(measureHooksCurrent());
    EXPECT_FALSE(vt::measureState().hooksInstalled);
    EXPECT_FALSE(vt::geoMeasureButtonIsMarked());
    EXPECT_EQ(vt::measureState().count, 0);
    EXPECT_NE(windowOf(view), nullptr);
    EXPECT_FALSE(host::driver::click(view, 150, 150)) << "clicks go to the host again";
}

// A length left while its rubber band follows the pointer (Escape, or
// another tool chosen, as choosing a stamp does) totals the segments placed
// without the band: nothing for one vertex, the first segment for two.
TEST_F(MeasureModeTest, ALengthLeftWhileDrawnTotalsItsPlacedSegmentsOnly) {
    for (const auto& [how, leave] : viewtools_gui_test::kModeLeavings) {
        for (const int placed : {1, 2}) {
            SCOPED_TRACE(std::string(how) + ", vertices " + std::to_string(placed));
            const host::AVDoc view = openMeasuring(vt::kMeasureLength);
            EXPECT_TRUE(clickAt(view, 50, 50));
            if (placed == 2) {
                EXPECT_TRUE(clickAt(view, 250, 50));
            }
            // With two vertices the expected total is the one placed segment, 200 pixels long. The
            // move below adds a band of another 200 pixels, which must be gone again after
            // leaving.
            const std::string segment = placed == 2 ? fieldText(view, MeasureField::PreviousLength) : "0.00 m";
            host::driver::moveCursor(view, 250, 250);
            // Guards the check after leaving: had the band never entered the total, that check
            // would pass without proving anything.
            ASSERT_NE(fieldText(view, MeasureField::Total), segment) << "the band counts while drawn";
            leave(view);
            EXPECT_EQ(fieldText(view, MeasureField::Total), segment);
            host::driver::close(view);
        }
    }
}

TEST_F(MeasureModeTest, MagneticBearingsAreShownOnlyWhileThePreferenceAsksForThem) {
    for (bool magneticNorth : {true, false}) {
        SCOPED_TRACE(magneticNorth);
        // Set before the mode starts; the fixture's TearDown restores the user's value.
        vantorel::plugin::UserPreferences::instance().mtMagNorth = magneticNorth;
        const host::AVDoc view = openMeasuring(vt::kMeasureLength);
        EXPECT_TRUE(clickAt(view, 50, 50));
        EXPECT_TRUE(clickAt(view, 200, 120));
        host::driver::moveCursor(view, 300, 250);
        EXPECT_FALSE(fieldText(view, MeasureField::PreviousAzimuth).empty());
        EXPECT_FALSE(fieldText(view, MeasureField::CurrentAzimuth).empty());
        // Compared with the flag rather than just expected, so one line demands a bearing in the
        // first pass and an empty field in the second. The plain azimuths above do not depend on
        // the preference.
        EXPECT_EQ(!fieldText(view, MeasureField::PreviousMagneticBearing).empty(), magneticNorth);
        EXPECT_EQ(!fieldText(view, MeasureField::CurrentMagneticBearing).empty(), magneticNorth);
        host::driver::close(view);
    }
}

TEST_F(MeasureModeTest, WithoutTheMagneticModelBothMagneticBearingsStayEmpty) {
    // The model is loaded once per process; a fresh process finds none here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string empty = folder().pathOf("no-magnetic-model");
    std::filesystem::create_directories(empty);
    // In the threadsafe style the child runs the test again from its start up to this statement.
    // It reports only through its exit code: 0 needs both bearings empty and the azimuth filled,
    // the latter proving that a measurement really ran.
    EXPECT_EXIT(
        {
            setenv(vt::kGeomagDataVariable, empty.c_str(), 1);
            const host::AVDoc view = openMeasuring(vt::kMeasureLength);
            clickAt(view, 50, 50);
            clickAt(view, 200, 120);
            host::driver::moveCursor(view, 300, 250);
            const bool empty = fieldText(view, MeasureField::PreviousMagneticBearing).empty() &&
                               fieldText(view, MeasureField::CurrentMagneticBearing).empty() &&
                               !fieldText(view, MeasureField::CurrentAzimuth).empty();
            std::_Exit(empty ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// However a measurement ends (a double click, the ring closed, Escape),
// Current Segment is emptied: the rubber band it showed is gone, and the
// pointer resting on the last vertex had left a direction-less "0" there.
// Azimuths and bearings carry the degree sign.
TEST_F(MeasureModeTest, WhenAMeasurementEndsCurrentSegmentIsEmptied) {
    const MeasureField currentFields[] = {MeasureField::CurrentLength, MeasureField::CurrentAzimuth,
                                          MeasureField::CurrentMagneticBearing};
    struct Case {
        const char* name;
        int mode;
        std::vector<std::pair<int, int>> vertices;  // clicked, the pointer resting on the last
        // A plain function pointer, so the lambdas cannot capture the vertices. The double click
        // repeats the last vertex by hand and has to be changed along with it.
        void (*end)(host::AVDoc view);
    } cases[] = {
        {"double click", vt::kMeasureLength, {{50, 50}, {250, 120}},
         [](host::AVDoc view) { host::driver::doubleClick(view, 250, 120); }},
        {"ring closed", vt::kMeasureArea, {{50, 50}, {250, 50}, {250, 250}},
         [](host::AVDoc view) { clickAt(view, 52, 52); }},
        {"Escape", vt::kMeasureLength, {{50, 50}, {250, 120}},
         [](host::AVDoc view) { host::driver::keyDown(view, 27); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::AVDoc view = openMeasuring(c.mode);
        for (const auto& [x, y] : c.vertices)
            EXPECT_TRUE(clickAt(view, x, y));
        // The band now has no length and hence no direction. This is the state that shows a bare
        // zero bearing.
        host::driver::moveCursor(view, c.vertices.back().first, c.vertices.back().second);
        EXPECT_EQ(fieldText(view, MeasureField::CurrentMagneticBearing), "0\u00b0") << "no direction yet";
        // Away from the vertex the band has a direction, so all four fields below must be filled
        // before the measurement ends.
        host::driver::moveCursor(view, 150, 200);
        for (const MeasureField field : {MeasureField::CurrentAzimuth, MeasureField::CurrentMagneticBearing,
                                         MeasureField::PreviousAzimuth, MeasureField::PreviousMagneticBearing}) {
            const std::string text = fieldText(view, field);
            // The degree sign takes two bytes in UTF-8, so the last two bytes are compared, and a
            // size above 2 demands something in front of it.
            EXPECT_TRUE(text.size() > 2 && text.compare(text.size() - 2, 2, "\u00b0") == 0) << text;
        }
        c.end(view);
        // One of the two flags being off is enough: a double click or a closed ring ends the
        // measuring but keeps the hooks, while Escape takes the hooks away.
        EXPECT_FALSE(vt::measureState().measuring && vt::measureState().hooksInstalled);
        for (const MeasureField field : currentFields)
            EXPECT_EQ(fieldText(view, field), "") << int(field);
        EXPECT_FALSE(fieldText(view, MeasureField::PreviousAzimuth).empty());
        host::driver::close(view);
    }
}

TEST_F(MeasureModeTest, ClosingTheWindowEndsTheModeAndRedrawsThePage) {
    const host::AVDoc view = openMeasuring(vt::kMeasureLength);
    EXPECT_TRUE(clickAt(view, 50, 50));
    EXPECT_TRUE(clickAt(view, 150, 80));
    const host::AVPageView pageView = host::avDocGetPageView(view);
    host::avPageViewClearDrawLog(pageView);
    // The window may finish closing only when events are handled, so they are served before the
    // property map is asked.
    windowOf(view)->Close();
    host::windowsServeEvents();
    EXPECT_EQ(windowOf(view), nullptr);
    EXPECT_FALSE(measureHooksCurrent());
    bool drawn = false;
    for (const host::DrawRecord& record : host::avPageViewDrawLog(pageView))
        drawn = drawn || record.kind == host::DrawKind::Draw;
    EXPECT_TRUE(drawn);
    // The log was cleared before closing, so any line here would be the measurement drawn onto the
    // page again.
    EXPECT_TRUE(invertedLines(view).empty());
}

TEST_F(MeasureModeTest, AFullMeasurementTakesNoMoreVertices) {
    const host::AVDoc view = openMeasuring(vt::kMeasureLength);
    EXPECT_TRUE(clickAt(view, 10, 10));
    // All but the last free place filled with vertices along the rows.
    vt::MeasureState& state = vt::measureState();
    // Written straight into the state instead of clicking thousands of times over. The places wrap
    // after 300 columns: i 299 gives (309, 10) and i 300 gives (10, 11), so no two filled
    // neighbours share a pixel.
    for (int i = 1; i < vt::kMeasureCapacity - 2; ++i) {
        vantorel::libacro::CursorLocation& vertex = state.located[i];
        // Copying the clicked vertex supplies a valid location with its map frame. Only the device
        // position is changed afterwards, so the lengths mean nothing here and are not checked.
        vertex = state.located[0];
        vertex.deviceX = state.devX[i] = 10 + i % 300;
        vertex.deviceY = state.devY[i] = 10 + i / 300;
        // The located vertices, the device coordinates and the page points are parallel arrays
        // under one index; an entry must be set in all of them before count covers it.
        state.pagePoints[i] = host::avPageViewDevicePointToPage(host::avDocGetPageView(view),
                                                                host::AVDevPoint{vertex.deviceX, vertex.deviceY});
    }
    state.count = vt::kMeasureCapacity - 2;
    EXPECT_TRUE(clickAt(view, 200, 250));
    // The last place is never given to a vertex: capacity - 1 is the most a measurement holds. The
    // next click is swallowed and leaves the count alone.
    EXPECT_EQ(state.count, vt::kMeasureCapacity - 1);
    EXPECT_TRUE(clickAt(view, 220, 250)) << "consumed";
    EXPECT_EQ(state.count, vt::kMeasureCapacity - 1);
    EXPECT_TRUE(host::driver::doubleClick(view, 200, 250));
    EXPECT_FALSE(state.measuring) << "a full measurement can still be finished";
}

TEST_F(MeasureModeTest, EventsWithoutAMeasureWindowAreNotHandled) {
    const host::AVDoc view = openMeasuring(vt::kMeasureLength);
    EXPECT_TRUE(clickAt(view, 50, 50));
    EXPECT_TRUE(clickAt(view, 100, 50));
    // Closes only the window and leaves the hooks in place, unlike a close by the user, which ends
    // the mode as well.
    vt::closeGeoMeasureDialog(windowOf(view), documentOf(view));
    host::windowsServeEvents();
    // Without this the false results below could simply mean that the hooks were gone, rather than
    // that they declined for want of a window.
    ASSERT_TRUE(measureHooksCurrent());
    EXPECT_FALSE(host::driver::moveCursor(view, 150, 50));
    EXPECT_FALSE(host::driver::click(view, 150, 50));
    EXPECT_FALSE(host::driver::doubleClick(view, 100, 50));
    EXPECT_FALSE(host::driver::rightClick(view, 150, 50));
    EXPECT_EQ(vt::measureState().count, 2);
}

TEST_F(MeasureModeTest, SavingWhileMeasuringEndsTheModeAndLeavesNothingDangling) {
    // The test saves over its file, so it works on a copy; the map itself is shared by the other
    // tests.
    const std::string copy = folder().pathOf("saved-while-measuring.pdf");
    std::filesystem::copy_file(mapPath(), copy, std::filesystem::copy_options::overwrite_existing);
    const host::AVDoc view = openMeasuring(vt::kMeasureLength, copy);
    EXPECT_TRUE(clickAt(view, 50, 50));
    EXPECT_TRUE(clickAt(view, 150, 80));
    host::driver::moveCursor(view, 200, 100);

    host::driver::save(view);
    host::windowsServeEvents();
    // A reference to the live state, not a copy: the count read at the end is the new
    // measurement's.
    const vt::MeasureState& state = vt::measureState();
    EXPECT_FALSE(measureHooksCurrent());
    EXPECT_FALSE(state.hooksInstalled);
    EXPECT_EQ(state.count, 0);
    EXPECT_EQ(state.firstMapframe, nullptr);
    EXPECT_FALSE(state.measureAVDoc);
    // Two vertices were placed, at 0 and 1. The entry after them must be emptied too, so clearing
    // only up to the count would not do.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(state.located[i].mapframe, nullptr) << i;
    // Under AddressSanitizer: nothing reads the discarded document's map frames.
    host::driver::moveCursor(view, 220, 120);
    host::driver::click(view, 220, 120);
    host::driver::draw(view);

    // Saving ended the mode, so it has to be started again, on the same view but with the
    // document's new map frames.
    vt::measureLengthButtonExecute();
    EXPECT_TRUE(clickAt(view, 60, 60)) << "measuring starts again in the saved document";
    EXPECT_EQ(state.count, 1);
}

} // namespace
