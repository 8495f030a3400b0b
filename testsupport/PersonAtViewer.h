#pragma once
// The viewer program (hostrun) handed to a person on the display, who is
// played by xdotool: real pointer events, the screen looked at through
// pictures of it. The viewer runs a script first; the script must end with
// `show screen`, whose listing places the page view and the toolbar
// buttons, and run with --interactive (or open maps without a script), so
// that the session is then the person's. There is no window manager: a
// window's place on the screen is the one the listing gives.
//
// Every wait is bounded; a failed step answers false and says why in
// problem().

#include "testsupport/RunningCommand.h"
#include "testsupport/ScreenPicture.h"

#include <functional>
#include <string>

namespace vantorel::testing {

// The environment settings (NAME=VALUE words for a command line) that let
// the sanitizer build's viewer end with status 0 after a person used GTK's
// file chooser: the chooser's folder model now and then loses a string it
// made (10 to 48 bytes) when it is answered while still listing a folder.
// GTK has no frame pointers, so a leak is only known as GTK's when the
// stack is unwound without them, here six frames deep (the leak's GTK
// frame is the fourth), which costs the session a few seconds. Writes the
// suppressions file at suppressionsPath.
std::string fileChooserLeakAllowed(const std::string& suppressionsPath);

class PersonAtViewer {
public:
    // Starts the command (one program, run in place of the shell, so that
    // its windows are found by its process id) and waits until the session
    // is the person's.
    explicit PersonAtViewer(const std::string& command);

    // Whether the session was handed over; the viewer's output so far.
    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    const std::string& output() const { return program_.output(); }
    // The output from the hand-over on, where the person's events show.
    std::string sinceHandOver() const { return program_.output().substr(handedOver_); }

    // The viewer's process id, whose windows xdotool finds.
    int pid() const { return program_.pid(); }

    // The page view's size in pixels.
    int viewWidth() const { return view_[2]; }
    int viewHeight() const { return view_[3]; }

    // The pointer moved to page-view pixel (x, y), and waits until the
    // viewer reports the move there ("> move X Y device") as handled or not.
    bool moveTo(int x, int y);
    // Clicks there: button 1 (3: the right button), count times in quick
    // succession (2: a double click); waits until the viewer reports it
    // as handled or not (for a double click, its second click).
    bool clickAt(int x, int y, int button = 1, int count = 1);
    // Presses the key (xdotool's name for it, such as "Escape") over the
    // page view, and waits until the viewer reports the key of that code
    // as handled or not.
    bool pressKey(const std::string& key, int code);
    // Clicks the middle of the toolbar button that `show screen` listed
    // under that name, and waits until the viewer reports the line (by
    // default the plug-ins' buttons' "button NAME"; the viewer's own
    // buttons report nothing of their own).
    bool pressButton(const std::string& name, const std::string& report = std::string());

    // Chooses a menu item as a person does: clicks what opens the menu, as
    // `show screen` names it (a menu bar menu as "menu &Tools", a toolbar
    // button's arrow as "NAME flyout"), waits until the viewer lists the
    // opened menu's items where they show, and clicks the item whose path
    // below the menu (mnemonics included, up to its " (NAME)") is `item`,
    // such as "Collaboration > &Export Pinlores". The item must show
    // (not in a closed submenu) and be enabled.
    bool chooseMenuItem(const std::string& opener, const std::string& item);
    // Chooses an item of a popup menu that shows at the pointer (after a
    // right click): waits until the viewer lists the item where it shows
    // (`shown popup MENU > ITEM (NAME): enabled at X Y W H`) and clicks it.
    bool choosePopupItem(const std::string& menu, const std::string& item);
    // Waits until the viewer reports a plug-in window of that title shown
    // anew ("shown window "TITLE" at ..."), after what was awaited before.
    bool waitForWindow(const std::string& title);
    // Waits until the viewer reports the window of that title closed.
    bool waitForWindowClosed(const std::string& title);
    // Waits until the viewer reports the control in that state, its line
    // as `show windows` lists it from its start, such as
    // `check "Pinlores" off` (after what was awaited before).
    bool waitForControl(const std::string& title, const std::string& control);
    // Clicks the middle of a control of the window of that title, at its
    // place in the viewer's latest report of the window (wait for the
    // window first); control is its line as `show windows` lists it up to
    // a blank, such as `button "OK"`, `check "Pinlores"` or `field`, the
    // first such of the window. An insensitive control is not clicked
    // (false).
    bool clickControl(const std::string& title, const std::string& control);
    // That control's line in the window's latest report (empty when none).
    std::string controlLine(const std::string& title, const std::string& control) const;
    // Types the text with the keyboard into whatever has the focus, then
    // presses the keys given (xdotool's names, such as "Return"); a click
    // into a window gives it the keyboard first.
    bool typeText(const std::string& text, const std::string& keys = std::string());
    // Puts the text into the first field of the window of that title as a
    // person does who reads what they typed: clicks the field, selects what
    // it holds, types over it, and waits until the viewer reports the field
    // holding the whole text. On a loaded display a file chooser's field can
    // take typed keys while it completes a name, and hold something else;
    // then the person selects it all and types again (three tries).
    bool typeIntoField(const std::string& title, const std::string& text);

    // The window's place in the viewer's latest report of it since the
    // hand-over ("shown window "TITLE" at X Y W H": left, top, width,
    // height), what the viewer printed up to now read first; false when
    // there is none, or the window was reported closed after it.
    bool reportedPlace(const std::string& title, int (&place)[4]);
    // Moves the pointer to the screen's bottom-right corner, off the
    // viewer's windows and buttons, so that no tooltip comes up over what
    // the test looks at next.
    bool movePointerAway();

    // A picture of the page view now; and the first one within the
    // milliseconds that meets the condition (else the last one taken).
    ScreenPicture viewPicture() const;
    ScreenPicture viewPictureWhen(const std::function<bool(const ScreenPicture&)>& condition,
                                  int milliseconds = 10000) const;

    // Closes the application window and answers the viewer's exit status
    // (-1 when it did not end in time). With an answer, the viewer first
    // asks about each document with unsaved changes ("Save Changes"), and
    // the person clicks that button ("Save", "Don't Save") in each box.
    int close(const std::string& unsavedAnswer = std::string());
    // Closes the application window as a person ending the session does,
    // without waiting for the viewer to end.
    bool closeApplicationWindow();
    // Waits for the viewer to end: its exit status, -1 when it did not end
    // in time.
    int finish() { return program_.finish(); }

    // Waits until the viewer's output holds the text after what was awaited
    // before (a line the viewer prints of its own, such as "shell open: ").
    bool waitForReport(const std::string& text);

private:
    bool xdotool(const std::string& arguments);
    // Waits for the listing line that starts so and clicks the middle of
    // the place it gives, when the item is enabled.
    bool clickListedItem(const std::string& shown);
    bool waitForEvent(const std::string& report);

    RunningCommand program_;
    std::string problem_;
    std::size_t handedOver_ = 0;
    std::size_t reported_ = 0;  // where the next report is looked for
    int view_[4] = {0, 0, 0, 0};  // left, top, width, height on the screen
    int pointer_[2] = {-1, -1};   // where xdotool last put the pointer
};

} // namespace vantorel::testing
