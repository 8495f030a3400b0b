/*
 * Keeps at most one locate window per geo document by storing it in the document's property map,
 * where opening, closing and the lookups all find it. Opening closes the old window, builds and
 * stores the new one, shows it, and only then replays a pinned place through the shared cursor
 * location. The entry is a void pointer made from a wxWindow*, so it has to be cast back to
 * exactly that type first.
 */
#include "viewtools/GeoLocator.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocate.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/menus/ParentWindow.h"
#include "viewtools/AcroInterface3D.h"
#include "viewtools/GeoLocatorDialog.h"

#include <wx/app.h>

namespace vantorel::viewtools {

namespace {

using libacro::AVDocManager;

GeoLocatorDialog* locatorFromWindow(void* window) {
    return dynamic_cast<GeoLocatorDialog*>(static_cast<wxWindow*>(window));
}

// The shared cursor location at the place the document's frozen displays
// are pinned to; false when nothing is pinned in an open view.
bool locatePinnedPlace(const plugin::GeoToolInfo& info) {
    // While tracking, the displays follow the cursor and no place is pinned. The view may have
    // closed since the freeze, so it is checked before its page view is asked for.
    if (info.tracking || !info.avDoc || !host::avDocIsOpen(info.avDoc))
        return false;
    const host::AVPageView pageView = host::avDocGetPageView(info.avDoc);
    if (!pageView)
        return false;
    if (info.mapframe && info.mapframe->is3D()) {
        libacro::updateCursorLocation3D(pageView, 0, 0, toolkit::String(mapframeIdText(*info.mapframe)), info.modelX,
                                        info.modelY, info.modelZ);
    } else {
        const host::AVDevPoint device =
            host::avPageViewPointToDevice(pageView, host::FixedPoint{info.pageX, info.pageY});
        libacro::updateCursorLocation(pageView, device.x, device.y);
    }
    return true;
}

} // namespace

void openGeoLocator(geokit::GeoDoc* document) {
    if (!document)
        document = libacro::activeGeoDoc(AVDocManager::instance());
    auto* pdfDoc = dynamic_cast<acrokit::PdflGeoDoc*>(document);
    if (!pdfDoc || !wxTheApp)
        return;
    // Closing comes before the new entry is stored: the old window's Destroy forgets the
    // document's search state, but skips that once it finds another window's entry.
    closeGeoLocator(*document);
    const host::AVDoc view = host::avAppDocForPDDoc(pdfDoc->hostDocument());
    if (!view)
        return;
    const host::AVPageView pageView = host::avDocGetPageView(view);
    auto* window = new GeoLocatorDialog(document, libacro::createAcrobatParentWindow(pageView));
    // Stored before showing, because the window finds its own document by searching for this
    // entry.
    document->properties().put(libacro::kGeoLocatorDialogKey, static_cast<wxWindow*>(window));
    window->showModeless();
    const plugin::GeoToolInfo* info = plugin::geoToolInfoOf(document);
    if (info && locatePinnedPlace(*info))
        window->showLocation();
}

void closeGeoLocator(geokit::GeoDoc& document) {
    void* existing = nullptr;
    // wx deletes a frame later, when idle; with the entry already removed, no lookup can reach the
    // dying window.
    if (document.properties().remove(libacro::kGeoLocatorDialogKey, &existing) && existing)
        static_cast<wxWindow*>(existing)->Destroy();
}

void closeFrontGeoLocator() {
    AVDocManager& manager = AVDocManager::instance();
    if (libacro::hasActiveGeoDoc(manager))
        if (acrokit::PdflGeoDoc* document = libacro::activeGeoDoc(manager))
            closeGeoLocator(*document);
}

bool geoLocatorIsShown(geokit::GeoDoc& document) {
    const auto* window = static_cast<wxWindow*>(document.properties().find(libacro::kGeoLocatorDialogKey));
    return window && window->IsShown();
}

bool geoLocatorButtonIsMarked() {
    AVDocManager& manager = AVDocManager::instance();
    if (!libacro::hasActiveGeoDoc(manager))
        return false;
    acrokit::PdflGeoDoc* document = libacro::activeGeoDoc(manager);
    return document && document->properties().find(libacro::kGeoLocatorDialogKey);
}

bool isGeoLocatorWindow(acrokit::PdflGeoDoc* document, void* window) {
    // Compares addresses without touching the window. The null check matters: a document with no
    // entry yields null, which would otherwise match a null window.
    return document && window && document->properties().find(libacro::kGeoLocatorDialogKey) == window;
}

geokit::Mapframe* pageViewCentreCoordinate(geokit::GeoPage* page) {
    auto* pdfPage = dynamic_cast<acrokit::PdflGeoPage*>(page);
    if (!pdfPage)
        return nullptr;
    const host::PDDoc hostDocument = pdfPage->hostDocument();
    const host::AVDoc view = hostDocument ? libacro::findAVDocForPDDoc(hostDocument) : host::AVDoc();
    const host::AVPageView pageView = view ? host::avDocGetPageView(view) : host::AVPageView();
    if (!pageView)
        return nullptr;
    const host::AVDevRect visible = host::avPageViewGetAperture(pageView);
    // Half the extent is added to the near edge, since the aperture need not start at zero: left
    // 100 and right 700 give 400.
    const host::AVDevPoint middle{visible.left + (visible.right - visible.left) / 2,
                                  visible.top + (visible.bottom - visible.top) / 2};
    const host::FixedPoint point = host::avPageViewDevicePointToPage(pageView, middle);
    return page->mapframeAtPoint(host::fixedToDouble(point.h), host::fixedToDouble(point.v));
}

plugin::CoordinateReadout* geoLocatorReadout(void* window) {
    GeoLocatorDialog* locator = locatorFromWindow(window);
    return locator ? locator->readout() : nullptr;
}

// The window keeps the bare pointer and never deletes a lent readout, so the lender must pass null
// here before its readout goes away.
void geoLocatorUseReadout(void* window, plugin::CoordinateReadout* readout) {
    if (GeoLocatorDialog* locator = locatorFromWindow(window))
        locator->useReadout(readout);
}

} // namespace vantorel::viewtools
