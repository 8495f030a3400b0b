/*
 * Turns a map-frame rule into a position in the page's map-frame order. The preference is copied
 * into the caller's rule, and the switch then sets the index from the frame count, the page's
 * largest frame or the page view. Only the view rule needs an open view; its lookup goes from page
 * to document to view, then from the view's centre back to page coordinates.
 */
#include "viewtools/PreferredMapframe.h"

#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/PDDoc.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/UserPreferences.h"

namespace vantorel::viewtools {

namespace {

// The page view of the view showing the page's document; null when the
// page has no host page or its document no open view.
host::AVPageView pageViewShowing(const acrokit::PdflGeoPage& page) {
    const host::PDPage hostPage = page.hostPage();
    if (!hostPage)
        return {};
    const host::AVDoc view = libacro::findAVDocForPDDoc(host::pdPageDoc(hostPage));
    return view ? host::avDocGetPageView(view) : host::AVPageView{};
}

// The position of the map frame with that identifier in the page's order;
// -1 when the order lacks it.
int32_t positionInOrder(const acrokit::PdflGeoPage& page, const geokit::Mapframe& mapframe) {
    // Matches by identifier, not by address; with duplicates the first position wins.
    for (uint32_t i = 0; i < page.mapframeCount(); ++i)
        if (page.mapframe(i).uuid() == mapframe.uuid())
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace

void choosePreferredMapframe(int32_t& rule, int32_t& index, acrokit::PdflGeoPage& page) {
    // This is a copy, so a rule replaced below changes the caller's value and not the stored
    // preference.
    rule = plugin::UserPreferences::instance().mapframeSelection;
    chooseMapframeByRule(page, rule, index);
}

void chooseMapframeByRule(acrokit::PdflGeoPage& page, int32_t& rule, int32_t& index) {
    switch (rule) {
    case mapframe_rule::kBottom:
        // Three frames give 2; the cast comes first so that zero frames give -1 in signed
        // arithmetic.
        index = static_cast<int32_t>(page.mapframeCount()) - 1;
        return;
    case mapframe_rule::kTop:
        index = 0;
        return;
    case mapframe_rule::kView:
        // A failed lookup leaves index unset, hence the 0 here; a successful one may still hand
        // back -1.
        if (!mapframeAtViewCentre(page, index))
            index = 0;
        return;
    default:
        rule = mapframe_rule::kLargest;
        index = static_cast<int32_t>(page.largestMapframeIndex());
        return;
    }
}

bool mapframeAtViewCentre(acrokit::PdflGeoPage& page, int32_t& index) {
    const host::AVPageView view = pageViewShowing(page);
    if (!view)
        return false;
    const host::AVDevRect aperture = host::avPageViewGetAperture(view);
    // Half the extent is added to the near edge, then truncated: left 100 and right 401 give
    // 250.5, so 250.
    const host::AVDevPoint centre{static_cast<int>((aperture.right - aperture.left) * 0.5 + aperture.left),
                                  static_cast<int>((aperture.bottom - aperture.top) * 0.5 + aperture.top)};
    const host::FixedPoint onPage = host::avPageViewDevicePointToPage(view, centre);
    const geokit::Mapframe* mapframe =
        page.mapframeAtPoint(host::fixedToDouble(onPage.h), host::fixedToDouble(onPage.v));
    if (!mapframe || !mapframe->isValid())
        return false;
    index = positionInOrder(page, *mapframe);
    return true;
}

} // namespace vantorel::viewtools
