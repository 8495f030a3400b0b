#pragma once
// The commands that look at or act on windows on screen: listing the
// plug-ins' windows, pressing a button of the top modal window, typing into
// its focused field, filling a field, pressing Enter in it or pressing a
// button of a window chosen by its title, activating an item of a drawn
// widget, a picture of the application window or of one window, and
// handing the session to the person at the display. Each command of the
// table (host/hostrun/Commands.cpp) that needs windows calls one of these.
//
// Failure: each raises CommandFailure (host/hostrun/Commands.h) with the
// reason. Thread: the user-interface thread only.

#include <memory>
#include <string>
#include <vector>

namespace hostrun {

class Transcript;

class WindowCommands {
public:
    virtual ~WindowCommands() = default;

    // The windows that are not the host's, as lines to print.
    virtual std::vector<std::string> showWindows() = 0;
    // What the front view's window shows, read from its widgets
    // (host/GtkViewWindows.h, gtkViewWindowsReportScreen).
    virtual std::vector<std::string> showScreen() = 0;
    // Presses the button of that label (or stock id) of the top modal window.
    virtual void answer(const std::string& label) = 0;
    // Types the text into the top modal window's focused field.
    virtual void type(const std::string& text) = 0;
    // As answer and type, in the newest window titled `title`, modal or not
    // (a plug-in's modeless window). answer and answerIn toggle a
    // check-list entry reading the label when the window has no such button,
    // else click a check box or radio button reading it, else select a list
    // row reading it (adding it to the rows selected).
    virtual void answerIn(const std::string& title, const std::string& label) = 0;
    virtual void typeIn(const std::string& title, const std::string& text) = 0;
    // Replaces the text of field `number` (from 1, as `show windows` lists
    // the fields) of the newest window titled `title`.
    virtual void fill(const std::string& title, int number, const std::string& text) = 0;
    // Presses Enter in field `number` of the newest window titled `title`
    // (a search control searches); returns once its handlers have.
    virtual void enter(const std::string& title, int number) = 0;
    // Presses the button of that label (or stock id) of the newest window
    // titled `title`; returns once its handler has, so that a modal dialog
    // it runs has the script's next commands run inside its loop.
    virtual void press(const std::string& title, const std::string& label) = 0;
    // Activates the first item reading `text` (a drawn widget's line, as
    // showWindows lists it) of the newest window titled `title`, as a double
    // click does; returns once its handlers have.
    virtual void activateItem(const std::string& title, const std::string& text) = 0;
    // Writes a PNG of the application window as it stands, or, with a
    // title, of the newest window of that title (host/WindowSnapshot.h).
    virtual void snapshot(const std::string& path) = 0;
    virtual void snapshotOf(const std::string& path, const std::string& title) = 0;
    // Hands the session to the person at the display until the application
    // window closes, printing each event as the scripted command that does
    // the same is echoed. Runs the GLib loop meanwhile; interacting() is
    // true throughout, and no script command runs then, not even inside a
    // modal dialog the person opened (the dialog is theirs).
    virtual void interact(Transcript& transcript) = 0;
    virtual bool interacting() const = 0;
    // Asks the top modal window to close and answers its title; empty when
    // none is open. A modal window's loop ends once control is back in it,
    // so the runner calls this once a dispatch until nothing is left.
    virtual std::string closeTopModalWindow() = 0;
    // How many modal windows are open now: the script's next command may
    // run inside the loop of one that a running command opened.
    virtual int modalWindowCount() = 0;
    // Whether the display has delivered window events that the loop has not
    // served yet: the script's next command waits for them, as a person's
    // next action comes after the viewer has dealt with what came before.
    virtual bool eventsWaiting() = 0;
    // Clicks at X Y of the position-th window (from 1) of the listing.
    virtual void clickWindow(int position, int x, int y) = 0;
};

// The window commands of this session: windowsOn tells whether the host's
// views are on screen (a display and no --no-windows).
std::unique_ptr<WindowCommands> makeWindowCommands(bool windowsOn);

} // namespace hostrun
