// The counting of importable markups and the exclusion test that decides,
// markup by markup, what an import writes.

#include "geokit/Mapframe.h"
#include "libacro/AVDocManager.h"
#include "libacro/Annotations.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "pdfgeo/PdflGeoPage.h"
#include "platform/dialogs/Dialogs.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxStore.h"

#include <wx/intl.h>

#include <memory>

namespace vantorel::markuptools {

namespace {

// The map frame at index on the front page; the NULL map frame without a
// front page or for an index outside its map frames.
const geokit::Mapframe& importCountMapframe(int index) {
    const acrokit::PdflGeoPage* page = libacro::activeGeoPage(libacro::AVDocManager::instance());
    if (!page || index < 0 || static_cast<uint32_t>(index) >= page->mapframeCount())
        return geokit::Mapframe::nullMapframe();
    return page->mapframe(static_cast<uint32_t>(index));
}

void warnBeyondPageSquare() {
    platform::MessageBoxRequest request;
    request.caption = wxGetTranslation("Warning").utf8_string();
    request.text = wxGetTranslation("Some Pinlores lie further from the page than Adobe Acrobat allows.\n"
                                    "Not all Pinlores will be imported.")
                       .utf8_string();
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Warning;
    libacro::runModalMessageBox(request);
}

} // namespace

bool passesImportExclusion(const twx::Twixie& markup, const geokit::Mapframe& mapframe, int mode,
                           const toolkit::String& coordSys) {
    // Coordinates are kept northing first; the map frame takes easting first.
    return libacro::markupInMapframeRegion(markup, {&mapframe, mode, coordSys});
}

void ImportAnnotations::setImportedStore(std::unique_ptr<twx::TwxStore> store) { store_ = std::move(store); }

void ImportAnnotations::countImportable(int* total, int* included) {
    const geokit::Mapframe& frame = importCountMapframe(mapframe_);
    int all = 0;
    int passed = 0;
    if (store_) {
        const std::unique_ptr<twx::TwixieCollection> markups(store_->getAllTwixies());
        all = static_cast<int>(markups->count());
        // Nothing can be placed through a 3-D map frame.
        if (!frame.is3D())
            for (uint32_t i = 0; i < markups->count(); ++i)
                if (passesImportExclusion(*markups->itemAt(i), frame, exclusion_, coordSys_))
                    ++passed;
    }
    total_ = all;
    included_ = passed;
    if (total)
        *total = all;
    if (included)
        *included = passed;
    if (exclusion_ == kExcludeNone && passed != all)
        warnBeyondPageSquare();
}

} // namespace vantorel::markuptools
