/*
 * Finds the icon folder from the loaded module's own path and turns numbered bitmap files into
 * host icons, with the folder kept in one static string.
 */
#include "pinlore/MarkupIcons.h"

#include "host/Error.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace vantorel::pinlore {

namespace {

std::string& iconFolderSlot() {
    static std::string folder;
    return folder;
}

} // namespace

void setMarkupIconFolder(const std::string& folder) { iconFolderSlot() = folder; }

const std::string& markupIconFolder() { return iconFolderSlot(); }

std::string moduleIconFolder() {
    Dl_info info{};
    // Looking up this function's own address yields the module that contains it, not the host's
    // executable.
    if (!dladdr(reinterpret_cast<void*>(&moduleIconFolder), &info) || !info.dli_fname)
        return std::string();
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    // "/opt/app/pinlore.so" gives "/opt/app/icons"; a path without a slash gives the relative
    // folder "icons".
    return slash == std::string::npos ? std::string("icons") : path.substr(0, slash) + "/icons";
}

host::AVIcon loadMarkupIcon(int id) {
    if (markupIconFolder().empty())
        return host::AVIcon();
    std::ifstream file(markupIconFolder() + "/" + std::to_string(id) + ".bmp", std::ios::binary);
    if (!file)
        return host::AVIcon();
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    try {
        return host::avIconFromBytes(bytes.data(), bytes.size());
    } catch (const host::Error&) {
        // Bytes the host rejects cost the button its picture, not its existence.
        return host::AVIcon();
    }
}

} // namespace vantorel::pinlore
