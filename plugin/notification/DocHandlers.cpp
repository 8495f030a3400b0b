/*
 * Answers the host's notifications about documents opening, closing and being drawn. A document is
 * cached while it opens, stays cached only if it has map frames, and is released when it is about
 * to close; its package entry lasts until the view has closed. Drawing puts tool, track and
 * selection marks over pages the cache knows. Each handler runs its body through guardHostCall,
 * and the work is passed on through events, optional services and direct calls.
 */
#include "plugin/notification/DocHandlers.h"

#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "libacro/AVDocManager.h"
#include "libacro/ActiveRegistration.h"
#include "libacro/HostCallGuard.h"
#include "libacro/HostLookups.h"
#include "libacro/Marks.h"
#include "libacro/WindowHelpers.h"
#include "pdfgeo/FeatureIndex.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/Events.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/HostTables.h"
#include "plugin/ShellServices.h"
#include "plugin/TrackDock.h"
#include "plugin/UserPreferences.h"
#include "plugin/minidisplay/MCDlgController.h"
#include "plugin/notification/CollaborationDocs.h"
#include "plugin/notification/PluginNotifications.h"

#include <wx/dialog.h>
#include <wx/window.h>

namespace plotwise::notification {

using vantorel::libacro::guardHostCall;

namespace acrokit = vantorel::acrokit;
namespace events = vantorel::orvanta::Events;
using vantorel::libacro::AVDocManager;
using vantorel::plugin::GeoToolInfo;
using vantorel::plugin::ShellServices;
using vantorel::plugin::TrackDock;
using vantorel::toolkit::String;

namespace {

template <class T>
T* property(acrokit::PdflGeoDoc* document, const char* key) {
    // The properties are untyped, so T must be the type that was stored under the key; static_cast
    // does not check it. A null document gives null, which spares the callers a test of their own.
    return document ? static_cast<T*>(document->properties().find(String(key))) : nullptr;
}

// Taking an rvalue lets callers pass a temporary event. It ends with the calling statement, so a
// listener must not keep the pointer it gets.
void raise(vantorel::toolkit::EventArgs&& event) { events::GUIEventDispatcher::instance().notifyAll(&event); }

void closeDocumentWindows(acrokit::PdflGeoDoc* document) {
    if (!document)
        return;
    ShellServices& services = ShellServices::instance();
    // The measure dialog is closed only when one is running and this document's properties hold
    // it, so a dialog belonging to another document is left alone. The identify window is handled
    // in either case.
    if (services.measureRunning && services.measureRunning()) {
        if (void* measure = document->properties().find(String(kMeasureDialogKey)))
            if (services.closeGeoMeasureDialog)
                services.closeGeoMeasureDialog(measure, document);
    }
    closeIdentifyWindow(document);
}

host::FixedPoint toolPoint(const GeoToolInfo& tool) { return host::FixedPoint{tool.pageX, tool.pageY}; }

// The tool's mark on its map frame: the location mark on a 2-D frame; on a
// 3-D frame the 3-D plug-in's location marker, shown at the tool's model
// position while the point is locked (the displays are frozen then), hidden
// once it is unlocked. The map frame pointer is cleared whenever its page is
// deleted.
void drawMapframeMark(const GeoToolInfo& tool, host::AVPageView pageView, bool toolInView) {
    if (!tool.mapframe)
        return;
    const bool locked = tool.marked != 0;
    // The 3-D flag, as the geo tool decides when it places the marker.
    const bool threeD = tool.mapframe->is3D();
    // Kept in a named string so that the c_str() pointers passed below stay valid during the
    // calls.
    const std::string id = tool.mapframe->uuid().text(0).toStdString();
    // A locked tool in another view matches neither branch, so the 3-D marker stays as it is. An
    // unlocked one sends the hide request for a 2-D frame too.
    if (locked && toolInView) {
        if (!threeD)
            vantorel::libacro::drawLocationMark(toolPoint(tool), pageView);
        else
            vantorel::plugin::showLocationMarker3D(id.c_str(), tool.modelX, tool.modelY, tool.modelZ);
    } else if (!locked) {
        vantorel::plugin::hideLocationMarker3D(id.c_str());
    }
}

// The marks of the geo tool and the GPS track over the page just drawn.
void drawToolMarks(host::AVPageView pageView, host::AVDoc view, acrokit::PdflGeoDoc* document) {
    GeoToolInfo* tool = vantorel::plugin::geoToolInfoOf(document);
    // Without tool information the GPS track mark is skipped as well, although it does not depend
    // on the tool.
    if (!tool)
        return;
    const auto& preferences = vantorel::plugin::UserPreferences::instance();
    auto* track = property<TrackDock>(document, vantorel::plugin::kTrackDockKey);
    const bool locked = tool->marked != 0;
    const bool toolInView = tool->avDoc && tool->avDoc == view;
    if (toolInView && preferences.drawZoomFlag && locked && tool->page == vantorel::libacro::activePDPage())
        vantorel::libacro::drawZoomMark(toolPoint(*tool), pageView);
    if (track && track->avDoc && preferences.drawTrackFlag && track->avDoc == view)
        vantorel::libacro::drawGpsTrackMark(host::FixedPoint{track->pageX, track->pageY}, pageView);
    // This mark goes by the number of the page being drawn, while the zoom mark above asks for the
    // active page. It needs no map frame, unlike drawMapframeMark.
    if (toolInView && locked && tool->pageNum == host::avPageViewGetPageNum(pageView))
        vantorel::libacro::drawLocationMark(toolPoint(*tool), pageView);
    drawMapframeMark(*tool, pageView, toolInView);
}

// False (nothing drawn) when the view's document is not cached.
bool drawToolOverlays(host::AVPageView pageView) {
    AVDocManager& manager = AVDocManager::instance();
    if (!vantorel::libacro::isKnownPageView(manager, pageView))
        return false;
    const host::AVDoc view = host::avPageViewGetAVDoc(pageView);
    acrokit::PdflGeoDoc* document = manager.geoDocForAVDoc(view);
    drawToolMarks(pageView, view, document);

    ShellServices& services = ShellServices::instance();
    // The selected point is drawn only when the service returns true, so the zero value set here
    // does not reach the page by itself.
    host::FixedPoint selected{};
    if (services.pointSelectLocation && services.pointSelectLocation(host::avDocGetPDDoc(view), selected))
        vantorel::libacro::drawLocationMark(selected, pageView);
    if (services.drawRegistrationPointMarker)
        services.drawRegistrationPointMarker(pageView);
    if (void* editor = property<void>(document, kEditorKey))
        if (services.invalidateEditorHighlight)
            services.invalidateEditorHighlight(editor, pageView);
    return true;
}

} // namespace

void docDidOpenProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::docDidOpenProc", [&] {
        AVDocManager& manager = AVDocManager::instance();
        const host::PDDoc doc = host::avDocGetPDDoc(notification.view);
        // Caching comes first because the package handling below consults the document manager,
        // both for the document's path and for the active page.
        manager.cache(doc);
        raise(events::DocOpenEvent(doc));
        onCollaborationDocOpened(documentRegistry(), notification.view);
        vantorel::plugin::runFormsScript(doc);
        acrokit::PdflGeoDoc* document = manager.geoDocFor(doc);
        // Decided last, after the listeners, the package import and the forms script have run.
        // Once uncached, the document gets no overlays in drawToolOverlays, and its closing takes
        // the short branch of docWillCloseProc.
        if (!document || !document->hasMapframes()) {
            acrokit::dropFeatureIndex(document);
            manager.uncache(doc);
        }
    });
}

void docWillOpenProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::docWillOpenProc", [&] {
        // The result is not used; the call is made for its effect, ahead of the notification
        // below.
        vantorel::orvanta::MiniDisplays::MCDlgControllerFactory::instance();
        // Goes to the document manager's own listeners, not through raise and the GUI event
        // dispatcher. The document is not cached by this handler; that happens in docDidOpenProc.
        acrokit::PDDocManager::WillOpenEventArgs args(notification.doc.impl);
        AVDocManager::instance().notifyAll(&args);
        const auto& makeClient = ShellServices::instance().makeFormLockClient;
        if (makeClient)
            makeClient();
    });
}

void docWillCloseProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::docWillCloseProc", [&] {
        AVDocManager& manager = AVDocManager::instance();
        // The host counts a closing view as closed already: its document
        // is taken straight from it.
        const host::AVDoc view = notification.view;
        const host::PDDoc doc = view ? host::avDocGetPDDoc(view) : host::PDDoc();
        if (!doc || !manager.isCached(doc)) {
            // A document without map frames left the cache when it opened,
            // but it had its DocOpenEvent: its DocCloseEvent lets what was
            // made for it then (the mini displays, the markup filter, the
            // form-lock client's entry) go with it, the displays before the
            // page view they are anchored to.
            if (doc)
                raise(events::DocCloseEvent(doc));
            return;
        }
        // Raised while the document is still cached, so that listeners can still look it up.
        raise(events::DocCloseEvent(doc));
        acrokit::PdflGeoDoc* document = manager.geoDocFor(doc);
        auto* track = property<TrackDock>(document, vantorel::plugin::kTrackDockKey);
        if (vantorel::libacro::activeRegistration().document == doc)
            vantorel::libacro::releaseActiveRegistration();
        ShellServices& services = ShellServices::instance();
        const host::AVPageView pageView = host::avDocGetPageView(view);
        // Tracking stops only if the track's page is the one shown in the closing view. Testing
        // track->page first keeps two null pages from counting as a match.
        if (pageView && track && track->page && track->page == host::avPageViewGetPage(pageView) &&
            services.stopGpsTracking)
            services.stopGpsTracking();
        closeDocumentWindows(document);
        acrokit::dropFeatureIndex(document);
        if (services.removeDocumentScriptMenuItems)
            services.removeDocumentScriptMenuItems(document);
        // Uncached last, since document and track were obtained through the cache and are used up
        // to this point.
        manager.uncache(doc);
    });
}

void docDidCloseProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::docDidCloseProc", [&] {
        CollaborationDocRegistry& registry = documentRegistry();
        const auto entry = registry.find(notification.view);
        if (entry == registry.end())
            return;
        // The closed view's handle serves only as a map key here and is not passed to the host.
        // The folder goes before the entry because its path is read from the entry, and the entry
        // is erased whether or not the deletion succeeded.
        removePackageFolder(entry->second);
        registry.erase(entry);
    });
}

void pageViewWillDrawProc(const host::Notification& notification, void*) {
    // Raised for every page view, with no test for a cached document, unlike the event after
    // drawing.
    guardHostCall("plotwise::notification::pageViewWillDrawProc",
                  [&] { raise(events::PageViewWillDraw(notification.pageView)); });
}

void pageViewDidDrawProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::pageViewDidDrawProc", [&] {
        // For a page view unknown to the cache the handler ends here, so neither the move event
        // nor the raising of the dialog's parent follows.
        if (!drawToolOverlays(notification.pageView))
            return;
        raise(events::MainWindowMoveEvent(0, 0));
        if (wxDialog* dialog = vantorel::libacro::currentModalDialog())
            if (wxWindow* parent = dialog->GetParent())
                parent->Raise();
    });
}

} // namespace plotwise::notification
