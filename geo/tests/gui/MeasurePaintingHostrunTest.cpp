// What a person sees of a measurement: hostrun on the geo module and the
// sample map, handed to the person after its script, the pointer moved and
// clicked by xdotool. A right click that takes the last vertex back leaves
// none of its segment; a finished measurement shows no rubber band left
// over, nor does one left with Escape: in each case the view shows what a
// zoom in and out (which paints it whole afresh) shows.
#include "plugin/tests/gui/GeoModuleSession.h"

#include "testsupport/PersonAtViewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using geo_module_test::inChild;
using geo_module_test::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::PersonAtViewer;
using vantorel::testing::ScreenPicture;
using vantorel::testing::shellQuoted;

// The part of the view looked at: the map's right part, clear of the
// measure window, which opens at the view's top-left and whose texts
// change as the measurement goes on.
constexpr int PartLeft = 220, PartWidth = 180, PartHeight = 300;

ScreenPicture measuredPart(const ScreenPicture& view) { return view.part(PartLeft, 0, PartWidth, PartHeight); }

struct Point {
    int x, y;
};

// Whether the picture shows what `before` showed a quarter, half and three
// quarters of the way from a to b (the view's pixels).
bool noLineBetween(const ScreenPicture& picture, const ScreenPicture& before, Point a, Point b) {
    for (int quarter = 1; quarter <= 3; ++quarter) {
        const int x = a.x + (b.x - a.x) * quarter / 4 - PartLeft, y = a.y + (b.y - a.y) * quarter / 4;
        if (picture.at(x, y) != before.at(x, y))
            return false;
    }
    return true;
}

TEST(MeasurePaintingHostrun, TakenBackAndFinishedMeasurementsLeaveNoStrayLine) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        // geo starts only beside pinlore (here its stand-in).
        session.addModule(VANTOREL_TEST_PINLORE_MODULE, "pinlore.api", problems);
        const std::string script = session.folder.write(
            "person.hostrun", "open \"" VANTOREL_SAMPLE_MAP "\"\nzoom 1\nshow screen\n");
        PersonAtViewer person(shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                              shellQuoted(session.pluginsFolder) +
                              " --language en-US --interactive --view-size 600x450 " + shellQuoted(script));
        problems.check("handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        const auto picture = [&](const std::function<bool(const ScreenPicture&)>& condition) {
            return measuredPart(
                person.viewPictureWhen([&](const ScreenPicture& view) { return condition(measuredPart(view)); }));
        };
        const ScreenPicture before = measuredPart(person.viewPicture());
        // The whole view painted afresh shows what the picture shows.
        const auto asRedrawn = [&](const std::string& step, const ScreenPicture& shown) {
            const std::string drawn = "notification PageViewDidDraw\n";
            problems.check(step + ": zoomed in and out: " + person.problem(),
                           person.pressButton("ZoomIn", drawn) && person.pressButton("ZoomOut", drawn));
            const ScreenPicture redrawn = picture([&](const ScreenPicture& p) { return p.differingPixels(shown) == 0; });
            problems.equal(step + ": pixels unlike the view painted afresh", redrawn.differingPixels(shown),
                           std::size_t{0});
        };
        // Within the map frame, which leaves a margin of the page out.
        const Point a{240, 60}, b{340, 60}, c{340, 160}, d{260, 230}, e{250, 110}, f{350, 200};
        problems.check("measuring: " + person.problem(),
                       person.pressButton("PXRW:PLOTWISE_MEASURE_Button") && person.clickAt(a.x, a.y) &&
                           person.clickAt(b.x, b.y) && person.clickAt(c.x, c.y));
        const ScreenPicture measured = picture([&](const ScreenPicture& p) { return !noLineBetween(p, before, b, c); });
        problems.check("the segment to the third vertex shows", !noLineBetween(measured, before, b, c));

        // The right click takes the third vertex back, and its segment with it.
        problems.check("taken back: " + person.problem(), person.clickAt(c.x, c.y, 3));
        const ScreenPicture takenBack = picture([&](const ScreenPicture& p) { return noLineBetween(p, before, b, c); });
        problems.check("no segment left to the vertex taken back", noLineBetween(takenBack, before, b, c));
        problems.check("the first segment stays", !noLineBetween(takenBack, before, a, b));
        asRedrawn("taken back", takenBack);

        // Finished with a double click after the band followed the pointer.
        problems.check("finished: " + person.problem(),
                       person.moveTo(c.x, c.y) && person.moveTo(d.x - 10, d.y - 10) && person.clickAt(d.x, d.y, 1, 2));
        const ScreenPicture finished = picture([&](const ScreenPicture& p) { return !noLineBetween(p, before, b, d); });
        problems.check("the last segment shows", !noLineBetween(finished, before, b, d));
        problems.check("no band left where the pointer went", noLineBetween(finished, before, b, c));
        asRedrawn("finished", finished);

        // A new measurement left with Escape while its band follows the pointer.
        problems.check("left: " + person.problem(),
                       person.clickAt(e.x, e.y) && person.moveTo(f.x, f.y) && person.pressKey("Escape", 27));
        const ScreenPicture left = picture([&](const ScreenPicture& p) { return noLineBetween(p, before, e, f); });
        problems.check("no band left after Escape", noLineBetween(left, before, e, f));
        problems.equal("exit status\n" + person.output(), person.close(), 0);
    });
}

} // namespace
