#pragma once
// File helpers of the markup store: whole files read and written, folders
// made, zip entries extracted, and the per-user local data folder.
//
// Names inside packages and stores come from other people's files, so every
// helper that writes "folder + name" goes through safePathBelow first: a
// name is refused when it is absolute, starts with a drive ("C:"), has a
// ".." component, or would reach outside the folder through a symbolic link
// already there; also when it is longer or has more levels than a zip
// entry's name may have (toolkit::ZipBoundsOpts::kMaxNameLength and
// kMaxNameDepth), as each level is a folder to check and make.

#include "toolkit/String.h"
#include "toolkit/zip/ZipBounds.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vantorel::toolkit {
class ZipReader;
struct VersionNumber;
} // namespace vantorel::toolkit

namespace vantorel::twx {

// The whole file in bytes (allocated with new[]) and size; true when every
// byte was read. On failure bytes is null and size 0.
bool readWholeFile(const toolkit::String& path, uint32_t& size, std::unique_ptr<unsigned char[]>& bytes);

// Writes size bytes to path, making its folder when missing. An existing
// file with the same bytes is left untouched; an existing read-only file is
// left as it is and counts as written. An existing file is replaced through
// a temporary file in its folder and a rename, so that a failed write never
// leaves it truncated. False when writing failed.
bool writeFileIfChanged(const toolkit::String& path, const unsigned char* bytes, uint32_t size);

// Makes every missing level of folder, a path that ends with "/"; true when
// the folder exists afterwards (false for a text without the final "/").
bool ensureFolder(const toolkit::String& folder);

// The path of name below folder (which ends with "/"), or the empty text when
// the name is refused (see above). Backslashes in name count as "/", and "."
// and empty components are dropped.
toolkit::String safePathBelow(const toolkit::String& folder, const toolkit::String& name);

// Writes every entry of the reader below folder (a path ending with "/" of an
// existing folder; false otherwise). Entries whose names are refused, and
// entries the reader cannot read, are skipped with a warning on the logger
// "vantorel::twx::extractZipEntries"; they do not end the run. Each entry
// skipped as unreadable (damaged, unsupported) adds the reader's refusal,
// naming the archive and the entry, to unreadable when given. False, with
// nothing written, when the reader refused the archive or one of its
// entries for a size or ratio bound (see ZipReader::boundsRefusal); false
// when a folder cannot be made or a file cannot be written; true otherwise,
// a package without entries included.
bool extractZipEntries(const toolkit::String& folder, toolkit::ZipReader& reader,
                       std::vector<toolkit::ZipRefusal>* unreadable = nullptr);

// Streams the entry at index of the reader into the file at path (whose
// folder exists), never holding the entry whole. A new file is made
// exclusively, so nothing already there is followed; an existing file is
// replaced only once the new one is whole. On failure no partial file is
// left and the refusal says why: the reader's (damaged, bounds), or
// kWriteFailed naming the path and the system's reason (a full disk).
toolkit::ZipRefusal writeZipEntryFile(toolkit::ZipReader& reader, uint32_t index, const toolkit::String& path);

// Form definitions are stored as ".xdp" files: a path whose extension is
// "xml" (any case) and whose file name without extension is longer than 16
// characters loses the last 16 characters of that name and gets ".xdp";
// every other path comes back unchanged.
toolkit::String formFileName(const toolkit::String& path);

// The user's local data folder, then "Vantorel Technologies", the subfolder
// and, unless the version is the zero version, its dotted text; ends with
// "/". Nothing is created. Empty when the local data folder is unknown.
toolkit::String localDataFolder(const toolkit::String& subfolder, const toolkit::VersionNumber& version);

} // namespace vantorel::twx
