/*
 * Works out the name and folder to propose for a document in two passes. The path is first split,
 * with the online prefix deciding whether a folder is kept. If the path or that folder then looks
 * temporary, the desktop and the window title replace what the split gave, while the online flag
 * stays as set.
 */
#include "webkit/DocumentLocation.h"

#include "host/AVDoc.h"
#include "platform/SpecialFolders.h"
#include "toolkit/files/Path.h"

#include <string>

namespace vantorel::webkit {

namespace {

std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && upperAscii(text.substr(0, prefix.size())) == upperAscii(prefix);
}

// The folder (with or without its trailing '/') lies in or below the
// system's temporary folder.
bool isBelowSystemTemp(const std::string& folder) {
    const std::string temp = platform::specialFolderPath(platform::SpecialFolder::Temp);
    // An empty prefix would match every folder in the comparison below, and "/" is no useful one
    // either.
    if (temp.empty() || temp == "/")
        return false;
    // The character after the prefix must be a '/': with "/tmp", the folders "/tmp" and "/tmp/a"
    // match but "/tmpfiles" does not.
    return folder.compare(0, temp.size(), temp) == 0 && (folder.size() == temp.size() || folder[temp.size()] == '/');
}

bool isTemporary(const toolkit::Path& path, const std::string& folder) {
    if (upperAscii(path.extension().toStdString()) == "TMP")
        return true;
    const std::string upper = upperAscii(folder);
    return upper.find("/TEMP") != std::string::npos || upper.find("\\TEMP") != std::string::npos ||
           isBelowSystemTemp(folder);
}

} // namespace

DocumentLocation splitDocumentLocation(const toolkit::String& path, host::AVDoc view) {
    const toolkit::Path file(path);
    DocumentLocation location;
    location.name = file.fileName();
    const std::string name = location.name.toStdString();
    const std::string prefix = host::kOnlineDocumentPrefix;
    if (startsWithIgnoringCase(name, prefix)) {
        location.online = true;
        location.name = toolkit::String(name.substr(prefix.size()));
    } else {
        location.folder = file.directory();
    }
    // An online document has an empty folder here, so only its extension can make it temporary.
    if (!isTemporary(file, location.folder.toStdString()))
        return location;
    const std::string desktop = platform::desktopFolder();
    if (!desktop.empty())
        location.folder = toolkit::String(desktop + "/");
    if (view) {
        std::string title = host::avWindowGetTitle(host::avDocGetWindow(view));
        const size_t cut = title.find(" - ");
        // "Plan.pdf - Viewer" becomes "Plan.pdf"; a title without the separator is used whole.
        if (cut != std::string::npos)
            title.erase(cut);
        location.name = toolkit::String(title);
    }
    return location;
}

} // namespace vantorel::webkit
