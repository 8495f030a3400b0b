#pragma once
// What a person sees of a plug-in window when it shows: it lies wholly on
// the work area of its display and is at least as large as its contents
// want (their best size and the window's minimum, as its sizer lays them
// out), in both directions. The window's rectangle is the one the window
// system gives (its GdkWindow's origin and size), once the events of the
// showing were served; the display is wx's, not a size the test assumes.
//
// Tables of the windows a folder's tools open share the rows below: a name
// and what opens the window as a person does. Thread: the user-interface
// thread, with wx and the host's windows started.

#include <functional>
#include <string>
#include <vector>

class wxTopLevelWindow;

namespace vantorel::testing {

// Checks the shown window; `what` names it in failures.
void expectFitsScreen(wxTopLevelWindow& window, const std::string& what);

// Checks that the window has a default button (guikit::useDefaultButton)
// that Return presses with the focus on a check box of the window (else on
// a choice, list, radio button or plain one-line field): the button's click
// is caught before it does its work. A disabled default must still take the
// key. The control is chosen by its kind alone; a window without one fails.
void expectReturnPressesDefault(wxTopLevelWindow& window, const std::string& what);

// Runs `open`, which runs one modal dialog (through libacro::runModalDialog);
// the dialog is checked as expectFitsScreen and expectReturnPressesDefault
// do, `inspect` (when given) looks at it, and it is cancelled. Fails when no
// dialog showed.
void expectModalFitsScreen(const std::string& what, const std::function<void()>& open,
                           const std::function<void(wxTopLevelWindow&)>& inspect = {});

// One window of a table: its name and what opens it, returning the shown
// window (modeless); null fails the row. A window that answers with OK
// (a dialog shown modeless) is also checked by expectReturnPressesDefault.
struct WindowOpening {
    std::string name;
    std::function<wxTopLevelWindow*()> open;
    bool answersReturn = false;
};

// One modal dialog of a table: its name, what runs it, and what looks at it
// besides (may be empty).
struct ModalOpening {
    std::string name;
    std::function<void()> run;
    std::function<void(wxTopLevelWindow&)> inspect = {};
};

// Opens each window of the table in turn and checks it (expectFitsScreen);
// afterEach (when given) runs after each row, to close what it opened.
void expectEachFitsScreen(const std::vector<WindowOpening>& windows, const std::function<void()>& afterEach = {});
// Runs each dialog of the table in turn and checks it (expectModalFitsScreen).
void expectEachModalFitsScreen(const std::vector<ModalOpening>& dialogs, const std::function<void()>& afterEach = {});

} // namespace vantorel::testing
