// The buttons of both plug-ins' toolbars as a person sees them: hostrun over
// geo and pinlore on a copy of the sample map, on a (virtual) display, a
// picture of the viewer taken, and each button's picture cut out of it at
// the place `show screen` gives. Every button shows a picture of its own
// shape: the outlines of any two differ, whatever their colours. And the
// names the user guide gives the markup buttons ("Add ...") are the titles
// their menu items show (the buttons' tips say the same, see
// MarkupMenusTest).
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace toolbar_icons_test {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
namespace hr = pinlore_hostrun_test;
namespace vt = vantorel::testing;

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The toolbars' buttons in a `show screen` listing: each button line's name
// and place, narrowed to the part left of its flyout arrow when it has one.
std::map<std::string, ScreenRect> toolbarButtons(const std::string& output, const std::set<std::string>& toolbars) {
    std::map<std::string, ScreenRect> buttons, flyouts;
    std::istringstream lines(output);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  toolbar ", 0) == 0) {
            const std::string name = line.substr(10, line.find(' ', 10) - 10);
            inside = toolbars.count(name) > 0;
            continue;
        }
        if (!inside || line.rfind("    ", 0) != 0) {
            inside = inside && line.rfind("    ", 0) == 0;
            continue;
        }
        const std::size_t at = line.rfind(" at ");
        if (at == std::string::npos)
            continue;
        ScreenRect rect;
        std::istringstream(line.substr(at + 4)) >> rect.x >> rect.y >> rect.width >> rect.height;
        const std::size_t flyout = line.find(" flyout at ");
        if (flyout != std::string::npos) {
            flyouts[line.substr(4, flyout - 4)] = rect;
            continue;
        }
        const std::size_t end = std::min(line.find(" \""), line.find(": "));
        buttons[line.substr(4, end - 4)] = rect;
    }
    for (const auto& [name, arrow] : flyouts)
        if (buttons.count(name))
            buttons[name].width = arrow.x - buttons[name].x;
    return buttons;
}

// A picture's brightness, one byte a pixel, as ImageMagick reads the PNG.
struct GreyPicture {
    int width = 0, height = 0;
    std::string pixels;

    int at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return -1;
        return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]);
    }
};

GreyPicture readGrey(const std::string& png) {
    GreyPicture picture;
    const vt::CommandResult size = vt::runCommand("identify -format '%w %h' " + vt::shellQuoted(png));
    std::istringstream(size.output) >> picture.width >> picture.height;
    picture.pixels = vt::runCommand("convert " + vt::shellQuoted(png) + " -colorspace Gray -depth 8 gray:-").output;
    if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height)
        picture.width = picture.height = 0;
    return picture;
}

using Edges = std::set<std::pair<int, int>>;

// Where the brightness steps by more than a little, within `side` pixels
// around the middle of the rectangle, relative to that middle: the outline
// of what the button shows, whatever its colours.
Edges edgesAround(const GreyPicture& picture, const ScreenRect& rect, int side) {
    const int left = rect.x + rect.width / 2 - side / 2, top = rect.y + rect.height / 2 - side / 2;
    Edges edges;
    for (int y = top; y < top + side; ++y)
        for (int x = left; x < left + side; ++x) {
            const int here = picture.at(x, y);
            if (std::abs(picture.at(x + 1, y) - here) > 40 || std::abs(picture.at(x, y + 1) - here) > 40)
                edges.insert({x - left, y - top});
        }
    return edges;
}

// The share of the outlines' points that only one has, at the best of
// the shifts by up to a pixel (two buttons' middles may differ by one).
double outlineDistance(const Edges& a, const Edges& b) {
    double best = 1.0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            std::size_t shared = 0;
            for (const auto& [x, y] : b)
                shared += a.count({x + dx, y + dy});
            const std::size_t either = a.size() + b.size() - shared;
            best = std::min(best, either ? double(either - shared) / double(either) : 0.0);
        }
    return best;
}

// Every "Add Name" the user guide writes.
std::set<std::string> guideAddNames() {
    std::ifstream file(VANTOREL_USER_GUIDE);
    const std::string guide{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    static const std::regex name(R"(Add [A-Z][A-Za-z]+)");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(guide.begin(), guide.end(), name); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

TEST(ToolbarIconsHostrun, EachButtonShowsItsOwnPictureAndTheGuidesNamesAreOnScreen) {
    ASSERT_TRUE(vt::toolAvailable("convert")) << vt::missingTool("convert");
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::linkPinloreIcons(session, problems);
        hr::writeSampleMapWith(session.folder.pathOf("map.pdf"), [](host::CosDoc) {
            return std::vector<host::CosObj>{};
        });
        const std::string shot = session.folder.pathOf("shot.png");
        const std::string script = session.folder.write(
            "icons.hostrun", "open $SCRIPT_DIR/map.pdf\nsettle\nshow screen\nsnapshot " + shot + "\n");
        const vt::CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);
        // Without a window manager the viewer's window is at the screen's
        // top left, and the picture starts there: its pixels are the
        // screen's.
        problems.check("the window at the screen's corner\n" + run.output,
                       run.output.find("  menu &File (File) at 0 0 ") != std::string::npos);

        const std::map<std::string, ScreenRect> buttons =
            toolbarButtons(run.output, {"PXRW:GISBar", "PDFS:AddRovUder"});
        problems.equal("buttons on screen\n" + run.output, buttons.size(), 14u);
        const GreyPicture picture = readGrey(shot);
        problems.check("picture read", picture.width > 0);
        std::map<std::string, Edges> outlines;
        for (const auto& [name, rect] : buttons) {
            outlines[name] = edgesAround(picture, rect, 24);
            problems.check(name + " shows something", outlines[name].size() >= 20);
        }
        std::string titles = run.output;
        titles.erase(std::remove(titles.begin(), titles.end(), '&'), titles.end());
        const std::set<std::string> names = guideAddNames();
        problems.check("the guide names the markup buttons", names.size() >= 6);
        for (const std::string& name : names)
            problems.check("the guide's \"" + name + "\" is a menu item's title on screen",
                           titles.find("> " + name + " (") != std::string::npos);
        for (auto a = outlines.begin(); a != outlines.end(); ++a)
            for (auto b = std::next(a); b != outlines.end(); ++b) {
                const double distance = outlineDistance(a->second, b->second);
                problems.check(a->first + " and " + b->first + " differ in shape (" + std::to_string(distance) + ")",
                               distance > 0.4);
            }
    });
}

} // namespace toolbar_icons_test
