#pragma once
// What the announcement of a received share shows: its comment (the
// description of the markup store it holds), or why it cannot be read. A
// share is a .twz package (a zip archive) or a bare store document (TWX or
// KML).
//
// A package is read as its import reads it: opened as a ZipTwxArchive (the
// same store document, damaged candidates passed over within the same
// bound of bytes read in all, the same bounds of the zip reader and of the
// store's size) and judged by the import's own checks
// (TwxTwzConverter::checkPackage); its store document is a store when a
// store reader takes its root (isStoreRoot: `twx`, `kml` or a prefixed
// `kml` bound to the KML namespace). So what the summary refuses, the
// import refuses, with the same reason. A bare store document may hold no
// more than ZipTwxArchive::kMaxStoreSize bytes, judged from the file's size
// before anything is read; within that, it is measured whole against what
// one import may expand to (TwxImportBound.h), as its import measures it.
//
// Only the store's first kCommentWindow bytes are scanned, element by
// element, with no tree built but that of the store's own values. The
// description lies in the Document's ExtendedData, which the writer puts
// before any folder or markup: the scan ends at the first of them. What is
// not scanned is not judged: a store broken after its description is
// announced with it, and its import says what is wrong. A store that puts
// more than the window before its description is announced with an empty
// comment.
//
// Cost: a store document is read whole (as the import reads it, at most
// kMaxStoreSearchSize bytes with the damaged candidates before it) and
// passed over once by the pull reader to measure its expansion:
// a fraction of a second, so callers on the user-interface thread read on
// a worker (markuptools' PackageReadingWorker).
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
