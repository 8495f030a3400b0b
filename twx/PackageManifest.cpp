/*
 * Turns four package paths into a small XML file and back, accepting what it reads only after
 * checking the disk. Reading parses the file, copies the child texts into the record, then tests
 * that the files exist and where they really lie; the record becomes valid as the last step.
 * Writing builds the whole document in memory and replaces the target in one call, so a refused
 * text never touches the disk. Probes for write access stand beside these and use no manifest
 * file.
 */
#include "twx/PackageManifest.h"

#include "toolkit/UtfSeq.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"
#include "toolkit/files/ReplaceFile.h"
#include "toolkit/xml/XmlDoc.h"
#include "twx/TwxException.h"
#include "twx/TwxFiles.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::twx {

using toolkit::String;
using toolkit::XmlDoc;
using toolkit::XmlElement;

namespace {

// Whether the UTF-8 bytes decode, and every character is one that XML 1.0
// allows in a document: tab, line feed, carriage return, U+0020-U+D7FF,
// U+E000-U+FFFD and U+10000-U+10FFFF. A control character written as a
// reference ("&#1;") would still make the file malformed XML.
bool isXmlText(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        // Must come before decodeValid, which is given no end pointer and so relies on a complete,
        // well-formed sequence at p.
        if (toolkit::utf8::validLength(p, end) == 0)
            return false;
        int length = 0;
        const uint32_t code = toolkit::utf8::decodeValid(p, length);
        // U+FFFE falls between the last two ranges and is refused, while U+FFFD and U+10000 pass.
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
        if (!allowed)
            return false;
        p += length;
    }
    return true;
}

bool isRegularFile(const String& text) {
    struct stat st {};
    return stat(text.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The real path (links resolved), or empty when it cannot be found.
std::string realPathOf(const std::string& path) {
    // With a null buffer realpath allocates the result itself, so it is copied and then freed
    // here.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string text(resolved);
    std::free(resolved);
    return text;
}

// Whether a file that the package holds lies inside the package folder
// (given as its real path): the text is absolute and its real location is
// below that folder.
bool liesInsideFolder(const String& text, const std::string& realFolder) {
    const std::string path = text.toStdString();
    if (path.empty() || path[0] != '/' || realFolder.empty())
        return false;
    const std::string real = realPathOf(path);
    // The closing slash keeps sibling folders apart: for "/a/pkg" the prefix is "/a/pkg/", which
    // "/a/pkg2/x.pdf" does not start with. The root folder already ends in a slash; adding another
    // would match no path. A failed lookup gives an empty real path, which is too short to pass.
    const std::string prefix = realFolder == "/" ? realFolder : realFolder + "/";
    return real.size() > prefix.size() && real.compare(0, prefix.size(), prefix) == 0;
}

bool packagedFileIsTrusted(const String& text, const std::string& realFolder) {
    return text.isEmpty() || liesInsideFolder(text, realFolder);
}

// The text of the element's first child when that child is character
// content; a comment, CDATA section or element gives the empty text.
String contentOf(const XmlElement& element) {
    const XmlElement* first = element.child(0);
    // The cast gives null for another kind of node and for a null pointer, so both end as the
    // empty text.
    const auto* content = dynamic_cast<const XmlDoc::Content*>(first);
    return content ? content->value() : String();
}

// A name that does not occur among the children leaves its field as the caller passed it in, and
// that older text then goes through the same checks.
void storeByName(PackageManifest& record, const XmlElement& element) {
    const String& name = element.name();
    if (name == "archive")
        record.archive = contentOf(element);
    else if (name == "pdf")
        record.pdf = contentOf(element);
    else if (name == "kml")
        record.kml = contentOf(element);
    else if (name == "twx")
        record.twx = contentOf(element);
}

bool namedFilesAreTrusted(const PackageManifest& record, const String& manifestPath) {
    // An empty twx is already refused here, so the empty case that packagedFileIsTrusted lets
    // through below matters only for pdf and kml.
    if (!requiredFileExists(record.archive) || !requiredFileExists(record.twx) ||
        !optionalFileExists(record.pdf) || !optionalFileExists(record.kml))
        return false;
    String folder = toolkit::Path(manifestPath).directory();
    // realpath fails on an empty path, which would refuse every named pdf, kml or twx; "./" makes
    // the current folder the package folder instead.
    if (folder.isEmpty())
        folder = "./";
    const std::string realFolder = realPathOf(folder.toStdString());
    return packagedFileIsTrusted(record.pdf, realFolder) && packagedFileIsTrusted(record.kml, realFolder) &&
           packagedFileIsTrusted(record.twx, realFolder);
}

} // namespace

const String& manifestFileName() {
    static const String name("manifest.kvx");
    return name;
}

bool appendTextElement(XmlElement& parent, const String& name, const String& text) {
    if (name.isEmpty() || !isXmlText(text.toStdString()))
        return false;
    auto* element = new XmlElement(name);
    element->addChild(new XmlDoc::Content(text));
    return parent.addChild(element);
}

bool writePackageManifest(const String& folder, const String& archive, const String& pdf, const String& kml,
                          const String& twx) {
    XmlDoc document;
    document.prolog().version = "1.0";
    document.prolog().encoding = "UTF-8";
    auto* root = new XmlElement("manifest");
    document.setRoot(root);
    // The chain fixes the order of the elements in the file and stops at the first text that is
    // refused.
    if (!appendTextElement(*root, "archive", archive) || !appendTextElement(*root, "pdf", pdf) ||
        !appendTextElement(*root, "kml", kml) || !appendTextElement(*root, "twx", twx))
        return false;
    const std::string text = document.toString().toStdString();
    if (text.empty())
        return false;
    const String target = toolkit::resolvePath(manifestFileName(), folder);
    try {
        toolkit::replaceFileContents(target, text.data(), text.size());
    } catch (const toolkit::FileReplaceError&) {
        return false;
    }
    return true;
}

PackageManifest& readPackageManifest(PackageManifest& record, const String& manifestPath) {
    // Cleared first so that each early return below reports a refusal, even for a record that was
    // valid before.
    record.valid = false;
    XmlDoc document;
    document.loadFile(manifestPath);
    if (document.error())
        return record;
    const XmlElement* root = document.root();
    if (!root || root->name() != "manifest" || root->childCount() != 4)
        return record;
    // The texts are overwritten before they are checked, so a refusal after this loop leaves the
    // new texts beside the old path.
    for (const XmlElement* child : root->children())
        storeByName(record, *child);
    if (!namedFilesAreTrusted(record, manifestPath))
        return record;
    record.path = manifestPath;
    record.valid = true;
    return record;
}

bool PackageManifest::save() const {
    // Only path is tested, not valid: a record whose later read was refused can still be saved to
    // its earlier folder.
    if (path.isEmpty())
        return false;
    return writePackageManifest(toolkit::Path(path).directory(), archive, pdf, kml, twx);
}

bool requiredFileExists(const String& text) {
    return !text.isEmpty() && isRegularFile(text);
}

bool optionalFileExists(const String& text) {
    return text.isEmpty() || isRegularFile(text);
}

bool isFolderWritable(const PackageManifest& manifest) {
    if (manifest.archive.isEmpty() || toolkit::checkAccess(manifest.archive, 2) != 0)
        return false;
    // An empty folder text is refused by canCreateFileIn, not read as the current folder.
    return canCreateFileIn(toolkit::Path(manifest.archive).directory());
}

bool canCreateFileIn(const String& folder) {
    if (folder.isEmpty() || toolkit::checkAccess(folder, 2) != 0)
        return false;
    // mkostemp writes the chosen name over the six X characters, so the text must be modifiable,
    // and unlink afterwards needs that same buffer.
    std::string pattern = toolkit::resolvePath("kvxXXXXXX", folder).toStdString();
    const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // The probe file exists only to show that one can be made.
    unlink(pattern.c_str());
    close(descriptor);
    return true;
}

} // namespace vantorel::twx
