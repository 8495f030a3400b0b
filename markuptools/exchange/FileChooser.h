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

#include <string>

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
    // The type the chosen file is in, set by a successful show(): the type
    // whose extension the file's name ends in (ASCII case ignored), else
    // the chosen filter. A name typed with another type's extension is
    // written in that type, not in the filter's.
    int chosenType() const { return chosenType_; }

private:
    String path_;
    String directory_;
    String fileName_;
    int filterIndex_ = 0;
    String filters_;
    String title_;
    int filterCount_ = 0;
    int chosenFilter_ = 0;
    int chosenType_ = 0;
};

// The index of the filter of a dialog's filter text ("Description|*.a;*.b|
// Description|*.c") one of whose patterns is "*." and the extension of the
// path's file name, ASCII case ignored; -1 when none is or the name has no
// extension.
int filterOfExtension(const std::string& wildcard, const std::string& path);

} // namespace vantorel::markuptools
