// The script runner in-process: commands go on inside the loop of a modal
// dialog that a command opened, never inside other loops a command runs,
// and a dialog left open at the end fails the script.
#include "host/hostrun/ScriptRunner.h"

#include "host/AVApp.h"
#include "host/AVMenu.h"
#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/Notify.h"
#include "host/hostrun/Session.h"
#include "host/tests/PdfFixtures.h"
#include "testsupport/TempFolder.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <streambuf>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A dialog's own loop, as a plug-in's modal dialog runs it: until the
// modal operation ends, or until nothing is left to serve (the script ended
// without closing it: the stand-in then closes itself).
void runModalDialog(void*) {
    host::avAppBeginModal(nullptr);
    while (host::avAppModalDepth() > 0 && g_main_context_iteration(nullptr, FALSE)) {
    }
    if (host::avAppModalDepth() > 0)
        host::avAppEndModal();
}

void endModalDialog(void*) { host::avAppEndModal(); }

// Serves pending events the way the host does during idle time.
void serveEvents(void*) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void addItem(const char* name, host::AVExecuteProc proc) {
    const host::AVMenu tools = host::avMenubarAcquireMenuByName(host::avAppGetMenubar(), "Tools");
    const host::AVMenuItem item = host::avMenuItemNew(name, name, host::AVMenu{}, false, host::AVIcon{});
    host::avMenuItemSetExecuteProc(item, proc, nullptr);
    host::avMenuAddMenuItem(tools, item, 100);
    host::avMenuItemRelease(item);
    host::avMenuRelease(tools);
}

struct ScriptRun {
    bool ok = false;
    std::string output;
    std::string errors;
};

// Runs the script; startUp, when given, is the runner's start-up step. The
// transcript goes to sink when one is given (run.output is empty then).
ScriptRun runScript(const std::string& script,
                    const std::function<void(hostrun::Session&)>& startUp = nullptr, std::ostream* sink = nullptr) {
    const vantorel::testing::TempFolder plugIns("hostrun-none");
    hostrun::Options options;
    options.noWindows = true;
    options.pluginsFolder = plugIns.path();
    options.script = "-";
    std::ostringstream output, errors;
    hostrun::Transcript transcript(sink ? *sink : output);
    hostrun::Session session(options, transcript);
    session.loadPlugIns();
    addItem("Modal", &runModalDialog);
    addItem("EndModal", &endModalDialog);
    addItem("Serve", &serveEvents);
    const hostrun::CommandTable table;
    hostrun::ScriptRunner runner(session, table, session.reader().readText(script), errors);
    ScriptRun run;
    if (startUp)
        run.ok = runner.run([&session, &startUp] { startUp(session); });
    else
        run.ok = runner.run();
    session.finish();
    run.output = output.str();
    run.errors = errors.str();
    return run;
}

TEST(ScriptRunner, CommandsAfterAModalDialogRunInsideItsLoop) {
    const ScriptRun run = runScript("menu Modal\necho inside\nmenu EndModal\necho after\n");
    EXPECT_TRUE(run.ok) << run.errors;
    // The dialog's item reports having run only once its loop has ended.
    EXPECT_NE(run.output.find("> menu Modal\n  item Modal\n  modal begin 1\n> echo inside\n  inside\n"
                              "> menu EndModal\n  item EndModal\n  modal end 1\n  ran EndModal\n  ran Modal\n"
                              "> echo after\n"),
              std::string::npos)
        << run.output;
}

TEST(ScriptRunner, OtherLoopsACommandRunsDoNotRunTheNextCommand) {
    const ScriptRun run = runScript("menu Serve\necho next\n");
    EXPECT_TRUE(run.ok) << run.errors;
    EXPECT_NE(run.output.find("> menu Serve\n  item Serve\n  ran Serve\n> echo next\n"), std::string::npos) << run.output;
}

TEST(ScriptRunner, AModalDialogOpenAtTheEndFailsTheScript) {
    const ScriptRun run = runScript("echo before\nmenu Modal\necho inside\n");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.errors, "line 3: the script ended with a modal dialog open\n");
    EXPECT_EQ(host::avAppModalDepth(), 0);
}

// The plug-ins' loading is such a step: a box a plug-in shows while it
// starts is answered by the script's first commands, and the script goes on
// once the step is over.
TEST(ScriptRunner, CommandsRunInsideAModalDialogOfTheStartUpStep) {
    const ScriptRun run = runScript("echo inside\nmenu EndModal\necho after\n", [](hostrun::Session& session) {
        runModalDialog(nullptr);
        session.transcript().line("started");
    });
    EXPECT_TRUE(run.ok) << run.errors;
    EXPECT_NE(run.output.find("modal begin 1\n> echo inside\n  inside\n> menu EndModal\n  item EndModal\n"
                              "  modal end 1\n  ran EndModal\nstarted\n> echo after\n"),
              std::string::npos)
        << run.output;
}

// A dialog the start-up step opens after the script has ended cannot hang
// the run: the script fails, and the dialog's own loop finds nothing to serve.
TEST(ScriptRunner, ADialogOfTheStartUpStepAfterTheScriptFailsWithoutHanging) {
    const ScriptRun run = runScript("menu EndModal\n", [](hostrun::Session& session) {
        runModalDialog(nullptr);
        runModalDialog(nullptr);
        session.transcript().line("started");
    });
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.errors, "line 1: the script ended with a modal dialog open\n");
    EXPECT_NE(run.output.find("started\n"), std::string::npos) << run.output;
    EXPECT_EQ(host::avAppModalDepth(), 0);
}

// As a viewer that quits, the session closes the documents left open, with
// their notices, before the plug-ins unload: a plug-in lets go of what it
// keeps for a document then.
TEST(ScriptRunner, TheDocumentsLeftOpenCloseWithTheirNoticesAtTheEnd) {
    static int closedViews = 0;
    static int owner = 0;
    closedViews = 0;
    const std::string pdf = hosttest::writePagesPdf("left-open.pdf", 1);
    const ScriptRun run = runScript("open " + pdf + "\n", [](hostrun::Session&) {
        host::notifyRegister(host::notify::ViewClosed, host::ExtensionId{&owner},
                             [](const host::Notification&, void*) { ++closedViews; }, nullptr);
    });
    host::notifyUnregisterOwner(host::ExtensionId{&owner});
    EXPECT_TRUE(run.ok) << run.errors;
    EXPECT_EQ(closedViews, 1);
    EXPECT_TRUE(host::avAppGetDocs().empty());
}

// A tool's cursor made by name shows by it, both as the item sets it and in
// the active view's line of `show docs`.
TEST(ScriptRunner, ANamedCursorPrintsByItsName) {
    const std::string pdf = hosttest::writePagesPdf("cursor.pdf", 1);
    const ScriptRun run = runScript("open " + pdf + "\nshow docs\nmenu Cursor\nshow docs\n", [](hostrun::Session&) {
        addItem("Cursor", [](void*) {
            host::AVCursorPicture picture;
            picture.width = picture.height = 1;
            picture.argb = {0xFF000000};
            host::avSysSetCursor(host::avSysMakeCursor("1080", picture));
        });
    });
    EXPECT_TRUE(run.ok) << run.errors;
    EXPECT_NE(run.output.find("annotations on the page, cursor arrow\n> menu Cursor\n  item Cursor\n  cursor 1080\n  ran Cursor\n"
                              "> show docs\n  docs:\n  view 1 (active): cursor.pdf, page 1 of 1, zoom 1, scroll 0 0, "
                              "centre 400.0 -200.0, saved, 0 annotations on the page, cursor 1080\n"),
              std::string::npos)
        << run.output;
}

// `wait` serves what falls due while it runs, as the plug-ins' wx timers do,
// and the next command runs after it. The timer's priority is below the
// script's own source, so that it can only fire once a command is running.
TEST(ScriptRunner, WaitServesTimersDueWithinItBeforeTheNextCommand) {
    static hostrun::Session* session = nullptr;
    const ScriptRun run = runScript("menu Timer\nwait 20\necho after\n", [](hostrun::Session& started) {
        session = &started;
        addItem("Timer", [](void*) {
            g_timeout_add_full(
                G_PRIORITY_DEFAULT_IDLE, 5,
                +[](gpointer) {
                    session->transcript().line("timer fired");
                    return G_SOURCE_REMOVE;
                },
                nullptr, nullptr);
        });
    });
    session = nullptr;
    EXPECT_TRUE(run.ok) << run.errors;
    EXPECT_NE(run.output.find("> wait 20\n  timer fired\n  waited 20 ms\n> echo after\n"), std::string::npos)
        << run.output;
}

// `wait-for` serves the loop until the state it names is there: a view
// zoomed by a timer, as the GPS timer scrolls the view, is shown by the
// command after the wait; one that never comes fails at the time limit
// with the part as it stood.
TEST(ScriptRunner, WaitForServesTheLoopUntilTheStateIsShown) {
    const std::string pdf = hosttest::writePagesPdf("zoomed-later.pdf", 1);
    const ScriptRun run = runScript("open " + pdf + "\nmenu ZoomLater\nwait-for docs 10000 zoom 3,\nshow docs\n"
                                    "wait-for docs 100 zoom 4,\necho never\n",
                                    [](hostrun::Session&) {
        addItem("ZoomLater", [](void*) {
            g_timeout_add_full(
                G_PRIORITY_DEFAULT_IDLE, 5,
                +[](gpointer) {
                    host::driver::zoom(host::avAppGetActiveDoc(), host::ZoomType::Fixed, 0x30000);
                    return G_SOURCE_REMOVE;
                },
                nullptr, nullptr);
        });
    });
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.output.find("> wait-for docs 10000 zoom 3,\n  docs shows \"zoom 3,\"\n> show docs\n  docs:\n"
                              "  view 1 (active): zoomed-later.pdf, page 1 of 1, zoom 3,"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.errors.rfind("line 5: no line of show docs holds \"zoom 4,\" within 100 ms; it shows:\n"
                               "  view 1 (active): zoomed-later.pdf, page 1 of 1, zoom 3,", 0),
              0u)
        << run.errors;
    EXPECT_EQ(run.output.find("> echo never"), std::string::npos) << run.output;
}

// Keeps only the lines of the transcript that hold the text, so that the
// test's own copy of a long transcript does not weigh in what it measures.
class LinesWith : public std::streambuf {
public:
    explicit LinesWith(std::string text) : text_(std::move(text)) {}
    std::vector<std::string> kept;

protected:
    int_type overflow(int_type c) override {
        if (c == '\n') {
            if (line_.find(text_) != std::string::npos)
                kept.push_back(line_);
            line_.clear();
        } else if (c != traits_type::eof()) {
            line_ += static_cast<char>(c);
        }
        return traits_type::not_eof(c);
    }

private:
    std::string text_;
    std::string line_;
};

// What `expect` searches is kept only while an `expect` follows: a long
// script without one holds no copy of its whole output.
TEST(ScriptRunner, OutputAfterTheLastExpectIsNotKeptForIt) {
    const std::string text(500, 'x');
    std::string script = "echo first\nexpect first\nshow memory\n";
    for (int i = 0; i < 2000; ++i)
        script += "echo " + text + "\n";
    script += "show memory\n";
    LinesWith heapLines("heap in use ");
    std::ostream sink(&heapLines);
    const ScriptRun run = runScript(script, nullptr, &sink);
    EXPECT_TRUE(run.ok) << run.errors;
    ASSERT_EQ(heapLines.kept.size(), 2u);
    const auto bytes = [](const std::string& line) { return std::stoll(line.substr(line.find("use ") + 4)); };
    // The 2000 echoes print about 2 MB; a kept copy would add as much.
    EXPECT_LT(bytes(heapLines.kept[1]) - bytes(heapLines.kept[0]), 256 * 1024)
        << heapLines.kept[0] << "\n" << heapLines.kept[1];
}

} // namespace
