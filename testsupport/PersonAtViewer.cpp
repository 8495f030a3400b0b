/*
 * Plays a person at the running viewer: input goes out through xdotool, and the viewer's printed
 * reports tell whether it arrived. The constructor waits for the hand-over line and takes the page
 * view's place from the listing printed before it. Later steps turn listed places into screen
 * coordinates, act, and search the output from reported_ on. A report met by waitForReport moves
 * reported_ past itself, so it cannot satisfy a second wait, and reports must be awaited in the
 * order they are printed. pointer_ lets moveTo recognise a move that would change nothing.
 */
#include "testsupport/PersonAtViewer.h"

#include "testsupport/Command.h"

#include <fstream>
#include <sstream>

namespace vantorel::testing {

namespace {

constexpr const char* handOverLine = "the session is the person's";

// The four numbers after " at " on the listing's line that starts (after
// its indentation) with the prefix; false when there is none.
bool placeOf(const std::string& listing, const std::string& prefix, int (&place)[4]) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
            continue;
        // The last " at " counts, since a title earlier in the line may hold one too. A line
        // without four readable numbers is passed over for the next match, so place may have been
        // partly written even when the answer is false.
        const std::size_t at = line.rfind(" at ");
        if (at == std::string::npos)
            continue;
        std::istringstream numbers(line.substr(at + 4));
        if (numbers >> place[0] >> place[1] >> place[2] >> place[3])
            return true;
    }
    return false;
}

} // namespace

PersonAtViewer::PersonAtViewer(const std::string& command) : program_("exec " + command) {
    if (!toolAvailable("xdotool")) {
        problem_ = missingTool("xdotool");
        return;
    }
    if (!program_.readUntil(handOverLine)) {
        problem_ = "the session was not handed over:\n" + program_.output();
        return;
    }
    // Everything read so far counts as before the hand-over: toolbar and menu places are looked up
    // in this part, and waits for reports begin after it.
    handedOver_ = reported_ = program_.output().size();
    if (!placeOf(program_.output(), "page view at", view_))
        problem_ = "no page view in the script's `show screen`:\n" + program_.output();
}

// Error text is merged into the output so that it reaches problem_. A later success does not clear
// problem_, so ready() stays false once a step has set it.
bool PersonAtViewer::xdotool(const std::string& arguments) {
    const CommandResult run = runCommand("xdotool " + arguments + " 2>&1");
    if (!run.ok())
        problem_ = "xdotool " + arguments + ": " + run.output;
    return run.ok();
}

bool PersonAtViewer::waitForReport(const std::string& text) {
    if (!program_.readUntil(text, reported_)) {
        problem_ = "the viewer did not report \"" + text + "\":\n" + sinceHandOver();
        return false;
    }
    // The search starts where the last one ended and stops just past the match: with reported_ at
    // 100 and a 20-character text found at 150, it becomes 170. After a failed wait it stays where
    // it was.
    reported_ = program_.output().find(text, reported_) + text.size();
    return true;
}

bool PersonAtViewer::waitForEvent(const std::string& report) {
    // The viewer reports the event before it is dispatched, and its point
    // and whether it was handled once it was.
    return waitForReport(report) && waitForReport("handled\n");
}

// Takes page-view coordinates, while xdotool needs screen ones. With the view's left top corner at
// 40 80, moveTo(10, 5) sends the pointer to 50 85 but awaits a report that says 10 5.
bool PersonAtViewer::moveTo(int x, int y) {
    // A pointer that stays where it is moves nowhere: nothing to report.
    if (pointer_[0] == view_[0] + x && pointer_[1] == view_[1] + y)
        return true;
    pointer_[0] = view_[0] + x;
    pointer_[1] = view_[1] + y;
    const std::string target = std::to_string(pointer_[0]) + " " + std::to_string(pointer_[1]);
    const std::string report = "> move " + std::to_string(x) + " " + std::to_string(y) + " device\n";
    if (!xdotool("mousemove " + target))
        return false;
    // The toolkit may keep the first motion after a toolbar button's click
    // for that button; a person's pointer goes on moving: so does this one,
    // a pixel aside and back, a few times at most.
    for (int nudge = 0; nudge < 3; ++nudge) {
        // This look leaves reported_ alone, so waitForEvent can find the same report again, step
        // past it and go on to its "handled" line.
        if (program_.readUntil(report, reported_, 1500))
            return waitForEvent(report);
        if (!xdotool("mousemove " + std::to_string(pointer_[0] + 1) + " " + std::to_string(pointer_[1]) +
                     " mousemove " + target))
            return false;
    }
    // A last wait after the third nudge; if the report is still missing, this is what fills
    // problem_.
    return waitForEvent(report);
}

bool PersonAtViewer::clickAt(int x, int y, int button, int count) {
    // xdotool clicks wherever the pointer is, so the move must have been reported first.
    if (!moveTo(x, y) ||
        !xdotool("click --repeat " + std::to_string(count) + " --delay 60 " + std::to_string(button)))
        return false;
    const std::string kind = button == 3 ? "right-click " : "click ";
    const std::string report = "> " + kind + std::to_string(x) + " " + std::to_string(y) + " device";
    // The newline keeps a single click from matching a line that goes on with " double". Only a
    // count of 2 awaits the double form; clickAt(10, 5, 3) awaits "> right-click 10 5 device" and
    // the line's end.
    return waitForEvent(count == 2 ? report + " double\n" : report + "\n");
}

bool PersonAtViewer::pressKey(const std::string& key, int code) {
    // The colon closes the number, so code 6 does not match a report about code 65.
    return xdotool("key " + key) && waitForReport("  key " + std::to_string(code) + ": ");
}

bool PersonAtViewer::pressButton(const std::string& name, const std::string& report) {
    int place[4];
    // "NAME "Title": enabled at ...", or "NAME: enabled at ..." for a
    // button without a title.
    const std::string listing = program_.output().substr(0, handedOver_);
    // The blank or colon after the name keeps it from matching a button whose longer name merely
    // begins the same.
    if (!placeOf(listing, name + " ", place) && !placeOf(listing, name + ":", place)) {
        problem_ = "no toolbar button " + name + " placed in `show screen`";
        return false;
    }
    // Kept in screen coordinates like the moves over the page view, so the next moveTo compares
    // against the button's middle: a place of 100 40 24 24 gives 112 52.
    pointer_[0] = place[0] + place[2] / 2;
    pointer_[1] = place[1] + place[3] / 2;
    return xdotool("mousemove " + std::to_string(pointer_[0]) + " " + std::to_string(pointer_[1]) + " click 1") &&
           waitForReport(report.empty() ? "button " + name + "\n" : report);
}

namespace {

// The middle of the rectangle "X Y W H" after the line's last " at ", as
// xdotool's arguments; empty when the line has none.
std::string middleOfPlace(const std::string& line) {
    const std::size_t at = line.rfind(" at ");
    if (at == std::string::npos)
        return std::string();
    std::istringstream numbers(line.substr(at + 4));
    int place[4];
    // A rectangle without width or height has no middle to click and counts as no place. "10 20 31
    // 8" gives "25 24", halves being rounded down.
    if (!(numbers >> place[0] >> place[1] >> place[2] >> place[3]) || place[2] <= 0 || place[3] <= 0)
        return std::string();
    return std::to_string(place[0] + place[2] / 2) + " " + std::to_string(place[1] + place[3] / 2);
}

// The line of text that starts at `from`.
std::string lineAt(const std::string& text, std::size_t from) {
    // On a last line without a newline, find gives npos and the count is cut to what remains, so
    // the text up to the end is returned.
    return text.substr(from, text.find('\n', from) - from);
}

} // namespace

bool PersonAtViewer::chooseMenuItem(const std::string& opener, const std::string& item) {
    // "menu &Tools (Tools) at ..." or "NAME flyout at ..."; the items of the
    // first are listed under "&Tools", of the second under "NAME".
    const bool menuBar = opener.rfind("menu ", 0) == 0;
    const std::string flyout = " flyout";
    // The size test comes first because the subtraction below would wrap around for an opener
    // shorter than the suffix; it also demands a name before " flyout".
    const bool arrow = !menuBar && opener.size() > flyout.size() &&
                       opener.compare(opener.size() - flyout.size(), flyout.size(), flyout) == 0;
    if (!menuBar && !arrow) {
        problem_ = "no menu bar menu or button arrow: " + opener;
        return false;
    }
    const std::string owner = menuBar ? opener.substr(5) : opener.substr(0, opener.size() - flyout.size());
    int place[4];
    // Searches the listing from before the hand-over, so the opener must have been placed there.
    // The " (" or blank ends the opener's name.
    if (!placeOf(program_.output().substr(0, handedOver_), opener + (menuBar ? " (" : " "), place)) {
        problem_ = "no " + opener + " placed in `show screen`:\n" + program_.output().substr(0, handedOver_);
        return false;
    }
    // Forgets the pointer's place, so that the next moveTo sends a real move instead of taking the
    // pointer to be there already.
    pointer_[0] = pointer_[1] = -1;
    if (!xdotool("mousemove " + std::to_string(place[0] + place[2] / 2) + " " +
                 std::to_string(place[1] + place[3] / 2) + " click 1"))
        return false;
    // "shown &Tools > Export Pinlores (PXRW:KrlqExpData): enabled at X Y W H"
    return clickListedItem("shown " + owner + " > " + item + " (");
}

bool PersonAtViewer::clickListedItem(const std::string& shown) {
    if (!waitForReport(shown))
        return false;
    // waitForReport left reported_ just past the text it found, so going back by that text's
    // length gives the start of the item's line.
    const std::string line = lineAt(program_.output(), reported_ - shown.size());
    const std::string middle = middleOfPlace(line);
    if (middle.empty() || line.find("): enabled at ") == std::string::npos) {
        problem_ = "the item is not there to click: " + line;
        return false;
    }
    pointer_[0] = pointer_[1] = -1;  // over the menu, not the page view
    return xdotool("mousemove " + middle + " click 1");
}

bool PersonAtViewer::choosePopupItem(const std::string& menu, const std::string& item) {
    return clickListedItem("shown popup " + menu + " > " + item + " (");
}

bool PersonAtViewer::waitForWindow(const std::string& title) {
    // The " at " separates the window's own line from its control lines, which go on with " > ",
    // and from its "closed" line.
    return waitForReport("shown window \"" + title + "\" at ");
}

bool PersonAtViewer::waitForWindowClosed(const std::string& title) {
    return waitForReport("shown window \"" + title + "\" closed\n");
}

// Looks only at output already read. The last window line wins, so older states of a control are
// ignored, and one from before the hand-over gives an empty answer.
std::string PersonAtViewer::controlLine(const std::string& title, const std::string& control) const {
    // The window's latest report: its window line, then its controls' lines.
    const std::string& output = program_.output();
    const std::string window = "shown window \"" + title + "\" ";
    const std::size_t shown = output.rfind(window + "at ");
    if (shown == std::string::npos || shown < handedOver_)
        return std::string();
    const std::string prefix = window + "> " + control + " ";
    for (std::size_t at = output.find('\n', shown); at != std::string::npos; at = output.find('\n', at + 1)) {
        const std::size_t start = output.find_first_not_of(' ', at + 1);
        // The window's control lines follow its own line directly, so the first line of another
        // kind ends the report. The 2 is the length of "> ".
        if (start == std::string::npos || output.compare(start, window.size() + 2, window + "> ") != 0)
            break;
        if (output.compare(start, prefix.size(), prefix) == 0)
            return lineAt(output, start);
    }
    return std::string();
}

bool PersonAtViewer::waitForControl(const std::string& title, const std::string& control) {
    return waitForReport("shown window \"" + title + "\" > " + control);
}

bool PersonAtViewer::clickControl(const std::string& title, const std::string& control) {
    // The window's report may still be coming in: its control's line is
    // awaited after the window's latest line.
    const std::string window = "shown window \"" + title + "\" ";
    const std::size_t shown = program_.output().rfind(window + "at ");
    // The result of this wait is not needed, as the line is looked up again below and a missing
    // one is handled there. reported_ does not move, so a later waitForControl can still find
    // these lines.
    if (controlLine(title, control).empty() && shown != std::string::npos && shown >= handedOver_)
        program_.readUntil(window + "> " + control + " ", shown);
    const std::string line = controlLine(title, control);
    const std::string middle = middleOfPlace(line);
    if (middle.empty() || line.find(" insensitive at ") != std::string::npos) {
        problem_ = "no " + control + " to click in \"" + title + "\" (" + line + "):\n" + sinceHandOver();
        return false;
    }
    pointer_[0] = pointer_[1] = -1;  // over the window, not the page view
    return xdotool("mousemove " + middle + " click 1");
}

// Neither moves reported_ nor sets problem_, so it can be asked at any time and a false answer
// does not count as a failed step.
bool PersonAtViewer::reportedPlace(const std::string& title, int (&place)[4]) {
    program_.readAvailable();
    const std::string& output = program_.output();
    const std::string window = "shown window \"" + title + "\" ";
    const std::size_t shown = output.rfind(window + "at ");
    const bool closedSince = shown != std::string::npos && output.find(window + "closed\n", shown) != std::string::npos;
    if (shown == std::string::npos || shown < handedOver_ || closedSince)
        return false;
    // The 3 skips "at ", as window already ends with a blank, leaving the numbers at the front.
    std::istringstream numbers(lineAt(output, shown + window.size() + 3));
    return static_cast<bool>(numbers >> place[0] >> place[1] >> place[2] >> place[3]);
}

bool PersonAtViewer::movePointerAway() {
    std::istringstream size(runCommand("xdotool getdisplaygeometry").output);
    int width = 0, height = 0;
    if (!(size >> width >> height)) {
        problem_ = "xdotool gave no screen size";
        return false;
    }
    pointer_[0] = pointer_[1] = -1;
    // Pixels count from 0, so a screen of 1280 by 800 has its last one at 1279 799.
    return xdotool("mousemove " + std::to_string(width - 1) + " " + std::to_string(height - 1));
}

bool PersonAtViewer::typeText(const std::string& text, const std::string& keys) {
    // The text is quoted to reach xdotool as one word. The keys are not, so "Tab Return" arrives
    // as two key names pressed in turn.
    return xdotool("type --delay 20 " + shellQuoted(text)) && (keys.empty() || xdotool("key " + keys));
}

bool PersonAtViewer::typeIntoField(const std::string& title, const std::string& text) {
    // The closing quote makes this match the whole content: a field holding "abc" does not pass
    // for "ab".
    const std::string holding = "shown window \"" + title + "\" > field \"" + text + "\"";
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!clickControl(title, "field") || !xdotool("key ctrl+a") || !typeText(text))
            return false;
        if (program_.readUntil(holding, reported_)) {
            // Moves on success alone, so a report that arrives late from an earlier try still
            // counts in the next one.
            reported_ = program_.output().find(holding, reported_) + holding.size();
            return true;
        }
    }
    problem_ = "the field of \"" + title + "\" does not hold \"" + text + "\" after three tries (" +
               controlLine(title, "field") + "):\n" + sinceHandOver();
    return false;
}

ScreenPicture PersonAtViewer::viewPicture() const { return captureScreen(view_[0], view_[1], view_[2], view_[3]); }

ScreenPicture PersonAtViewer::viewPictureWhen(const std::function<bool(const ScreenPicture&)>& condition,
                                              int milliseconds) const {
    return captureScreenWhen(view_[0], view_[1], view_[2], view_[3], condition, milliseconds);
}

bool PersonAtViewer::closeApplicationWindow() {
    // --all asks for windows that meet every condition: this process id, visible, and an empty
    // name. xdotool prints one id per line, and the first is the one closed below.
    const CommandResult app = runCommand("xdotool search --all --onlyvisible --pid " +
                                         std::to_string(program_.pid()) + " --name '^$' 2>&1");
    if (!app.ok()) {
        problem_ = "no application window: " + app.output;
        return false;
    }
    return xdotool("windowclose " + app.output.substr(0, app.output.find('\n')));
}

int PersonAtViewer::close(const std::string& unsavedAnswer) {
    if (!closeApplicationWindow())
        return -1;
    // Each question shows as a window of its own, reported afresh after the
    // one before was answered; the output ends when the viewer does.
    const std::string question = "shown window \"Save Changes\" at ";
    // Each round must step past its question before answering, or the same box would be found
    // again. When no further question comes, the loop ends and finish() gives the status. An empty
    // answer skips the questions altogether.
    while (!unsavedAnswer.empty() && program_.readUntil(question, reported_)) {
        reported_ = program_.output().find(question, reported_) + question.size();
        if (!clickControl("Save Changes", "button \"" + unsavedAnswer + "\"") ||
            !waitForReport(" answered " + unsavedAnswer + "\n"))
            return -1;
    }
    return program_.finish();
}

std::string fileChooserLeakAllowed(const std::string& suppressionsPath) {
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the caller can start a program that reads it.
    std::ofstream(suppressionsPath) << "leak:libgtk-3.so\n";
    return "ASAN_OPTIONS=fast_unwind_on_malloc=0:malloc_context_size=6 LSAN_OPTIONS=suppressions=" +
           shellQuoted(suppressionsPath);
}

} // namespace vantorel::testing
