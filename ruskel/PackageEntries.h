#pragma once
// How the launcher reads the entries of a package archive: which extracted
// files are attachments, and extracting every entry with no exception.

#include "toolkit/String.h"
#include "toolkit/zip/ZipBounds.h"

#include <string>
#include <vector>

namespace vantorel::ruskel {

// 36 characters, '-' at 8, 13, 18 and 23, hexadecimal digits (either case)
// elsewhere.
bool isUuidText(const std::string& text);

// The extracted file counts as an attachment: its base name is a UUID text
// or "TWXUUID-" (any case) and a UUID text, or its path contains
// "attachments" (with case). entryName is the archive name of the file.
bool isAttachmentEntry(const std::string& entryName);

// What the archive's directory alone tells against unpacking it, judged
// before anything is written: the archive cannot be opened or holds no
// entry, it is past a bound of the zip reader (entry count, total size,
// each entry's size and expansion, name length and depth, and the folders
// all names together make; see toolkit/zip/ZipBounds.h), or an entry is a
// symbolic link. An empty refusal when none of these holds.
toolkit::ZipRefusal listingRefusal(const toolkit::String& archive);

// Extracts every entry of the archive below folder (ending with '/') and
// appends the full paths of the extracted files in archive order. Entries
// are streamed to their files, never held whole; the archive's listing is
// judged first (listingRefusal), before anything is written.
// An empty refusal on success. Otherwise why, naming the archive and the
// entry: the listing's refusal, an unreadable or damaged entry, a name that
// is absolute,
// has a drive or a ".." component or leads outside the folder
// (kUnsafeName), or a file that cannot be written (kWriteFailed, with its
// path). A file written in part is removed; files already written stay:
// the caller removes the folder.
toolkit::ZipRefusal extractAllEntries(const toolkit::String& archive, const toolkit::String& folder,
                                      std::vector<std::string>& files, std::vector<std::string>& names);

} // namespace vantorel::ruskel
