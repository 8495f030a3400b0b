#pragma once
// What the announcement of a received share shows, read without reading the
// share whole: its comment (the description of the markup store it holds),
// or why it cannot be read. A share is a .twz package (a zip archive; its
// main document chosen as ZipTwxArchive chooses it) or a bare store
// document (TWX or KML).
//
// Bounded whatever the file holds: a package's directory is held to the zip
// reader's bounds; the store document may hold no more than
// ZipTwxArchive::kMaxStoreSize bytes (importing refuses the same), judged
// from the directory or the file's size before anything is read; and only
// its first kCommentWindow bytes are decompressed and scanned, element by
// element, with no tree built but that of the store's own values. The
// description lies in the Document's ExtendedData, which the writer puts
// before any folder or markup: the scan ends at the first of them.
//
// What is not scanned is not judged: a store broken after its description
// is announced with it, and its import says what is wrong. A store that
// puts more than the window before its description is announced with an
// empty comment.
//
// Threads: no state of its own; any thread. Never throws but std::bad_alloc.

#include "toolkit/String.h"

#include <cstddef>

namespace vantorel::twx {

struct PackageSummary {
    // Bytes of a store document scanned for its description at most.
    static constexpr size_t kCommentWindow = size_t(4) << 20;

    bool readable = false;
    // The store's description; empty when it has none (or not in the
    // window), and when the share cannot be read.
    toolkit::String comment;
    // Why the share cannot be read, naming the file; empty when readable.
    toolkit::String failure;
};

// The summary of the share at path.
PackageSummary readPackageSummary(const toolkit::String& path);

} // namespace vantorel::twx
