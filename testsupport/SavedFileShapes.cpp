/*
 * Lays out a file in one of several shapes and later tells whether a replacement kept that shape.
 * makeShapedFile writes the old contents, adds the link or the hard link and records in the
 * ShapedFile what it made, down to the names below the root. The code under test then replaces
 * file.path, and checkReplaced holds the result against that record, gathering each difference
 * into one text. A file the test itself adds below the root between the two calls is therefore
 * reported as left over.
 */
#include "testsupport/SavedFileShapes.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::testing {

namespace {

void require(bool done, const std::string& what) {
    if (!done)
        throw std::runtime_error("cannot lay out the file: " + what);
}

std::string octal(mode_t mode) {
    char text[16];
    std::snprintf(text, sizeof text, "0%o", unsigned(mode));
    return text;
}

mode_t modeOfShape(SavedFileShape shape) { return shape == SavedFileShape::kGroupReadable ? 0640 : 0600; }

} // namespace

std::vector<SavedFileShape> allSavedFileShapes() {
    return {SavedFileShape::kPrivate, SavedFileShape::kGroupReadable, SavedFileShape::kLinkElsewhere,
            SavedFileShape::kRelativeLink, SavedFileShape::kHardLinked};
}

const char* savedFileShapeName(SavedFileShape shape) {
    switch (shape) {
    case SavedFileShape::kPrivate:
        return "a private file (0600)";
    case SavedFileShape::kGroupReadable:
        return "a group-readable file (0640)";
    case SavedFileShape::kLinkElsewhere:
        return "a link to a file in another folder";
    case SavedFileShape::kRelativeLink:
        return "a relative link";
    case SavedFileShape::kHardLinked:
        return "a file with a second hard link";
    }
    return "?";
}

// Folders count as names too: a linked shape in an empty folder gives "maps", "maps/map.pdf",
// "work" and "work/link.pdf".
std::set<std::string> namesBelow(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

ShapedFile makeShapedFile(const TempFolder& folder, SavedFileShape shape, const std::string& oldBytes) {
    ShapedFile file;
    file.shape = shape;
    file.root = folder.path();
    file.mode = modeOfShape(shape);
    const bool linked = shape == SavedFileShape::kLinkElsewhere || shape == SavedFileShape::kRelativeLink;
    file.data = folder.write(linked ? "maps/map.pdf" : "work/map.pdf", oldBytes);
    // chmod is not subject to the umask, so the file has exactly the bits that checkReplaced later
    // compares.
    require(chmod(file.data.c_str(), file.mode) == 0, file.data);
    file.path = file.data;
    if (linked) {
        file.path = folder.pathOf("work/link.pdf");
        // A linked shape has its data under maps, and symlink makes no missing parent folder.
        std::filesystem::create_directories(folder.pathOf("work"));
        // A relative target is resolved from the link's own folder: from work, "../maps/map.pdf"
        // leads to maps/map.pdf below the root.
        const std::string to = shape == SavedFileShape::kRelativeLink ? "../maps/map.pdf" : file.data;
        require(symlink(to.c_str(), file.path.c_str()) == 0, file.path);
    }
    if (shape == SavedFileShape::kHardLinked) {
        file.partner = folder.pathOf("work/partner.pdf");
        require(link(file.data.c_str(), file.partner.c_str()) == 0, file.partner);
    }
    // Taken last, so that the link or the partner is not reported as left over.
    file.entries = namesBelow(file.root);
    return file;
}

std::string checkReplaced(const ShapedFile& file, const std::string& bytes) {
    std::string wrong;
    struct stat st {};
    const bool linked = file.path != file.data;
    // lstat looks at the link itself. A rename onto work/link.pdf would put a plain file there,
    // which stat could not tell from an intact link.
    if (lstat(file.path.c_str(), &st) != 0 || S_ISLNK(st.st_mode) != linked)
        wrong += linked ? " the link is no longer a link;" : " the file is no longer a plain file;";
    if (readFile(file.data) != bytes)
        wrong += " the file (" + file.data + ") does not hold the new contents;";
    // The partner shares the data file's inode; a new file renamed over the data would leave it
    // with the old bytes.
    if (!file.partner.empty() && readFile(file.partner) != bytes)
        wrong += " the second hard link does not see the new contents;";
    // The mask takes off the file type: 0100640 becomes 0640.
    if (stat(file.data.c_str(), &st) != 0 || (st.st_mode & 07777) != file.mode)
        wrong += " the permissions changed to " + octal(st.st_mode & 07777) + ";";
    for (const std::string& name : namesBelow(file.root)) {
        if (!file.entries.count(name))
            wrong += " left " + name + ";";
    }
    return wrong;
}

} // namespace vantorel::testing
