#pragma once
// The mini coordinate displays of every open document: one controller per
// document owns its two displays (each a CoordinateReadout shown in a
// miniDlg), the bearing-and-distance display of 3-D views and the inbox
// indicator, and keeps them at the bottom-right corner of the document's
// page view as the GUI event hub reports cursor moves (and the cursor
// leaving the page view, where they read "-- --"), window moves and
// resizes, and the saving of the preferences. One process-wide factory makes
// and destroys the controllers as documents open and close.
//
// Window notices. The host's windows are GTK windows: the factory takes
// their moves and resizes from the host's window hook (a move of the front
// page view's window raises MainWindowMoveEvent with the new position's
// coordinates as unsigned 16-bit values; a resize of any window raises
// WindowSizeEvent with its native handle). The same two notices of wx
// windows come from a wx event filter. Both are installed by the factory
// and removed by its destructor.
//
// Placement. Entry 0 (the second display) sits at the page view's bottom
// right, 4 pixels in from both sides; entry 1 (the first display) 4 pixels
// left of it, and the inbox indicator 4 pixels left of both. Screen
// coordinates come from the host (the page view's screen origin and
// aperture), never from a wx container.
//
// Without wx running (no display) no window is made: the readouts still
// follow the cursor.
//
// Ownership: the factory owns its controllers; a controller owns its
// readouts, holders and windows. Failure: an exception in one controller's
// update ends that controller's work for the event (the hub swallows it).
// Thread: the user-interface thread only; nothing is locked.

#include "host/AVTypes.h"
#include "host/PDDoc.h"
#include "plugin/minidisplay/MiniDisplayWindow.h"
#include "toolkit/Observer.h"

#include <map>
#include <memory>
#include <vector>

class wxEventFilter;

namespace vantorel::plugin {
class CoordinateReadout;
class MiniEMailFrame;
}

namespace vantorel::libacro {
struct CursorLocation;
}

namespace vantorel::orvanta::MiniDisplays {

class MCDlgController : public toolkit::Observer {
public:
    // A display: its readout and the holder of its window.
    struct Entry {
        std::unique_ptr<plugin::CoordinateReadout> readout;
        std::unique_ptr<MiniDisplayHolder> holder;
    };

    // Makes the document's displays from the shared cursor location and the
    // mini1ProjectionWKT and mini2ProjectionWKT settings, attaches to the
    // hub and the preferences, and places them.
    explicit MCDlgController(host::PDDoc document);
    // Gives a locate-coordinate dialog that shows one of the readouts its
    // own back, destroys every window, detaches.
    ~MCDlgController() override;
    MCDlgController(const MCDlgController&) = delete;
    MCDlgController& operator=(const MCDlgController&) = delete;

    void update(toolkit::Subject* subject, toolkit::EventArgs* args) override;

    host::PDDoc document() const { return document_; }
    // Entry 0 the second display (kind 1), entry 1 the first (kind 0).
    std::vector<Entry>& entries() { return entries_; }
    plugin::MiniEMailFrame* inboxIndicator() const { return inbox_; }
    wxWindow* bearingDisplay() const { return bearing_; }

    // Places the displays from the page view's screen rectangle and shows
    // them when display_multi_coord is set and the front page has map frames.
    void positionDisplays();
    // Shows or hides every display and the inbox indicator.
    void showAll(bool show);

private:
    // Where the row of displays ends on the right (see the definition).
    int rowRight(int pageRight, const wxRect& area) const;
    // Updates every readout from the location and refreshes its window;
    // true when a window was made anew or widened.
    bool refreshEntries(const libacro::CursorLocation& location);
    // Whether the page view shows this controller's document.
    bool showsDocument(host::AVPageView pageView) const;
    void preferencesSaved();
    void destroyBearingDisplay();

    std::vector<Entry> entries_;
    wxWindow* bearing_ = nullptr;
    plugin::MiniEMailFrame* inbox_ = nullptr;
    // The view whose page view the displays follow, and its window's native
    // handle (what the host's resize notices carry); found when the front
    // page view shows the document.
    host::AVDoc view_;
    void* pageViewWindow_ = nullptr;
    host::PDDoc document_;
    HostWindowWrapper* wrapper_ = nullptr;
};

class MCDlgControllerFactory : public toolkit::Observer {
public:
    // Made on first use (attached to the hub, window notices installed);
    // every call makes sure the host's window hook is installed once.
    static MCDlgControllerFactory& instance();
    // The factory when it was made; null before.
    static MCDlgControllerFactory* existing();
    // Removes the window notices and detaches; controllers still kept are
    // not destroyed.
    ~MCDlgControllerFactory() override;

    // DocOpenEvent makes the document's controller (destroying one it had
    // already); DocCloseEvent destroys it.
    void update(toolkit::Subject* subject, toolkit::EventArgs* args) override;

    // The readouts of the document follow the cursor (true) or not.
    void setFrozen(host::PDDoc document, bool following);
    // Every display of the document leaves the highlight colour.
    void unfreezeDoc(host::PDDoc document);
    // Shows or hides the displays and inbox indicators of every document.
    void showDoc(bool show);
    // The click on the display with that window id: opens the document's
    // locate-coordinate dialog on the display's readout and freezes the
    // display, or closes the dialog when it shows that readout already.
    void displayClicked(int windowId);
    // Destroys the document's controller, if any.
    void dropController(host::PDDoc document);
    // Destroys every controller: the plug-in's unload, whose wx clean-up
    // needs the displays of documents still open gone first.
    void dropAllControllers();
    // Takes the wx event filter and the host's window hook out: the unload,
    // before wx is cleaned up. The next instance() puts them back.
    void removeWindowNotices();

    MCDlgController* controllerFor(host::PDDoc document) const;
    std::size_t controllerCount() const { return controllers_.size(); }

private:
    MCDlgControllerFactory();
    void installWindowNotices();

    std::map<host::PDDoc, std::unique_ptr<MCDlgController>> controllers_;
    std::unique_ptr<wxEventFilter> filter_;
};

} // namespace vantorel::orvanta::MiniDisplays
