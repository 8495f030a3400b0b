#include "pinlore/StampCatalogue.h"

namespace vantorel::pinlore {

namespace {

std::int32_t& selectedSlot() {
    static std::int32_t index = kInitialStampIndex;
    return index;
}

} // namespace

acrokit::StampCatalog& stampCatalogue() {
    static acrokit::StampCatalog catalogue;
    return catalogue;
}

std::int32_t selectedStampIndex() { return selectedSlot(); }

void setSelectedStampIndex(std::int32_t index) { selectedSlot() = index; }

const acrokit::StampCatalogEntry* stampCatalogueEntry(std::int64_t index) {
    const acrokit::StampCatalog& catalogue = stampCatalogue();
    // Both ends: a negative index from registry text must not pass as a
    // small one.
    if (index < 0 || index >= static_cast<std::int64_t>(catalogue.size()))
        return nullptr;
    return &catalogue[static_cast<std::size_t>(index)];
}

const acrokit::StampCatalogEntry* selectedStampEntry() { return stampCatalogueEntry(selectedStampIndex()); }

} // namespace vantorel::pinlore
