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
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxStore.h"

#include <wx/intl.h>

#include <memory>
#include <string>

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

// A markup without a geometry (a record of a table of null shapes) has no
// place on any map: it is never imported, whatever the exclusion.
bool hasNoGeometry(const twx::Twixie& markup) {
    return !markup.geometry() || markup.geometry()->coordinates().count() == 0;
}

// Mode "None" excluded markups: says which (those beyond the page square,
// those without a geometry) and whether any is imported.
void warnExcluded(int beyondPage, int withoutGeometry, int included) {
    std::string text;
    if (beyondPage > 0)
        text = wxGetTranslation("Some Pinlores lie further from the page than Adobe Acrobat allows.").utf8_string();
    if (withoutGeometry > 0) {
        if (!text.empty())
            text += "\n";
        text += withoutGeometry == 1
                    ? wxGetTranslation("1 Pinlore has no geometry and cannot be placed on the page.").utf8_string()
                    : wxString::Format(wxGetTranslation("%d Pinlores have no geometry and cannot be placed on the "
                                                        "page."),
                                       withoutGeometry)
                          .utf8_string();
    }
    text += "\n";
    text += (included > 0 ? wxGetTranslation("Not all Pinlores will be imported.")
                          : wxGetTranslation("No Pinlores will be imported."))
                .utf8_string();
    platform::MessageBoxRequest request;
    request.caption = wxGetTranslation("Warning").utf8_string();
    request.text = text;
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Warning;
    libacro::runModalMessageBox(request);
}

} // namespace

bool passesImportExclusion(const twx::Twixie& markup, const geokit::Mapframe& mapframe, int mode,
                           const toolkit::String& coordSys) {
    if (hasNoGeometry(markup))
        return false;
    // Coordinates are kept northing first; the map frame takes easting first.
    return libacro::markupInMapframeRegion(markup, {&mapframe, mode, coordSys});
}

void ImportAnnotations::setImportedStore(std::unique_ptr<twx::TwxStore> store) { store_ = std::move(store); }

void ImportAnnotations::countImportable(int* total, int* included) {
    const geokit::Mapframe& frame = importCountMapframe(mapframe_);
    int all = 0;
    int passed = 0;
    int withoutGeometry = 0;
    if (store_) {
        const std::unique_ptr<twx::TwixieCollection> markups(store_->getAllTwixies());
        all = static_cast<int>(markups->count());
        for (uint32_t i = 0; i < markups->count(); ++i)
            withoutGeometry += hasNoGeometry(*markups->itemAt(i)) ? 1 : 0;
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
        warnExcluded(all - passed - withoutGeometry, withoutGeometry, passed);
}

} // namespace vantorel::markuptools
