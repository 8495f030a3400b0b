#pragma once
// The catalogue of stamp pages: every page named in the "Pages" name tree of
// the PDFs in the shared "GeoStamps" folder (below the common data folder)
// and its subfolders. The markup converter finds a stamp here by title,
// label and name, and draws its page with Render.
//
// Building never reports anything: a missing folder, a file that is no
// readable PDF or a host error while one file is read leaves that file's
// stamps out. Host user-interface thread only; the lazy build takes no lock.

#include "host/Cos.h"
#include "toolkit/String.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::acrokit {

// One stamp page.
struct StampCatalogEntry {
    // The stamp PDF's document-information "Title" as raw bytes, up to its
    // first zero byte and at most 1023 bytes; empty when there is none.
    std::string title;
    // The page's name after the first '=', up to the next '=' or the end.
    toolkit::String label;
    // The stamp PDF's full path with forward slashes.
    toolkit::String path;
    // The page's name before the first '=' (may be empty).
    toolkit::String name;
    // Zero-based page number in the PDF.
    int32_t page = 0;
};

using StampCatalog = std::vector<StampCatalogEntry>;

// One "name, page" pair of a name tree, read while one PDF is read.
struct StampNameRecord {
    host::CosObj name;  // the key object
    int32_t index = 0;  // its index in its "Names" array
    int32_t page = -1;  // the host's number of the named page
};

// The process-wide catalogue, built by loadStampCatalog at the first call
// and destroyed at process exit. Files installed later are seen by the next
// process only. Callers read the entries and never change them.
const StampCatalog& getStampCatalog();

// The stamp folder: "GeoStamps" below $VANTOREL_COMMON_DIR, or below the
// installed common data folder when that variable is unset or empty. Read
// at every call.
toolkit::String stampFolder();

// Empties the catalogue, then reads the stamp folder's PDFs and those of its
// subfolders, depth-first.
void loadStampCatalog(StampCatalog& catalog);
void clearStampCatalog(StampCatalog& catalog);

// Reads every file of the folder whose name ends in ".pdf" (any case), in
// name order.
void addStampFolder(const toolkit::String& folder, StampCatalog& catalog);
// For every subfolder in name order: its PDFs, then its own subfolders.
void walkStampSubfolders(const toolkit::String& folder, StampCatalog& catalog);
// Appends the stamps of one PDF; nothing when it cannot be read whole.
void addStampFile(const toolkit::String& path, StampCatalog& catalog);
// Appends the named pages of a name-tree node: through its "Kids" only when
// it has them, else its own "Names" pairs whose key has a text. A kid that
// was read already (it is on the path from the root, or listed elsewhere in
// the tree too), or one deeper than 64 levels, is not read, so that a tree
// referring back to itself ends and one sharing its kids is read once.
// Host errors pass through.
void collectStampNames(host::CosObj node, std::vector<StampNameRecord>& records);
// Appends a copy of the template per record whose name holds a '=' (name
// before it, label after it), by ascending page and, for equal pages, in
// reading order. Sorts the records.
void addStampEntries(const StampCatalogEntry& entryTemplate, std::vector<StampNameRecord>& records,
                     StampCatalog& catalog);

} // namespace vantorel::acrokit
