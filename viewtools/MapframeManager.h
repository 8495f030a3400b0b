#pragma once
// "Map frame Manager": the modeless window in which the user manages the
// map frames of the page the front document shows, a plain page without
// any as well as a georeferenced one. It holds the map-frame selector's
// panel (viewtools/MapframeSelect.h) in its managing form: New, Modify,
// Delete, Up, Down and one Close button. It is modeless because the
// georegistration window that New and Modify open, and the point-select
// tool that window uses, need the page view.
//
// One window at a time: opening it while one is open raises that one (or
// the registration window it hides behind). The window is registered with
// the host as a modeless window while shown. It ends on Close, on its
// close box, when its document closes or is about to be saved (the save
// re-reads the document, so the page the panel works on goes away), when
// its page is about to be deleted, and once a page view draws while another
// page or document is in front (a registration applies to the page in
// front); ending releases the panel (outline, registration window, default
// tool).
//
// Failure: without wx running or without a front page view nothing opens.
// Host errors of the panel's drawing pass to the caller.
// Ownership: wx owns the window (Destroy, never delete, once made).
// Thread: the host's user-interface thread only.

#include "host/PDDoc.h"
#include "toolkit/Observer.h"

#include <wx/frame.h>

class wxCloseEvent;
class wxCommandEvent;

namespace vantorel::viewtools {

class MapframeSelectBase;

class MapframeManagerWindow : public wxFrame, public toolkit::Observer {
public:
    // Builds the hidden window over the front view's page, parented to a
    // hidden container of the front view's host window (none without
    // windows on screen), and lists the page.
    MapframeManagerWindow();
    ~MapframeManagerWindow() override;

    MapframeSelectBase* panel() const { return panel_; }
    // The document whose page the window manages; null when there was no
    // front document.
    host::PDDoc document() const { return pdDoc_; }

    // Shows the window and registers it with the host as a modeless window.
    void showModeless();
    // Brings the window back to the user: while a registration is open, the
    // registration window or its registration points window, whichever is
    // shown (nothing else changes); else the window itself, shown, listed
    // anew and raised.
    void bringToFront();
    // Every way the window goes passes here: it releases the panel, leaves
    // the host's window table and stops being the open window.
    bool Destroy() override;

    // Ends the window as the file comment says.
    void update(toolkit::Subject* subject, toolkit::EventArgs* args) override;

    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    void leave();
    // Whether the front page view shows this window's page; true without
    // a front view or a page to compare.
    bool showsItsPage() const;

    MapframeSelectBase* panel_ = nullptr;
    host::PDDoc pdDoc_;
    // The host window's container this window is made in; destroyed with it.
    wxWindow* adoptedParent_ = nullptr;
    void* registeredHandle_ = nullptr;
    bool observing_ = false;
    bool leaving_ = false;
};

// Opens the window over the front page, or brings the open one to the front.
void openMapframeManager();
// Whether the front document has a page view (the menu item's enabled state).
bool mapframeManagerEnabled();
// The open window; null when none is.
MapframeManagerWindow* openMapframeManagerWindow();

} // namespace vantorel::viewtools
