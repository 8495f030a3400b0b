/*
 * Carries out the calls other plug-ins make: converting points between pages and WGS 84, moving
 * the geo tool's point, running markup commands, handling 3-D map frames, and translating or
 * showing text. A conversion goes from the host page through the shared document manager to its
 * geo page, then to one map frame, whose coordinate system must have a WGS 84 shift. Commands run
 * through optional ShellServices slots, tested before use. The 3-D entries forward to notification
 * handlers or fetch procedures with acroInterfaceProc. The tool's point lives in the document's
 * GeoToolInfo, shared by the set, get and clear entries.
 */
#include "plugin/exported/Selectors.h"

#include "geokit/CoordSys.h"
#include "geokit/GeoDoc.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "guikit/MessageBoxes.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Error.h"
#include "host/HFT.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/Marks.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "platform/SpecialFolders.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/HostTables.h"
#include "plugin/ShellServices.h"
#include "plugin/exported/ScriptMenuItems.h"
#include "plugin/notification/CollaborationDocs.h"
#include "plugin/notification/CollaborationStore.h"
#include "plugin/notification/Mouse3D.h"
#include "toolkit/UtfSeq.h"
#include "toolkit/Uuid.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

#include <wx/string.h>
#include <wx/translation.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vantorel::plugin {

namespace {

using geokit::CoordSys;
using geokit::GeoPage;
using geokit::Mapframe;
using libacro::AVDocManager;
using toolkit::String;

AVDocManager& manager() { return AVDocManager::instance(); }

using guikit::translatedUtf8;

// The geo page of a PD page with at least one map frame; null otherwise.
GeoPage* registeredGeoPage(host::PDPage page) {
    if (!page)
        return nullptr;
    GeoPage* geoPage = manager().geoPageFor(page);
    // A geo page without map frames is treated like no geo page, so callers need only one null
    // test before they pick a frame.
    return geoPage && geoPage->mapframeCount() > 0 ? geoPage : nullptr;
}

// The map frame at a position of the page's order; null past the end (the
// page's shared null map frame would convert as if it were in WGS 84).
const Mapframe* mapframeAt(const GeoPage& geoPage, std::int32_t index) {
    // The -1 that the index entries answer for "no map frame" may be passed straight back in: it
    // gives null here and the conversion then fails. With two map frames, 0 and 1 are accepted and
    // 2 gives null.
    if (index < 0 || static_cast<std::uint32_t>(index) >= geoPage.mapframeCount())
        return nullptr;
    return &geoPage.mapframe(static_cast<std::uint32_t>(index));
}

// The page point through the map frame into WGS 84 (x, y, z into geo).
bool pageToGeographic(const Mapframe& mapframe, host::FixedPoint point, double* geo) {
    // Tested before anything is written, so geo keeps its values when the coordinate system has no
    // relation to WGS 84.
    if (!mapframe.coordSys().hasWgs84Shift())
        return false;
    // Fixed values hold 65536 steps to the unit, so h = 0x00018000 becomes 1.5. A page point has
    // no elevation, hence HUGE_VAL for z.
    yanal::Point converted(host::fixedToDouble(point.h), host::fixedToDouble(point.v), HUGE_VAL);
    const bool convertedOk = mapframe.pageToWorldInPlace(CoordSys::wgs84(), converted);
    // These are stored whether or not the conversion worked, so a caller must look at the result
    // before using them. geo needs room for three doubles.
    geo[0] = converted.x;
    geo[1] = converted.y;
    geo[2] = converted.z;
    return convertedOk;
}

// A page of the view's document, acquired for one scope and released in
// every case; null for a null view or a page number outside the document.
class AcquiredPage {
public:
    AcquiredPage(host::AVDoc view, std::int32_t pageNum) {
        if (!view)
            return;
        const host::PDDoc document = host::avDocGetPDDoc(view);
        // Page numbers count from 0: a document of three pages accepts 0, 1 and 2. The range is
        // checked first so that a bad number does not reach the host's acquire call.
        if (document && pageNum >= 0 && pageNum < host::pdDocPageCount(document))
            page_ = host::pdDocAcquirePage(document, pageNum);
    }
    ~AcquiredPage() { host::pdPageRelease(page_); }
    // Each holder releases its page when destroyed, so a copy would release the same page a second
    // time.
    AcquiredPage(const AcquiredPage&) = delete;
    AcquiredPage& operator=(const AcquiredPage&) = delete;
    host::PDPage get() const { return page_; }

private:
    host::PDPage page_;
};

// The view's 3-D map frame of that identifier; null without one.
Mapframe* threeDMapframe(host::AVDoc view, const std::string& mapframeId) {
    if (!view)
        return nullptr;
    // Only the geo page found for the view's page view is searched, so an identifier belonging to
    // a frame on another page gives null.
    GeoPage* geoPage = libacro::geoPageForPageView(manager(), host::avDocGetPageView(view));
    if (!geoPage)
        return nullptr;
    Mapframe* mapframe = geoPage->mapframeById(toolkit::Uuid(String(mapframeId), true));
    return mapframe && mapframe->is3D() ? mapframe : nullptr;
}

// Removes points of the running 3-D measurement of the named annotation.
bool removeMeasuredPoints(const std::string& annotName, int mode) {
    ShellServices& services = ShellServices::instance();
    std::string measured;
    host::AVPageView view;
    // The slot reports which annotation is being measured and in which page view. The name must
    // match, or a call meant for one annotation would remove points from the measurement of
    // another.
    if (!services.running3DMeasurement || !services.running3DMeasurement(measured, view) || measured != annotName)
        return false;
    return services.geoMeasureRemovePoints ? services.geoMeasureRemovePoints(view, mode) : false;
}

// The text is translated here because PlotwiseMessageBox translates its caption but shows the text
// as given.
void collaborationManagerBox(const char* text) { PlotwiseMessageBox(translatedUtf8(text).c_str()); }

} // namespace

bool PlotwiseActivePageIsGeoRegistered(std::int32_t, host::PDPage) {
    // The page argument is ignored: the answer is about the active page, whichever page the caller
    // passes.
    GeoPage* geoPage = libacro::activeGeoPage(manager());
    return geoPage && geoPage->mapframeCount() > 0;
}

std::int32_t PlotwiseMapframeAtPoint(std::int32_t, host::PDPage page, host::FixedPoint point) {
    GeoPage* geoPage = page ? manager().geoPageFor(page) : nullptr;
    if (!geoPage)
        return -1;
    const Mapframe* found = geoPage->mapframeAtPoint(host::fixedToDouble(point.h), host::fixedToDouble(point.v));
    // The lookup returns a map frame, while callers need its position, so the frames are compared
    // by address until the same object turns up. When no frame lies under the point the loop does
    // not run and the result is -1.
    for (std::uint32_t index = 0; found && index < geoPage->mapframeCount(); ++index)
        if (&geoPage->mapframe(index) == found)
            return static_cast<std::int32_t>(index);
    return -1;
}

bool PlotwisePagePointToGeo(std::int32_t, double* geo, host::PDPage page, host::FixedPoint point) {
    GeoPage* geoPage = registeredGeoPage(page);
    if (!geoPage || !geo)
        return false;
    const Mapframe* mapframe =
        geoPage->mapframeAtPoint(host::fixedToDouble(point.h), host::fixedToDouble(point.v));
    // Checked before the box is shown, so the user sees it only when there is a map frame that can
    // be related to WGS 84.
    if (!mapframe || !mapframe->coordSys().hasWgs84Shift())
        return false;
    guikit::messageBox(wxGetTranslation("Converting point"));
    return pageToGeographic(*mapframe, point, geo);
}

bool PlotwisePagePointToGeoInMapframe(std::int32_t, double* geo, host::PDPage page, std::int32_t index,
                                      host::FixedPoint point) {
    GeoPage* geoPage = registeredGeoPage(page);
    // A null geo is sorted out together with a missing page, so no conversion starts without a
    // place for its result.
    const Mapframe* mapframe = geoPage && geo ? mapframeAt(*geoPage, index) : nullptr;
    return mapframe && pageToGeographic(*mapframe, point, geo);
}

std::int32_t PlotwiseMapframeAtPointOnPage(std::int32_t clientId, host::AVDoc view, std::int32_t pageNum,
                                           host::FixedPoint point) {
    const AcquiredPage page(view, pageNum);
    // The holder lives until the function returns, so the page stays acquired for the whole
    // lookup.
    return page.get() ? PlotwiseMapframeAtPoint(clientId, page.get(), point) : -1;
}

bool PlotwisePagePointToGeoOnPage(std::int32_t clientId, double* geo, host::AVDoc view, std::int32_t pageNum,
                                  std::int32_t index, host::FixedPoint point) {
    const AcquiredPage page(view, pageNum);
    return page.get() && PlotwisePagePointToGeoInMapframe(clientId, geo, page.get(), index, point);
}

bool PlotwiseGeoToPagePoint(std::int32_t, host::FixedPoint* point, host::AVDoc view, std::int32_t pageNum,
                            std::int32_t index, double longitude, double latitude) {
    const AcquiredPage page(view, pageNum);
    GeoPage* geoPage = page.get() ? manager().geoPageFor(page.get()) : nullptr;
    const Mapframe* mapframe = geoPage && point ? mapframeAt(*geoPage, index) : nullptr;
    if (!mapframe || !mapframe->coordSys().hasWgs84Shift())
        return false;
    yanal::Point onPage;
    if (!mapframe->worldToPage(CoordSys::wgs84(), onPage, longitude, latitude, HUGE_VAL))
        return false;
    // Reached only after a successful conversion, so the caller's point is unchanged whenever the
    // result is false. An x of 72.5 is stored as 0x00488000.
    point->h = host::fixedFromDouble(onPage.x);
    point->v = host::fixedFromDouble(onPage.y);
    return true;
}

bool PlotwiseGetGeoToolPoint(std::int32_t clientId, host::AVDoc* view, std::int32_t* pageNum, std::int32_t* index,
                             double* point) {
    // The view is read before it is written: on entry it names the document whose tool point is
    // wanted, so it must already hold a view.
    if (!view || !*view || !pageNum || !index || !point)
        return false;
    const GeoToolInfo* info = geoToolInfoOf(manager().geoDocForAVDoc(*view));
    if (!info || !info->avDoc || !info->active || info->pageNum == -1)
        return false;
    // The outputs are written only after all checks have passed, so a false result leaves them
    // alone. The index can still be -1 with a true result, when the point lies outside the map
    // frames.
    point[0] = host::fixedToDouble(info->pageX);
    point[1] = host::fixedToDouble(info->pageY);
    *view = info->avDoc;
    *pageNum = info->pageNum;
    *index = PlotwiseMapframeAtPointOnPage(clientId, info->avDoc, info->pageNum, {info->pageX, info->pageY});
    return true;
}

bool PlotwiseSetGeoToolPoint(std::int32_t, host::AVPageView pageView, host::Fixed x, host::Fixed y) {
    if (!pageView)
        return true;
    ShellServices& services = ShellServices::instance();
    // Runs before the record is filled in; the other way round, anything the tool changed in the
    // record while starting could replace the new point.
    if (services.geoToolExecute)
        services.geoToolExecute();
    geokit::GeoDoc* document = libacro::geoDocForPageView(manager(), pageView);
    if (GeoToolInfo* info = geoToolInfoOf(document)) {
        if (services.freezeCoordinateDisplay)
            services.freezeCoordinateDisplay(document);
        info->avDoc = host::avPageViewGetAVDoc(pageView);
        // The page the point lies on, so that reading the point back finds it.
        info->pageNum = host::avPageViewGetPageNum(pageView);
        info->marked = 1;
        info->pageX = x;
        info->pageY = y;
    }
    // Drawn even when the document has no tool record, since the mark needs only the point and the
    // page view.
    libacro::drawLocationMark({x, y}, pageView);
    return true;
}

bool PlotwiseClearGeoToolPoint(std::int32_t) {
    geokit::GeoDoc* document = libacro::activeGeoDoc(manager());
    // Without an active geo document the function stops here, and the location mark is not erased
    // either.
    if (!document)
        return false;
    ShellServices& services = ShellServices::instance();
    if (services.unfreezeCoordinateDisplay)
        services.unfreezeCoordinateDisplay(document);
    if (GeoToolInfo* info = geoToolInfoOf(document))
        info->marked = 0;
    libacro::eraseLocationMark(libacro::frontPageView());
    return true;
}

std::int32_t PlotwiseDefaultMapframeIndex(std::int32_t, host::PDPage page) {
    GeoPage* geoPage = registeredGeoPage(page);
    if (!geoPage)
        return -1;
    return geoPage->mapframeCount() == 1 ? 0 : static_cast<std::int32_t>(geoPage->largestMapframeIndex());
}

bool PlotwiseAddScriptMenuItem(std::int32_t, const char* menuText, const char* script, host::AVDoc view) {
    GeoScriptMenuItem item;
    item.menuText = String(menuText ? menuText : "");
    item.script = String(script ? script : "");
    if (view) {
        const host::Atom path = libacro::docFilePath(view);
        // A view without a file path still gets its entry, with an empty documentPath and global
        // left false. Code that reads the list must therefore test global and not take an empty
        // path to mean a global entry.
        if (path)
            item.documentPath = String(host::atomToString(path));
    } else {
        item.global = true;
    }
    // Nothing looks for an equal entry, so adding the same item twice puts it in the list twice.
    scriptMenuItems().push_back(item);
    return true;
}

bool PlotwiseDiscardText(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::string) { return true; }

bool PlotwiseImportCollaborationFile(const std::uint8_t* flag) {
    // A null flag counts as 0. The import slot is called in both cases, and the empty path is what
    // tells it that no store file was chosen.
    const String path = flag && *flag ? plotwise::notification::collaborationStorePath() : String();
    if (const auto& import = ShellServices::instance().importAnnotations)
        import(path);
    return false;
}

bool PlotwiseExportPinlores(std::int32_t) {
    const host::PDPage page = libacro::currentPDPage();
    if (const auto& exportPage = ShellServices::instance().exportAnnotations; exportPage && page)
        exportPage(page, String());
    return false;
}

bool PlotwiseDeletePinlores(std::int32_t) {
    if (const auto& deleteAll = ShellServices::instance().runDeleteAnnotations)
        deleteAll();
    return false;
}

bool PlotwiseActivePageHasPinlores(std::int32_t clientId) {
    // The map frame test comes first, so the markup slot is not asked about a page without any. An
    // empty page handle is enough because the called entry ignores it.
    if (!PlotwiseActivePageIsGeoRegistered(clientId, host::PDPage()))
        return false;
    const auto& hasMarkups = ShellServices::instance().pageHasMarkupAnnots;
    return hasMarkups && hasMarkups(libacro::currentPDPage());
}

bool PlotwiseReturnFalse() { return false; }

bool PlotwiseGetDocumentManager(libacro::AVDocManager** out) {
    if (out)
        *out = &manager();
    return true;
}

bool PlotwiseMouseMove3D(host::AVDoc view, std::int32_t pageNum, std::string mapframeId, double deviceX,
                         double deviceY, double deviceZ, double modelX, double modelY, double modelZ, double secondX,
                         double secondY, double secondZ) {
    return plotwise::notification::onMouseMove3D(view, pageNum, String(mapframeId), deviceX, deviceY, deviceZ, modelX,
                                                 modelY, modelZ, secondX, secondY, secondZ);
}

bool PlotwiseMouseClick3D(host::AVDoc view, std::int32_t pageNum, std::string mapframeId, double deviceX,
                          double deviceY, double deviceZ, double modelX, double modelY, double modelZ,
                          std::uint32_t flags) {
    // The handler's outcome is not passed on here, whereas the mouse move entry returns what its
    // handler answers.
    plotwise::notification::onMouseClick3D(view, pageNum, String(mapframeId), deviceX, deviceY, deviceZ, modelX,
                                           modelY, modelZ, flags);
    return true;
}

bool PlotwiseMeasureRefresh(std::string annotName) {
    const auto& redraw = ShellServices::instance().geoMeasureRedrawIfActive;
    return redraw && redraw(annotName);
}

// Mode 1 takes back the last point and mode 2, used below, clears them all; removeMeasuredPoints
// hands the number to the slot unchanged.
bool PlotwiseMeasureUndoPoint(std::string annotName) { return removeMeasuredPoints(annotName, 1); }

bool PlotwiseMeasureClear(std::string annotName) { return removeMeasuredPoints(annotName, 2); }

bool PlotwiseGeoToolUpdate3D(host::AVDoc view, std::string mapframeId) {
    const auto& click = ShellServices::instance().geoToolClickAtLastPosition;
    return view && click && click(view, mapframeId);
}

void PlotwiseSetToolHooks(plotwise::notification::ToolHooks::CancelProc cancel,
                          plotwise::notification::ToolHooks::MouseMoveProc mouseMove,
                          plotwise::notification::ToolHooks::ClickProc click,
                          plotwise::notification::ToolHooks::ClickProc rightClick,
                          plotwise::notification::ToolHooks::KeyDownProc keyDown, const void* tag) {
    // The five procedures and the tag are gathered first and activated in one call, so a
    // half-filled set does not become active.
    plotwise::notification::ToolHooks hooks;
    hooks.cancel = cancel;
    hooks.mouseMove = mouseMove;
    hooks.click = click;
    hooks.rightClick = rightClick;
    hooks.keyDown = keyDown;
    hooks.tag = tag;
    plotwise::notification::activateToolCallbacks(hooks);
}

void PlotwiseResetToolHooks() { plotwise::notification::restoreDefaultToolHooks(); }

bool PlotwiseFit3DMapframeNeatline(host::AVDoc view, std::string mapframeId) {
    return fit3DMapframeNeatline(view, mapframeId);
}

bool fit3DMapframeNeatline(host::AVDoc view, const std::string& mapframeId) {
    using acrointerface::ModelPointProc;
    Mapframe* mapframe = threeDMapframe(view, mapframeId);
    // Both procedures are looked up again at each call, and without either one the neatline stays
    // as it is.
    const auto first = acroInterfaceProc<ModelPointProc>(acrointerface::kFirstModelPoint);
    const auto second = acroInterfaceProc<ModelPointProc>(acrointerface::kSecondModelPoint);
    if (!mapframe || !first || !second)
        return true;
    double p1[3] = {0, 0, 0};
    double p2[3] = {0, 0, 0};
    first(mapframeId.c_str(), 0, p1);
    second(mapframeId.c_str(), 0, p2);
    // The points start as zeros, so two points still at the origin are taken to mean that there is
    // nothing to fit. A single point at the origin is accepted, as it can be a real corner.
    const auto isOrigin = [](const double* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; };
    if (isOrigin(p1) && isOrigin(p2))
        return true;
    yanal::Point a, b;
    // The target is the frame's own coordinate system, so no relation to WGS 84 is needed here,
    // unlike in the conversion entries.
    mapframe->pageToWorld(mapframe->coordSys(), a, p1[0], p1[1], p1[2]);
    mapframe->pageToWorld(mapframe->coordSys(), b, p2[0], p2[1], p2[2]);
    yanal::Polygon neatline;
    // The two points are opposite corners of an upright rectangle, walked round in order so that
    // its sides do not cross. With a = (10, 20, 5) and b = (30, 40, 7) the corners are (30, 40),
    // (30, 20), (10, 20) and (10, 40), all at elevation 7, because only b's elevation is used.
    neatline.add(yanal::Point(b.x, b.y, b.z));
    neatline.add(yanal::Point(b.x, a.y, b.z));
    neatline.add(yanal::Point(a.x, a.y, b.z));
    neatline.add(yanal::Point(a.x, b.y, b.z));
    mapframe->setNeatline(neatline);
    return true;
}

std::int32_t PlotwiseTranslateToBuffer(const char* messageId, char* buffer, std::int32_t size) {
    if (!buffer || size <= 0)
        return 0;
    const std::string text = translatedUtf8(messageId);
    // Room for the NUL; a character that would not fit whole is left out.
    const std::size_t length =
        toolkit::utf8::cutLength(text.data(), text.size(), static_cast<std::size_t>(size) - 1);
    // With a size of 6 there is room for 5 bytes of text. "Größe" takes 7 bytes in UTF-8, and its
    // fifth byte is the first half of "ß", so 4 bytes are copied and 4 is returned. With a size of
    // 1 only the terminator is written.
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<std::int32_t>(length);
}

std::string PlotwiseTranslateToString(const char* messageId) { return translatedUtf8(messageId); }

host::TextObj PlotwiseTranslateToASText(const char* messageId) {
    return host::textFromUtf8(translatedUtf8(messageId));
}

void PlotwiseMessageBox(const char* text) {
    platform::MessageBoxRequest request;
    request.caption = translatedUtf8("Vantorel Toolbar");
    // A null text gives a box with an empty message; the box is shown all the same.
    request.text = text ? text : "";
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Information;
    platform::showMessageBox(request);
}

toolkit::String* PlotwiseGetCommonDir(std::int32_t) {
    // Callers receive the address of this static object, so they must not delete it, and a change
    // they make to it is seen by later callers. Once it is filled, later changes to the
    // environment variable have no effect.
    static String folder;
    if (folder.isEmpty()) {
        const char* fromEnvironment = std::getenv("VANTOREL_COMMON_DIR");
        // A variable that is set but empty counts as not set.
        folder = fromEnvironment && *fromEnvironment
                     ? String(fromEnvironment)
                     : String(platform::pathBelow(platform::installPrefix(), "share/vantorel/common"));
    }
    return &folder;
}

void PlotwiseOpenPinloreFilter(std::int32_t) {
    const host::AVDoc front = host::avAppGetActiveDoc();
    if (const auto& open = ShellServices::instance().openMarkupFilter; open && front)
        open(host::avDocGetPDDoc(front));
}

bool PlotwiseSharePinlores(std::int32_t) {
    if (const auto& share = ShellServices::instance().shareWithPeers)
        share();
    return false;
}

void PlotwiseReapplyPinloreFilter(std::int32_t) {
    const host::PDPage page = libacro::currentPDPage();
    if (const auto& reapply = ShellServices::instance().showCurrentUserMarkups; reapply && page)
        reapply(page);
}

void PlotwiseLaunchCollaborationManager() {
    ShellServices& services = ShellServices::instance();
    // The order of the tests decides which message appears: already running, not installed, then a
    // failed start. Protected mode is asked about only after a launch has failed, to explain the
    // failure.
    if (qmzClientRunning()) {
        collaborationManagerBox("The Vantorel Collaboration Manager is already running.");
        return;
    }
    // A missing slot is treated like an empty folder: both lead to the "not installed" message.
    if (!services.qmzInstallFolder || services.qmzInstallFolder().isEmpty()) {
        const std::string text = translatedUtf8("The Vantorel Collaboration Manager is not installed. Go to ") +
                                 kCollaborationManagerDownloadUrl + translatedUtf8(" to install the product.");
        PlotwiseMessageBox(text.c_str());
        return;
    }
    if (services.qmzLaunch && services.qmzLaunch())
        return;
    if (services.readerProtectedMode && services.readerProtectedMode())
        collaborationManagerBox("You must turn off Adobe Reader Protected Mode to open the Vantorel Collaboration "
                                "Manager through the Vantorel Toolbar. You can also open the Vantorel Collaboration "
                                "Manager from the Start menu.");
    else
        collaborationManagerBox("Unable to start Vantorel Collaboration Manager");
}

bool PlotwiseInit3DMapframeView(host::AVDoc view, std::string mapframeId) {
    const Mapframe* mapframe = threeDMapframe(view, mapframeId);
    const auto orient = acroInterfaceProc<acrointerface::OrientViewProc>(acrointerface::kOrientView);
    if (!mapframe || !mapframe->isValid() || !orient)
        return true;
    // The model transform with unit axes: each column divided by its length.
    yanal::Transform rotation = mapframe->pageToWorldTransform();
    // Gives the factor that brings a column to length 1: (0, 3, 4) has length 5, so the factor 0.2
    // turns it into (0, 0.6, 0.8). A column shorter than 1e-6 gets its own tiny length as the
    // factor, which avoids a division by zero.
    const auto unit = [](double x, double y, double z) {
        const double length = std::sqrt(x * x + y * y + z * z);
        return std::fabs(length) < 1e-6 ? length : 1.0 / length;
    };
    // Each group of three is one column, the image of one model axis. The groups must follow the
    // x, y, z order of the scale arguments, or an axis would get another axis's factor.
    rotation.scale(unit(rotation.a, rotation.b, rotation.g), unit(rotation.c, rotation.d, rotation.h),
                   unit(rotation.i, rotation.j, rotation.k));
    // R(row, column) of x' = a x + c y + i z, y' = b x + d y + j z, z' = g x + h y + k z.
    const double r00 = rotation.a, r01 = rotation.c, r02 = rotation.i;
    const double r10 = rotation.b, r12 = rotation.j;
    const double r20 = rotation.g, r22 = rotation.k;
    double first = 0, second = 0, third = 0;
    if (std::fabs(r02 - 1) < 1e-6) {
        first = std::atan2(r10, r20);
        second = M_PI / 2;
    } else if (std::fabs(r02 + 1) < 1e-6) {
        first = std::atan2(-r10, -r20);
        second = -M_PI / 2;
    } else {
        second = -std::asin(r02);
        // The branches above have taken r02 near 1 and -1, so this cosine is not zero and can be
        // divided by. For r02 = 0.5, second is -30 degrees and c about 0.866; an unrotated frame
        // gives 0 for all three angles.
        const double c = std::cos(second);
        first = std::atan2(r12 / c, r22 / c);
        third = std::atan2(r01 / c, r00 / c);
    }
    orient(mapframeId.c_str(), first, second, third);
    return true;
}

bool PlotwiseCheckMarkupPrerequisites(wxString* text) {
    // Without a place for the refusal text the answer is false, and the check itself is not run.
    return text && plotwise::notification::checkMarkupPrerequisites(host::avAppGetActiveDoc(), *text);
}

} // namespace vantorel::plugin
