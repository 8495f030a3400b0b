#pragma once
// The file names and files of the markup editor's Attachments page, apart
// from its window so that they can be tested alone.
//
// Attachment names and links come from other people's markup packages: they
// are untrusted. Every name the page writes a file under goes through
// safeAttachmentFileName or linkShortcutName, which keep it a plain file
// name inside the folder the caller chose (never a path, never "." or
// ".."). Shortcut files never hold a control character of a link, so a link
// cannot add lines to the shortcut.
//
// Failures are reported as stated per function; nothing throws.
// Threads: the user-interface thread for confirmOverwrite (it asks through
// the dialog seam); the others are pure or touch only the named file.

#include "toolkit/String.h"

class wxString;
class wxWindow;

namespace vantorel::markuptools {

// The longest file name or path the page writes, in characters.
inline constexpr unsigned kMaxPathLength = 260;

// text's last 260 characters, with each of  " * / : < > ? \ |  replaced by
// an underscore.
toolkit::String sanitizeFileName(const toolkit::String& text);

// Writes the two lines "[InternetShortcut]" and "URL=" + link, each ended by
// a line feed, into a new file at path (replacing one that is there). The
// link's control characters are left out. False when the file cannot be
// opened or written (the page does not report it).
bool writeInternetShortcut(const toolkit::String& path, const toolkit::String& link);

// True when nothing exists at path. Otherwise asks, over parent and under
// caption, "The file '<path>' already exists. Do you want to overwrite it?"
// with Yes and No (No the default) while the host runs it modally; true only
// for Yes.
bool confirmOverwrite(const toolkit::String& path, wxWindow* parent, const wxString& caption);

// The file name for an attachment's name: its last path component made safe
// (pdflkit::safeFileName) and then sanitizeFileName; "attachment-<position>"
// when the name has no usable last component ("", ".", "..", "../",
// a zero byte).
toolkit::String safeAttachmentFileName(const toolkit::String& name, unsigned position);

// The file an attachment is written to for opening, inside the temporary
// folder: safeAttachmentFileName, and when that has no extension, "." and
// "txt" for a text note, else the extension of the resource's location.
// (Unnamed text notes are written under the editors' note counter instead.)
toolkit::String openedAttachmentFileName(const toolkit::String& name, unsigned position, bool textNote,
                                         const toolkit::String& location);

// The file an attachment is saved under by Save All: an unnamed text note
// gives "PinloreNote-<position>.txt"; any other gives safeAttachmentFileName,
// with ".txt" added for a text note without an extension.
toolkit::String savedAttachmentFileName(const toolkit::String& name, unsigned position, bool textNote);

// The path in folder of the shortcut file for link: sanitizeFileName(link),
// ".url" added unless it ends so (in any case); when the path would be
// longer than 260 characters, the name loses that excess from its front.
toolkit::String linkShortcutPath(const toolkit::String& folder, const toolkit::String& link);

// Links that name a web page or a mail address ("http://", "https://",
// "mailto:", in any case) open without a question; any other text could name
// a local program or file.
bool opensWithoutQuestion(const toolkit::String& link);

} // namespace vantorel::markuptools
