#pragma once
// Zip archives written by Python's zipfile for the tests of zip and package
// readers: a real writer, so that names, comments and attributes are laid
// out as other people's tools lay them out. The hostile ones (entries that
// expand a thousandfold, thousands of entries, a directory that claims
// more than is there) stay a few kilobytes on disk.

#include "testsupport/Command.h"

#include <cstdint>
#include <string>

namespace vantorel::testing {

// Runs the Python statements (each line indented by four spaces) with `z`,
// an open zipfile.ZipFile writing path with deflate, and `stat`, `sys`,
// `zipfile` imported; standard error is part of the output.
CommandResult writeZipWithPython(const std::string& path, const std::string& statements);

// Statements that add the entry name holding megabytes MiB of zero bytes,
// written a mebibyte at a time: it deflates about a thousand times smaller.
std::string zeroEntry(const std::string& name, unsigned megabytes);

// Statements that add the entry name holding a TWX store of at least
// megabytes MiB: its description, then a folder of small markups, most of
// them alike, so that it deflates about 85 times (under the readers' ratio
// bound) and stays a few hundred kilobytes per 32 MiB. With broken set the
// document ends unclosed, mid-markup: only a reader that stops after the
// description takes it as sound.
std::string largeStoreEntry(const std::string& name, unsigned megabytes, const std::string& description,
                            bool broken = false);

// Statements that add the entry name holding a TWX store of exactly bytes
// bytes: its description, then comments of padding up to the size (each a
// line of 64 bytes, so that no XML text node grows large), then the end of
// the document. The padding deflates about 25 times, under the readers'
// ratio bound; bytes must leave room for the document's start and end
// (some 300 bytes).
std::string exactStoreEntry(const std::string& name, uint64_t bytes, const std::string& description);

// Statements that add count entries "c00000.twx", "c00001.twx", ... each of
// kibibytes KiB: a sound store document padded with spaces (so each
// deflates to a few hundred bytes). With breakEntryCrcs(path, "c") after
// writing, each is a store candidate found damaged only once it is read
// whole.
std::string storeCandidateEntries(unsigned count, unsigned kibibytes);

// Flips a bit of the CRC of every entry whose name begins with prefix, in
// its directory record and its local header alike, so that the entry opens
// as sound and fails its check only once read to the end.
CommandResult breakEntryCrcs(const std::string& path, const std::string& prefix);

// Statements that add count empty entries named "e0", "e1", ...
std::string emptyEntries(unsigned count);

// Statements that add one-byte entries, each below a chain of up to depth
// folders of its own ("t0/d/d/x", "t1/d/d/x", ...), until their names make
// folders folders in all (the last chain shorter): a forest of folders.
// The levels of a name are parted by the characters of separators in turn:
// a backslash alone spells them t0\d\d\x, a slash and a backslash mix
// both, t0/d\d/x.
std::string folderForest(unsigned folders, unsigned depth, const std::string& separators = "/");

// Rewrites the archive's directory so that every entry whose name begins
// with prefix claims these sizes (the local headers and the data stay as
// they are): an archive whose directory promises more than its file holds.
CommandResult claimEntrySizes(const std::string& path, const std::string& prefix, uint32_t uncompressed,
                              uint32_t compressed);

// Sets the DOS date and time of every entry (directory record and local
// header) to zero, so that archives written at different times compare
// byte for byte. For archives without zip64 records.
CommandResult zeroEntryDates(const std::string& path);

} // namespace vantorel::testing
