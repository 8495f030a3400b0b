#include "plugin/minidisplay/MCDlgController.h"

#include "geokit/GeoPage.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/GtkViewWindows.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocation.h"
#include "libacro/HostCallGuard.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/CoordinateReadout.h"
#include "plugin/Events.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/menus/ParentWindow.h"
#include "plugin/minidisplay/MiniEMailFrame.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/event.h>

#include <algorithm>
#include <cstdint>

namespace vantorel::orvanta::MiniDisplays {

namespace {

using libacro::AVDocManager;
using plugin::CoordinateReadout;
using plugin::PreferencesSaved;
using plugin::ShellServices;
using plugin::UserPreferences;

constexpr int kMargin = 4;
// The bearing-and-distance display sits this far above the page view's bottom.
constexpr int kBearingLift = 34;

void raise(toolkit::EventArgs&& event) { Events::GUIEventDispatcher::instance().notifyAll(&event); }

// The native handle of the window holding the view's page view: what the
// host's window hook names when that window moves or is resized.
void* platformWindowOf(host::AVDoc view) {
    return view ? host::avWindowGetNativeHandle(host::avDocGetWindow(view)) : nullptr;
}

void* frontPageViewWindow() {
    const host::AVPageView front = libacro::frontPageView();
    return front ? platformWindowOf(host::avPageViewGetAVDoc(front)) : nullptr;
}

// The work area of the display holding the point (of the primary display
// for a point on none).
wxRect screenAreaAt(const wxPoint& point) {
    const int display = wxDisplay::GetFromPoint(point);
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

// The page view's rectangle on screen, as the host places it.
bool pageViewScreenRect(host::AVDoc view, wxRect& rect) {
    if (!view || !host::avDocIsOpen(view))
        return false;
    const host::AVPageView pageView = host::avDocGetPageView(view);
    int x = 0;
    int y = 0;
    if (!pageView || !host::avPageViewGetScreenOrigin(pageView, x, y))
        return false;
    const host::AVDevRect aperture = host::avPageViewGetAperture(pageView);
    rect = wxRect(x, y, aperture.right - aperture.left, aperture.bottom - aperture.top);
    return true;
}

// The front document is cached and its current page has a map frame. The
// cache is asked first, so that no document is cached by asking.
bool frontPageHasMapframes() {
    AVDocManager& manager = AVDocManager::instance();
    if (!libacro::hasActiveGeoDoc(manager))
        return false;
    const acrokit::PdflGeoPage* page = libacro::activeGeoPage(manager);
    return page && page->mapframeCount() > 0;
}

bool showFlag() { return UserPreferences::instance().displayMultiCoord && frontPageHasMapframes(); }

// The locate-coordinate dialog of a cached document; null when none or not cached.
void* locatorOf(host::PDDoc document) {
    AVDocManager& manager = AVDocManager::instance();
    if (!document || !manager.isCached(document))
        return nullptr;
    acrokit::PdflGeoDoc* geoDoc = manager.geoDocFor(document);
    return geoDoc ? geoDoc->properties().find(toolkit::String(libacro::kGeoLocatorDialogKey)) : nullptr;
}

CoordinateReadout* readoutShownBy(void* locator) {
    const auto& readoutOf = ShellServices::instance().geoLocatorReadout;
    return locator && readoutOf ? readoutOf(locator) : nullptr;
}

void moveTo(wxWindow* window, int x, int y) {
    if (window->GetPosition() != wxPoint(x, y))
        window->Move(x, y);
}

// Host and wx notices of window moves and resizes, raised on the hub.
void hostWindowChanged(void* window, host::WindowChange change, const host::AVDevRect& rect, void*) {
    libacro::guardHostCall("vantorel::orvanta::MiniDisplays::hostWindowChanged", [&] {
        if (change == host::WindowChange::Resize)
            raise(Events::WindowSizeEvent(window));
        else if (window && window == frontPageViewWindow())
            raise(Events::MainWindowMoveEvent(static_cast<std::uint16_t>(rect.left),
                                              static_cast<std::uint16_t>(rect.top)));
    });
}

class WindowNoticeFilter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type != wxEVT_SIZE && type != wxEVT_MOVE)
            return Event_Skip;
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        void* handle = window ? window->GetHandle() : nullptr;
        if (type == wxEVT_SIZE) {
            raise(Events::WindowSizeEvent(handle));
        } else if (handle && handle == frontPageViewWindow()) {
            const wxPoint position = static_cast<wxMoveEvent&>(event).GetPosition();
            raise(Events::MainWindowMoveEvent(static_cast<std::uint16_t>(position.x),
                                              static_cast<std::uint16_t>(position.y)));
        }
        return Event_Skip;
    }
};

} // namespace

// ---- Controller ---------------------------------------------------------------

MCDlgController::MCDlgController(host::PDDoc document) : document_(document) {
    if (const host::AVDoc view = host::avAppDocForPDDoc(document))
        wrapper_ = HostWindowWrapper::create(libacro::hostWindowOfPageView(host::avDocGetPageView(view)));
    Events::GUIEventDispatcher::instance().attach(this);
    UserPreferences& preferences = UserPreferences::instance();
    preferences.attach(this);

    const toolkit::String texts[2] = {preferences.mini2ProjectionWkt, preferences.mini1ProjectionWkt};
    for (int kind : {1, 0}) {
        Entry entry{std::make_unique<CoordinateReadout>(kind, document), std::make_unique<MiniDisplayHolder>(wrapper_)};
        entry.readout->setCoordSysText(texts[1 - kind]);
        entries_.push_back(std::move(entry));
    }
    try {
        refreshEntries(libacro::sharedCursorLocation());
    } catch (...) {
        // The displays made so far stay; the next event tries again.
    }
    positionDisplays();
}

MCDlgController::~MCDlgController() {
    try {
        if (void* locator = locatorOf(document_)) {
            CoordinateReadout* shown = readoutShownBy(locator);
            for (const Entry& entry : entries_) {
                if (shown && shown == entry.readout.get() && ShellServices::instance().geoLocatorUseReadout)
                    ShellServices::instance().geoLocatorUseReadout(locator, nullptr);
            }
        }
    } catch (...) {
    }
    // The windows go now, not at wx's next idle time (Destroy): the document
    // is closing, and while the loop never runs dry (documents opened and
    // closed one after the other) each would keep its displays, their
    // wrapper and its widgets, about a quarter megabyte a document.
    for (Entry& entry : entries_) {
        entry.readout.reset();
        delete entry.holder->window;
        entry.holder.reset();
    }
    destroyBearingDisplay();
    delete inbox_;
    // Its children went first: the wrapper releases the host window only.
    delete wrapper_;
    Events::GUIEventDispatcher::instance().detach(this);
    UserPreferences::instance().detach(this);
}

void MCDlgController::destroyBearingDisplay() {
    if (bearing_)
        bearing_->Destroy();
    bearing_ = nullptr;
}

bool MCDlgController::showsDocument(host::AVPageView pageView) const {
    return pageView && host::avDocGetPDDoc(host::avPageViewGetAVDoc(pageView)) == document_;
}

bool MCDlgController::refreshEntries(const libacro::CursorLocation& location) {
    bool reshaped = false;
    for (Entry& entry : entries_) {
        entry.readout->update(location);
        reshaped = entry.readout->refreshDisplay(*entry.holder) || reshaped;
    }
    return reshaped;
}

void MCDlgController::update(toolkit::Subject*, toolkit::EventArgs* args) {
    if (dynamic_cast<PreferencesSaved*>(args)) {
        preferencesSaved();
        return;
    }
    if (auto* move = dynamic_cast<Events::MouseMoveEvent*>(args)) {
        if (!showsDocument(move->pageView))
            return;
        const bool reshaped = refreshEntries(libacro::sharedCursorLocation());
        destroyBearingDisplay();
        if (reshaped || libacro::activeDocInBrowser())
            positionDisplays();
    } else if (auto* left = dynamic_cast<Events::MouseLeaveEvent*>(args)) {
        if (!showsDocument(left->pageView))
            return;
        // Off the page view the cursor is over no point of it, whatever
        // view the shared record was filled over since.
        if (refreshEntries(libacro::CursorLocation()))
            positionDisplays();
    } else if (auto* move3D = dynamic_cast<Events::MouseMove3DEvent*>(args)) {
        if (!move3D->docView || host::avDocGetPDDoc(move3D->docView) != document_)
            return;
        const libacro::CursorLocation& location = libacro::sharedCursorLocation();
        bool reposition = refreshEntries(location);
        ShellServices& services = ShellServices::instance();
        if (!bearing_ && services.makeBearingDisplay) {
            bearing_ = services.makeBearingDisplay(wrapper_);
            reposition = reposition || bearing_;
        }
        if (bearing_ && services.updateBearingDisplay)
            services.updateBearingDisplay(bearing_, location.mapframe,
                                          yanal::Point{move3D->modelX, move3D->modelY, move3D->modelZ},
                                          yanal::Point{move3D->secondX, move3D->secondY, move3D->secondZ},
                                          location.inMapframe);
        if (reposition || libacro::activeDocInBrowser())
            positionDisplays();
    } else if (dynamic_cast<Events::MainWindowMoveEvent*>(args)) {
        positionDisplays();
    } else if (auto* size = dynamic_cast<Events::WindowSizeEvent*>(args)) {
        if (pageViewWindow_ && size->window == pageViewWindow_)
            positionDisplays();
    }
}

void MCDlgController::preferencesSaved() {
    const UserPreferences& preferences = UserPreferences::instance();
    for (Entry& entry : entries_)
        entry.readout->setCoordSysText(entry.readout->kind() == 0 ? preferences.mini1ProjectionWkt
                                                                  : preferences.mini2ProjectionWkt);
    refreshEntries(libacro::sharedCursorLocation());
    positionDisplays();
    showAll(showFlag());
}

void MCDlgController::showAll(bool show) {
    for (Entry& entry : entries_)
        showReadoutWindow(*entry.holder, show);
    if (inbox_)
        inbox_->Show(show);
}

// The right end of the row of displays and inbox indicator: the page
// view's right edge, unless the row is wider than what lies left of it on
// the screen's work area (a narrow page view): then the row starts at the
// work area's left edge instead of running off the screen.
int MCDlgController::rowRight(int pageRight, const wxRect& area) const {
    int width = 0;
    for (const Entry& entry : entries_)
        width += (entry.holder->window ? entry.holder->window->GetSize().x : 0) + kMargin;
    if (inbox_)
        width += inbox_->GetSize().x + kMargin;
    return std::max(pageRight, area.x + width);
}

void MCDlgController::positionDisplays() {
    const host::AVPageView front = libacro::frontPageView();
    if (!front)
        return;
    const host::AVDoc frontView = host::avPageViewGetAVDoc(front);
    const bool frontIsOurs = host::avDocGetPDDoc(frontView) == document_;
    if (frontIsOurs) {
        view_ = frontView;
        pageViewWindow_ = platformWindowOf(frontView);
    }
    wxRect rect;
    if (!pageViewWindow_ || !pageViewScreenRect(view_, rect))
        return;
    const int bottom = rect.y + rect.height;
    const bool show = showFlag();
    const wxRect area = screenAreaAt(wxPoint(rect.x + rect.width - 1, bottom - 1));
    const int right = rowRight(rect.x + rect.width, area);

    int left = right;
    for (Entry& entry : entries_) {
        miniDlg* window = entry.holder->window;
        const wxSize size = window ? window->GetSize() : wxSize(0, 0);
        left -= size.x + kMargin;
        if (window)
            moveTo(window, left, bottom - size.y - kMargin);
        if (frontIsOurs)
            showReadoutWindow(*entry.holder, show);
    }

    if (auto* locator = static_cast<wxWindow*>(locatorOf(document_)))
        locator->Show(frontPageHasMapframes());

    if (bearing_) {
        const wxSize size = bearing_->GetSize();
        moveTo(bearing_, std::max(area.x, rect.x + rect.width - size.x - kMargin), bottom - size.y - kBearingLift);
        bearing_->Show(show);
    }

    if (!inbox_ && wxTheApp)
        inbox_ = new plugin::MiniEMailFrame(wrapper_);
    if (inbox_) {
        const wxSize size = inbox_->GetSize();
        moveTo(inbox_, left - size.x - kMargin, bottom - size.y - kMargin);
        inbox_->Show(show);
    }
}

// ---- Factory ------------------------------------------------------------------

namespace {
MCDlgControllerFactory* madeFactory = nullptr;
}

MCDlgControllerFactory& MCDlgControllerFactory::instance() {
    static MCDlgControllerFactory factory;
    factory.installWindowNotices();
    return factory;
}

MCDlgControllerFactory* MCDlgControllerFactory::existing() { return madeFactory; }

MCDlgControllerFactory::MCDlgControllerFactory() {
    Events::GUIEventDispatcher::instance().attach(this);
    madeFactory = this;
}

// The host forgets its hooks when it starts afresh: the hook is taken out
// and put back, so that it is there exactly once. The wx filter waits until
// wx runs.
void MCDlgControllerFactory::installWindowNotices() {
    host::avAppUnregisterWindowHook(&hostWindowChanged, this);
    host::avAppRegisterWindowHook(&hostWindowChanged, this);
    if (!filter_ && wxTheApp) {
        filter_ = std::make_unique<WindowNoticeFilter>();
        wxEvtHandler::AddFilter(filter_.get());
    }
}

void MCDlgControllerFactory::removeWindowNotices() {
    if (filter_) {
        wxEvtHandler::RemoveFilter(filter_.get());
        filter_.reset();
    }
    try {
        host::avAppUnregisterWindowHook(&hostWindowChanged, this);
    } catch (...) {
    }
}

MCDlgControllerFactory::~MCDlgControllerFactory() {
    madeFactory = nullptr;
    removeWindowNotices();
    Events::GUIEventDispatcher::instance().detach(this);
    // Controllers still kept are left alone at process exit.
    for (auto& kept : controllers_)
        kept.second.release();
}

void MCDlgControllerFactory::update(toolkit::Subject*, toolkit::EventArgs* args) {
    if (auto* opened = dynamic_cast<Events::DocOpenEvent*>(args)) {
        // A document opened again: its earlier controller goes first, so
        // that nothing of it stays attached.
        dropController(opened->doc);
        controllers_[opened->doc] = std::make_unique<MCDlgController>(opened->doc);
    } else if (auto* closed = dynamic_cast<Events::DocCloseEvent*>(args)) {
        dropController(closed->doc);
    }
}

void MCDlgControllerFactory::dropController(host::PDDoc document) {
    const auto found = controllers_.find(document);
    if (found == controllers_.end())
        return;
    std::unique_ptr<MCDlgController> controller = std::move(found->second);
    controllers_.erase(found);
}

void MCDlgControllerFactory::dropAllControllers() {
    while (!controllers_.empty())
        dropController(controllers_.begin()->first);
}

MCDlgController* MCDlgControllerFactory::controllerFor(host::PDDoc document) const {
    const auto found = controllers_.find(document);
    return found == controllers_.end() ? nullptr : found->second.get();
}

void MCDlgControllerFactory::setFrozen(host::PDDoc document, bool following) {
    if (MCDlgController* controller = controllerFor(document))
        for (auto& entry : controller->entries())
            entry.readout->setUpdating(following);
}

void MCDlgControllerFactory::unfreezeDoc(host::PDDoc document) {
    MCDlgController* controller = controllerFor(document);
    if (!controller)
        return;
    for (auto& entry : controller->entries()) {
        entry.holder->frozen = false;
        if (miniDlg* window = entry.holder->window) {
            window->setFrozen(false);
            window->refreshColours();
        }
    }
}

void MCDlgControllerFactory::showDoc(bool show) {
    for (auto& kept : controllers_)
        kept.second->showAll(show);
}

void MCDlgControllerFactory::displayClicked(int windowId) {
    MCDlgController::Entry* clicked = nullptr;
    for (auto& kept : controllers_)
        for (auto& entry : kept.second->entries())
            if (entry.holder->windowId.GetValue() == windowId)
                clicked = &entry;
    if (!clicked || !clicked->readout)
        return;
    CoordinateReadout* readout = clicked->readout.get();
    const host::PDDoc document = readout->document();
    AVDocManager& manager = AVDocManager::instance();
    if (!manager.isCached(document))
        return;
    ShellServices& services = ShellServices::instance();
    void* locator = locatorOf(document);
    if (!locator) {
        if (services.openGeoLocator)
            services.openGeoLocator();
        locator = locatorOf(document);
        if (!locator)
            return;
    } else if (readoutShownBy(locator) == readout) {
        manager.geoDocFor(document)->properties().remove(toolkit::String(libacro::kGeoLocatorDialogKey));
        static_cast<wxWindow*>(locator)->Destroy();
        return;
    }
    unfreezeDoc(document);
    if (services.geoLocatorUseReadout)
        services.geoLocatorUseReadout(locator, readout);
    clicked->holder->frozen = true;
    if (miniDlg* window = clicked->holder->window) {
        window->setFrozen(true);
        window->refreshColours();
    }
}

} // namespace vantorel::orvanta::MiniDisplays
