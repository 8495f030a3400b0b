#pragma once
// Whether the host reader runs in Protected Mode, which blocks some of the
// collaboration features (starting programs, sending mail): messages about
// their failures name it.
//
// Thread: any; it reads the registry without changing it. Failure: an
// unreadable registry leaves the answer at its default.

namespace vantorel::webkit {

// The registry key (below HKEY_CURRENT_USER) of the reader's privileged
// settings, with "%d" for the host's major version.
inline constexpr const char* kProtectedModeKey = "Software\\Adobe\\Acrobat Reader\\%d.0\\Privileged";
inline constexpr const char* kProtectedModeValue = "bProtectedMode";

// Hosts up to major version 9 have no Protected Mode: false. Later ones:
// true unless the key holds kProtectedModeValue as a 32-bit integer equal
// to 0 (a missing key or value, or one of another type, keeps it on).
bool queryReaderProtectedMode();

} // namespace vantorel::webkit
