// A finished measurement, then the stamp tool chosen, as a person does it:
// hostrun over geo and pinlore on the sample map, handed to the person, the
// pointer moved and clicked by xdotool. The length is measured with the
// GeoMeasure button and clicks on the map and finished with a double
// click; then "Add Stamp" is pressed. The measure window, as the screen
// shows it, keeps its texts off its edges and its "Convert to Pinlore" link
// in the link colour (enabled); a click on the link puts the measurement on
// the map as a red polyline.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/PersonAtViewer.h"
#include "testsupport/XWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::PersonAtViewer;
using vantorel::testing::ScreenPicture;
using vantorel::testing::ScreenRect;
using vantorel::testing::shellQuoted;
namespace hr = pinlore_hostrun_test;
namespace vt = vantorel::testing;

struct Point {
    int x, y;
};

// The shown window of that name (polled for up to ten seconds); 0 when none.
unsigned long shownWindow(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        const vt::CommandResult found =
            vt::runCommand("xdotool search --onlyvisible --name " + shellQuoted("^" + name + "$") + " 2>/dev/null");
        if (found.ok() && !found.output.empty())
            return std::stoul(found.output);
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

bool isLinkColour(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    return b > r + 60 && b > g + 30;
}

bool isDark(std::uint32_t rgb) { return ((rgb >> 16) & 0xff) < 0x80 && ((rgb >> 8) & 0xff) < 0x80 && (rgb & 0xff) < 0x80; }

bool isRed(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xff) > 0xc0 && ((rgb >> 8) & 0xff) < 0x60 && (rgb & 0xff) < 0x60;
}

// Whether a pixel within one of the point is red.
bool redNear(const ScreenPicture& picture, Point p) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (isRed(picture.at(p.x + dx, p.y + dy)))
                return true;
    return false;
}

// The bounding box of the picture's pixels that meet the condition; empty
// (width 0) when none does.
ScreenRect pixelsBox(const ScreenPicture& picture, bool (*condition)(std::uint32_t)) {
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (condition(picture.at(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? ScreenRect{} : ScreenRect{left, top, right - left + 1, bottom - top + 1};
}

TEST(MeasureThenStampHostrun, AFinishedMeasurementStaysConvertibleAfterAStampIsChosen) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::linkPinloreIcons(session, problems);
        const std::string script = session.folder.write("person.hostrun", "open \"" VANTOREL_SAMPLE_MAP "\"\n"
                                                                          "zoom 1\nshow screen\n");
        PersonAtViewer person(shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                              shellQuoted(session.pluginsFolder) +
                              " --language en-US --interactive --view-size 600x450 " + shellQuoted(script));
        problems.check("handed over: " + person.problem(), person.ready());
        if (!person.ready())
            return;
        problems.check("measuring: " + person.problem(), person.pressButton("PXRW:PLOTWISE_MEASURE_Button"));
        const unsigned long measureWindow = shownWindow("Measure Length");
        problems.check("the measure window shows", measureWindow != 0);
        if (measureWindow == 0)
            return;
        const ScreenRect window = vt::xWindowRect(measureWindow);
        const ScreenPicture view = person.viewPicture();

        // The map frame lies within view pixels (40, 40) to (360, 260) at
        // zoom 1: the measurement goes where the measure window leaves it
        // clear.
        Point a{270, 80}, b{350, 80}, c{350, 220};
        const ScreenRect measured{view.left + a.x - 10, view.top + a.y - 10, b.x - a.x + 20, c.y - a.y + 20};
        if (measured.intersects(window)) {
            a = {50, 80};
            b = {130, 80};
            c = {130, 220};
        }
        problems.check("measured: " + person.problem(), person.clickAt(a.x, a.y) && person.clickAt(b.x, b.y) &&
                                                            person.clickAt(c.x, c.y, 1, 2));
        problems.check("the stamp tool chosen: " + person.problem(), person.pressButton("PDFS:AddRovUder-Add Stamp"));

        const ScreenPicture shown = vt::captureScreenWhen(
            window.x, window.y, window.width, window.height,
            [](const ScreenPicture& p) { return pixelsBox(p, &isLinkColour).width > 0; });
        const ScreenRect link = pixelsBox(shown, &isLinkColour);
        problems.check("the link shows in its colour: it still converts", link.width > 0);
        // The texts keep off the window's edges.
        const ScreenRect texts = pixelsBox(shown, &isDark);
        problems.check("texts shown", texts.width > 0);
        problems.check("the texts keep a margin on the left: " + std::to_string(texts.x), texts.x >= 4);
        problems.check("the values keep a margin on the right: " + std::to_string(shown.width - texts.x - texts.width),
                       shown.width - (texts.x + texts.width) >= 8);
        if (link.width == 0)
            return;

        const std::string at = std::to_string(window.x + link.x + link.width / 2) + " " +
                               std::to_string(window.y + link.y + link.height / 2);
        problems.check("link clicked", vt::runCommand("xdotool mousemove --sync " + at + " click 1").ok());
        const Point middle{(a.x + b.x) / 2, a.y};
        const ScreenPicture converted =
            person.viewPictureWhen([&](const ScreenPicture& p) { return redNear(p, middle); });
        problems.check("the measurement is on the map as a red polyline", redNear(converted, middle));
        problems.equal("exit status\n" + person.output(), person.close("Don't Save"), 0);
    });
}

} // namespace
