/*
 * Keeps one GeoToolInfo record per geo document and switches the document's displays between
 * tracking and frozen. The record enters the property map when the document is attached and is
 * freed when it is detached. In between, freezing notes the view and map frame of the pinned
 * location, and unfreezing reads them to remove the mark before it clears them. The locate window,
 * mini displays and cursor are switched even when the document has no record.
 */
#include "viewtools/CoordinateFreeze.h"

#include "geokit/GeoDoc.h"
#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/Marks.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/HostTables.h"
#include "plugin/minidisplay/MCDlgController.h"
#include "viewtools/AcroInterface3D.h"
#include "viewtools/GeoTool.h"
#include "viewtools/GeoToolCursors.h"
#include "viewtools/IGeoLocatorWindow.h"

#include <wx/window.h>

namespace vantorel::viewtools {

using plugin::GeoToolInfo;
using plugin::geoToolInfoOf;

namespace {

// The page view of a view still open; null for a null or closed view (a
// record may name a view of another document that closed meanwhile).
host::AVPageView openPageViewOf(host::AVDoc view) {
    return host::avDocIsOpen(view) ? host::avDocGetPageView(view) : host::AVPageView();
}

void setMiniDisplaysFollowing(geokit::GeoDoc* document, bool following) {
    // Without the factory no document has mini displays.
    if (auto* factory = orvanta::MiniDisplays::MCDlgControllerFactory::existing())
        factory->setFrozen(libacro::hostDocumentOf(document), following);
}

bool isThreeD(const geokit::Mapframe* mapframe) { return mapframe && mapframe->is3D(); }

} // namespace

IGeoLocatorWindow* geoLocatorWindowOf(geokit::GeoDoc* document) {
    if (!document)
        return nullptr;
    // The map holds untyped pointers, so the value must go back to wxWindow first; only then can
    // dynamic_cast find the interface at its right address. A window that does not implement it
    // gives null.
    auto* window = static_cast<wxWindow*>(document->properties().find(libacro::kGeoLocatorDialogKey));
    return dynamic_cast<IGeoLocatorWindow*>(window);
}

void attachGeoToolInfo(geokit::GeoDoc* document) {
    if (!document)
        return;
    void* previous = nullptr;
    // The map does not own the record as a typed object, so the old one is taken out and deleted
    // here before its key is reused.
    if (document->properties().remove(plugin::kGeoToolInfoKey, &previous))
        delete static_cast<GeoToolInfo*>(previous);
    document->properties().put(plugin::kGeoToolInfoKey, new GeoToolInfo());
}

void detachGeoToolInfo(geokit::GeoDoc* document) {
    if (!document)
        return;
    if (geoToolIsActive())
        host::avAppSetActiveTool(host::avAppGetDefaultTool(), true);
    // Done before the lookup below, so click locations are forgotten even when the document has no
    // record.
    forgetClickLocationsIn(libacro::hostDocumentOf(document));
    void* stored = nullptr;
    if (!document->properties().remove(plugin::kGeoToolInfoKey, &stored))
        return;
    auto* info = static_cast<GeoToolInfo*>(stored);
    info->pageNum = -1;
    info->active = 0;
    delete info;
}

void freezeCoordinateDisplay(geokit::GeoDoc* document) {
    GeoToolInfo* info = geoToolInfoOf(document);
    IGeoLocatorWindow* locator = geoLocatorWindowOf(document);
    if (locator)
        locator->showFrozen();
    setMiniDisplaysFollowing(document, false);

    host::AVDoc view = host::avAppGetActiveDoc();
    if (!view)
        view = libacro::findAVDocForPDDoc(libacro::hostDocumentOf(document));
    if (view && geoToolIsActive()) {
        frozenCursorId = kFrozenCursorId;
        host::avSysSetCursor(geoToolCursor(frozenCursorId));
    }
    if (!info)
        return;
    info->tracking = 0;
    // Without a current map frame in the locate window the record keeps the one it had. Unfreezing
    // uses it to choose between the 3-D marker and the page mark.
    if (locator && locator->currentMapframe())
        info->mapframe = locator->currentMapframe();
    // Tells the next unfreeze that there is a mark to remove; avDoc tells it on which view.
    info->marked = 1;
    info->avDoc = view;
}

void unfreezeCoordinateDisplay(geokit::GeoDoc* document) {
    GeoToolInfo* info = geoToolInfoOf(document);
    if (info)
        info->tracking = 1;
    if (IGeoLocatorWindow* locator = geoLocatorWindowOf(document))
        locator->showTracking();
    setMiniDisplaysFollowing(document, true);

    if (info && info->marked) {
        // Cleared before the host calls, so an error raised by them does not make a later unfreeze
        // remove the same mark again.
        info->marked = 0;
        if (isThreeD(info->mapframe))
            plugin::hideLocationMarker3D(mapframeIdText(*info->mapframe).c_str());
        else if (const host::AVPageView pageView = openPageViewOf(info->avDoc))
            libacro::eraseLocationMark(pageView);
        // An empty view lets geoToolFollowView record the next view the cursor is over.
        info->avDoc = host::AVDoc();
    }
    if (host::avAppGetActiveDoc() && geoToolIsActive())
        host::avSysSetCursor(geoToolCursor(kTrackingCursorId));
    // Dropped last, since removing a 3-D marker above still needs the map frame's identifier.
    if (info)
        info->mapframe = nullptr;
}

void geoToolFollowView(host::AVDoc view) {
    libacro::AVDocManager& manager = libacro::AVDocManager::instance();
    if (!libacro::isKnownAVDoc(manager, view))
        return;
    GeoToolInfo* info = geoToolInfoOf(manager.geoDocForAVDoc(view));
    // The first view stays: a later one does not replace it until the field has been emptied.
    if (info && info->tracking && !info->avDoc)
        info->avDoc = view;
}

} // namespace vantorel::viewtools
