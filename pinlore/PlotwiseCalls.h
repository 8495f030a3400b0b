#pragma once
// geo's exported table "PXRW:PLOTWISE:HFT" as pinlore acquired it at its
// import phase, and the calls through it.
//
// geo::call<N>(args...) calls geo's entry N with the procedure type geo
// declares for it (plugin/exported/Selectors.h). Before the table is
// acquired, or when geo left the entry null, it throws std::logic_error
// naming the selector. clientId() is the id geo's selector 1 handed out at
// import (0 before).
//
// Thread: the host's user-interface thread only.

#include "host/HFT.h"
#include "plugin/exported/Selectors.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace vantorel::pinlore::geo {

// The acquired table; null before the import phase or when geo is missing.
host::HFT table();
void setTable(host::HFT acquired);
std::int32_t clientId();
void setClientId(std::int32_t id);

template <std::uint32_t Selector>
struct Entry;
#define PINLORE_PLOTWISE_ENTRY(selector, procedure)                                                                  \
    template <>                                                                                                       \
    struct Entry<selector> {                                                                                          \
        using Proc = decltype(&vantorel::plugin::procedure);                                                          \
    }
PINLORE_PLOTWISE_ENTRY(3, PlotwiseActivePageIsGeoRegistered);
PINLORE_PLOTWISE_ENTRY(4, PlotwiseMapframeAtPoint);
PINLORE_PLOTWISE_ENTRY(5, PlotwisePagePointToGeo);
PINLORE_PLOTWISE_ENTRY(6, PlotwisePagePointToGeoInMapframe);
PINLORE_PLOTWISE_ENTRY(7, PlotwiseMapframeAtPointOnPage);
PINLORE_PLOTWISE_ENTRY(8, PlotwisePagePointToGeoOnPage);
PINLORE_PLOTWISE_ENTRY(9, PlotwiseGeoToPagePoint);
PINLORE_PLOTWISE_ENTRY(13, PlotwiseDefaultMapframeIndex);
PINLORE_PLOTWISE_ENTRY(16, PlotwiseImportCollaborationFile);
PINLORE_PLOTWISE_ENTRY(17, PlotwiseExportPinlores);
PINLORE_PLOTWISE_ENTRY(18, PlotwiseDeletePinlores);
PINLORE_PLOTWISE_ENTRY(19, PlotwiseActivePageHasPinlores);
PINLORE_PLOTWISE_ENTRY(21, PlotwiseGetDocumentManager);
PINLORE_PLOTWISE_ENTRY(29, PlotwiseSetToolHooks);
PINLORE_PLOTWISE_ENTRY(30, PlotwiseResetToolHooks);
PINLORE_PLOTWISE_ENTRY(32, PlotwiseTranslateToBuffer);
PINLORE_PLOTWISE_ENTRY(33, PlotwiseTranslateToString);
PINLORE_PLOTWISE_ENTRY(34, PlotwiseTranslateToASText);
PINLORE_PLOTWISE_ENTRY(35, PlotwiseMessageBox);
PINLORE_PLOTWISE_ENTRY(36, PlotwiseGetCommonDir);
PINLORE_PLOTWISE_ENTRY(37, PlotwiseOpenPinloreFilter);
PINLORE_PLOTWISE_ENTRY(38, PlotwiseSharePinlores);
PINLORE_PLOTWISE_ENTRY(39, PlotwiseLaunchCollaborationManager);
PINLORE_PLOTWISE_ENTRY(40, PlotwiseReapplyPinloreFilter);
PINLORE_PLOTWISE_ENTRY(42, PlotwiseCheckMarkupPrerequisites);
#undef PINLORE_PLOTWISE_ENTRY

template <std::uint32_t Selector, class... Args>
auto call(Args&&... args) {
    using Proc = typename Entry<Selector>::Proc;
    const host::HFTEntry entry = table() ? host::hftGetEntry(table(), Selector) : nullptr;
    if (!entry)
        throw std::logic_error("PXRW:PLOTWISE:HFT entry " + std::to_string(Selector) + " is not available");
    return reinterpret_cast<Proc>(entry)(std::forward<Args>(args)...);
}

} // namespace vantorel::pinlore::geo
