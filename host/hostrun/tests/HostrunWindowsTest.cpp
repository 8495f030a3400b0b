// hostrun with windows on a (virtual) display without a window manager: a
// plug-in's modal dialog listed, typed into and answered from the script, a
// dialog left open closed at the end, a picture of the application window
// and one of a window chosen by its title, and a person's pointer (xdotool)
// during `interact`. Waiting reads hostrun's output line by line; ctest's
// time-out stops a run that hangs.
#include "host/tests/PdfFixtures.h"
#include "testsupport/Command.h"
#include "testsupport/PdfAnnotations.h"
#include "testsupport/RunningCommand.h"
#include "testsupport/ScreenPicture.h"
#include "testsupport/TempFolder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

const std::string program = VANTOREL_HOSTRUN_PROGRAM;
const std::string testPlugIns = VANTOREL_TEST_PLUGINS_DIR;
const std::string dialogPlugIns = VANTOREL_DIALOG_PLUGINS_DIR;

std::string hostrunCommand(const std::string& plugIns, const std::string& args) {
    return shellQuoted(program) + " --plugins " + shellQuoted(plugIns) + " " + args;
}

// The lines a `show PART` printed (the transcript's indentation taken off,
// and the screen rectangles after " at "), up to the next command.
std::vector<std::string> partLines(const std::string& out, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream text(out.substr(out.find("\n  " + part + ":\n") + part.size() + 5));
    for (std::string line; std::getline(text, line) && line.rfind("  ", 0) == 0 && line.back() != ':';)
        lines.push_back(line.substr(2, line.find(" at ") - 2));
    return lines;
}

// What the plug-ins put into the menubar and the toolbars is on screen as
// `show menus` and `show toolbar` list it, the menu bar's titles and the
// toolbars' buttons with their places.
TEST(HostrunWindows, ShowScreenListsWhatTheMenusAndToolbarsHold) {
    const std::string pdf = hosttest::writePagesPdf("screen.pdf", 2);
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string script =
        folder.write("screen.hostrun", "open " + pdf + "\nshow menus\nshow toolbar\nshow screen\n");
    const CommandResult result = runCommand(hostrunCommand(testPlugIns, shellQuoted(script)) + " 2>&1");
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string& out = result.output;
    const std::vector<std::string> screen = partLines(out, "screen");
    std::vector<std::string> listed = partLines(out, "menus");
    const std::vector<std::string> toolbar = partLines(out, "toolbar");
    listed.insert(listed.end(), toolbar.begin(), toolbar.end());
    ASSERT_EQ(listed.size(), 4u) << out;
    auto from = screen.begin();
    for (const std::string& line : listed) {
        from = std::find(from, screen.end(), line);
        ASSERT_NE(from, screen.end()) << line << "\n" << out;
    }
    for (const char* placed : {"\n  page view at ", "\n  menu &Tools (Tools) at ", "\n    TEST:A:Button: enabled at ",
                               "\n    NextPage \"Next Page\": enabled at "})
        EXPECT_NE(out.find(placed), std::string::npos) << placed << "\n" << out;
}

TEST(HostrunWindows, APlugInsDialogIsListedTypedIntoAndAnswered) {
    struct Case {
        const char* answer;
        const char* reported;
    };
    const Case cases[] = {
        {"OK", "dialog plug-in: answered OK with copy.pdf"},
        {"gtk-cancel", "dialog plug-in: answered Cancel with copy.pdf"},
    };
    const vantorel::testing::TempFolder folder("hostrun-windows");
    for (const Case& c : cases) {
        // The commands after `menu` run inside the dialog's own loop.
        const std::string script = folder.write("dialog.hostrun", std::string("menu TEST:Dialog:Ask\n"
                                                                              "show windows\n"
                                                                              "type copy.pdf\n"
                                                                              "answer ") +
                                                                      c.answer + "\necho after\n");
        const CommandResult result = runCommand(hostrunCommand(dialogPlugIns, shellQuoted(script)) + " 2>&1");
        EXPECT_EQ(result.status, 0) << result.output;
        const std::string& out = result.output;
        EXPECT_NE(out.find("> show windows\n  windows:\n  window \"Export\" at "), std::string::npos) << out;
        EXPECT_NE(out.find(" modal\n    label \"Export the map?\"\n    field \"map.pdf\"\n"), std::string::npos)
            << out;
        EXPECT_NE(out.find("\n    button \"OK\" (gtk-ok)\n"), std::string::npos) << out;
        const std::size_t reported = out.find(c.reported);
        EXPECT_NE(reported, std::string::npos) << out;
        EXPECT_LT(reported, out.find("> echo after\n  after\n")) << out;
    }
}

// A modeless window driven by its title: fields filled, then a press whose
// handler runs a modal dialog, inside whose loop the next commands run.
TEST(HostrunWindows, AModelessWindowsFieldsAreFilledAndItsButtonPressed) {
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string script = folder.write("locate.hostrun", "menu TEST:Dialog:Locate\n"
                                                              "fill \"Locate map.pdf\" 2 48 42.5 N\n"
                                                              "fill \"Locate map.pdf\" 1 15 02 E\n"
                                                              "show windows\n"
                                                              "press \"Locate map.pdf\" GO\n"
                                                              "show windows\n"
                                                              "answer OK\n"
                                                              "echo after\n"
                                                              "press \"Locate map.pdf\" Clear\n"
                                                              "echo never\n");
    const CommandResult result = runCommand(hostrunCommand(dialogPlugIns, shellQuoted(script)) + " 2>&1");
    EXPECT_EQ(result.status, 1) << result.output;
    const std::string& out = result.output;
    EXPECT_NE(out.find("> fill \"Locate map.pdf\" 2 48 42.5 N\n  filled field 2 of \"Locate map.pdf\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  window \"Locate map.pdf\" at "), std::string::npos) << out;
    EXPECT_NE(out.find("\n    field \"15 02 E\"\n    field \"48 42.5 N\"\n    button \"Clear\" insensitive\n"
                       "    button \"GO\"\n"),
              std::string::npos)
        << out;
    // The press runs the handler, whose dialog the next commands see and
    // answer; the press ends once the dialog has.
    const std::size_t pressed = out.find("> press \"Locate map.pdf\" GO\n  dialog plug-in: GO with 15 02 E / "
                                         "48 42.5 N, changed\n  dialog plug-in: asking\n");
    ASSERT_NE(pressed, std::string::npos) << out;
    const std::size_t exportListed = out.find("> show windows\n", pressed);
    const std::size_t answered = out.find("> answer OK\n", pressed);
    EXPECT_NE(out.find("  window \"Export\" at ", exportListed), std::string::npos) << out;
    EXPECT_LT(exportListed, answered) << out;
    EXPECT_NE(out.find("  dialog plug-in: answered OK with map.pdf\n  pressed \"GO\" in \"Locate map.pdf\"\n"
                       "> echo after\n",
                       answered),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("line 9: button \"Clear\" in window \"Locate map.pdf\" is insensitive\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("> echo never"), std::string::npos) << out;
}

// Enter in a filled field runs the field's own handler; a widget that draws
// its content is listed by the lines its plug-in's reader gives.
TEST(HostrunWindows, EnterInAModelessWindowsFieldAndADrawnWidgetsLines) {
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string script = folder.write("enter.hostrun", "menu TEST:Dialog:Locate\n"
                                                             "fill \"Locate map.pdf\" 1 mill\n"
                                                             "enter \"Locate map.pdf\" 1\n"
                                                             "show windows\n"
                                                             "enter \"Locate map.pdf\" 3\n");
    const CommandResult result = runCommand(hostrunCommand(dialogPlugIns, shellQuoted(script)) + " 2>&1");
    EXPECT_EQ(result.status, 1) << result.output;
    const std::string& out = result.output;
    EXPECT_NE(out.find("> enter \"Locate map.pdf\" 1\n  dialog plug-in: entered mill\n"
                       "  entered field 1 of \"Locate map.pdf\"\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("dialog plug-in: GO"), std::string::npos) << out;
    EXPECT_NE(out.find("    button \"GO\"\n    item \"name: Mill pond\"\n    item \"kind: pond\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("line 5: no field 3 in window \"Locate map.pdf\": it has 2 fields\n"), std::string::npos)
        << out;
}

// `activate-item` hands a drawn widget's line to its plug-in's activator;
// an item the window does not list fails the script.
TEST(HostrunWindows, ActivateItemActivatesADrawnWidgetsLine) {
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string script = folder.write("activate.hostrun", "menu TEST:Dialog:Locate\n"
                                                                "activate-item \"Locate map.pdf\" kind: pond\n"
                                                                "activate-item \"Locate map.pdf\" \"kind: lake\"\n"
                                                                "echo never\n");
    const CommandResult result = runCommand(hostrunCommand(dialogPlugIns, shellQuoted(script)) + " 2>&1");
    EXPECT_EQ(result.status, 1) << result.output;
    const std::string& out = result.output;
    EXPECT_NE(out.find("> activate-item \"Locate map.pdf\" kind: pond\n  dialog plug-in: activated kind: pond\n"
                       "  activated item \"kind: pond\" in \"Locate map.pdf\"\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("dialog plug-in: activated name"), std::string::npos) << out;
    EXPECT_NE(out.find("line 3: no item \"kind: lake\" in window \"Locate map.pdf\"\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("> echo never"), std::string::npos) << out;
}

// `answer` and `type` reach a modeless window by its title; `answer` with
// an entry's text toggles a check list's entry, which is listed as checks.
TEST(HostrunWindows, AnswerAndTypeInAWindowChosenByItsTitle) {
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string script = folder.write("titled.hostrun", "menu TEST:Dialog:Locate\n"
                                                              "answer Bob in \"Locate map.pdf\"\n"
                                                              "answer Alice in \"Locate map.pdf\"\n"
                                                              "show windows\n"
                                                              "fill \"Locate map.pdf\" 1 mill\n"
                                                              "type \" pond\" in \"Locate map.pdf\"\n"
                                                              "enter \"Locate map.pdf\" 1\n"
                                                              "answer GO in \"Locate map.pdf\"\n"
                                                              "answer OK\n"
                                                              "answer Carol in \"Locate map.pdf\"\n"
                                                              "echo never\n");
    const CommandResult result = runCommand(hostrunCommand(dialogPlugIns, shellQuoted(script)) + " 2>&1");
    EXPECT_EQ(result.status, 1) << result.output;
    const std::string& out = result.output;
    EXPECT_NE(out.find("> answer Bob in \"Locate map.pdf\"\n  dialog plug-in: Bob on\n"
                       "  answered \"Bob\" in \"Locate map.pdf\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  dialog plug-in: Alice off\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    item \"kind: pond\"\n    check \"Alice\" off\n    check \"Bob\" on\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  dialog plug-in: entered mill pond\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  dialog plug-in: GO with mill pond / -- --, changed\n"), std::string::npos) << out;
    EXPECT_NE(out.find("line 10: no button or check-list entry \"Carol\" in window \"Locate map.pdf\"\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("> echo never"), std::string::npos) << out;
}

// `wait-window` returns once a window of that title is listed, and fails
// when none is by the time limit.
TEST(HostrunWindows, WaitWindowWaitsForATitleWithinItsLimit) {
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string script = folder.write("wait.hostrun", "menu TEST:Dialog:Locate\n"
                                                            "wait-window \"Locate map.pdf\" 5000\n"
                                                            "wait-window Nothing 100\n"
                                                            "echo never\n");
    const CommandResult result = runCommand(hostrunCommand(dialogPlugIns, shellQuoted(script)) + " 2>&1");
    EXPECT_EQ(result.status, 1) << result.output;
    const std::string& out = result.output;
    EXPECT_NE(out.find("  window \"Locate map.pdf\" shown\n"), std::string::npos) << out;
    EXPECT_NE(out.find("line 3: no window \"Nothing\" within 100 ms\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("> echo never"), std::string::npos) << out;
}

// `settle` returns once the loop is quiet, with the view's windows and the
// bars' state timer running, and the commands after it run as before.
TEST(HostrunWindows, SettleReturnsOnceTheWindowsAreQuiet) {
    const std::string pdf = hosttest::writePagesPdf("settle.pdf", 1);
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string script = folder.write(
        "settle.hostrun", "open " + pdf + "\nsettle\nmove 37 45 device\nsettle\nsettle\necho after\n");
    const CommandResult result = runCommand(hostrunCommand(testPlugIns, shellQuoted(script)) + " 2>&1");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("> settle\n  settled\n> settle\n  settled\n> echo after\n  after\n"),
              std::string::npos)
        << result.output;
}

TEST(HostrunWindows, ADialogLeftOpenIsClosedAndTheScriptFails) {
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string script = folder.write("open.hostrun", "menu TEST:Dialog:Ask\necho inside\n");
    const std::string command = hostrunCommand(dialogPlugIns, shellQuoted(script));
    const CommandResult errors = runCommand(command + " 2>&1 >/dev/null");
    EXPECT_EQ(errors.status, 1);
    EXPECT_EQ(errors.output, "line 2: the script ended with a modal dialog open\n");
    const CommandResult out = runCommand(command + " 2>/dev/null");
    EXPECT_NE(out.output.find("dialog plug-in: answered closed with map.pdf"), std::string::npos) << out.output;
}

// The plug-ins load inside the loop: a box one shows while it starts is
// answered by the script's first command, and one the script leaves
// unanswered is closed at the end and fails the run instead of hanging it.
TEST(HostrunWindows, DialogsAPlugInShowsWhileItStartsAreAnsweredByTheScript) {
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string script = folder.write("start.hostrun", "answer OK\necho after\n");
    const std::string command = hostrunCommand(dialogPlugIns, shellQuoted(script));
    const CommandResult once = runCommand("DIALOG_PLUGIN_ASKS_AT_START=1 " + command + " 2>&1");
    EXPECT_EQ(once.status, 0) << once.output;
    const std::size_t answered = once.output.find("dialog plug-in: answered OK with map.pdf");
    ASSERT_NE(answered, std::string::npos) << once.output;
    EXPECT_LT(answered, once.output.find("plug-ins loaded: TEST:Dialog\n")) << once.output;
    EXPECT_LT(once.output.find("plug-ins loaded: TEST:Dialog\n"), once.output.find("> echo after\n")) << once.output;

    const CommandResult twice = runCommand("DIALOG_PLUGIN_ASKS_AT_START=2 " + command + " 2>&1");
    EXPECT_EQ(twice.status, 1) << twice.output;
    EXPECT_NE(twice.output.find("line 2: the script ended with a modal dialog open\n"), std::string::npos)
        << twice.output;
    EXPECT_NE(twice.output.find("dialog plug-in: answered closed with map.pdf"), std::string::npos) << twice.output;
}

TEST(HostrunWindows, SnapshotIsAPictureOfTheViewerWindows) {
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string png = folder.pathOf("shot.png");
    // The sample map (400 x 300 points) in a larger view: the map's colours
    // on the view's grey.
    const std::string script =
        folder.write("shot.hostrun", "open \"" VANTOREL_SAMPLE_MAP "\"\nsnapshot " + png + "\n");
    const CommandResult result =
        runCommand(hostrunCommand(dialogPlugIns, "--view-size 500x400 " + shellQuoted(script)) + " 2>&1");
    ASSERT_EQ(result.status, 0) << result.output;

    GError* error = nullptr;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(png.c_str(), &error);
    ASSERT_NE(picture, nullptr) << error->message;
    // The document window over the application window: as wide, and taller
    // by its menu bar and toolbars above the page view.
    EXPECT_EQ(gdk_pixbuf_get_width(picture), 500);
    EXPECT_GT(gdk_pixbuf_get_height(picture), 400 + 40);
    std::set<int> colours;
    for (int y = 0; y < gdk_pixbuf_get_height(picture); y += 5)
        for (int x = 0; x < gdk_pixbuf_get_width(picture); x += 5) {
            const guchar* p = gdk_pixbuf_get_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) +
                              x * gdk_pixbuf_get_n_channels(picture);
            colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
        }
    // The view's grey beside the page, and the map's paper, fields and road.
    EXPECT_EQ(colours.count(0x808080), 1u);
    EXPECT_GE(colours.size(), 4u);
    g_object_unref(picture);

    const std::string noFolder = folder.write("bad.hostrun", "snapshot " + folder.pathOf("none/shot.png") + "\n");
    const CommandResult bad = runCommand(hostrunCommand(dialogPlugIns, shellQuoted(noFolder)) + " 2>&1 >/dev/null");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output.rfind("line 1: cannot write ", 0), 0u) << bad.output;
}

// With a title, the picture is the screen over that window alone, as large
// as `show windows` lists it once it is laid out; a title no window has
// fails, naming those that are shown.
TEST(HostrunWindows, SnapshotOfAWindowByItsTitle) {
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string png = folder.pathOf("locate.png");
    const std::string script = folder.write("titled-shot.hostrun", "open \"" VANTOREL_SAMPLE_MAP "\"\n"
                                                                   "menu TEST:Dialog:Locate\n"
                                                                   "settle\n"
                                                                   "show windows\n"
                                                                   "snapshot " + png + " \"Locate map.pdf\"\n"
                                                                   "snapshot " + folder.pathOf("none.png") +
                                                                   " Nothing\n");
    const CommandResult result = runCommand(hostrunCommand(dialogPlugIns, shellQuoted(script)) + " 2>&1");
    EXPECT_EQ(result.status, 1) << result.output;
    const std::string& out = result.output;
    EXPECT_NE(out.find("line 6: no window \"Nothing\" is shown: the windows are \"Locate map.pdf\"\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(g_file_test(folder.pathOf("none.png").c_str(), G_FILE_TEST_EXISTS));

    int width = 0, height = 0;
    const std::size_t size = out.find(" size ", out.find("  window \"Locate map.pdf\" at "));
    ASSERT_NE(size, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + size, " size %dx%d", &width, &height), 2) << out;
    GError* error = nullptr;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(png.c_str(), &error);
    ASSERT_NE(picture, nullptr) << error->message;
    EXPECT_EQ(gdk_pixbuf_get_width(picture), width);
    EXPECT_EQ(gdk_pixbuf_get_height(picture), height);
    g_object_unref(picture);
}

using RunningHostrun = vantorel::testing::RunningCommand;
using vantorel::testing::restOfLine;

// The screen point of page-view pixel (x, y), from the "page view at X Y W
// H" line of a `show screen` in the output: the page view sits below the
// window's bars.
std::string pageViewPoint(const std::string& output, int x, int y) {
    std::istringstream at(restOfLine(output, "page view at "));
    int left = 0, top = 0;
    at >> left >> top;
    return std::to_string(left + x) + " " + std::to_string(top + y);
}

TEST(HostrunWindows, APersonsPointerReachesThePlugInsAndClosingTheWindowEndsTheRun) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xdotool")) << vantorel::testing::missingTool("xdotool");
    const std::string pdf = hosttest::writePagesPdf("interact.pdf", 1);
    const vantorel::testing::TempFolder folder("hostrun-windows");
    // The scripted move first, for the page point it gives.
    const std::string script = folder.write("interact.hostrun", "open " + pdf + "\nmove 37 45 device\nshow screen\n");
    RunningHostrun run("exec " +
                       hostrunCommand(testPlugIns, "--view-size 300x200 --interactive " + shellQuoted(script)));
    ASSERT_TRUE(run.readUntil("the session is the person's")) << run.output();
    const std::size_t handedOver = run.output().size();

    // The page view is where `show screen` says; the application window is
    // the window without a name.
    const std::string pid = std::to_string(run.pid());
    ASSERT_TRUE(runCommand("xdotool mousemove " + pageViewPoint(run.output(), 37, 45)).ok());
    ASSERT_TRUE(run.readUntil("> move 37 45 device\n", handedOver)) << run.output();
    ASSERT_TRUE(runCommand("xdotool click 1").ok());
    ASSERT_TRUE(run.readUntil("> click 37 45 device\n", handedOver)) << run.output();
    // Off to the right of the page view, 300 pixels wide.
    ASSERT_TRUE(runCommand("xdotool mousemove " + pageViewPoint(run.output(), 350, 45)).ok());
    ASSERT_TRUE(run.readUntil("> leave\n  pointer left the page view\n", handedOver)) << run.output();

    const CommandResult app = runCommand("xdotool search --all --onlyvisible --pid " + pid + " --name '^$'");
    ASSERT_TRUE(app.ok()) << app.output;
    ASSERT_TRUE(runCommand("xdotool windowclose " + app.output.substr(0, app.output.find('\n'))).ok());
    EXPECT_EQ(run.finish(), 0) << run.output();

    const std::string& out = run.output();
    // The same page point as the scripted move, and plug-in "a"'s cursor
    // procedure ran (its log table lookup shows).
    // The same line as the scripted move's: the same page point, and test
    // plug-in "a"'s cursor procedure handled it.
    const std::string scripted = restOfLine(out, "device 37 45, page ");
    ASSERT_LT(out.find("device 37 45, page "), handedOver) << out;
    const std::size_t handledAt = scripted.rfind(": handled");
    ASSERT_NE(handledAt, std::string::npos) << out;
    const std::string point = scripted.substr(0, handledAt);
    EXPECT_NE(out.find("> move 37 45 device\n  device 37 45, page " + scripted + "\n", handedOver), std::string::npos)
        << out;
    EXPECT_NE(out.find("> click 37 45 device\n  device 37 45, page " + point + ": not handled\n", handedOver),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("the application window was closed", handedOver), std::string::npos) << out;
}

TEST(HostrunWindows, ADialogThePersonOpensStaysTheirs) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xdotool")) << vantorel::testing::missingTool("xdotool");
    const std::string pdf = hosttest::writePagesPdf("ask.pdf", 1);
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string script = folder.write("ask.hostrun", "open " + pdf + "\nshow screen\n");
    RunningHostrun run("exec " + hostrunCommand(dialogPlugIns, "--interactive " + shellQuoted(script)));
    ASSERT_TRUE(run.readUntil("the session is the person's")) << run.output();
    const std::size_t handedOver = run.output().size();
    const std::string pid = std::to_string(run.pid());

    // A click on the page asks in a dialog; the script, though it has no
    // command left, neither runs nor closes it: Escape does.
    ASSERT_TRUE(runCommand("xdotool mousemove " + pageViewPoint(run.output(), 20, 20) + " click 1").ok());
    ASSERT_TRUE(run.readUntil("dialog plug-in: asking", handedOver)) << run.output();
    const CommandResult dialog = runCommand("xdotool search --sync --all --onlyvisible --pid " + pid + " --name '^Export$'");
    ASSERT_TRUE(dialog.ok()) << dialog.output;
    ASSERT_TRUE(runCommand("xdotool mousemove --window " + dialog.output.substr(0, dialog.output.find('\n')) +
                           " 5 5 key Escape")
                    .ok());
    ASSERT_TRUE(run.readUntil("dialog plug-in: answered closed with map.pdf", handedOver)) << run.output();

    const CommandResult app = runCommand("xdotool search --all --onlyvisible --pid " + pid + " --name '^$'");
    ASSERT_TRUE(app.ok()) << app.output;
    ASSERT_TRUE(runCommand("xdotool windowclose " + app.output.substr(0, app.output.find('\n'))).ok());
    EXPECT_EQ(run.finish(), 0) << run.output();
    EXPECT_EQ(run.output().find("modal dialog open"), std::string::npos) << run.output();
}

// A dialog still open when the session is to be handed over (here one a
// plug-in shows while it starts, as the box of a package's markups shows
// while its map opens) is left to the person: once they answer it, its
// loop ends and the session is theirs, with nothing left hanging.
TEST(HostrunWindows, ADialogOpenWhenTheSessionIsHandedOverIsAnsweredByThePerson) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xdotool")) << vantorel::testing::missingTool("xdotool");
    const std::string pdf = hosttest::writePagesPdf("greeted.pdf", 1);
    RunningHostrun run("exec env DIALOG_PLUGIN_ASKS_AT_START=1 " +
                       hostrunCommand(dialogPlugIns, shellQuoted(pdf)));
    ASSERT_TRUE(run.readUntil("dialog plug-in: asking")) << run.output();
    const std::string pid = std::to_string(run.pid());
    const CommandResult dialog =
        runCommand("timeout 30 xdotool search --sync --all --onlyvisible --pid " + pid + " --name '^Export$'");
    ASSERT_TRUE(dialog.ok()) << dialog.output;
    ASSERT_TRUE(runCommand("xdotool mousemove --window " + dialog.output.substr(0, dialog.output.find('\n')) +
                           " 5 5 key Escape")
                    .ok());
    ASSERT_TRUE(run.readUntil("the session is the person's")) << run.output();
    const std::string& handedOver = run.output();
    const std::size_t answered = handedOver.find("dialog plug-in: answered closed with map.pdf");
    ASSERT_NE(answered, std::string::npos) << handedOver;
    EXPECT_LT(answered, handedOver.find("> interact\n")) << handedOver;
    EXPECT_NE(handedOver.find("  view 1: greeted.pdf, 1 page\n"), std::string::npos) << handedOver;

    const CommandResult app = runCommand("xdotool search --all --onlyvisible --pid " + pid + " --name '^$'");
    ASSERT_TRUE(app.ok()) << app.output;
    ASSERT_TRUE(runCommand("xdotool windowclose " + app.output.substr(0, app.output.find('\n'))).ok());
    EXPECT_EQ(run.finish(), 0) << run.output();
    EXPECT_NE(run.output().find("the application window was closed"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find("modal dialog open"), std::string::npos) << run.output();
}

// A script's close keeps closing at once, its File > Close too, whatever
// the document holds; `close ask` puts the question about unsaved changes
// to the viewer's box, whose buttons the script's next commands press:
// Cancel keeps the view, Don't Save leaves the file as it was, Save writes
// the rectangle drawn into it. A document without changes is not asked
// about.
TEST(HostrunWindows, AScriptsCloseAsksAboutUnsavedChangesOnlyWhenItSaysSo) {
    const vantorel::testing::TempFolder folder("hostrun-windows");
    std::string script, originals[3];
    const char* names[] = {"menu.pdf", "kept.pdf", "saved.pdf"};
    for (int i = 0; i < 3; ++i) {
        const std::string pdf = hosttest::writePagesPdf(names[i], 1);
        originals[i] = vantorel::testing::readFile(pdf);
        script += "open " + pdf + "\ntool Square\nclick 50 50\n";
    }
    script += "menu Close\n"                                    // saved.pdf
              "close ask\nshow windows\nanswer Cancel\n"       // kept.pdf, kept
              "close ask\nanswer \"Don't Save\"\n"
              "close ask\nanswer Save\n"                        // menu.pdf
              "open " + hosttest::scratchPath("kept.pdf") + "\nclose ask\n";
    const CommandResult run = runCommand(hostrunCommand(testPlugIns, shellQuoted(folder.write("ask.hostrun", script))) +
                                         " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    for (const char* text :
         {"> menu Close\n  item Close\n", "  window \"Save Changes\" at ",
          "    label \"Do you want to save the changes to kept.pdf before closing?\"\n    label \"If you don't save, "
          "your changes will be lost.\"\n    button \"Save\"\n    button \"Don't Save\"\n    button \"Cancel\"\n",
          "> answer Cancel\n  modal end 1\n  save question kept.pdf answered Cancel\n  kept view 2\n",
          "  save question kept.pdf answered Don't Save\n  closed view 2\n",
          "  save question menu.pdf answered Save\n", "> close ask\n  closed view 1\n"})
        EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    EXPECT_EQ(out.find("save question saved.pdf"), std::string::npos) << out;
    EXPECT_EQ(vantorel::testing::readFile(hosttest::scratchPath("saved.pdf")), originals[2]);
    EXPECT_EQ(vantorel::testing::readFile(hosttest::scratchPath("kept.pdf")), originals[1]);
    const vantorel::testing::PdfAnnotations saved = vantorel::testing::pdfAnnotations(hosttest::scratchPath("menu.pdf"));
    ASSERT_EQ(saved.annotations.size(), 1u) << saved.run.output;
    EXPECT_EQ(saved.annotations[0].at("Subtype"), "/Square");
}

// The centre of the rectangle "X Y W H" that follows `prefix` in the output
// after `from`, as xdotool's "X Y"; empty when there is none.
std::string centreAfter(const std::string& output, const std::string& prefix, std::size_t from = 0) {
    std::istringstream at(restOfLine(output, prefix, from));
    int x = 0, y = 0, width = 0, height = 0;
    if (!(at >> x >> y >> width >> height))
        return "";
    return std::to_string(x + width / 2) + " " + std::to_string(y + height / 2);
}

// File > Close on the only document, chosen with the pointer: the viewer has
// nothing left to show, and the session ends rather than leaving a grey
// window without menus that nothing could close. The screen where the
// viewer stood shows the bare screen again.
TEST(HostrunWindows, FileCloseOnTheLastDocumentEndsTheSession) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xdotool")) << vantorel::testing::missingTool("xdotool");
    const std::string pdf = hosttest::writePagesPdf("closed.pdf", 1);
    const vantorel::testing::TempFolder folder("hostrun-windows");
    const std::string script = folder.write("close.hostrun", "open " + pdf + "\nshow screen\n");
    // The bare screen where the viewer is going to stand.
    const vantorel::testing::ScreenPicture bare = vantorel::testing::captureScreen(0, 0, 500, 400);
    ASSERT_TRUE(bare.ok()) << bare.error;
    RunningHostrun run("exec " +
                       hostrunCommand(testPlugIns, "--view-size 400x300 --interactive " + shellQuoted(script)));
    ASSERT_TRUE(run.readUntil("the session is the person's")) << run.output();
    const std::size_t handedOver = run.output().size();
    const vantorel::testing::ScreenPicture viewer = vantorel::testing::captureScreen(0, 0, 500, 400);
    EXPECT_GT(viewer.differingPixels(bare), 50000u) << "the viewer window on screen";

    const std::string file = centreAfter(run.output(), "(File) at ");
    ASSERT_FALSE(file.empty()) << run.output();
    ASSERT_TRUE(runCommand("xdotool mousemove " + file + " click 1").ok());
    ASSERT_TRUE(run.readUntil("(Close): enabled at ", handedOver)) << run.output();
    ASSERT_TRUE(run.readUntil("\n", run.output().find("(Close): enabled at ", handedOver))) << run.output();
    const std::string close = centreAfter(run.output(), "(Close): enabled at ", handedOver);
    ASSERT_FALSE(close.empty()) << run.output();
    ASSERT_TRUE(runCommand("xdotool mousemove " + close + " click 1").ok());
    EXPECT_EQ(run.finish(), 0) << run.output();
    const std::string& out = run.output();
    EXPECT_NE(out.find("  item Close\n", handedOver), std::string::npos) << out;
    EXPECT_NE(out.find("no document is open any more", handedOver), std::string::npos) << out;

    // Nothing of the viewer is left on screen: no window without menus.
    const vantorel::testing::ScreenPicture after = vantorel::testing::captureScreenWhen(
        0, 0, 500, 400, [&](const vantorel::testing::ScreenPicture& p) { return p.differingPixels(bare) == 0; });
    EXPECT_EQ(after.differingPixels(bare), 0u) << "what the viewer left on screen";
}

// A map named on the command line without a script opens, and the session
// is handed to the person at once.
TEST(HostrunWindows, AMapWithoutAScriptIsHandedToThePerson) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xdotool")) << vantorel::testing::missingTool("xdotool");
    const std::string pdf = hosttest::writePagesPdf("handed.pdf", 1);
    RunningHostrun run("exec " + hostrunCommand(testPlugIns, shellQuoted(pdf)));
    ASSERT_TRUE(run.readUntil("the session is the person's")) << run.output();
    const std::string handedOver = run.output();
    EXPECT_NE(handedOver.find("> open " + pdf + "\n  "), std::string::npos) << handedOver;
    EXPECT_NE(handedOver.find("  view 1: handed.pdf, 1 page\n"), std::string::npos) << handedOver;

    const std::string pid = std::to_string(run.pid());
    const CommandResult app = runCommand("xdotool search --all --onlyvisible --pid " + pid + " --name '^$'");
    ASSERT_TRUE(app.ok()) << app.output;
    ASSERT_TRUE(runCommand("xdotool windowclose " + app.output.substr(0, app.output.find('\n'))).ok());
    EXPECT_EQ(run.finish(), 0) << run.output();
    EXPECT_NE(run.output().find("the application window was closed"), std::string::npos) << run.output();
}

} // namespace
