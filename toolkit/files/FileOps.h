#pragma once
// File operations that report failure errno-style: 0 on success (errno set
// to 0), or -1 with errno set to one of ENOENT (no such file or folder),
// EPERM (access denied), EEXIST (already exists) or EINVAL (anything else).
// checkAccess alone also answers EACCES, for a read-only entry.

#include "toolkit/String.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace vantorel::toolkit {

// The system's errno folded onto the four values above.
int mapFileError(int systemErrno);

// mode 0: the entry exists. mode 2: it exists and is not read-only (the
// owner's write bit); with recursive and a folder, every file and then every
// subfolder below it as well. Other modes give EINVAL.
int checkAccess(const String& path, int mode, bool recursive = false);
// Gives the owner write permission when it lacks it.
int clearReadOnly(const String& path);
// Copies the file, replacing an existing target through a temporary file
// in the target's folder and a rename.
int copyFile(const String& from, const String& to);
// Creates the folder; with parents, missing folders above it as well.
int makeDirectories(const String& path, bool parents);
// Removes an empty folder; with recursive, everything in it first.
// Symbolic links are removed, never followed.
int removeDirectoryTree(const String& path, bool recursive);
int removeFile(const String& path);
// fopen with the descriptor closed on exec; null on failure.
FILE* openFile(const String& path, const char* mode);
void closeFile(FILE* stream);
// Appends the whole content of the file to bytes; false when it cannot be
// opened or read (bytes then holds what was read before the failure).
bool readWholeFile(const String& path, std::string& bytes);
// Writes all n bytes to the descriptor, going on after interrupted or
// partial writes; false when a write fails (errno tells why).
bool writeAll(int fd, const char* bytes, size_t n);
// Copies from the descriptor's position to its end into the other one
// (writeAll); false when a read or write fails (errno tells why).
bool copyAll(int from, int to);
// Empties the folder but keeps it; failures are not reported.
bool removeTree(const String& path);

} // namespace vantorel::toolkit
