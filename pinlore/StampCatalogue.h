#pragma once
// pinlore's stamp catalogue: every stamp the stamp menu loaded, in load
// order, and the stamp the stamp tool places. A stamp is addressed by its
// index in the catalogue; the menu items, the recent list and the stamp tool
// all carry such indices.
//
// The selected index comes from menu choices and from registry text, so it
// may name no stamp at all (9999 marks an empty recent slot; a damaged value
// may be negative or too large): stampCatalogueEntry answers null for every
// index outside [0, size), and callers treat null as "nothing to place".
//
// Ownership: the catalogue lives for the whole process; entry pointers stay
// valid until the catalogue is next changed (it is emptied only when the
// stamp menu is rebuilt). Thread: the host's user-interface thread only;
// nothing is locked.

#include "pdfgeo/StampCatalog.h"

#include <cstdint>

namespace vantorel::pinlore {

// The index the selection starts with, before any library loads.
inline constexpr std::int32_t kInitialStampIndex = 2;
// The index that marks an empty recent slot.
inline constexpr std::int32_t kNoStampIndex = 9999;

// The process-wide catalogue (pinlore's own, filled by the stamp menu).
acrokit::StampCatalog& stampCatalogue();

// The stamp the stamp tool places; kInitialStampIndex at start.
std::int32_t selectedStampIndex();
void setSelectedStampIndex(std::int32_t index);

// The entry at the index; null for any index outside [0, size).
const acrokit::StampCatalogEntry* stampCatalogueEntry(std::int64_t index);
// The entry of selectedStampIndex(); null when it names no stamp.
const acrokit::StampCatalogEntry* selectedStampEntry();

} // namespace vantorel::pinlore
