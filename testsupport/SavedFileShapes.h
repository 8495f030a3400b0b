#pragma once
// Files as users keep them, for tests of code that replaces a file with new
// contents: private or group-readable permissions, a symbolic link (to a
// file in another folder, absolute or relative), a file with a second hard
// link. Each shape is laid out in a folder of its own; after the
// replacement, checkReplaced tells what the replacement broke.

#include "testsupport/TempFolder.h"

#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantorel::testing {

enum class SavedFileShape { kPrivate, kGroupReadable, kLinkElsewhere, kRelativeLink, kHardLinked };

// Every shape, for a table of cases.
std::vector<SavedFileShape> allSavedFileShapes();
const char* savedFileShapeName(SavedFileShape shape);

struct ShapedFile {
    SavedFileShape shape;
    std::string root;     // the folder everything lies below
    std::string path;     // what the code under test is to replace
    std::string data;     // the file that holds the contents (a link's target)
    std::string partner;  // the second hard link; empty for other shapes
    mode_t mode = 0;      // the data file's permission bits
    std::set<std::string> entries;  // every name below root, relative
};

// Lays out the shape below folder with the bytes as the old contents;
// throws std::runtime_error when it cannot.
ShapedFile makeShapedFile(const TempFolder& folder, SavedFileShape shape, const std::string& oldBytes);

// Empty when the file now holds bytes as it should: a link still a link
// whose target holds them, the partner of a hard link too, permissions as
// before, and no other name below the root (no temporary left). Otherwise
// what is wrong, for the test's message.
std::string checkReplaced(const ShapedFile& file, const std::string& bytes);

// Every name below the folder, relative to it (links not followed).
std::set<std::string> namesBelow(const std::string& folder);

} // namespace vantorel::testing
