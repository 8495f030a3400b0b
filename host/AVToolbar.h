#pragma once
// The application's toolbars, recorded state only: toolbars by name, their
// registered positions, and their buttons with icons, procedures, texts,
// flyout menus and the states last computed. The window module shows the
// toolbars in each document view (host/GtkBars.h); icons are kept as the
// bytes given (host/AVMenu.h).
//
// Everything here belongs to the user-interface thread: nothing is locked.
// avAppInitialize (host/AVApp.h) forgets every toolbar, button and position;
// the application starts without toolbars. Toolbars and buttons live until
// then: a button taken off its toolbar may be added again. Every call given
// the null handle, or one from before the last avAppInitialize, raises
// errors::BadParameter.

#include "host/AVMenu.h"
#include "host/Atom.h"
#include "host/Handle.h"
#include "host/Text.h"

#include <cstddef>
#include <string>
#include <vector>

namespace host {

using AVToolBar = Handle<struct AVToolBarTag>;
using AVToolButton = Handle<struct AVToolButtonTag>;

// ---- Toolbars -------------------------------------------------------------
// The longest title a toolbar takes, in bytes.
constexpr std::size_t MaxToolBarTitleBytes = 256;

// A new toolbar. Raises errors::BadParameter for a longer title, an empty
// name, or a name that a toolbar has already.
// The toolbar gets its entry at the end of the menubar's "Toolbars" submenu
// (host/AVMenu.h; none while that menu is gone): an item titled as the
// toolbar and named "Toolbars:<name>", with the host's own procedures. It
// is marked while the toolbar is shown, that is while the position
// registered for it in the view the application runs in (the internal one
// inside a browser, the external one otherwise) does not say hidden; a
// toolbar without a position there counts as shown. Running the entry flips
// `hidden` in that position, registering the default position first when
// there is none; the other view's position is left as it is.
AVToolBar avToolBarNew(const std::string& name, const std::string& title);
// The toolbar of that name; null when there is none.
AVToolBar avAppGetToolBarByName(const std::string& name);
// Every toolbar, in the order they were made.
std::vector<AVToolBar> avAppGetToolBars();
std::string avToolBarGetName(AVToolBar bar);
std::string avToolBarGetTitle(AVToolBar bar);

// Where a toolbar goes, registered by toolbar name for the external view (a
// document in its own window) and the internal one (in a browser) apart. A
// stack or offset of AtEnd puts it after the others.
constexpr int ToolBarAtEnd = 0x7FFFFFFF;
struct AVToolBarPosition {
    bool docked = true;
    int stack = ToolBarAtEnd;
    int offset = ToolBarAtEnd;
    bool hidden = false;
};
// A position may be registered before the toolbar exists; a second
// registration replaces the first.
void avAppRegisterToolBarPosition(const std::string& toolBarName, bool external, const AVToolBarPosition& position);
// False when none is registered for that name and view.
bool avAppGetToolBarPosition(const std::string& toolBarName, bool external, AVToolBarPosition* position);

int avToolBarGetNumButtons(AVToolBar bar);
// The button at an index; null out of range.
AVToolButton avToolBarGetButtonByIndex(AVToolBar bar, int index);
// The first button of that name; null when there is none.
AVToolButton avToolBarGetButtonByName(AVToolBar bar, Atom name);
// Adds a button before or after another button of the toolbar; with a null
// other button, at the start (before) or the end (after). Raises
// errors::BadParameter when the button is on a toolbar already or the
// other one is not on this toolbar.
void avToolBarAddButton(AVToolBar bar, AVToolButton button, bool before, AVToolButton other);
// Asks every button of the toolbar for its enabled and marked states now
// and keeps them (avToolButtonGetState).
void avToolBarUpdateButtonStates(AVToolBar bar);

// ---- Buttons --------------------------------------------------------------
// A new button, on no toolbar yet. A separator has no icon and is never
// enabled or run. The icon may be null.
AVToolButton avToolButtonNew(Atom name, AVIcon icon, bool longOnly, bool separator);
// Takes the button off its toolbar; a button on none is left as it is.
void avToolButtonRemove(AVToolButton button);
Atom avToolButtonGetName(AVToolButton button);
AVIcon avToolButtonGetIcon(AVToolButton button);
bool avToolButtonIsSeparator(AVToolButton button);
bool avToolButtonIsLongOnly(AVToolButton button);
// The toolbar the button is on; null when it is on none.
AVToolBar avToolButtonGetToolBar(AVToolButton button);

// How the button shows (icon, label or both): kept as given; the window
// module shows the icon, or the label where there is none. A negative mode
// raises errors::BadParameter.
void avToolButtonSetDisplayMode(AVToolButton button, int mode);
int avToolButtonGetDisplayMode(AVToolButton button);

// A null procedure clears that procedure. Without a compute-enabled
// procedure a button is enabled, without a compute-marked one not marked.
void avToolButtonSetExecuteProc(AVToolButton button, AVExecuteProc proc, void* clientData);
void avToolButtonSetComputeEnabledProc(AVToolButton button, AVComputeEnabledProc proc, void* clientData);
void avToolButtonSetComputeMarkedProc(AVToolButton button, AVComputeMarkedProc proc, void* clientData);
// Whether the button is enabled / marked now: its compute procedure asked.
bool avToolButtonIsEnabled(AVToolButton button);
bool avToolButtonIsMarked(AVToolButton button);
// The states kept by the last avToolBarUpdateButtonStates of its toolbar;
// both false before any.
struct AVToolButtonState {
    bool enabled = false;
    bool marked = false;
};
AVToolButtonState avToolButtonGetState(AVToolButton button);
// Runs the button as a user pressing it: asks whether it is enabled and,
// when it is, runs its execute procedure. Answers whether the procedure ran.
bool avToolButtonExecute(AVToolButton button);

// Help text (UTF-8) and label; the label is copied from the text object and
// comes with the priority that decides which labels show when space is short.
void avToolButtonSetHelpText(AVToolButton button, const std::string& text);
std::string avToolButtonGetHelpText(AVToolButton button);
void avToolButtonSetLabelText(AVToolButton button, TextObj label, int priority);
std::string avToolButtonGetLabelText(AVToolButton button);
int avToolButtonGetLabelPriority(AVToolButton button);

// The flyout menu: it must have no place yet and becomes the button's (a
// button's former flyout menu loses its place). A null menu clears it.
void avToolButtonSetMenu(AVToolButton button, AVMenu menu);
// The flyout menu (not acquired); null when the button has none.
AVMenu avToolButtonGetMenu(AVToolButton button);

} // namespace host
