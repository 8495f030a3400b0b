#include "host/hostrun/WindowCommands.h"

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Fixed.h"
#include "host/GtkBars.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "host/WindowInspect.h"
#include "host/WindowSnapshot.h"
#include "host/hostrun/Commands.h"
#include "host/hostrun/Numbers.h"
#include "host/hostrun/Transcript.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace hostrun {

namespace {

// Without windows on screen there is nothing to look at or press.
class NoWindowCommands : public WindowCommands {
public:
    std::vector<std::string> showWindows() override { throw needsWindows("show windows"); }
    std::vector<std::string> showScreen() override { throw needsWindows("show screen"); }
    void answer(const std::string&) override { throw needsWindows("answer"); }
    void type(const std::string&) override { throw needsWindows("type"); }
    void answerIn(const std::string&, const std::string&) override { throw needsWindows("answer"); }
    void typeIn(const std::string&, const std::string&) override { throw needsWindows("type"); }
    void fill(const std::string&, int, const std::string&) override { throw needsWindows("fill"); }
    void enter(const std::string&, int) override { throw needsWindows("enter"); }
    void press(const std::string&, const std::string&) override { throw needsWindows("press"); }
    void activateItem(const std::string&, const std::string&) override { throw needsWindows("activate-item"); }
    void snapshot(const std::string&) override { throw needsWindows("snapshot"); }
    void snapshotOf(const std::string&, const std::string&) override { throw needsWindows("snapshot"); }
    void interact(Transcript& transcript) override {
        transcript.line("no display: nothing to hand over, the session goes on");
    }
    bool interacting() const override { return false; }
    std::string closeTopModalWindow() override { return ""; }
    int modalWindowCount() override { return 0; }
    bool eventsWaiting() override { return false; }
    void clickWindow(int, int, int) override { throw needsWindows("window-click"); }

private:
    static CommandFailure needsWindows(const std::string& command) {
        return CommandFailure(command + " needs windows: no display, or --no-windows");
    }
};

// The names `key` takes for the keys that are not characters.
std::string keyWord(std::uint16_t key) {
    switch (key) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Return";
    case 27: return "Escape";
    case 28: return "Left";
    case 29: return "Right";
    case 30: return "Up";
    case 31: return "Down";
    case 127: return "Delete";
    case ' ': return "Space";
    default: break;
    }
    if (key > ' ' && key < 127)
        return std::string(1, static_cast<char>(key));
    return "U+" + std::to_string(key);
}

std::string modifierWords(std::uint32_t flags) {
    std::string words;
    if (flags & host::ModifierShift)
        words += " shift";
    if (flags & host::ModifierControl)
        words += " ctrl";
    if (flags & host::ModifierAlt)
        words += " alt";
    return words;
}

// The foreign windows' places as a person's session reports them, for the
// windows whose controls or place changed since the last report (kept in
// shown, by title; labels print with their window but are no change): a line "shown window "TITLE" at X Y W H" a window, and
// one a control, "shown window "TITLE" > " and its line of
// renderWindowPlaces ("button "OK" (gtk-ok) at X Y W H"); a title no longer
// shown gets "shown window "TITLE" closed".
std::vector<std::string> windowPlaceLines(const std::vector<host::WindowInfo>& windows,
                                          std::map<std::string, std::string>& shown) {
    std::map<std::string, std::vector<std::string>> blocks;
    std::vector<std::string> order;
    std::string window;
    const std::string text = host::renderWindowPlaces(windows);
    for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.rfind("  ", 0) != 0) {
            window = line.substr(0, line.rfind(" at "));
            if (!blocks.count(window))
                order.push_back(window);
            blocks[window].push_back("shown " + line);
        } else {
            blocks[window].push_back("shown " + window + " > " + line.substr(2));
        }
    }
    std::vector<std::string> lines;
    for (const std::string& title : order) {
        // Labels print with their window, but their text alone (a readout
        // following the pointer) does not print it again.
        std::string joined;
        for (const std::string& line : blocks[title])
            if (line.find("\" > label \"") == std::string::npos)
                joined += line + "\n";
        if (shown[title] == joined)
            continue;
        shown[title] = joined;
        lines.insert(lines.end(), blocks[title].begin(), blocks[title].end());
    }
    for (auto it = shown.begin(); it != shown.end();) {
        if (blocks.count(it->first)) {
            ++it;
            continue;
        }
        lines.push_back("shown " + it->first + " closed");
        it = shown.erase(it);
    }
    return lines;
}

// The script command that does what the person just did.
std::string commandFor(const host::InputEvent& event) {
    const std::string point = std::to_string(event.x) + " " + std::to_string(event.y) + " device";
    switch (event.kind) {
    case host::InputKind::Move: return "move " + point;
    case host::InputKind::Leave: return "leave";
    case host::InputKind::Click:
        return "click " + point + modifierWords(event.flags) + (event.clicks == 2 ? " double" : "");
    case host::InputKind::RightClick: return "right-click " + point + modifierWords(event.flags);
    case host::InputKind::Key: return "key " + keyWord(event.key) + modifierWords(event.flags);
    }
    return "";
}

// Where a pointer event lands on the page, as `move` prints it.
std::string pagePointText(const host::InputEvent& event) {
    const host::FixedPoint page =
        host::avPageViewDevicePointToPage(host::avDocGetPageView(event.view), host::AVDevPoint{event.x, event.y});
    return "device " + std::to_string(event.x) + " " + std::to_string(event.y) + ", page " +
           formatNumber(host::fixedToDouble(page.h)) + " " + formatNumber(host::fixedToDouble(page.v));
}

// Windows on screen, read and pressed through GTK by the host's window
// inspection.
class ScreenWindowCommands : public WindowCommands {
public:
    std::vector<std::string> showWindows() override {
        std::vector<std::string> lines;
        std::istringstream text(host::renderWindows(host::inspectForeignWindows()));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> showScreen() override { return host::gtkViewWindowsReportScreen(); }
    void answer(const std::string& label) override {
        std::string error;
        if (!host::answerModalWindow(label, &error))
            throw CommandFailure(error);
    }
    void type(const std::string& text) override {
        std::string error;
        if (!host::typeIntoFocusedField(text, &error))
            throw CommandFailure(error);
    }
    void answerIn(const std::string& title, const std::string& label) override {
        std::string error;
        if (!host::answerWindow(title, label, &error))
            throw CommandFailure(error);
    }
    void typeIn(const std::string& title, const std::string& text) override {
        std::string error;
        if (!host::typeIntoWindow(title, text, &error))
            throw CommandFailure(error);
    }
    void fill(const std::string& title, int number, const std::string& text) override {
        std::string error;
        if (!host::fillWindowField(title, number, text, &error))
            throw CommandFailure(error);
    }
    void enter(const std::string& title, int number) override {
        std::string error;
        if (!host::enterWindowField(title, number, &error))
            throw CommandFailure(error);
    }
    void press(const std::string& title, const std::string& label) override {
        std::string error;
        if (!host::pressWindowButton(title, label, &error))
            throw CommandFailure(error);
    }
    void activateItem(const std::string& title, const std::string& text) override {
        std::string error;
        if (!host::activateWindowItem(title, text, &error))
            throw CommandFailure(error);
    }
    void snapshot(const std::string& path) override {
        std::string error;
        if (!host::snapshotApplicationWindow(path, &error))
            throw CommandFailure(error);
    }
    void snapshotOf(const std::string& path, const std::string& title) override {
        std::string error;
        if (!host::snapshotWindow(path, title, &error))
            throw CommandFailure(error);
    }
    void interact(Transcript& transcript) override {
        transcript.line("the session is the person's until the application window is closed or no document "
                        "is open");
        // Each event is echoed as its command, which stays open until the
        // next event, so that what the plug-ins print while it is
        // dispatched stands beneath it.
        bool eventOpen = false;
        std::string pointText;  // taken before the dispatch, which may close the view
        host::InputListener listener;
        listener.before = [&](const host::InputEvent& event) {
            if (eventOpen)
                transcript.endCommand();
            transcript.beginCommand(commandFor(event));
            eventOpen = true;
            pointText = event.kind == host::InputKind::Key || event.kind == host::InputKind::Leave
                            ? ""
                            : pagePointText(event);
        };
        listener.after = [&](const host::InputEvent& event, bool handled) {
            const std::string result = handled ? "handled" : "not handled";
            if (event.kind == host::InputKind::Leave)
                transcript.line(kLeftThePageView);
            else if (event.kind == host::InputKind::Key)
                transcript.line("key " + std::to_string(event.key) + ": " + result);
            else
                transcript.line(pointText + ": " + result);
        };
        host::gtkViewWindowsSetInputListener(listener);
        // A menu the person opens lists its items where they show, so that
        // what follows in the transcript can be read against them.
        host::gtkBarsSetMenuShownListener([&](const std::vector<std::string>& items) {
            for (const std::string& item : items)
                transcript.line("shown " + item);
        });
        // So do the plug-ins' windows, each control with its window's title,
        // whenever a window shows, closes or is laid out again.
        std::map<std::string, std::string> windowsShown;
        host::watchForeignWindows([&](const std::vector<host::WindowInfo>& windows) {
            for (const std::string& line : windowPlaceLines(windows, windowsShown))
                transcript.line(line);
        });
        interacting_ = true;
        const auto stopListening = [&] {
            interacting_ = false;
            host::gtkViewWindowsSetInputListener(host::InputListener{});
            host::gtkBarsSetMenuShownListener(nullptr);
            host::watchForeignWindows(nullptr);
            if (eventOpen)
                transcript.endCommand();
        };
        host::SessionEnd end = host::SessionEnd::NoWindows;
        try {
            end = host::gtkViewWindowsRunUntilClosed();
        } catch (...) {
            stopListening();
            throw;
        }
        stopListening();
        transcript.line(end == host::SessionEnd::LastViewClosed   ? "the last document window was closed"
                        : end == host::SessionEnd::NoDocumentLeft ? "no document is open any more"
                                                                  : "the application window was closed");
    }
    bool interacting() const override { return interacting_; }
    int modalWindowCount() override { return host::countForeignModalWindows(); }
    bool eventsWaiting() override { return host::windowsEventsPending(); }
    void clickWindow(int position, int x, int y) override {
        std::string error;
        if (!host::clickListedWindow(position, x, y, &error))
            throw CommandFailure(error);
    }
    std::string closeTopModalWindow() override {
        std::string title;
        return host::closeTopModalWindow(&title) ? (title.empty() ? "(untitled)" : title) : "";
    }

private:
    bool interacting_ = false;
};

} // namespace

std::unique_ptr<WindowCommands> makeWindowCommands(bool windowsOn) {
    if (windowsOn)
        return std::make_unique<ScreenWindowCommands>();
    return std::make_unique<NoWindowCommands>();
}

} // namespace hostrun
