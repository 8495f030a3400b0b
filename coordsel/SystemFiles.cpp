#include "coordsel/SystemFiles.h"

#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSysGdal.h"
#include "toolkit/Exception.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/MemFile.h"
#include "toolkit/files/ReplaceFile.h"
#include "toolkit/files/Splitter.h"

#include <ogr_spatialref.h>
#include <sys/stat.h>
#include <wx/convauto.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vantorel::coordsel {

namespace {

// A text file holds no NUL byte; a file that does (an image, a program, a
// UTF-16 text) is not read as lines.
bool looksLikeText(const char* bytes, std::size_t size) {
    return std::memchr(bytes, '\0', size) == nullptr;
}

std::string withoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// Whether a character breaks a line or controls a terminal: C0 and C1
// controls, DEL, and Unicode's line and paragraph separators.
bool isControlCharacter(wxUniChar c) {
    const wxUniChar::value_type code = c.GetValue();
    return code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029;
}

// The text with a blank for each control character.
wxString withoutControlCharacters(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    for (const wxUniChar c : text)
        out += isControlCharacter(c) ? wxUniChar(' ') : c;
    return out;
}

[[noreturn]] void failToSave(const std::string& path, const std::string& reason) {
    throw std::runtime_error("The file \"" + path + "\" cannot be saved: " + reason);
}

// The text of an existing system file, its encoding detected from its
// byte-order mark or its bytes; empty for a file that does not exist.
wxString existingFileText(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return wxString();
        failToSave(path, std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode))
        failToSave(path, "it is a folder");
    std::string bytes;
    errno = 0;
    if (!toolkit::readWholeFile(toolkit::String(path), bytes))
        failToSave(path, errno ? std::strerror(errno) : "it cannot be read");
    if (bytes.empty())
        return wxString();
    const wxString text(bytes.data(), wxConvAuto(), bytes.size());
    if (text.empty())
        failToSave(path, "its text cannot be read");
    return text;
}

} // namespace

// A line from another system that is no UTF-8 still shows what it holds.
wxString systemLineText(const std::string& line) {
    const wxString text = wxString::FromUTF8(line.data(), line.size());
    if (!text.empty() || line.empty())
        return text;
    return wxString(line.data(), wxConvISO8859_1, line.size());
}

std::vector<std::string> readSystemFileLines(const std::string& path) {
    std::vector<std::string> lines;
    const toolkit::MemFile file(toolkit::String(path), kSystemFileSizeLimit);
    if (!file.data())
        return lines;
    const char* bytes = reinterpret_cast<const char*>(file.data());
    if (!looksLikeText(bytes, file.size()))
        return lines;
    toolkit::Splitter splitter('\n', false, toolkit::String());
    splitter.setText(false, bytes, static_cast<unsigned>(file.size()));
    const char* start = nullptr;
    unsigned length = 0;
    while (splitter.next(start, length)) {
        if (length > 0 && start[0] == '#')
            continue;
        lines.emplace_back(start, length);
    }
    return lines;
}

wxString importRowText(const std::string& line) {
    std::string::size_type at = line.find("PROJCS");
    if (at == std::string::npos)
        at = line.find("GEOGCS");
    if (at == std::string::npos)
        return wxString();
    // A list row shows one line: the line end stays out of it.
    return systemLineText(withoutLineEnd(line.substr(at)));
}

wxString importedSystemText(const wxString& row) {
    OGRSpatialReference srs;
    const geokit::QuietGdal quiet;
    // GDAL recognises ESRI's names and parameters as it reads and writes
    // the system with OGC's.
    if (!readSystemText(srs, row.utf8_string()))
        return wxString();
    return toWkt(srs);
}

wxString savedLineOf(const wxString& systemText) {
    const std::string text = systemText.utf8_string();
    OGRSpatialReference srs;
    bool read = false;
    {
        const geokit::QuietGdal quiet;
        read = readSystemText(srs, systemTextOf(text));
    }
    const wxString oneLine = read ? toWkt(srs) : wxString();
    // GDAL's WKT may carry parts of the text as they stand (the PROJ string
    // of a system WKT 1 has no words for), line ends included.
    wxString line = oneLine.empty() ? systemText : wxString::FromUTF8(gridPrefixOf(text)) + oneLine;
    line.Replace("\r\n", " ");
    line = withoutControlCharacters(line);
    return line.Trim(true).Trim(false);
}

void appendSystemLine(const std::string& path, const wxString& line) {
    wxString content = existingFileText(path);
    // wx's text file would glue the new line to a last line without an end.
    if (!content.empty() && !content.EndsWith("\n") && !content.EndsWith("\r"))
        content += '\n';
    content += line;
    content += '\n';
    const std::string bytes = content.utf8_string();
    try {
        toolkit::replaceFileContents(toolkit::String(path), bytes.data(), bytes.size());
    } catch (const common::Exception& failure) {
        // The helper's text already names the file and the system's reason.
        throw std::runtime_error(failure.what());
    }
}

} // namespace vantorel::coordsel
