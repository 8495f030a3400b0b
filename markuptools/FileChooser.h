#pragma once
// A request for a save-style file dialog: the caller fills in a title, a
// folder and a list of file types, shows the dialog over the front
// document's host window, and reads back the chosen path and type.
//
// File types are kept as text, three lines per type, each ended by a line
// feed: the extension without dot, the description, and "1" for the type to
// preselect or "0" otherwise. show() turns them into the dialog's filter
// pairs "Description (*.ext)|*.ext"; without types the dialog offers only
// "All Files|*.*" (translated).
//
// The dialog is asked through the process's dialog seam (platform/dialogs),
// so a script or a test answers it as it answers any other.
// Lives on the caller's stack for one dialog. User-interface thread only.
// Failure: show() reports Cancel as false and throws nothing of its own.

#include "toolkit/String.h"

namespace vantorel::markuptools {

using toolkit::String;

class FileChooser {
public:
    FileChooser() = default;
    ~FileChooser() = default;
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

    // Appends a type; the texts are taken as they are (UTF-8).
    void addFilter(const String& extension, const String& description, bool isDefault);
    // Appends text to the dialog's message line.
    void setTitle(const String& text);
    // Where the dialog opens; empty: the current folder.
    void setDirectory(const String& folder) { directory_ = folder; }
    // The name the dialog proposes; empty: none.
    void setFileName(const String& name) { fileName_ = name; }

    // Shows the dialog modally. True when the user pressed OK: path() and
    // chosenFilter() then hold the answer. On Cancel both stay as they were.
    bool show();

    // The dialog's filter text show() builds, and the type it preselects
    // (the last type flagged "1", else the index set before). Also sets
    // filterCount().
    String buildWildcard();

    const String& path() const { return path_; }
    const String& directory() const { return directory_; }
    int filterIndex() const { return filterIndex_; }
    const String& filters() const { return filters_; }
    const String& title() const { return title_; }
    // The number of types, set by show().
    int filterCount() const { return filterCount_; }
    // The index of the type the user chose, set by a successful show().
    int chosenFilter() const { return chosenFilter_; }

private:
    String path_;
    String directory_;
    String fileName_;
    int filterIndex_ = 0;
    String filters_;
    String title_;
    int filterCount_ = 0;
    int chosenFilter_ = 0;
};

} // namespace vantorel::markuptools
