// The help book as a person opens it: in the host's program on the geo
// module, over the sample map, with the pointer (xdotool) through Help >
// "Vantorel Help" > "Toolbar Help...". The script only waits for what the
// person does (the menus opening, the help window) and then lists and
// pictures the help window; nothing in it answers or runs the item.
#include "plugin/tests/gui/GeoModuleSession.h"

#include "testsupport/Command.h"
#include "testsupport/RunningCommand.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using geo_module_test::inChild;
using geo_module_test::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::RunningCommand;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

constexpr int kWaitMs = 60000;
const char* const kHelpTitle = "Help: Vantorel Toolbar Help";

// The centre of the screen rectangle "at X Y W H" ending the line that
// holds `item`, as xdotool's "X Y"; empty when no such line is printed
// after `from`.
std::string centreOf(const std::string& output, const std::string& item, std::size_t from) {
    const std::size_t line = output.find(item, from);
    if (line == std::string::npos)
        return "";
    const std::size_t at = output.find(" at ", line);
    if (at == std::string::npos || at > output.find('\n', line))
        return "";
    std::istringstream rect(output.substr(at + 4, output.find('\n', at) - at - 4));
    int x = 0, y = 0, width = 0, height = 0;
    if (!(rect >> x >> y >> width >> height))
        return "";
    return std::to_string(x + width / 2) + " " + std::to_string(y + height / 2);
}

// Pixels of the picture in the link colour (wx's HTML window draws links
// pure blue, their edges blended with the white page: red and green equal)
// and dark pixels of text.
struct Ink {
    int link = 0;
    int dark = 0;
};

Ink inkOf(const std::string& png, Problems& problems) {
    Ink ink;
    GError* error = nullptr;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(png.c_str(), &error);
    problems.check("picture read: " + std::string(error ? error->message : ""), picture != nullptr);
    if (!picture) {
        g_clear_error(&error);
        return ink;
    }
    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_get_pixels(picture);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            ink.link += p[0] == p[1] && p[0] < 120 && p[2] == 255 ? 1 : 0;
            ink.dark += p[0] < 80 && p[1] < 80 && p[2] < 80 ? 1 : 0;
        }
    }
    g_object_unref(picture);
    return ink;
}

TEST(HelpWindowHostrun, APersonOpensTheHelpBookFromTheMenuAndReadsItsPage) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xdotool")) << vantorel::testing::missingTool("xdotool");
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        session.addModule(VANTOREL_TEST_PINLORE_MODULE, "pinlore.api", problems);
        const std::string png = session.folder.pathOf("help.png");
        const std::string wait = " " + std::to_string(kWaitMs) + " ";
        const std::string script = session.folder.write(
            "help.hostrun", std::string("open \"") + VANTOREL_SAMPLE_MAP + "\"\n"
                            "show screen\n"
                            "echo MENU BAR SHOWN\n"
                            "wait-for screen" + wait + "\"Vantorel Help (PXRW:AboutPLOTWISE): enabled at \"\n"
                            "show screen\n"
                            "echo HELP MENU SHOWN\n"
                            "wait-for screen" + wait + "\"(PXRW:Helpqdxforacro): enabled at \"\n"
                            "show screen\n"
                            "echo BOOK ITEM SHOWN\n"
                            "wait-window \"" + kHelpTitle + "\"" + wait + "\n"
                            "settle\n"
                            "show windows\n"
                            "snapshot " + png + " \"" + kHelpTitle + "\"\n");
        RunningCommand run("exec " + shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                           shellQuoted(session.pluginsFolder) + " --language en-US " + shellQuoted(script));
        // The person: a click on Help in the menu bar, on "Vantorel Help"
        // in its menu, then on "Toolbar Help..." in the submenu.
        const struct {
            const char* shown;
            const char* item;
        } steps[] = {{"MENU BAR SHOWN", "(Help) at "},
                     {"HELP MENU SHOWN", "Vantorel Help (PXRW:AboutPLOTWISE): enabled at "},
                     {"BOOK ITEM SHOWN", "(PXRW:Helpqdxforacro): enabled at "}};
        std::size_t from = 0;
        for (const auto& step : steps) {
            const std::string echoed = std::string("> echo ") + step.shown + "\n";
            if (!run.readUntil(echoed, from, kWaitMs)) {
                problems.check(std::string("reached ") + step.shown + ":\n" + run.output(), false);
                return;
            }
            const std::size_t shownAt = run.output().find(echoed, from);
            const std::string point = centreOf(run.output(), step.item, run.output().rfind("> show screen", shownAt));
            problems.check(std::string("placed: ") + step.item + "\n" + run.output(), !point.empty());
            const auto clicked = runCommand("xdotool mousemove " + point + " click 1 2>&1");
            problems.check("clicked " + point + ": " + clicked.output, clicked.ok());
            from = shownAt + echoed.size();
        }
        problems.equal("exit status\n" + run.output(), run.finish(kWaitMs), 0);

        // The help window lists the page's text as the reader of HTML
        // windows gives it: the overview's heading and tools, no markup.
        const std::string& out = run.output();
        const std::size_t listed = out.find(std::string("  window \"") + kHelpTitle + "\" at ", from);
        problems.check("help window listed\n" + out, listed != std::string::npos);
        const std::string window =
            listed == std::string::npos ? "" : out.substr(listed, out.find("> snapshot") - listed);
        for (const char* text : {"\n    item \"Vantorel Toolbar Help\"\n    item \"The tools the plug-ins add",
                                 "\n    item \"Coordinate displays\"\n    item \"read the point under the cursor\"\n",
                                 "\n    item \"Map Frames\"\n"})
            problems.check(std::string("the window shows ") + text + "\n" + window,
                           window.find(text) != std::string::npos);
        problems.check("no markup shown\n" + window,
                       window.find("<html") == std::string::npos && window.find("<h1>") == std::string::npos);

        // On screen: text, and links in the link colour, which the page's
        // source shown as text would not have.
        const Ink ink = inkOf(png, problems);
        problems.check("text drawn: " + std::to_string(ink.dark) + " dark pixels", ink.dark > 500);
        problems.check("links drawn: " + std::to_string(ink.link) + " link pixels", ink.link > 200);
    });
}

} // namespace
