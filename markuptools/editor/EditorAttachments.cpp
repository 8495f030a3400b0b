/*
 * Works out file names for a markup's attachments and links, writes links as shortcut files and
 * decides which links need a question first. Attachment names pass through safeAttachmentFileName
 * and links through linkShortcutPath, and both end in sanitizeFileName, so a change there reaches
 * every name built here. The naming functions do not touch the disk; confirmOverwrite is meant to
 * run before a file is written, because writeInternetShortcut replaces what it finds.
 */
#include "markuptools/editor/EditorAttachments.h"

#include "libacro/WindowHelpers.h"
#include "pdfgeo/SafeFileName.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"

#include <wx/intl.h>
#include <wx/string.h>

#include <cstdio>
#include <cstring>

namespace vantorel::markuptools {

using toolkit::String;

namespace {

// Characters no file name may hold on the desktops the shortcuts travel to.
constexpr const char* kForbiddenInFileNames = "\"*/:<>?\\|";

bool isControlCharacter(uint32_t c) { return c < 0x20 || c == 0x7F; }

String withExtensionWhenMissing(const String& fileName, const String& extension) {
    if (!toolkit::Path(fileName).extension().isEmpty())
        return fileName;
    return fileName + "." + extension;
}

} // namespace

String sanitizeFileName(const String& text) {
    // The end of the text is kept because the extension sits there: of 300 characters the first 40
    // go.
    const unsigned length = text.length();
    const String kept = length > kMaxPathLength ? text.substring(length - kMaxPathLength) : text;
    std::string bytes = kept.toStdString();
    // Going byte by byte leaves UTF-8 text whole, since the bytes of a multi-byte character are
    // 0x80 or above and the forbidden ones are ASCII. The zero byte is tested first because strchr
    // would match it against the list's own terminator.
    for (char& c : bytes)
        if (c != '\0' && std::strchr(kForbiddenInFileNames, c))
            c = '_';
    return String(bytes);
}

bool writeInternetShortcut(const String& path, const String& link) {
    // A line break in the link would start lines of its own in the file.
    String oneLine;
    for (unsigned i = 0, n = link.length(); i < n; ++i)
        if (!isControlCharacter(link.charAt(i)))
            oneLine += link.substring(i, 1);
    FILE* file = toolkit::openFile(path, "wb");
    if (!file)
        return false;
    const bool written = std::fprintf(file, "[InternetShortcut]\nURL=%s\n", oneLine.c_str()) >= 0;
    // Buffered text may reach the disk only at fclose, so a full disk can show up here first. The
    // file is closed even after a failed fprintf, which is why the two results are combined
    // afterwards.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool confirmOverwrite(const String& path, wxWindow* parent, const wxString& caption) {
    if (toolkit::checkAccess(path, 0) != 0)
        return true;
    platform::MessageBoxRequest request;
    request.caption = caption.utf8_string();
    request.text = wxString::Format(_("The file '%s' already exists. Do you want to overwrite it?"),
                                    wxString::FromUTF8(path.c_str()))
                       .utf8_string();
    request.buttons = platform::BoxButtons::YesNo;
    request.icon = platform::BoxIcon::Question;
    request.defaultButton = 1;
    request.parent = parent;
    return libacro::runModalMessageBox(request) == platform::BoxAnswer::Yes;
}

String safeAttachmentFileName(const String& name, unsigned position) {
    const String lastComponent = pdflkit::safeFileName(name);
    if (lastComponent.isEmpty())
        return String::format("attachment-%u", position);
    return sanitizeFileName(lastComponent);
}

String openedAttachmentFileName(const String& name, unsigned position, bool textNote, const String& location) {
    const String fileName = safeAttachmentFileName(name, position);
    return withExtensionWhenMissing(fileName, textNote ? String("txt") : toolkit::Path(location).extension());
}

String savedAttachmentFileName(const String& name, unsigned position, bool textNote) {
    // This looks at the raw name, because safeAttachmentFileName would already have turned an
    // empty one into "attachment-3" for position 3.
    if (textNote && name.isEmpty())
        return String::format("PinloreNote-%u.txt", position);
    const String fileName = safeAttachmentFileName(name, position);
    return textNote ? withExtensionWhenMissing(fileName, "txt") : fileName;
}

String linkShortcutPath(const String& folder, const String& link) {
    String name = sanitizeFileName(link);
    if (!name.endsWith(".url", true))
        name += ".url";
    String path = toolkit::resolvePath(name, folder);
    const unsigned length = path.length();
    // Cutting from the front keeps the ".url" ending: a path of 300 characters has an excess of
    // 40, so the name loses its first 40 characters and the path is built again.
    if (length > kMaxPathLength) {
        const unsigned excess = length - kMaxPathLength;
        name = excess < name.length() ? name.substring(excess) : String();
        path = toolkit::resolvePath(name, folder);
    }
    return path;
}

bool opensWithoutQuestion(const String& link) {
    return link.startsWith("http://", true) || link.startsWith("https://", true) || link.startsWith("mailto:", true);
}

} // namespace vantorel::markuptools
