#pragma once
// Internal to the host: how avAppInitialize starts host/AVMenu.h and
// host/AVToolbar.h afresh, how the driver queues popup answers, and how a
// tool button holds its flyout menu, and the procedures items and buttons
// share.

#include "host/AVMenu.h"
#include "host/AVToolbar.h"

#include <functional>
#include <optional>
#include <string>

namespace host::detail {

// The three procedures of a menu item or a tool button, with their client
// data. A separator is never enabled, marked or run.
struct CommandProcs {
    AVExecuteProc execute = nullptr;
    void* executeData = nullptr;
    AVComputeEnabledProc enabled = nullptr;
    void* enabledData = nullptr;
    AVComputeMarkedProc marked = nullptr;
    void* markedData = nullptr;

    void setExecute(AVExecuteProc proc, void* clientData) {
        execute = proc;
        executeData = clientData;
    }
    void setEnabled(AVComputeEnabledProc proc, void* clientData) {
        enabled = proc;
        enabledData = clientData;
    }
    void setMarked(AVComputeMarkedProc proc, void* clientData) {
        marked = proc;
        markedData = clientData;
    }

    // Enabled unless a separator or its procedure says no.
    bool isEnabled(bool separator) const { return !separator && (!enabled || enabled(enabledData)); }
    // Marked only when its procedure says so.
    bool isMarked(bool separator) const { return !separator && marked && marked(markedData); }
    // Asks compute-enabled first; true when the procedure ran. The
    // procedure is copied first: it may change or remove its own command.
    bool run(bool separator) const {
        return isEnabled(separator) && runAsked();
    }
    // Runs the execute procedure, compute-enabled asked already; true when
    // there is one.
    bool runAsked() const {
        if (!execute)
            return false;
        const AVExecuteProc proc = execute;
        void* const data = executeData;
        proc(data);
        return true;
    }
};

// Runs a menu item or tool button as chosen by a user, reporting the run or
// the refusal as "<kind> <name>" or "<kind> <name> disabled"
// (host/Activity.h). The procedures are copied: running may change them.
bool runCommand(const CommandProcs& procs, bool separator, const char* kind, const std::string& name);

// Whether any of the procedures lies in the module loaded at moduleBase.
bool commandInModule(const CommandProcs& procs, const void* moduleBase);

// Counts a change of what the menubar, a flyout menu or a toolbar holds
// (avAppMenusRevision) and tells the listener.
void noteMenusChanged();

// A title as shown: single "&" marks dropped, "&&" shown as "&".
std::string shownMenuTitle(const std::string& title);

// Whether the item or button has a compute-marked procedure: one that has
// shows as a check item or toggle button.
bool menuItemIsMarkable(AVMenuItem item);
bool toolButtonIsMarkable(AVToolButton button);

// Forgets every menu, item, icon and queued answer and makes the standard
// menubar.
void resetMenus();
// Forgets every toolbar, button and registered position.
void resetToolBars();
// Queues the title the next popup menu answers; nullopt: it answers none.
void queuePopupAnswer(std::optional<std::string> title);
// Whether a person answers a popup that has no answer queued (host/Driver.h,
// setPopupPersonCheck); an empty check: nobody does.
void setPopupPersonCheck(std::function<bool()> personAnswers);
// Shows a popup menu to the person and waits for their choice: the item
// chosen, or null when they dismissed the menu. The window module installs
// one while windows are on screen; null removes it.
using PopupPresenter = AVMenuItem (*)(AVMenu menu);
void setPopupPresenter(PopupPresenter presenter);

// A flyout menu placed on a tool button (the owner's identity); raises
// errors::BadParameter when the menu already has a place.
void placeMenuOnButton(AVMenu menu, const void* button);
// Whether the menu is live and placed on that button.
bool menuIsOnButton(AVMenu menu, const void* button);

} // namespace host::detail
