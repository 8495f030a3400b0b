#pragma once
// The rules of the peer upload protocol that do not depend on a connection:
// which targets receive uploads, which content types are stored under which
// extension, which File-Name values are plain file names, and what a
// header's value is.
//
// Pure functions of their arguments; safe on any thread.

#include <string>

namespace vantorel::webkit {

// The header names of an upload, matched exactly (case-sensitive).
extern const char* const kUploadContentType;
extern const char* const kUploadContentLength;
extern const char* const kUploadFileName;

// The largest body an upload may have: 256 MiB.
constexpr unsigned long long kMaxUploadBytes = 256ull << 20;

// A header's value without the spaces and tabs around it: they separate
// the value from the name and the line end and are no part of it.
std::string trimmedHeaderValue(const std::string& value);

// True for "/twx/collection" and "/twx/store", compared exactly.
bool isPeerUploadTarget(const std::string& target);

// ".twz" for "application/twz", ".twx" for "application/twx" (the whole
// value, ASCII case ignored); empty for anything else, a value with
// parameters included.
std::string uploadExtension(const std::string& contentType);

// True when the name can be stored as a file directly in the inbox: not
// empty, at most 200 bytes, valid UTF-8 (no overlong forms, surrogates or
// values beyond U+10FFFF), no '/', '\' or control character (below 0x20,
// 0x7f, U+0080 to U+009F), no character that reorders the text shown
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069: a name could
// show another extension than it has), and not starting with '.' (which also
// refuses "." and "..").
bool isPlainUploadName(const std::string& name);

// The bytes a zip archive begins with: a local file header, or the end
// record of an archive without entries.
constexpr size_t kZipSignatureBytes = 4;

// True when the first bytes of a body (at least kZipSignatureBytes of them)
// begin a zip archive; false for fewer bytes, an empty body included.
bool startsLikeZipArchive(const char* bytes, size_t size);

} // namespace vantorel::webkit
