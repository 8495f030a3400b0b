#pragma once
// The viewer's file dialog on screen: a GTK file chooser asking for a PDF
// file to open or where to save one, modal over the front view's window
// (avAppBeginModal while it runs). The window module installs it as the
// default chooser of the viewer's commands (host/ViewerCommands.h). Return
// in the save dialog's name field saves, as Save does, even when pressed
// right after the name was typed. Runs a nested loop; user-interface thread
// only. This header includes no GTK.

#include "host/ViewerCommands.h"

#include <optional>
#include <string>

namespace host {

// The path chosen (UTF-8), or nullopt when the person cancelled or windows
// are not available.
std::optional<std::string> gtkChooseFile(const FileRequest& request);
// An error box "File Error", modal over the front view's window, telling
// the person why the file they chose could not be opened or saved; nothing
// without windows.
inline constexpr const char* kFileFailureTitle = "File Error";
void gtkTellFileFailure(const std::string& message);

} // namespace host
