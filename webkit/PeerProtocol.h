#pragma once
// The rules of the peer upload protocol that do not depend on a connection:
// which targets receive uploads, which content types are stored under which
// extension, and which File-Name values are plain file names.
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

// True for "/twx/collection" and "/twx/store", compared exactly.
bool isPeerUploadTarget(const std::string& target);

// ".twz" for "application/twz", ".twx" for "application/twx" (the whole
// value, ASCII case ignored); empty for anything else, a value with
// parameters included.
std::string uploadExtension(const std::string& contentType);

// True when the name can be stored as a file directly in the inbox: not
// empty, at most 200 bytes, no '/', '\' or control byte (below 0x20, or
// 0x7f), and not starting with '.' (which also refuses "." and "..").
bool isPlainUploadName(const std::string& name);

} // namespace vantorel::webkit
