#pragma once
// The one way the system asks the user something in a box: message boxes
// and file or folder dialogs. Every such question is a request handed to an
// answerer; the answerer decides how it is answered (a real window, a test's
// script, a log line). The answerer is one per process: this seam is a shared
// library, so that a program and every module it loads (each of which keeps
// its own copies of our static libraries) ask the same answerer, and a
// program that loads a plug-in can script the plug-in's boxes.
//
// Three answerers, the first installed one wins:
//   1. the scripted answerer (setAnswerer): tests and scripted runs install
//      one to answer and record every question;
//   2. the window answerer (setWindowAnswerer): the module that owns the
//      window toolkit installs one that shows real boxes once windows are
//      available (this library knows no window toolkit);
//   3. the default answerer: shows nothing, writes the question to standard
//      error and answers as a user who dismisses the box would: OK for a box
//      that has only OK, Cancel where there is one, else No; file dialogs
//      are cancelled.
// So a module installing its window answerer never overrides a script's.
//
// Ownership: the caller keeps ownership of the answerers it installs and
// keeps each alive until it is replaced or removed (nullptr), and until no
// question is in flight on it; a module that installed one removes it before
// it is unloaded.
// Threads: installing and asking are safe from any thread (the pointers are
// atomic); whether an answerer may be asked outside the user-interface
// thread is that answerer's own contract (the window answerer's is: no).
// Failure: asking never throws on its own; an answerer's exception passes
// to the asker.

#include <string>
#include <vector>

namespace platform {

enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxAnswer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    std::string caption;  // UTF-8
    std::string text;     // UTF-8, line feeds break lines
    BoxButtons buttons = BoxButtons::Ok;
    BoxIcon icon = BoxIcon::Information;
    // Which button has the focus: 0 the first, 1 the second, 2 the third.
    int defaultButton = 0;
    // The asker's own window object (a wxWindow* in modules on wx), or null
    // for none; answerers that show no window ignore it.
    void* parent = nullptr;
};

enum class FileDialogKind { Open, OpenMultiple, Save, Folder };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;     // UTF-8
    std::string folder;    // where the dialog starts; empty: the current folder
    std::string fileName;  // proposed name (Save) or preselected file
    // Filters as "description|pattern" pairs joined by '|', e.g.
    // "Shapefiles (*.shp)|*.shp|All files (*.*)|*.*"; unused for Folder.
    std::string filter;
    int filterIndex = 0;
    bool mustExist = true;          // Open: only existing files
    bool confirmOverwrite = true;   // Save: ask before replacing a file
    void* parent = nullptr;         // as in MessageBoxRequest
};

struct FileDialogAnswer {
    bool accepted = false;           // false: cancelled
    std::vector<std::string> paths;  // one unless OpenMultiple; empty when cancelled
    int filterIndex = 0;             // the filter chosen
};

class DialogAnswerer {
public:
    virtual ~DialogAnswerer() = default;
    virtual BoxAnswer messageBox(const MessageBoxRequest& request) = 0;
    virtual FileDialogAnswer fileDialog(const FileDialogRequest& request) = 0;
};

// Install the scripted or the window answerer; nullptr removes it. Each
// returns the one it replaces.
DialogAnswerer* setAnswerer(DialogAnswerer* answerer);
DialogAnswerer* setWindowAnswerer(DialogAnswerer* answerer);

// The answerer that is in charge when no scripted one is installed: the
// window answerer, else the default answerer. A scripted answerer that
// answers only some questions hands the others on to it, so that real boxes
// still show. Never null; the reference stays valid while the window
// answerer stays installed.
DialogAnswerer& unscriptedAnswerer();

// Ask the answerer in charge (see above).
BoxAnswer showMessageBox(const MessageBoxRequest& request);
FileDialogAnswer showFileDialog(const FileDialogRequest& request);

// The answer of a user who dismisses the box: what the default answerer
// gives, and what scripted answerers give when they have nothing queued.
BoxAnswer dismissAnswer(BoxButtons buttons);

// Names used in logs and scripts: "OK", "Cancel", "Yes", "No".
const char* boxAnswerName(BoxAnswer answer);

// Installs a scripted answerer for one scope and restores the previous one.
class ScopedAnswerer {
public:
    explicit ScopedAnswerer(DialogAnswerer& answerer) : previous_(setAnswerer(&answerer)) {}
    ~ScopedAnswerer() { setAnswerer(previous_); }
    ScopedAnswerer(const ScopedAnswerer&) = delete;
    ScopedAnswerer& operator=(const ScopedAnswerer&) = delete;

private:
    DialogAnswerer* previous_;
};

} // namespace platform
