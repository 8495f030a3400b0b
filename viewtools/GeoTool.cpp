#include "viewtools/GeoTool.h"

#include "geokit/Mapframe.h"
#include "guikit/MessageBoxes.h"
#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "host/Error.h"
#include "host/PDDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocate.h"
#include "libacro/HostLookups.h"
#include "libacro/Marks.h"
#include "libacro/ViewNavigation.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/HostTables.h"
#include "plugin/UserPreferences.h"
#include "plugin/notification/PageViewProcs.h"
#include "plugin/notification/ToolHooks.h"
#include "viewtools/AcroInterface3D.h"
#include "viewtools/CoordinateFreeze.h"
#include "viewtools/GeoAwareDialog.h"
#include "viewtools/GeoInfoMenu.h"
#include "viewtools/GeoToolCursors.h"

namespace vantorel::viewtools {

using libacro::CursorLocation;
using plugin::GeoToolInfo;
using plugin::geoToolInfoOf;
namespace hooks = plotwise::notification;

namespace {

// The key of a note markup's dictionary: a click on one belongs to the markup.
constexpr const char* kNoteMarkupKey = "RovUder";

// Sets are told apart by the owner pointer, so it is one array.
constexpr char kHooksOwner[] = "Pxrw:GeoTool";
const hooks::ToolHooks kGeoToolHooks{&geoToolLeaveHooks, nullptr, nullptr, nullptr, nullptr, kHooksOwner};

libacro::AVDocManager& manager() { return libacro::AVDocManager::instance(); }

host::Atom geoToolType() { return host::atomFromString(kGeoToolType); }

// The page view's cached geo document; null when its document is not cached
// (asking would cache it).
acrokit::PdflGeoDoc* cachedGeoDocOf(host::AVPageView view) {
    return libacro::isKnownPageView(manager(), view) ? libacro::geoDocForPageView(manager(), view) : nullptr;
}

// The front view's cached geo document; null without one.
acrokit::PdflGeoDoc* frontCachedGeoDoc() {
    return libacro::hasActiveGeoDoc(manager()) ? libacro::activeGeoDoc(manager()) : nullptr;
}

bool belongsTo(const CursorLocation& location, host::AVPageView view) {
    return location.pdDoc && location.pdDoc == host::avDocGetPDDoc(host::avPageViewGetAVDoc(view));
}

// The first three flags: the location says nothing about the earth any more.
void clearLocatedFlags(CursorLocation& location) {
    location.hasWorldCoordinates = false;
    location.inMapframe = false;
    location.hasGeographic = false;
}

// A note markup or a popup under the point takes the click.
bool markupAt(host::AVPageView view, int x, int y) {
    const host::PDAnnot annot = host::avPageViewGetAnnotAtPoint(view, host::AVDevPoint{x, y});
    if (!host::pdAnnotIsValid(annot))
        return false;
    return host::cosDictKnown(host::pdAnnotCosObj(annot), kNoteMarkupKey) ||
           host::pdAnnotSubtype(annot) == host::atomFromString("Popup");
}

// A click in a view that is not in front: the readouts of its document
// follow the point, and the cursor is set for it.
void refreshReadoutOnly(host::AVPageView view, int x, int y) {
    hooks::onPageViewCursor(view, x, y, nullptr);
    geoToolAdjustCursor(view, x, y);
}

// Pins the 3-D view's location marker at the shared record's model
// position in its map frame (the marker shown for an earlier point goes
// first).
void pinThreeDMarker(GeoToolInfo& info, host::AVPageView view, bool hadMarker) {
    const CursorLocation& shared = libacro::sharedCursorLocation();
    if (hadMarker && info.mapframe && info.mapframe->is3D())
        plugin::hideLocationMarker3D(mapframeIdText(*info.mapframe).c_str());
    info.avDoc = host::avPageViewGetAVDoc(view);
    info.marked = 1;
    info.modelX = shared.modelPoint.x;
    info.modelY = shared.modelPoint.y;
    info.modelZ = shared.modelPoint.z;
    // The record does not own its map frame; the geo document does.
    info.mapframe = const_cast<geokit::Mapframe*>(shared.mapframe);
    info.pageNum = host::avPageViewGetPageNum(view);
    if (info.mapframe && info.mapframe->is3D())
        plugin::showLocationMarker3D(mapframeIdText(*info.mapframe).c_str(), info.modelX, info.modelY, info.modelZ);
}

// The click pins clickLocation: the displays freeze and the mark moves
// there; a double click also centres the front view on it, keeping the zoom.
void pinClickLocation(acrokit::PdflGeoDoc* document, GeoToolInfo& info, host::AVPageView view, int clickCount) {
    const bool hadMarker = info.marked != 0;
    freezeCoordinateDisplay(document);
    if (info.mapframe && info.mapframe->is3D())
        pinThreeDMarker(info, view, hadMarker);
    if (info.marked && info.avDoc)
        libacro::eraseLocationMark(host::avDocGetPageView(info.avDoc));
    info.avDoc = host::avPageViewGetAVDoc(view);
    info.marked = 1;
    info.pageX = clickLocation().pagePointFixed.h;
    info.pageY = clickLocation().pagePointFixed.v;
    info.pageNum = host::avPageViewGetPageNum(view);
    if (clickCount == 2)
        libacro::centerOnPagePoint(libacro::frontPageView(), true, host::fixedToDouble(info.pageX),
                                   host::fixedToDouble(info.pageY));
    libacro::drawLocationMark(host::FixedPoint{info.pageX, info.pageY}, view);
}

// The GeoInfo menu for the view pops up; the item the user picks runs as a
// chosen menu item does (when it is enabled).
void popUpGeoInfoMenu(host::AVDoc view) {
    const host::AVMenuItem chosen = host::avMenuDoPopUp(buildGeoInfoPopupMenu(view));
    if (chosen)
        host::avMenuItemExecute(chosen);
}

// The host's record of the tool: only the procedures below; the others null.
host::Atom typeProc(host::AVTool, void*) { return geoToolType(); }
void activateProc(host::AVTool, bool, void*) { geoToolActivate(); }
void deactivateProc(host::AVTool, void*) { geoToolDeactivate(); }
bool computeEnabledProc(host::AVTool, void*) { return geoToolComputeEnabled(); }
bool clickProc(host::AVTool, host::AVPageView view, int x, int y, std::uint32_t flags, int clicks, void*) {
    return geoToolDoClick(view, x, y, flags, clicks);
}
bool rightClickProc(host::AVTool, host::AVPageView view, int x, int y, std::uint32_t, int, void*) {
    return geoToolDoRightClick(view, x, y);
}
bool adjustCursorProc(host::AVTool, host::AVPageView view, int x, int y, void*) {
    return geoToolAdjustCursor(view, x, y);
}

} // namespace

CursorLocation& clickLocation() {
    static CursorLocation location;
    return location;
}

CursorLocation& rightClickLocation() {
    static CursorLocation location;
    return location;
}

void forgetClickLocationsIn(host::PDDoc document) {
    for (CursorLocation* location : {&clickLocation(), &rightClickLocation()}) {
        if (!document || location->pdDoc != document)
            continue;
        clearLocatedFlags(*location);
        location->clearMapframe();
    }
}

const hooks::ToolHooks& geoToolHooks() { return kGeoToolHooks; }

void registerGeoTool() {
    host::AVToolProcs procs;
    procs.type = &typeProc;
    procs.activate = &activateProc;
    procs.deactivate = &deactivateProc;
    procs.computeEnabled = &computeEnabledProc;
    procs.click = &clickProc;
    procs.rightClick = &rightClickProc;
    procs.adjustCursor = &adjustCursorProc;
    try {
        host::avAppRegisterTool(procs);
    } catch (const host::Error&) {
        guikit::messageBoxW(kGeoToolRegistrationFailed);
    }
}

bool geoToolIsActive() {
    const host::AVTool active = host::avAppGetActiveTool();
    return active && host::avToolType(active) == geoToolType();
}

void geoToolActivate() {
    if (GeoToolInfo* info = geoToolInfoOf(frontCachedGeoDoc()))
        info->active = 1;
    hooks::activateToolCallbacks(kGeoToolHooks);
}

void geoToolDeactivate() {
    hooks::restoreDefaultToolHooks();
    // The pinned point keeps its page number: the page drawing redraws the
    // mark of a frozen point on that page, and on no other.
    if (GeoToolInfo* info = geoToolInfoOf(frontCachedGeoDoc()))
        info->active = 0;
}

void geoToolLeaveHooks() {
    geoToolDeactivate();
    host::avAppSetActiveTool(host::avAppGetDefaultTool(), false);
}

bool geoToolAdjustCursor(host::AVPageView view, int, int) {
    const GeoToolInfo* info = geoToolInfoOf(cachedGeoDocOf(view));
    if (!libacro::sharedCursorLocation().inMapframe)
        host::avSysSetCursor(host::AVCursor());
    else if (info && info->tracking)
        host::avSysSetCursor(geoToolCursor(kTrackingCursorId));
    else
        host::avSysSetCursor(geoToolCursor(frozenCursorId));
    return true;
}

bool geoToolDoClick(host::AVPageView view, int x, int y, std::uint32_t, int clickCount) {
    acrokit::PdflGeoDoc* document = cachedGeoDocOf(view);
    GeoToolInfo* info = geoToolInfoOf(document);
    if (!libacro::isFrontPageView(view)) {
        refreshReadoutOnly(view, x, y);
        return true;
    }
    if (!belongsTo(libacro::sharedCursorLocation(), view))
        return true;
    libacro::locateCursor(clickLocation(), view, x, y);
    if (markupAt(view, x, y))
        return true;
    if (belongsTo(clickLocation(), view) && clickLocation().inMapframe && info) {
        if (clickCount != 2 && !info->tracking) {
            clearLocatedFlags(clickLocation());
            unfreezeCoordinateDisplay(document);
            // The displays show the clicked point at once.
            hooks::onPageViewCursor(view, x, y, nullptr);
            return true;
        }
        pinClickLocation(document, *info, view, clickCount);
    }
    clearLocatedFlags(rightClickLocation());
    return true;
}

bool geoToolDoRightClick(host::AVPageView view, int x, int y) {
    if (!libacro::isFrontPageView(view)) {
        refreshReadoutOnly(view, x, y);
        return true;
    }
    libacro::locateCursor(rightClickLocation(), view, x, y);
    if (rightClickLocation().inMapframe || clickLocation().inMapframe)
        popUpGeoInfoMenu(host::avPageViewGetAVDoc(view));
    return true;
}

bool geoToolClickAtLastPosition(host::AVDoc view, const std::string& mapframeId) {
    const host::AVPageView pageView = host::avDocGetPageView(view);
    acrokit::PdflGeoDoc* document = cachedGeoDocOf(pageView);
    GeoToolInfo* info = geoToolInfoOf(document);
    const CursorLocation& shared = libacro::sharedCursorLocation();
    if (view != host::avAppGetActiveDoc() || !belongsTo(shared, pageView))
        return true;
    const toolkit::String id(mapframeId);
    libacro::locateCursor3D(rightClickLocation(), pageView, shared.deviceX, shared.deviceY, id, shared.modelPoint.x,
                            shared.modelPoint.y, shared.modelPoint.z);
    if (info)
        info->mapframe = const_cast<geokit::Mapframe*>(shared.mapframe);
    if (belongsTo(rightClickLocation(), pageView) && rightClickLocation().inMapframe && info) {
        if (!info->tracking) {
            clearLocatedFlags(rightClickLocation());
            unfreezeCoordinateDisplay(document);
            const yanal::Point model = shared.modelPoint;
            libacro::updateCursorLocation3D(pageView, shared.deviceX, shared.deviceY, id, model.x, model.y, model.z);
            return true;
        }
        const bool hadMarker = info->marked != 0;
        freezeCoordinateDisplay(document);
        if (info->mapframe && info->mapframe->is3D())
            pinThreeDMarker(*info, pageView, hadMarker);
    }
    clearLocatedFlags(clickLocation());
    return true;
}

void geoToolButtonExecute() {
    if (!libacro::hasActiveGeoDoc(manager()))
        return;
    if (plugin::UserPreferences::instance().geoToolAwareness)
        runGeoAwareHint(host::avAppGetActiveDoc());
    host::avAppSetActiveTool(host::avAppGetToolByType(geoToolType()), false);
}

const acrokit::PdflGeoPage* toolsFrontGeoPage() {
    const host::AVDoc front = host::avAppGetActiveDoc();
    if (!front || host::avDocIsRestricted(front) || !libacro::isKnownAVDoc(manager(), front))
        return nullptr;
    const host::AVPageView pageView = libacro::frontPageView();
    return pageView ? libacro::geoPageForPageView(manager(), pageView) : nullptr;
}

bool geoToolButtonIsEnabled() {
    const acrokit::PdflGeoPage* page = toolsFrontGeoPage();
    return page && page->mapframeCount() > 0;
}

bool geoToolComputeEnabled() { return geoToolButtonIsEnabled(); }

bool geoToolButtonIsMarked() { return host::avAppGetActiveDoc() && geoToolIsActive(); }

} // namespace vantorel::viewtools
