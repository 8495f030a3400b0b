/*
 * Collects file types as text, turns them into a dialog filter string and asks for a path to save
 * to. addFilter appends three lines per type, buildWildcard parses them back into
 * "description|pattern" pairs, and show() runs the dialog and stores the answer. filterOfExtension
 * reads the same pair format in the other direction, from a file name to a filter index, and
 * therefore works on any filter text of that form.
 */
#include "markuptools/exchange/FileChooser.h"

#include "guikit/HostWindowGuards.h"
#include "host/AVDoc.h"
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/Dialogs.h"
#include "toolkit/Translate.h"

#include <string>
#include <vector>

namespace vantorel::markuptools {

namespace {

// Keeps only lines closed by a line feed: "pdf\nPDF File\n1" gives two lines, hence no complete
// type.
std::vector<std::string> chooserLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (std::string::size_type end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Unlike chooserLines this keeps the last part even when it is empty, so the result has at least
// one element.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Changes A to Z only and leaves the bytes of UTF-8 characters alone, whatever the locale.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

} // namespace

// The folder is cut off first, so the dot in "/maps.v2/area" is not taken for the start of an
// extension.
int filterOfExtension(const std::string& wildcard, const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string::size_type dot = name.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return -1;
    const std::string wanted = "*." + lowerAscii(name.substr(dot + 1));
    // Descriptions and pattern lists alternate.
    const std::vector<std::string> parts = splitAt(wildcard, '|');
    // Patterns are the odd parts, so part / 2 is the filter index: in "A|*.a|B|*.b;*.c" the path
    // "x.C" matches in part 3 and gives 1. Patterns are compared as whole texts; "*.*" does not
    // match "x.pdf", and a blank after a semicolon would prevent a match.
    for (size_t part = 1; part < parts.size(); part += 2)
        for (const std::string& pattern : splitAt(parts[part], ';'))
            if (lowerAscii(pattern) == wanted)
                return int(part / 2);
    return -1;
}

void FileChooser::addFilter(const String& extension, const String& description, bool isDefault) {
    // The texts must hold no line feed, which would shift the groups of three lines, and no "|",
    // which would shift the pairs of the finished filter.
    filters_ += extension;
    filters_ += "\n";
    filters_ += description;
    filters_ += isDefault ? "\n1\n" : "\n0\n";
}

void FileChooser::setTitle(const String& text) { title_ += text; }

String FileChooser::buildWildcard() {
    // Three lines per type; a trailing part without its line feed is no type.
    const std::vector<std::string> lines = chooserLines(filters_.toStdString());
    filterCount_ = int(lines.size() / 3);
    if (filterCount_ == 0)
        return String(toolkit::translate("All Files|*.*"));
    String wildcard;
    for (int type = 0; type < filterCount_; ++type) {
        const std::string& extension = lines[size_t(type) * 3];
        const std::string& description = lines[size_t(type) * 3 + 1];
        const std::string pattern = "*." + extension;
        // For ("pdf", "PDF File") the pair becomes "PDF File (*.pdf)|*.pdf".
        wildcard += String::format("%s%s%s%s", description.c_str(), " (", pattern.c_str(), ")");
        if (lines[size_t(type) * 3 + 2] == "1")
            filterIndex_ = type;
        wildcard += "|";
        wildcard += pattern.c_str();
        wildcard += "|";
    }
    // Drops the separator after the last pair, which would otherwise start another, empty entry.
    // At least one type was written, so there is a character to cut.
    wildcard.truncate(wildcard.length() - 1);
    return wildcard;
}

bool FileChooser::show() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    // Must come before filterIndex_ is read, since buildWildcard sets it from the type flagged
    // "1".
    request.filter = buildWildcard().toStdString();
    request.filterIndex = filterIndex_;
    request.title = title_.toStdString();
    request.folder = directory_.toStdString();
    request.fileName = fileName_.toStdString();
    request.confirmOverwrite = true;
    request.mustExist = false;
    // The front document's host window takes no input while the dialog runs
    // and is enabled again however the dialog ends.
    const guikit::DisabledHostWindow disabledHost(libacro::hostWindowForDoc(host::avAppGetActiveDoc()));
    request.parent = disabledHost.wrapper();
    const platform::FileDialogAnswer answer = libacro::runModalFileDialog(request);
    if (!answer.accepted || answer.paths.empty())
        return false;
    path_ = String(answer.paths.front());
    chosenFilter_ = answer.filterIndex;
    // With the filters pdf (0) and kml (1), "a.kml" saved under filter 0 gives type 1, while
    // "a.txt" matches none and keeps type 0.
    const int named = filterOfExtension(request.filter, answer.paths.front());
    chosenType_ = named >= 0 ? named : chosenFilter_;
    return true;
}

} // namespace vantorel::markuptools
