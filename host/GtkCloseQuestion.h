#pragma once
// The viewer's question before a document with unsaved changes closes, on
// screen: a GTK message box "Save Changes" over the view's window (while
// that window still shows), asking whether to save the changes to the
// file, with the buttons Save, Don't Save and Cancel. Save is the default:
// it has the focus and Return presses it; Escape and the window manager's
// close answer Cancel. The box takes the keyboard as it shows, so that a
// person can answer with the keys at once. Modal (avAppBeginModal while it
// runs); the window module installs it as the default close asker of the
// viewer's commands (host/ViewerCommands.h). Runs a nested loop;
// user-interface thread only. This header includes no GTK.

#include "host/ViewerCommands.h"

#include <optional>

namespace host {

// The title of the box, by which scripts and tests find it.
inline constexpr const char* kCloseQuestionTitle = "Save Changes";

// The person's answer; nullopt when windows are not available.
std::optional<CloseAnswer> gtkAskAboutChanges(const CloseQuestion& question);

} // namespace host
