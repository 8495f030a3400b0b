#pragma once
// The selector's system files (".wkt", ".prj"): text, one system a line,
// lines starting with "#" are comments. Reading cuts a file into its lines
// (each keeping its line end); saving appends one line and replaces the
// file only once the new content is whole. Any thread.

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::coordsel {

// Files larger than this are not read (they hold no lines).
inline constexpr std::uint32_t kSystemFileSizeLimit = 16u * 1024u * 1024u;

// The lines of a system file, comments dropped, in file order. A line keeps
// its line end ("\n", or "\r\n"); the last line needs none; an empty line
// counts. A byte-order mark at the start is skipped. A file that cannot be
// read, a folder, a file beyond kSystemFileSizeLimit and one holding a NUL
// byte (no text: an image, a program, UTF-16) give no lines.
std::vector<std::string> readSystemFileLines(const std::string& path);

// A line's bytes as text: UTF-8, else each byte as one Latin-1 character.
wxString systemLineText(const std::string& line);

// An Import row for one line of a file with several systems: the line from
// its first "PROJCS" on, else from its first "GEOGCS" on, else empty; the
// line end stays out of it (a list row shows one line).
wxString importRowText(const std::string& line);

// An Import row as the system it names: read (ESRI names and parameters
// turned into OGC ones) and written as one-line WKT; empty when it does not
// parse.
wxString importedSystemText(const wxString& row);

// The one line a system text is saved as: a grid prefix kept, the system
// after it written again as one-line WKT; a text that is no system (such
// as "PDF") as it stands. Either way each line break ("\r\n" counts as one)
// and every other control character becomes a blank, and the blanks
// around the line go.
wxString savedLineOf(const wxString& systemText);

// Appends `line` and a line feed to the file at `path` (created when
// missing), keeping the file's lines; the new content replaces the file
// only once it is whole, so a failure leaves the file as it was. Throws
// std::exception with a text that names the path and the reason.
void appendSystemLine(const std::string& path, const wxString& line);

} // namespace vantorel::coordsel
