#pragma once
// How the launcher reads the entries of a package archive: which extracted
// files are attachments, and extracting every entry with no exception.

#include "toolkit/String.h"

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

// Extracts every entry of the archive below folder (ending with '/') and
// appends the full paths of the extracted files in archive order. False
// when the archive cannot be opened or holds no entry, or when any entry
// cannot be extracted: an unreadable entry, a symbolic link, or a name that
// is absolute, has a drive or a ".." component or leads outside the folder.
// Files already written stay; the caller removes the folder.
bool extractAllEntries(const toolkit::String& archive, const toolkit::String& folder,
                       std::vector<std::string>& files, std::vector<std::string>& names);

} // namespace vantorel::ruskel
