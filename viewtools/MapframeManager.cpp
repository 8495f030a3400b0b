#include "viewtools/MapframeManager.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "libacro/WindowPlacement.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/Events.h"
#include "plugin/menus/ParentWindow.h"
#include "viewtools/IGeoRegistrationWindow.h"
#include "viewtools/MapframeSelect.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace vantorel::viewtools {

namespace {

namespace events = orvanta::Events;

// The one window open now.
MapframeManagerWindow* openWindow = nullptr;

host::PDDoc frontDocument() {
    const host::AVDoc front = host::avAppGetActiveDoc();
    return front ? host::avDocGetPDDoc(front) : host::PDDoc();
}

} // namespace

MapframeManagerWindow::MapframeManagerWindow()
    : wxFrame(libacro::createAcrobatParentWindow(libacro::activePageView()), wxID_ANY,
              wxGetTranslation("Map frame Manager"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT |
                  wxFRAME_NO_TASKBAR),
      pdDoc_(frontDocument()), adoptedParent_(GetParent()) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // wx would tie the frame to its hidden container's own window: it
    // belongs to the host window instead.
    libacro::setTransientForHostWindow(this, libacro::hostWindowOfPageView(libacro::activePageView()));
    panel_ = new MapframeSelectBase(this, mapframe_select::kManageFrames);
    panel_->buildControls();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel_, 1, wxEXPAND, 0);
    SetSizer(sizer);
    // The panel's own Close handler only releases it: this window ends too.
    panel_->closeButton()->Bind(wxEVT_BUTTON, &MapframeManagerWindow::OnCloseButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &MapframeManagerWindow::OnClose, this);
    panel_->TransferDataToWindow();
    sizer->Fit(this);
    SetClientSize(panel_->GetSize());
    libacro::placeFloatingWindow(this, host::AVDoc{});
    events::GUIEventDispatcher::instance().attach(this);
    observing_ = true;
    openWindow = this;
}

MapframeManagerWindow::~MapframeManagerWindow() {
    leave();
    // The container goes after this window has left its children.
    if (adoptedParent_)
        adoptedParent_->Destroy();
}

void MapframeManagerWindow::showModeless() {
    libacro::showOnScreen(this);
    if (!registeredHandle_ && GetHandle()) {
        registeredHandle_ = GetHandle();
        host::avWinRegisterModeless(registeredHandle_);
    }
}

void MapframeManagerWindow::bringToFront() {
    if (IGeoRegistrationWindow* registration = panel_->registrationDialog()) {
        // The registration goes on as the user left it: its window, or the
        // registration points window it hides behind, comes to the front;
        // another window it hides behind (a neatline, a point) stays as it is.
        auto* window = dynamic_cast<wxWindow*>(registration);
        wxWindow* points = registration->registrationPointsWindow();
        if (window && window->IsShown())
            window->Raise();
        else if (points && points->IsShown())
            points->Raise();
        return;
    }
    // A window hidden meanwhile is shown again, listing the page anew.
    panel_->TransferDataToWindow();
    showModeless();
    Raise();
}

bool MapframeManagerWindow::Destroy() {
    leave();
    return wxFrame::Destroy();
}

void MapframeManagerWindow::leave() {
    if (leaving_)
        return;
    leaving_ = true;
    if (observing_) {
        observing_ = false;
        events::GUIEventDispatcher::instance().detach(this);
    }
    if (openWindow == this)
        openWindow = nullptr;
    panel_->release();
    libacro::unregisterModelessQuietly(registeredHandle_);
    Hide();
}

void MapframeManagerWindow::update(toolkit::Subject*, toolkit::EventArgs* args) {
    if (!pdDoc_)
        return;
    if (auto* closing = dynamic_cast<events::DocCloseEvent*>(args)) {
        if (closing->doc == pdDoc_)
            Destroy();
    } else if (auto* saving = dynamic_cast<events::DocWillSave*>(args)) {
        if (saving->doc == pdDoc_)
            Destroy();
    } else if (auto* deleting = dynamic_cast<events::PageWillDelete*>(args)) {
        const geokit::GeoPage* page = panel_->page();
        if (page && deleting->page == page)
            Destroy();
    } else if (dynamic_cast<events::PageViewWillDraw*>(args)) {
        // Georegistration works on the page in front: once another page or
        // document is in front the window goes, when wx is next idle (not
        // inside the drawing, which its release would draw into).
        if (!showsItsPage())
            CallAfter([this] { Destroy(); });
    }
}

bool MapframeManagerWindow::showsItsPage() const {
    const host::AVPageView front = libacro::activePageView();
    const acrokit::PdflGeoPage* page = panel_->page();
    if (!front || !page)
        return true;
    return host::avDocGetPDDoc(host::avPageViewGetAVDoc(front)) == pdDoc_ &&
           host::avPageViewGetPageNum(front) == page->pageNumber();
}

void MapframeManagerWindow::OnCloseButton(wxCommandEvent&) { Destroy(); }

void MapframeManagerWindow::OnClose(wxCloseEvent&) { Destroy(); }

void openMapframeManager() {
    if (!wxTheApp || !libacro::activePageView())
        return;
    if (openWindow) {
        openWindow->bringToFront();
        return;
    }
    (new MapframeManagerWindow())->showModeless();
}

bool mapframeManagerEnabled() { return bool(libacro::activePageView()); }

MapframeManagerWindow* openMapframeManagerWindow() { return openWindow; }

} // namespace vantorel::viewtools
