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
//
// A person's close (File > Close, and the window module's close box and
// end of session) asks first whether to keep unsaved changes; see
// viewerCloseView below.
// User-interface thread only; nothing is locked.

#include "host/AVDoc.h"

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

// ---- Unsaved changes when a person closes -----------------------------------
// What the person answers when a document with unsaved changes is to close:
// save it first, close it without saving, or keep it open.
enum class CloseAnswer { Save, DontSave, Cancel };
// The question about one view: its file's name (as its window's title
// starts) and the question's text.
struct CloseQuestion {
    AVDoc view;
    std::string fileName;
    std::string text;
};
// Answers the question (Cancel when the person dismissed it), or nullopt
// when nobody is to be asked: the view then closes as driver::close closes
// it, as a program's own close does.
using CloseAsker = std::function<std::optional<CloseAnswer>(const CloseQuestion&)>;
// The program's asker (an empty one removes it); the one asked when the
// program installed none, the window module's dialog (an empty one removes
// it); asks the default one only, nullopt without it.
void viewerSetCloseAsker(CloseAsker asker);
void viewerSetDefaultCloseAsker(CloseAsker asker);
std::optional<CloseAnswer> viewerAskDefaultCloseAsker(const CloseQuestion& question);
// The question's text for a file's name.
std::string closeQuestionText(const std::string& fileName);
// The name of an answer as the transcript prints it: "Save", "Don't Save",
// "Cancel".
const char* closeAnswerName(CloseAnswer answer);

// Closes the view as a person's close does. When its document has unsaved
// changes (DocNeedsSave) and no other open view shows it, the program's
// asker, else the default one, is asked first (when neither is installed,
// or the asker asked nobody, the view closes as driver::close does), and
// the answer is reported ("save question FILE answered ANSWER",
// host/Activity.h):
// - Save: the document is saved to its own file as File > Save does (a
//   temporary file renamed over it), then the view closes; when the save
//   fails, the failure teller tells the person why and the view stays open
//   (without a teller the error propagates, the view open);
// - Don't Save: the view closes, the file left as it is;
// - Cancel: the view stays open.
// Answers whether the view closed. Raises as driver::close does.
bool viewerCloseView(AVDoc view);
// Before the session ends: every open view whose document has unsaved
// changes is closed as viewerCloseView closes it, in the order they were
// opened; the others stay for the caller. Answers false as soon as one
// stays open (cancelled, or its save failed): the session is to go on, and
// the views not asked yet stay open too.
bool viewerCloseUnsavedViews();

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
