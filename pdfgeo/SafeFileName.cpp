/*
 * Cuts a name down to its last path component, then tries numbered variants of it in a folder
 * until one is not taken. uniqueFilePathIn runs safeFileName before it adds the prefix, so
 * separators in the prefix survive while those in the name are gone. No file is created here.
 */
#include "pdfgeo/SafeFileName.h"

#include "toolkit/files/Path.h"

#include <string>
#include <sys/stat.h>

namespace vantorel::pdflkit {

namespace {

constexpr int kMaxUniqueTries = 10000;

// lstat, so that a dangling symbolic link counts as taken and is never
// written through.
bool entryExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// "name.ext" with " (n)" before the extension; a leading dot is part of the
// name, not an extension.
std::string numberedName(const std::string& name, int number) {
    const std::string suffix = " (" + std::to_string(number) + ")";
    const std::size_t dot = name.rfind('.');
    // For number 2, "a.tar.gz" becomes "a.tar (2).gz", while "README" and ".profile" get the
    // suffix at the end.
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace

toolkit::String safeFileName(const toolkit::String& untrusted) {
    std::string name = untrusted.toStdString();
    // Tested before the cut, so a zero byte in a folder part that would be dropped also refuses
    // the name.
    if (name.find('\0') != std::string::npos)
        return toolkit::String();
    for (char& c : name)
        if (c == '\\')
            c = '/';
    const std::size_t slash = name.rfind('/');
    // A name ending in a separator, such as "a/b/", becomes empty here and is refused below.
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.empty() || name == "." || name == "..")
        return toolkit::String();
    return toolkit::String(name);
}

toolkit::String uniqueFilePathIn(const toolkit::String& folder, const toolkit::String& prefix,
                                 const toolkit::String& untrusted) {
    const toolkit::String safe = safeFileName(untrusted);
    if (safe.isEmpty())
        return toolkit::String();
    const std::string name = (prefix + safe).toStdString();
    // Number 1 stands for the plain name, so the last suffix tried is " (10000)".
    for (int number = 1; number <= kMaxUniqueTries; ++number) {
        const std::string candidate = number == 1 ? name : numberedName(name, number);
        const toolkit::Path path = toolkit::Path::join(folder, toolkit::String(candidate));
        if (!entryExists(path.text().toStdString()))
            return path.text();
    }
    return toolkit::String();
}

} // namespace vantorel::pdflkit
