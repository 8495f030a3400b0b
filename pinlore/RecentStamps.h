#pragma once
// The "Recent" submenu of the stamp menu: the five stamps placed last,
// newest first, kept as catalogue indices in the registry values
// "rovuder_recent1" .. "rovuder_recent5" (decimal text) under
// HKCU "SOFTWARE\PLOTWISE\6.0\Recent".
//
// The indices are only as good as the registry text: a missing value, text
// that is not wholly a decimal number, or one outside the 32-bit range
// reads as kNoStampIndex; any index outside the catalogue makes a disabled
// "- n/a -" entry that does nothing when run.
//
// Failure: a registry write that fails leaves the stored list as it was;
// menu calls the host refuses raise host::Error to the caller (the
// refresh entry points catch them). Thread: the host's user-interface
// thread only.

#include "host/AVMenu.h"

#include <array>
#include <cstdint>

namespace vantorel::pinlore {

inline constexpr std::size_t kRecentStampCount = 5;
inline constexpr const char* kRecentStampsKey = "SOFTWARE\\PLOTWISE\\6.0\\Recent";
inline constexpr const char* kRecentMenuName = "PXRW:AddRovUder_recent_menu";
inline constexpr const char* kRecentMenuItemName = "PXRW:AddRovUder_recent_mi";

using RecentStampList = std::array<std::int32_t, kRecentStampCount>;

// The stored list; kNoStampIndex for each missing or unreadable value.
RecentStampList readRecentStamps();
// The list after the stamp was placed: it moves to the front, the entries
// before its old place move down one, the last one drops off when it was
// not in the list.
RecentStampList withRecentStamp(const RecentStampList& list, std::int32_t placed);
// Puts selectedStampIndex() at the front of the stored list and writes all
// five values (creating the key when missing).
void rememberRecentStamp();

// Empties the submenu, sets selectedStampIndex to the list's first entry
// and appends one entry per index (addRecentStampItem).
void rebuildRecentStampMenu(const RecentStampList& list, host::AVMenu submenu);
// Appends "PXRW:AddRovUder_recent" + the submenu's item count: titled
// "<library title>: <stamp title>" with the stamp's icon, selecting the
// stamp, when the index names a stamp; else "- n/a -", never enabled.
void addRecentStampItem(std::int32_t index, host::AVMenu submenu);
// A new "Recent" submenu filled from the stored list, its item inserted at
// index 0 of the stamp menu and the separator "PXRW:Sep" at index 1.
void insertRecentStampMenu(host::AVMenu stampMenu);
// Rebuilds the "Recent" submenu in place from the stored list: the first
// item of the stamp button's menu on the toolbar "PDFS:AddRovUder". Does
// nothing when the toolbar, button, menu or submenu is missing. Called after
// each placement and by the plug-in's refresh entry.
void refreshRecentStampMenu();

} // namespace vantorel::pinlore
