// A received package opened with the launcher by a person at the display,
// nothing scripted: this build installed for a user of its own, a package
// made by the installed viewer's own export (two points of an ogr2ogr KML on
// the sample map), then the installed launcher run on it. The person
// (xdotool's pointer and keys) answers the box of the package's markups,
// sees the markups on the page (a picture of the screen), opens the menus
// and saves the map as a new package, which python3's zipfile lists. Every
// wait polls with a deadline; the pauses between polls only spare the
// processor.
#include "ruskel/tests/support/DesktopUser.h"
#include "testsupport/Command.h"
#include "testsupport/PdfAnnotations.h"
#include "testsupport/PersonAtViewer.h"
#include "testsupport/TempFolder.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantorel::ruskel::testing::DesktopUser;
using vantorel::testing::CommandResult;
using vantorel::testing::readFile;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;

const char* const kSaveItem = "&File > Save as Vanto&rel Collaboration File (PXRW:SaveAsKvxCollaboration)";
const char* const kHandedOver = "the session is the person's";

// How long a step may take: the viewer is an ASan build, and may share two
// cores with other work.
constexpr int kWaitSeconds = 60;

// Whether the condition came true within the time.
bool within(int seconds, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The first visible window whose name matches the pattern; empty when none.
std::string windowNamed(const std::string& pattern) {
    const CommandResult found = runCommand("xdotool search --onlyvisible --name " + shellQuoted(pattern) + " 2>/dev/null");
    return found.ok() ? found.output.substr(0, found.output.find('\n')) : std::string();
}

ScreenRect windowRect(const std::string& window) {
    const CommandResult shell = runCommand("xdotool getwindowgeometry --shell " + window);
    ScreenRect rect;
    std::istringstream lines(shell.output);
    for (std::string line; std::getline(lines, line);)
        std::sscanf(line.c_str(), "X=%d", &rect.x) || std::sscanf(line.c_str(), "Y=%d", &rect.y) ||
            std::sscanf(line.c_str(), "WIDTH=%d", &rect.width) || std::sscanf(line.c_str(), "HEIGHT=%d", &rect.height);
    return rect;
}

bool xdotool(const std::string& arguments) { return runCommand("xdotool " + arguments).ok(); }

bool clickAt(int x, int y) { return xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }

// How many pixels of the screen rectangle are near the colour (0xRRGGBB).
int pixelsNear(const ScreenRect& rect, unsigned colour) {
    std::unique_ptr<GdkPixbuf, void (*)(void*)> shot(
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height),
        g_object_unref);
    if (!shot)
        return 0;
    const auto near = [](int a, unsigned b) { return std::abs(a - static_cast<int>(b & 0xFF)) < 30; };
    int count = 0;
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) {
            const guchar* p = gdk_pixbuf_get_pixels(shot.get()) + y * gdk_pixbuf_get_rowstride(shot.get()) +
                              x * gdk_pixbuf_get_n_channels(shot.get());
            count += near(p[0], colour >> 16) && near(p[1], colour >> 8) && near(p[2], colour);
        }
    return count;
}

// The launcher run by the user on the package in the background, from the
// user's work folder; its output and that of the viewer it starts (the
// viewer's transcript) go to a file, its exit status to another.
class LauncherRun {
public:
    LauncherRun(const DesktopUser& user, const std::string& package)
        : transcriptPath_(user.work("session.txt")), statusPath_(user.work("status.txt")) {
        std::remove(statusPath_.c_str());
        const std::string leaksAllowed = vantorel::testing::fileChooserLeakAllowed(user.work("gtk-leaks.supp"));
        started_ = user.run("cd " + shellQuoted(user.work("")) + " && export " + leaksAllowed + " && (" +
                            shellQuoted(user.bin() + "/ruskel") + " " +
                            shellQuoted(package) + " > " + shellQuoted(transcriptPath_) + " 2>&1; echo $? > " +
                            shellQuoted(statusPath_) + ") > /dev/null 2>&1 &")
                       .ok();
    }
    // A run left behind by a failed test ends with its windows.
    ~LauncherRun() {
        if (!ended())
            runCommand("xdotool search --onlyvisible --name '^map.pdf$' | xargs -r -n 1 xdotool windowclose");
    }

    bool started() const { return started_; }
    std::string transcript() const { return readFile(transcriptPath_); }
    bool printed(const std::string& text, std::size_t from = 0) const {
        return transcript().find(text, from) != std::string::npos;
    }
    bool ended() const { return !readFile(statusPath_).empty(); }
    std::string status() const { return readFile(statusPath_); }

    // The page point the viewer prints for the pointer moved to the screen
    // point (the person's moves are echoed once the session is theirs).
    bool pagePointAt(int x, int y, double& pageX, double& pageY) const {
        const std::size_t from = transcript().size();
        if (!xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)))
            return false;
        std::string line;
        if (!within(kWaitSeconds, [&] {
                const std::string text = transcript();
                const std::size_t at = text.find(", page ", text.find("\n  device ", from));
                if (at == std::string::npos || text.find('\n', at) == std::string::npos)
                    return false;
                line = text.substr(at, text.find('\n', at) - at);
                return true;
            }))
            return false;
        return std::sscanf(line.c_str(), ", page %lf %lf", &pageX, &pageY) == 2;
    }

private:
    std::string transcriptPath_;
    std::string statusPath_;
    bool started_ = false;
};

// The screen rectangles of the page rectangles, from the page points the
// viewer gives for two screen points of its page view.
class PageOnScreen {
public:
    bool measure(const LauncherRun& run, const ScreenRect& window) {
        x1_ = window.x + 100, y1_ = window.y + 250, x2_ = window.x + 300, y2_ = window.y + 450;
        return run.pagePointAt(x1_, y1_, px1_, py1_) && run.pagePointAt(x2_, y2_, px2_, py2_) && px1_ != px2_ &&
               py1_ != py2_;
    }
    // Left, bottom, right, top on the page.
    ScreenRect rectOf(double left, double bottom, double right, double top) const {
        const int x = screenX(left), y = screenY(top);
        return ScreenRect{x, y, screenX(right) - x, screenY(bottom) - y};
    }

private:
    int screenX(double pageX) const { return x1_ + static_cast<int>((pageX - px1_) * (x2_ - x1_) / (px2_ - px1_)); }
    int screenY(double pageY) const { return y1_ + static_cast<int>((pageY - py1_) * (y2_ - y1_) / (py2_ - py1_)); }

    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    double px1_ = 0, py1_ = 0, px2_ = 0, py2_ = 0;
};

// The installed build, its user and the exported package, made once for the
// suite; the launcher lets its working folder go when the map closes, so
// each test opens the package afresh.
class LauncherSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gdk_init(nullptr, nullptr);
        user_ = new DesktopUser();
        installFailure_ = new std::string(user_->install());
        if (installFailure_->empty())
            package_ = new std::string(vantorel::ruskel::testing::exportedPackage(*user_, user_->work("marked.pdf")));
    }
    static void TearDownTestSuite() {
        delete package_;
        delete installFailure_;
        delete user_;
        package_ = installFailure_ = nullptr;
        user_ = nullptr;
    }
    void SetUp() override {
        for (const std::string& tool : std::vector<std::string>{"xdotool", "ogr2ogr", "qpdf", systemPython()})
            ASSERT_TRUE(vantorel::testing::toolAvailable(tool)) << vantorel::testing::missingTool(tool);
        ASSERT_EQ("", *installFailure_);
        ASSERT_TRUE(package_);
    }

    // The notes the export's viewer made, as saved with the map.
    static std::vector<vantorel::testing::PdfAnnotation> notes() {
        return vantorel::testing::pdfAnnotations(user_->work("marked.pdf")).annotations;
    }

    // The markups' box of the launched map, once it shows; empty when it
    // does not within the time.
    static std::string markupsBox() {
        std::string box;
        within(kWaitSeconds, [&] { return !(box = windowNamed("^Features$")).empty(); });
        return box;
    }

    // Checks that each note is drawn on screen in its colour (red).
    static void expectNotesDrawn(const LauncherRun& run) {
        const std::string window = windowNamed("^map.pdf$");
        ASSERT_NE("", window);
        PageOnScreen page;
        ASSERT_TRUE(page.measure(run, windowRect(window))) << run.transcript();
        const std::vector<vantorel::testing::PdfAnnotation> drawn = notes();
        ASSERT_EQ(2u, drawn.size());
        for (const vantorel::testing::PdfAnnotation& note : drawn) {
            EXPECT_EQ("1 0 0", note.at("C"));
            double left = 0, bottom = 0, right = 0, top = 0;
            ASSERT_EQ(4, std::sscanf(note.at("Rect").c_str(), "%lf %lf %lf %lf", &left, &bottom, &right, &top));
            const ScreenRect rect = page.rectOf(left, bottom, right, top);
            int red = 0;
            EXPECT_TRUE(within(kWaitSeconds, [&] { return (red = pixelsNear(rect, 0xFF0000)) >= 20; }))
                << "red pixels " << red << " at " << rect.x << " " << rect.y << " " << rect.width << "x" << rect.height;
        }
    }

    // The package's markups are unsaved changes of the map: closing its
    // window asks first, and the person answers Don't Save (Alt+N; the box
    // has the keyboard).
    static void closeAndExpectTheEnd(const LauncherRun& run) {
        EXPECT_TRUE(xdotool("search --onlyvisible --name '^map.pdf$' windowclose"));
        std::string question;
        EXPECT_TRUE(within(kWaitSeconds, [&] { return !(question = windowNamed("^Save Changes$")).empty(); }))
            << run.transcript();
        if (!question.empty()) {
            EXPECT_TRUE(xdotool("key alt+n"));
        }
        EXPECT_TRUE(within(kWaitSeconds, [&] { return run.ended(); })) << run.transcript();
        EXPECT_EQ("0\n", run.status()) << run.transcript();
        EXPECT_FALSE(run.printed("modal dialog open")) << run.transcript();
    }

    static DesktopUser* user_;
    static std::string* installFailure_;
    static std::string* package_;
};

DesktopUser* LauncherSession::user_ = nullptr;
std::string* LauncherSession::installFailure_ = nullptr;
std::string* LauncherSession::package_ = nullptr;

TEST_F(LauncherSession, OkInTheMarkupsBoxLeavesAWorkingViewerThatSavesACollaborationFile) {
    const LauncherRun run(*user_, *package_);
    ASSERT_TRUE(run.started());
    const std::string box = markupsBox();
    ASSERT_NE("", box) << run.transcript();
    // OK is the box's bottom-right button.
    const ScreenRect boxRect = windowRect(box);
    ASSERT_TRUE(clickAt(boxRect.x + boxRect.width - 60, boxRect.y + boxRect.height - 23));
    ASSERT_TRUE(within(kWaitSeconds, [&] { return run.printed(kHandedOver); })) << run.transcript();
    const std::string handedOver = run.transcript();
    const std::size_t ended = handedOver.find("  modal end 1\n");
    ASSERT_NE(std::string::npos, ended) << handedOver;
    EXPECT_LT(handedOver.find("  modal begin 1\n"), ended) << handedOver;
    EXPECT_LT(ended, handedOver.find("> interact\n")) << handedOver;
    expectNotesDrawn(run);

    // The File menu, the first of the menu bar, opens and lists its items
    // where they show; its "Save as Vantorel Collaboration File" asks where.
    const ScreenRect window = windowRect(windowNamed("^map.pdf$"));
    ASSERT_TRUE(clickAt(window.x + 19, window.y + 12));
    const std::string shownItem = std::string("  shown ") + kSaveItem + ": enabled at ";
    ASSERT_TRUE(within(kWaitSeconds, [&] { return run.printed(shownItem); })) << run.transcript();
    const std::string transcript = run.transcript();
    ScreenRect item;
    ASSERT_EQ(4, std::sscanf(transcript.c_str() + transcript.find(shownItem) + shownItem.size(), "%d %d %d %d",
                             &item.x, &item.y, &item.width, &item.height));
    ASSERT_TRUE(clickAt(item.x + item.width / 2, item.y + item.height / 2));
    std::string chooser;
    ASSERT_TRUE(within(kWaitSeconds, [&] { return !(chooser = windowNamed("^Save As Vantorel Collaboration File$")).empty(); }))
        << run.transcript();

    // The name field has the focus: its proposal replaced by a whole path,
    // read back from the viewer's report of the field before Return. A
    // loaded chooser can take the keys while it completes a name; the
    // person then selects it all and types again.
    const std::string saved = user_->work("copy.twz");
    const std::string holding = "> field \"" + saved + "\"";
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
        ASSERT_TRUE(xdotool("mousemove --window " + chooser + " 5 5 key ctrl+a type " + shellQuoted(saved)));
        typed = within(kWaitSeconds, [&] { return run.printed(holding); });
    }
    ASSERT_TRUE(typed) << run.transcript();
    ASSERT_TRUE(xdotool("key Return"));
    CommandResult listed;
    EXPECT_TRUE(within(kWaitSeconds, [&] {
        listed = runCommand(systemPython() + " -m zipfile -l " + shellQuoted(saved) + " 2>&1");
        return listed.ok() && listed.output.find("copy.twx") != std::string::npos;
    })) << listed.output << run.transcript();
    EXPECT_NE(std::string::npos, listed.output.find("map.pdf")) << listed.output;
    closeAndExpectTheEnd(run);
}

// Return in the box answers OK (the default), not its first button.
TEST_F(LauncherSession, ReturnInTheMarkupsBoxAnswersOk) {
    const LauncherRun run(*user_, *package_);
    ASSERT_TRUE(run.started());
    const std::string box = markupsBox();
    ASSERT_NE("", box) << run.transcript();
    ASSERT_TRUE(xdotool("mousemove --window " + box + " 5 5 key Return"));
    ASSERT_TRUE(within(kWaitSeconds, [&] { return run.printed(kHandedOver); })) << run.transcript();
    EXPECT_FALSE(run.printed("modal begin 2")) << run.transcript();
    expectNotesDrawn(run);
    closeAndExpectTheEnd(run);
}

} // namespace
