/*
 * Carries the last placed stamps between the registry and a submenu of the stamp menu. After a
 * placement the selected index is merged into the stored list and written back; a refresh then
 * reads the list again, finds the submenu through the toolbar button and refills it. Refilling
 * also sets the shared selection to the newest stored stamp, so the list has to be written before
 * the refresh for the current choice to survive. The catalogue must be loaded before the menu is
 * filled, because an index it cannot resolve becomes a disabled entry.
 */
#include "pinlore/RecentStamps.h"

#include "host/AVToolbar.h"
#include "host/Error.h"
#include "libacro/HostCallGuard.h"
#include "pinlore/MarkupMenus.h"
#include "pinlore/PinloreEntry.h"
#include "pinlore/StampCatalogue.h"
#include "pinlore/StampIcons.h"
#include "pinlore/StampMenu.h"
#include "toolkit/RegistrySettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace vantorel::pinlore {

namespace {

using libacro::guarded;

// The label of the stamp button, part of its name.
constexpr const char* kStampButtonLabel = "Add Stamp";

// Slots count from 0 but value names from 1: slot 0 is "rovuder_recent1".
std::string recentValueName(std::size_t slot) { return "rovuder_recent" + std::to_string(slot + 1); }

// The whole text as a decimal 32-bit number; kNoStampIndex for anything
// else, so that a damaged value never reads as some other stamp's index.
std::int32_t parseRecentIndex(const std::string& text) {
    if (text.empty())
        return kNoStampIndex;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good value.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The end pointer rejects trailing text such as "12x". The range test comes before the cast
    // because 4294967297 fits a long long but would narrow to 1, a valid-looking index. A negative
    // number passes here and is turned away by the catalogue lookup.
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return kNoStampIndex;
    return static_cast<std::int32_t>(value);
}

bool recentSlotNeverEnabled(void*) { return false; }

} // namespace

RecentStampList readRecentStamps() {
    RecentStampList list;
    for (std::size_t slot = 0; slot < list.size(); ++slot) {
        toolkit::String text;
        list[slot] = toolkit::readRegistryString(kRecentStampsKey, recentValueName(slot), text)
                         ? parseRecentIndex(text.toStdString())
                         : kNoStampIndex;
    }
    return list;
}

// The search stops before the last slot, so a stamp that is not in the list also yields that slot.
// With {7,3,9,4,1}, placing 9 rotates to {9,7,3,4,1}; placing 8 rotates the 1 to the front, where
// 8 overwrites it: {8,7,3,9,4}.
RecentStampList withRecentStamp(const RecentStampList& list, std::int32_t placed) {
    RecentStampList result = list;
    // Where the stamp was, or the last slot, which drops off.
    const auto found = std::find(result.begin(), result.end() - 1, placed);
    std::rotate(result.begin(), found, found + 1);
    result[0] = placed;
    return result;
}

void rememberRecentStamp() {
    const RecentStampList list = withRecentStamp(readRecentStamps(), selectedStampIndex());
    for (std::size_t slot = 0; slot < list.size(); ++slot)
        toolkit::writeRegistryInt(kRecentStampsKey, recentValueName(slot), list[slot]);
}

void rebuildRecentStampMenu(const RecentStampList& list, host::AVMenu submenu) {
    // Runs from the last item down, since each removal shifts the items behind it. The acquired
    // reference is released separately from the removal.
    for (int index = host::avMenuGetNumMenuItems(submenu) - 1; index >= 0; --index) {
        const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(submenu, index);
        host::avMenuItemRemove(item);
        host::avMenuItemRelease(item);
    }
    // An empty first slot selects kNoStampIndex, for which selectedStampEntry answers null.
    setSelectedStampIndex(list[0]);
    for (const std::int32_t index : list)
        addRecentStampItem(index, submenu);
}

void addRecentStampItem(std::int32_t index, host::AVMenu submenu) {
    // The count is taken before the item is added, so refilling an emptied submenu numbers the
    // names from 0 again.
    const std::string name = "PXRW:AddRovUder_recent" + std::to_string(host::avMenuGetNumMenuItems(submenu));
    // The marker is tested before the lookup, so an empty slot stays empty even if the catalogue
    // grew past 9999 entries.
    const acrokit::StampCatalogEntry* entry = index == kNoStampIndex ? nullptr : stampCatalogueEntry(index);
    host::AVMenuItem item;
    if (entry) {
        const std::string title =
            markupTranslatedUtf8(entry->title.c_str()) + ": " + markupTranslatedUtf8(entry->label.c_str());
        // With loadAll true a prepared bitmap is used when its file exists, and the last argument
        // has no effect.
        item = host::avMenuItemNew(title, name, host::AVMenu(), false, stampIcon(*entry, true, false));
        host::avMenuItemSetExecuteProc(item, guarded<&selectStamp>.get(), stampIndexData(index));
        host::avMenuItemSetComputeEnabledProc(item, guarded<&markupsAllowed>.get(), nullptr);
    } else {
        item = host::avMenuItemNew(markupTranslatedUtf8("- n/a -"), name, host::AVMenu(), false, host::AVIcon());
        host::avMenuItemSetComputeEnabledProc(item, guarded<&recentSlotNeverEnabled>.get(), nullptr);
    }
    host::avMenuAddMenuItem(submenu, item, host::avMenuGetNumMenuItems(submenu));
    host::avMenuItemRelease(item);
}

void insertRecentStampMenu(host::AVMenu stampMenu) {
    const host::TextObj title = markupTranslatedText("Recent");
    const host::AVMenu submenu = host::avMenuNewWithText(title, kRecentMenuName);
    rebuildRecentStampMenu(readRecentStamps(), submenu);
    const host::AVMenuItem item = host::avMenuItemNewWithText(title, kRecentMenuItemName, submenu, false, host::AVIcon());
    // The one title serves both the submenu and its item, so it is destroyed only after the second
    // call.
    host::textDestroy(title);
    // Index 0 matters: refreshRecentStampMenu looks for this item only in first place.
    host::avMenuAddMenuItem(stampMenu, item, 0);
    host::avMenuItemRelease(item);
    const host::AVMenuItem separator = host::avMenuItemNew("-", "PXRW:Sep", host::AVMenu(), false, host::AVIcon());
    host::avMenuAddMenuItem(stampMenu, separator, 1);
    host::avMenuItemRelease(separator);
}

void refreshRecentStampMenu() {
    const RecentStampList list = readRecentStamps();
    const host::AVToolBar bar = host::avAppGetToolBarByName(kExtensionName);
    if (!bar)
        return;
    const std::string buttonName = std::string(kExtensionName) + "-" + kStampButtonLabel;
    const host::AVToolButton button = host::avToolBarGetButtonByName(bar, host::atomFromString(buttonName));
    const host::AVMenu menu = button ? host::avToolButtonGetMenu(button) : host::AVMenu();
    const host::AVMenuItem first = menu ? host::avMenuAcquireMenuItemByIndex(menu, 0) : host::AVMenuItem();
    if (!first)
        return;
    // Only the recent item: without stamps the first item is a library's,
    // whose submenu must not be emptied.
    const host::AVMenu submenu = host::atomToString(host::avMenuItemGetName(first)) == kRecentMenuItemName
                                     ? host::avMenuItemAcquireSubmenu(first)
                                     : host::AVMenu();
    // The submenu was acquired with its own reference, so the item can go first; the submenu is
    // released after the rebuild.
    host::avMenuItemRelease(first);
    if (!submenu)
        return;
    rebuildRecentStampMenu(list, submenu);
    host::avMenuRelease(submenu);
}

} // namespace vantorel::pinlore
