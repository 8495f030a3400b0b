// hostrun as a program: scripts run against the host's test plug-ins, with
// what it prints and its exit status checked.
#include "host/hostrun/Commands.h"
#include "host/tests/PdfFixtures.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using vantorel::testing::CommandResult;
using vantorel::testing::readFile;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

const std::string program = VANTOREL_HOSTRUN_PROGRAM;
const std::string plugIns = VANTOREL_TEST_PLUGINS_DIR;
const std::string dataDir = VANTOREL_TEST_DATA_DIR;

// Runs hostrun without windows on the script file against the plug-ins of
// `folder`; `streams` picks what is kept ("" standard output,
// "2>&1 >/dev/null" standard error only).
CommandResult hostrun(const std::string& script, const std::string& options = "", const std::string& streams = "",
                      const std::string& folder = plugIns) {
    return runCommand(shellQuoted(program) + " --no-windows --plugins " + shellQuoted(folder) + " " + options +
                      " " + shellQuoted(script) + " " + streams);
}

// The folder's absolute path in the loader's messages, as the expected
// transcripts write it.
std::string withPlugInsFolderNamed(std::string text) {
    for (std::size_t at; (at = text.find(plugIns)) != std::string::npos;)
        text.replace(at, plugIns.size(), "<plug-ins>");
    return text;
}

// The expected transcript (tests/data/every-command.expected) is hostrun's
// own wording, which no other program writes: it was written by hostrun
// and read through line by line against what each command does: the
// loader refusing handshake versions other than 0x20000, files too short
// and plug-ins without an entry; zooms that fit a page of 200 by 100
// points into 800 by 600 pixels (4) and then 400 by 300 (2); device and
// page points through zoom 2 and scroll 10 20 (device 190 80 is page
// 100 50, the view's centre page 105 15); page counts after inserting,
// deleting and moving pages. The saved copy is checked by qpdf.
TEST(Hostrun, EveryCommandPrintsTheExpectedTranscriptAndSavesAValidCopy) {
    hosttest::writePagesPdf("three.pdf", 3);
    const std::string script = hosttest::scratchPath("every-command.hostrun");
    ASSERT_TRUE(vantorel::testing::writeFile(script, readFile(dataDir + "/every-command.hostrun")));

    const CommandResult result = hostrun(script);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(withPlugInsFolderNamed(result.output), readFile(dataDir + "/every-command.expected"));

    ASSERT_TRUE(vantorel::testing::toolAvailable("qpdf")) << vantorel::testing::missingTool("qpdf");
    const CommandResult check = runCommand("qpdf --check " + shellQuoted(hosttest::scratchPath("saved.pdf")));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
}

TEST(Hostrun, TheViewersAnnotationToolsPutWhatTheClicksDraw) {
    hosttest::writePagesPdf("tools.pdf", 1);
    const std::string script = hosttest::scratchPath("annotation-tools.hostrun");
    ASSERT_TRUE(vantorel::testing::writeFile(script, "open tools.pdf\n"
                                                     "tool Text\n"
                                                     "click 50 50\n"
                                                     "tool PolyLine\n"
                                                     "click 60 60\n"
                                                     "click 90 60 double\n"
                                                     "show docs\n"
                                                     "tool Ink\n"));
    const CommandResult result = hostrun(script, "", "2>&1");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("active tool Text"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("active tool PolyLine"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(", 2 annotations on the page"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("no tool Ink"), std::string::npos) << result.output;
}

// The viewer's own items of File and View, as `menu` runs them: Open asks
// the script's queued answer (none queued: the dialog is cancelled rather
// than waited on) and opens the file as a new view, the page and zoom items
// act on the active view, Close closes it.
TEST(Hostrun, TheViewersOwnMenuItemsOpenTurnZoomAndClose) {
    hosttest::writePagesPdf("viewer-first.pdf", 1);
    hosttest::writePagesPdf("viewer-second.pdf", 3);
    const std::string script = hosttest::scratchPath("viewer-items.hostrun");
    ASSERT_TRUE(vantorel::testing::writeFile(script, "open viewer-first.pdf\n"
                                                     "menu Open\n"
                                                     "choose viewer-second.pdf\n"
                                                     "menu Open\n"
                                                     "zoom 1\n"
                                                     "menu NextPage\n"
                                                     "menu ZoomIn\n"
                                                     "show docs\n"
                                                     "menu Close\n"
                                                     "menu PrevPage\n"
                                                     "show docs\n"));
    const CommandResult result = hostrun(script);
    EXPECT_EQ(result.status, 0) << result.output;
    for (const char* text : {"> menu Open\n  item Open\n  file dialog \"Open\" not answered: cancelled\n  ran Open\n",
                             "  file dialog \"Open\" chose viewer-second.pdf\n",
                             "  view 2 (active): viewer-second.pdf, page 2 of 3, zoom 1.25,",
                             "> menu PrevPage\n  item PrevPage disabled\n",
                             "  docs:\n  view 1 (active): viewer-first.pdf, page 1 of 1,"})
        EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
    EXPECT_EQ(result.output.find("view 2", result.output.find("> menu Close")), std::string::npos) << result.output;
}

// What `show docs` prints for a one-page document whose page holds the
// annotations, each given as the dictionary's entries behind
// "/Type /Annot /Subtype /Square /Rect [0 0 10 10]".
CommandResult showDocsOfAnnotations(const std::string& name, const std::vector<std::string>& annotations) {
    std::string kids;
    std::string objects;
    for (std::size_t i = 0; i < annotations.size(); ++i) {
        const std::string number = std::to_string(i + 4);
        kids += number + " 0 R ";
        objects += number + " 0 obj << /Type /Annot /Subtype /Square /Rect [0 0 10 10] " + annotations[i] +
                   " >> endobj\n";
    }
    hosttest::writePdf(name + ".pdf",
                       "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /MediaBox [0 0 200 100] /Count 1 /Kids [3 0 R] >> endobj\n"
                       "3 0 obj << /Type /Page /Parent 2 0 R /Annots [" + kids + "] >> endobj\n" + objects);
    const std::string script = hosttest::scratchPath(name + ".hostrun");
    EXPECT_TRUE(vantorel::testing::writeFile(script, "open " + name + ".pdf\nshow docs\n"));
    return hostrun(script);
}

// Annotations with a text subject get a line each under their view; others
// (no subject, or one that is no text) none.
TEST(Hostrun, ShowDocsListsTheSubjectsOfTheShownPagesAnnotations) {
    const CommandResult result =
        showDocsOfAnnotations("subjects", {"/Subj (Mill pond)", "/Subj /Name", "/Subj (Road)"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find(", 3 annotations on the page, cursor arrow\n"
                                 "    annotation 1 subject \"Mill pond\"\n"
                                 "    annotation 3 subject \"Road\"\n"),
              std::string::npos)
        << result.output;
}

// Texts held as UTF-16 (behind FE FF) print as UTF-8, as every other line
// of the transcript does: the subjects, and the authors of hidden
// annotations. The rest stays as it is written.
TEST(Hostrun, ShowDocsPrintsUtf16SubjectsAndAuthorsAsUtf8) {
    // "Mühle", U+1F5FA as a surrogate pair, "Zoë", and an empty UTF-16 text.
    const CommandResult result = showDocsOfAnnotations(
        "utf16-subjects", {"/Subj <FEFF004D00FC0068006C0065>", "/Subj <FEFFD83DDDFA0020004D00610070>",
                           "/F 2 /T <FEFF005A006F00EB> /Subj (Road)", "/F 2 /T <FEFF> /Subj <FEFF>"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find(", 4 annotations on the page, 2 hidden: Zo\u00EB, , cursor arrow\n"
                                 "    annotation 1 subject \"M\u00FChle\"\n"
                                 "    annotation 2 subject \"\U0001F5FA Map\"\n"
                                 "    annotation 3 subject \"Road\"\n"
                                 "    annotation 4 subject \"\"\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find('\xFE'), std::string::npos) << "a byte-order mark in the transcript";
}

struct FailureCase {
    const char* script;
    const char* error;  // standard error, whole
};

TEST(Hostrun, AFailingCommandEndsTheScriptWithItsLine) {
    const FailureCase cases[] = {
        {"echo one\nfrobnicate 1\necho never\n", "line 2: unknown command frobnicate\n"},
        {"# menus\n\nmenu NoSuchItem\necho never\n", "line 3: no menu item NoSuchItem\n"},
        {"echo one\nexpect two\necho never\n", "line 2: expected output not found: two\n"},
        {"echo one\nexpect one\nexpect one\n", "line 3: expected output not found: one\n"},
        {"draw\n", "line 1: no document is open\n"},
        {"open missing.pdf\n", nullptr},
        {"idle\n", "line 1: wrong arguments: usage idle TICKS\n"},
        {"wait -1\n", "line 1: the time in milliseconds must not be negative: -1\n"},
        {"wait 1.5\n", "line 1: the time in milliseconds is not a whole number: 1.5\n"},
        {"settle 5\n", "line 1: wrong arguments: usage settle\n"},
        {"wait-for docs -1 view\n", "line 1: the time limit must not be negative: -1\n"},
        {"wait-for colours 10 red\n",
         "line 1: cannot show colours: docs, menus, toolbar, drawing, windows, screen, registrations, memory\n"},
        {"wait-for docs 0 view 1\n", "line 1: no line of show docs holds \"view 1\" within 0 ms; it shows:\n"
                                       "  no documents\n"},
        {"echo \"open\n", "line 1: a quote is not closed\n"},
        {"answer OK\n", "line 1: answer needs windows: no display, or --no-windows\n"},
        {"show windows\n", "line 1: show windows needs windows: no display, or --no-windows\n"},
        {"fill Locate 1 x\n", "line 1: fill needs windows: no display, or --no-windows\n"},
        {"press Locate GO\n", "line 1: press needs windows: no display, or --no-windows\n"},
        {"close ask\n", "line 1: close ask needs windows: no display, or --no-windows\n"},
        {"close now\n", "line 1: unknown word now\n"},
    };
    const vantorel::testing::TempFolder folder("hostrun");
    for (const auto& c : cases) {
        const std::string script = folder.write("failing.hostrun", c.script);
        const CommandResult errors = hostrun(script, "", "2>&1 >/dev/null");
        EXPECT_EQ(errors.status, 1) << c.script;
        if (c.error)
            EXPECT_EQ(errors.output, c.error) << c.script;
        else
            EXPECT_EQ(errors.output.rfind("line 1: ", 0), 0u) << errors.output;
        EXPECT_EQ(hostrun(script, "", "2>/dev/null").output.find("never"), std::string::npos) << c.script;
    }
}

// A device point is an int pair: numbers beyond the int range are refused
// before they are converted.
TEST(Hostrun, DevicePointsBeyondTheIntRangeAreRefused) {
    const std::string pdf = hosttest::writePagesPdf("device-far.pdf", 1);
    const vantorel::testing::TempFolder folder("hostrun");
    const std::string script =
        folder.write("far.hostrun", "open " + pdf + "\nclick 3000000000 0 device\nmove 0 -2184740000 device\n");
    const CommandResult errors = hostrun(script, "--keep-going", "2>&1 >/dev/null");
    EXPECT_EQ(errors.status, 1);
    EXPECT_EQ(errors.output, "line 2: device points are whole pixels\nline 3: device points are whole pixels\n");
}

// A 3-D move goes to the plug-in that publishes the 3-D mouse table; the
// host's test plug-ins publish none. A second point comes whole or not at
// all.
TEST(Hostrun, AThreeDMoveNeedsThePlugInsTableAndAWholeSecondPoint) {
    const std::string pdf = hosttest::writePagesPdf("move-3d.pdf", 1);
    const vantorel::testing::TempFolder folder("hostrun");
    const std::string script = folder.write(
        "move-3d.hostrun", "open " + pdf + "\nmove-3d 10 20 frame 1 2 3\nmove-3d 10 20 frame 1 2 3 4\n");
    const CommandResult errors = hostrun(script, "--keep-going", "2>&1 >/dev/null");
    EXPECT_EQ(errors.status, 1);
    EXPECT_EQ(errors.output, "line 2: no 3-D view: no plug-in publishes its 3-D mouse table\n"
                             "line 3: move-3d takes the second point whole: SX SY SZ\n");
}

// A page point between device pixels lands on the nearest pixel; the
// transcript names the page point of that pixel, the one the plug-ins are
// given, not the point asked for. On a page 465 points high at zoom 0.5,
// page y 200 lies at device y 132.5: pixel 133 holds page y 199.
TEST(Hostrun, PointerCommandsNameThePagePointOfTheDevicePixel) {
    const std::string pdf = hosttest::writePdf(
        "odd-height.pdf", "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                          "2 0 obj << /Type /Pages /MediaBox [0 0 400 465] /Count 1 /Kids [3 0 R] >> endobj\n"
                          "3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n");
    const vantorel::testing::TempFolder folder("hostrun");
    const std::string script = folder.write(
        "odd.hostrun", "open " + pdf + "\nzoom 0.5\nmove 200 200\nmove 100 133 device\nclick 200 200\n"
                       "right-click 200 200\nmove 200 201\n");
    const CommandResult result = hostrun(script);
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string expected = "> move 200 200\n  device 100 133, page 200 199: handled\n"
                                 "> move 100 133 device\n  device 100 133, page 200 199: handled\n"
                                 "> click 200 200\n  device 100 133, page 200 199: not handled\n"
                                 "> right-click 200 200\n  device 100 133, page 200 199: not handled\n"
                                 "> move 200 201\n  device 100 132, page 200 201: handled\n";
    EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
}

// `show docs` names the page point under the middle pixel of the page view:
// half the aperture, truncated, from its top-left. On a page 200 x 100
// points, device (dx, dy) is page ((dx + scroll x) / zoom, 100 - (dy +
// scroll y) / zoom); a 301 x 201 view has its middle at pixel (150, 100).
TEST(Hostrun, ShowDocsNamesThePagePointAtTheMiddleOfTheView) {
    const std::string pdf = hosttest::writePagesPdf("centre.pdf", 1);
    const vantorel::testing::TempFolder folder("hostrun");
    const std::string script = folder.write(
        "centre.hostrun", "open " + pdf + "\nview-size 301 201\nshow docs\nzoom 2\nscroll 10 20\nshow docs\n"
                          "zoom 3\nscroll -10 -20\nshow docs\n");
    const CommandResult result = hostrun(script);
    EXPECT_EQ(result.status, 0) << result.output;
    for (const char* expected : {
             // (150, 100) at zoom 1.
             ", zoom 1, scroll 0 0, centre 150.0 0.0, saved,",
             // (160, 120) / 2.
             ", zoom 2, scroll 10 20, centre 80.0 40.0, saved,",
             // (150, 100) / 3: one decimal, rounded.
             ", zoom 3, scroll 0 0, centre 50.0 66.7, saved,",
         })
        EXPECT_NE(result.output.find(expected), std::string::npos) << expected << "\n" << result.output;
}

TEST(Hostrun, KeepGoingRunsTheRestAndStillFails) {
    const vantorel::testing::TempFolder folder("hostrun");
    const std::string script = folder.write("s.hostrun", "frobnicate\nmenu Nothing\necho after\n");
    const CommandResult errors = hostrun(script, "--keep-going", "2>&1 >/dev/null");
    EXPECT_EQ(errors.status, 1);
    EXPECT_EQ(errors.output, "line 1: unknown command frobnicate\nline 2: no menu item Nothing\n");
    EXPECT_NE(hostrun(script, "--keep-going", "2>/dev/null").output.find("> echo after\n  after\n"), std::string::npos);
}

TEST(Hostrun, ReadsStandardInputAndTellsPlugInsLoadedInOrder) {
    const CommandResult result =
        runCommand(shellQuoted(program) + " --no-windows --plugins " + shellQuoted(plugIns) + " -",
                   "interact\nexpect nothing to hand over\n");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("plug-ins loaded: TEST:A, TEST:B\n"), std::string::npos) << result.output;
}

TEST(Hostrun, UsageErrorsExitWithTwo) {
    const vantorel::testing::TempFolder folder("hostrun");
    const std::string script = folder.write("s.hostrun", "echo hi\n");
    const std::string cases[] = {
        "",
        "--no-such-option " + shellQuoted(script),
        "--view-size 0x5 " + shellQuoted(script),
        "--view-size wide " + shellQuoted(script),
        "--host-version " + shellQuoted(script),
        shellQuoted(script) + " " + shellQuoted(script),
        shellQuoted(folder.pathOf("missing.hostrun")),
        // A script beside maps, or beside --script, is taken for neither.
        shellQuoted(script) + " map.pdf",
        "map.pdf " + shellQuoted(script),
        "--script " + shellQuoted(script) + " " + shellQuoted(script),
        "--script " + shellQuoted(script) + " --script " + shellQuoted(script),
        "--script",
        "--interactive",
        "--map",
        "--map '' " + shellQuoted(script),
    };
    for (const auto& args : cases) {
        const CommandResult result = runCommand(shellQuoted(program) + " --no-windows " + args + " 2>&1");
        EXPECT_EQ(result.status, 2) << args;
        EXPECT_NE(result.output.find("usage: hostrun"), std::string::npos) << args;
    }
}

// Maps named on the command line open in order, read from the working
// folder, before the script runs; a map whose name ends in upper-case
// ".PDF" is a map too, and so is one given with --map whatever its name.
TEST(Hostrun, MapsOnTheCommandLineOpenInOrderBeforeTheScript) {
    hosttest::writePagesPdf("first.pdf", 1);
    hosttest::writePagesPdf("scanned map", 3);
    hosttest::writePagesPdf("Second Map.PDF", 2);
    const CommandResult result =
        runCommand("cd " + shellQuoted(hosttest::scratchFolder()) + " && " + shellQuoted(program) +
                       " --no-windows --plugins " + shellQuoted(plugIns) +
                       " --script - first.pdf --map 'scanned map' 'Second Map.PDF' 2>&1",
                   "show docs\n");
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string& out = result.output;
    const std::size_t loaded = out.find("plug-ins loaded: TEST:A, TEST:B\n");
    const std::size_t first = out.find("> open first.pdf\n");
    const std::size_t scanned = out.find("> open \"scanned map\"\n");
    const std::size_t second = out.find("> open \"Second Map.PDF\"\n");
    const std::size_t shown = out.find("> show docs\n");
    ASSERT_NE(shown, std::string::npos) << out;
    EXPECT_LT(loaded, first) << out;
    EXPECT_LT(first, scanned) << out;
    EXPECT_LT(scanned, second) << out;
    EXPECT_LT(second, shown) << out;
    EXPECT_NE(out.find("  view 1: first.pdf, 1 page\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  view 2: scanned map, 3 pages\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  view 3: Second Map.PDF, 2 pages\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  view 3 (active): Second Map.PDF, page 1 of 2", shown), std::string::npos) << out;
}

TEST(Hostrun, AMapThatDoesNotOpenFailsBeforeTheScript) {
    const vantorel::testing::TempFolder folder("hostrun");
    const std::string script = folder.write("s.hostrun", "echo never\n");
    const CommandResult errors =
        hostrun(folder.pathOf("missing.pdf"), "--script " + shellQuoted(script), "2>&1 >/dev/null");
    EXPECT_EQ(errors.status, 1);
    EXPECT_EQ(errors.output.rfind("hostrun: ", 0), 0u) << errors.output;
    EXPECT_NE(errors.output.find("missing.pdf"), std::string::npos) << errors.output;
    EXPECT_EQ(hostrun(folder.pathOf("missing.pdf"), "--script " + shellQuoted(script), "2>/dev/null")
                  .output.find("never"),
              std::string::npos);
}

// Without a script the session is the person's, which takes a display.
TEST(Hostrun, AMapWithoutAScriptNeedsADisplay) {
    const std::string pdf = hosttest::writePagesPdf("alone.pdf", 1);
    const CommandResult result = hostrun(pdf, "", "2>&1");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("hostrun: a display is needed"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("plug-ins loaded"), std::string::npos) << result.output;
}

// `choose` answers the plug-in's file dialogs in order; a file dialog with
// nothing queued, and a message box, go on to the answerer behind the script
// (here the default one, which dismisses them).
TEST(Hostrun, ChooseAnswersTheNextFileDialogsAndPassesOtherQuestionsOn) {
    const std::string script = hosttest::scratchPath("choose.hostrun");
    ASSERT_TRUE(vantorel::testing::writeFile(script, "choose \"two words & more.kml\"\n"
                                                     "choose cancel\n"
                                                     "menu TEST:Chooser:Ask\n"
                                                     "menu TEST:Chooser:Save\n"
                                                     "menu TEST:Chooser:Save\n"
                                                     "menu TEST:Chooser:Save\n"));
    const CommandResult result = hostrun(script, "", "2>/dev/null", VANTOREL_CHOOSER_PLUGINS_DIR);
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string chosen = hosttest::scratchPath("two words & more.kml");
    const std::string expected = "> choose \"two words & more.kml\"\n"
                                 "  next file dialog chooses two words & more.kml\n"
                                 "> choose cancel\n"
                                 "  next file dialog is cancelled\n"
                                 "> menu TEST:Chooser:Ask\n"
                                 "  item TEST:Chooser:Ask\n"
                                 "  chooser plug-in: answered No\n"
                                 "  ran TEST:Chooser:Ask\n"
                                 "> menu TEST:Chooser:Save\n"
                                 "  item TEST:Chooser:Save\n"
                                 "  file dialog \"Save the markups\" chose two words & more.kml\n"
                                 "  chooser plug-in: chose " + chosen + " with filter 1\n"
                                 "  ran TEST:Chooser:Save\n"
                                 "> menu TEST:Chooser:Save\n"
                                 "  item TEST:Chooser:Save\n"
                                 "  file dialog \"Save the markups\" cancelled\n"
                                 "  chooser plug-in: cancelled\n"
                                 "  ran TEST:Chooser:Save\n"
                                 "> menu TEST:Chooser:Save\n"
                                 "  item TEST:Chooser:Save\n"
                                 "  chooser plug-in: cancelled\n"
                                 "  ran TEST:Chooser:Save\n";
    EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
}

// --help lists every command of the table with its arguments and what it
// does, among them each command the every-command script uses.
TEST(Hostrun, HelpListsTheOptionsAndEveryCommand) {
    const CommandResult result = runCommand(shellQuoted(program) + " --help");
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string& help = result.output;
    EXPECT_EQ(help.rfind("usage: hostrun", 0), 0u) << help;
    for (const char* option : {"--script FILE", "--interactive", "--plugins DIR", "--no-windows", "--help"})
        EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    const hostrun::CommandTable table;
    for (const auto& [name, spec] : table.specs()) {
        EXPECT_NE(std::string(spec.description), "") << name;
        const std::string head = "\n  " + name + (spec.usage[0] ? " " + std::string(spec.usage) : "");
        EXPECT_NE(help.find(head), std::string::npos) << name;
    }
    std::istringstream script(readFile(dataDir + "/every-command.hostrun"));
    for (std::string line; std::getline(script, line);) {
        const std::string name = line.substr(0, line.find(' '));
        if (name.empty() || name[0] == '#')
            continue;
        EXPECT_EQ(table.specs().count(name), 1u) << name;
        EXPECT_NE(help.find("\n  " + name + " "), std::string::npos) << name;
    }
    EXPECT_NE(help.find("\nexamples:\n"), std::string::npos) << help;
}

} // namespace
