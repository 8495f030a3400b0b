#pragma once
// The selector's history of accepted systems as it is stored: one registry
// text (HKEY_CURRENT_USER "SOFTWARE\PLOTWISE\6.0\Recent", value "value")
// holding the entries oldest first, each followed by ";". Plain functions
// over texts, so that the limits and the order are tested without a window;
// the dialog reads and writes the value (CoordinateSelectorFiles.cpp).
// Entries hold no ";" of their own. Any thread.

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>

namespace vantorel::coordsel {

inline constexpr const char* kHistoryRegistryKey = "SOFTWARE\\PLOTWISE\\6.0\\Recent";
inline constexpr const char* kHistoryRegistryValue = "value";
// Reading keeps at most this many entries, writing stores at most that
// many of the newest.
inline constexpr std::size_t kHistoryReadLimit = 16;
inline constexpr std::size_t kHistoryWriteLimit = 15;

// The entries of a stored value, newest first, each trimmed of white space:
// the first kHistoryReadLimit entries in storage order, the last one also
// without its ";". A value of less than two characters holds none.
wxArrayString parseHistoryValue(const wxString& value);

// The value that stores `history` (newest first) after `accepted` was put
// at its front: the newest kHistoryWriteLimit entries, oldest first, each
// trimmed (the trimmed text replaces the entry in `history`) and followed
// by ";" unless it ends with one; an older copy of `accepted` is left out,
// so that it is stored once, as the newest. `history` must already hold
// `accepted` at position 0.
wxString composeHistoryValue(wxArrayString& history, const wxString& accepted);

// The history row of an entry: its PROJCS name when it is projected, else
// its GEOGCS name; empty when it does not parse.
wxString historyRowText(const wxString& entry);

// Whether display mode offers the entry: a system on WGS 84, or on a datum
// the catalogue has a WGS 84 transformation for. Local systems, systems
// without a datum and texts that do not parse are not offered.
bool offeredInDisplayMode(const wxString& entry);

} // namespace vantorel::coordsel
