// What a person sees while drawing markups: hostrun over geo and pinlore on
// a copy of the sample map, handed to the person after its script, and a
// pointer moved and clicked by xdotool. Each markup tool's shape shows in
// the page view as soon as it is drawn, just as a zoom in and out (which
// paints the whole view afresh) shows it; a polyline's rubber band shows
// while the polyline is drawn.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/PersonAtViewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::PersonAtViewer;
using vantorel::testing::ScreenPicture;
using vantorel::testing::shellQuoted;
namespace hr = pinlore_hostrun_test;
using hr::AntiAliasing;
using hr::mapPart;

// The map's part of the page view once it meets the condition (within a
// bounded wait).
ScreenPicture mapWhen(const PersonAtViewer& person, const std::function<bool(const ScreenPicture&)>& condition) {
    return mapPart(person.viewPictureWhen([&](const ScreenPicture& view) { return condition(mapPart(view)); }));
}

// A click of the pointer (count 2: a double click), or with count 0 a move
// while a figure is drawn, whose rubber band from the last click must show.
struct Click {
    int x, y;
    int count;
};

struct MarkupCase {
    const char* tool;    // for the messages
    const char* button;  // the toolbar button, as `show screen` lists it
    std::vector<Click> clicks;
};

// The viewer on the sample map, the page view wider and taller than the map.
std::string viewerCommand(const Session& session, const std::string& script) {
    return shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " + shellQuoted(session.pluginsFolder) +
           " --language en-US --interactive --view-size 600x450 " + shellQuoted(script);
}

TEST(MarkupPaintingHostrun, EachMarkupShowsAsSoonAsItIsDrawn) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::writeSampleMapWith(session.folder.pathOf("map.pdf"), [](host::CosDoc) { return std::vector<host::CosObj>{}; });
        const std::string script =
            session.folder.write("person.hostrun", "open $SCRIPT_DIR/map.pdf\nzoom 1\nshow screen\n");
        PersonAtViewer person(viewerCommand(session, script));
        problems.check("handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        const MarkupCase cases[] = {
            {"GeoNote", "PDFS:AddRovUder-Add Text", {{40, 40, 1}}},
            {"Quadrel", "PDFS:AddRovUder-Add Rectangle", {{120, 40, 1}}},
            {"Tarvin", "PDFS:AddRovUder-Add Line", {{220, 40, 1}}},
            {"Vexil", "PDFS:AddRovUder-Add Polyline", {{40, 150, 1}, {100, 150, 0}, {140, 150, 1}, {140, 220, 2}}},
            {"Meskel", "PDFS:AddRovUder-Add Polygon", {{200, 150, 1}, {300, 150, 1}, {280, 190, 0}, {260, 230, 2}}},
        };
        for (const MarkupCase& c : cases) {
            const std::string tool = c.tool;
            const ScreenPicture before = mapPart(person.viewPicture());
            bool drawn = person.pressButton(c.button);
            Click last{0, 0, 0};
            for (const Click& click : c.clicks) {
                if (click.count > 0) {
                    drawn = drawn && person.clickAt(click.x, click.y, 1, click.count);
                    last = click;
                    continue;
                }
                drawn = drawn && person.moveTo(click.x, click.y);
                // The band is inverted: a quarter, half and three quarters
                // of the way, its pixels are not the map's.
                const auto along = [&](int quarter) {
                    return std::pair<int, int>{last.x + (click.x - last.x) * quarter / 4,
                                               last.y + (click.y - last.y) * quarter / 4};
                };
                const auto banded = [&](const ScreenPicture& p) {
                    for (int quarter = 1; quarter <= 3; ++quarter) {
                        const auto [x, y] = along(quarter);
                        if (p.at(x, y) == before.at(x, y))
                            return false;
                    }
                    return true;
                };
                problems.check(tool + " rubber band shows while it is drawn", banded(mapWhen(person, banded)));
            }
            problems.check(tool + " drawn: " + person.problem(), drawn);
            if (!drawn)
                return;
            const auto changed = [&](const ScreenPicture& p) { return p.differingPixels(before) > 20; };
            const ScreenPicture shown = mapWhen(person, changed);
            problems.check(tool + " shows at once: " + std::to_string(shown.differingPixels(before)) +
                               " pixels changed",
                           changed(shown));
            // The whole view painted afresh shows the same, and nothing more.
            const std::string viewDrawn = "notification PageViewDidDraw\n";
            problems.check(tool + " zoomed in and out: " + person.problem(),
                           person.pressButton("ZoomIn", viewDrawn) && person.pressButton("ZoomOut", viewDrawn));
            const ScreenPicture redrawn = mapWhen(
                person, [&](const ScreenPicture& p) { return p.differingPixels(shown, AntiAliasing) == 0; });
            problems.equal(tool + ": pixels unlike the view painted afresh",
                           redrawn.differingPixels(shown, AntiAliasing), std::size_t{0});
        }
        problems.equal("exit status\n" + person.output(), person.close("Don't Save"), 0);
    });
}

} // namespace
