#pragma once
// The viewer's own commands, as a person gives them through the File and
// View menus and the viewer's toolbar: open a file (asking which), save,
// save as (asking where), close the front view, go to the previous or next
// page, zoom in or out, and choose a tool (the default "Hand" or one of the
// annotation tools, host/AnnotTools.h). Each goes through host/Driver.h, as
// the runner's commands do, so the same notifications are raised. A page
// change or a zoom then draws the front view at once (avPageViewDrawNow),
// so that the drawing procedures' marks show on the new view.
//
// avAppInitialize gives the menubar's File items ("Open", "Save", "SaveAs",
// "Close") these procedures and appends the View items "PrevPage",
// "NextPage", "ZoomIn" and "ZoomOut" after "Toolbars". The viewer's toolbar
// is not part of the toolbar model (host/AVToolbar.h): the window module
// shows it from viewerToolBarCommands.
//
// Files are asked for through a seam: the chooser installed by the program
// (a script answers from its queue), else the default one (the window
// module's file dialog), else none, and the request counts as cancelled.
// Errors of the driver (a file that cannot be read) propagate to the caller,
// but for a file a person chose, which the failure teller tells them of.
// User-interface thread only; nothing is locked.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What the viewer asks a file for: a PDF to open, or where to save one.
struct FileRequest {
    bool save = false;
    std::string title;
};
// Answers the path chosen (UTF-8), or nullopt when the person cancelled.
using FileChooser = std::function<std::optional<std::string>(const FileRequest&)>;

// The program's chooser (an empty one removes it).
void viewerSetFileChooser(FileChooser chooser);
// The chooser asked when the program installed none (an empty one removes it).
void viewerSetDefaultFileChooser(FileChooser chooser);
// Asks the program's chooser, else the default one; nullopt without either.
std::optional<std::string> viewerChooseFile(const FileRequest& request);
// Asks the default chooser only: for a program's chooser that has no answer
// of its own while a person has the session.
std::optional<std::string> viewerAskDefaultFileChooser(const FileRequest& request);

// Tells the person that the file they chose in the default chooser could not
// be opened or saved (the window module's message box): the text names the
// file and the cause. Without a teller, and for a file the program's chooser
// answered, the error propagates to the caller instead.
using FailureTeller = std::function<void(const std::string& message)>;
void viewerSetDefaultFailureTeller(FailureTeller teller);

// One command: its name (the menu item's or tool button's), its title with
// its "&" mnemonic, a theme icon name, the tip, its procedures, and whether
// it is a tool (shown as a toggle, marked while that tool is active).
struct ViewerCommand {
    std::string name;
    std::string title;
    std::string iconName;
    std::string tip;
    void (*execute)() = nullptr;
    bool (*enabled)() = nullptr;
    bool (*marked)() = nullptr;  // null: never marked
};

// The viewer's toolbar: its name and title, and its commands in order; a
// command with an empty name is a separator.
constexpr const char* ViewerToolBarName = "Viewer";
constexpr const char* ViewerToolBarTitle = "Viewer";
const std::vector<ViewerCommand>& viewerToolBarCommands();
// The command of that name (the menus' and the toolbar's); null when none.
const ViewerCommand* viewerCommand(const std::string& name);

namespace detail {
// Gives the standard menubar's items their procedures and adds the View
// items; run by avAppInitialize after the menus were made afresh.
void attachViewerCommands();
} // namespace detail

} // namespace host
