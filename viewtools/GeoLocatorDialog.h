#pragma once
// The locate-coordinate window of one geo document: a small floating frame
// that shows the point under the cursor in a display system while the
// document's displays track the cursor, and in which the user may type a
// coordinate and press "GO" (or Enter) to find it on the map
// (viewtools/LocateCoordinate.h). Its menu sets the window's display system
// ("Set Projection Parameters"), whether finding keeps the zoom ("Maintain
// Zoom Level") and whether the displays track the cursor ("Track Cursor").
//
// The texts come from a plugin::CoordinateReadout: the window's own (kind
// 2), or one that a clicked mini display lends it (useReadout). The window
// formats nothing itself.
//
// It observes the GUI event hub (cursor moves over its document; the
// document closing or being saved closes it) and the user preferences (their
// save places it again). It lives in its document's property map under
// libacro::kGeoLocatorDialogKey as its wxWindow* (openGeoLocator in
// viewtools/GeoLocator.h puts it there); the "window's document" below is
// the cached document whose entry is this window.
//
// Destruction: Destroy() (the window's own or the shell's) detaches the
// window from the hub and the preferences, takes it out of the host's
// modeless windows, forgets the document's search state and entry (while
// that entry is this window or none) and hides it, all at once; wx deletes
// it when idle. By then its document may be gone: the destructor touches
// no document.
//
// Ownership: wx owns the frame (Destroy, never delete, once shown); the
// frame owns its own readout and the hidden container it was given as
// parent, never a lent readout nor the document. Host errors from the
// handlers go to wx's event loop like any other exception: none is expected.
// Thread: the host's user-interface thread only, with wx running.

#include "host/AVTypes.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "toolkit/Observer.h"
#include "viewtools/IGeoLocatorWindow.h"

#include <wx/frame.h>

#include <memory>

class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxMenu;
class wxStaticBoxSizer;
class wxTextCtrl;

namespace vantorel::geokit {
class GeoDoc;
class Mapframe;
}
namespace vantorel::guikit {
class zvqStaticText;
}
namespace vantorel::libacro {
struct CursorLocation;
}
namespace vantorel::plugin {
class CoordinateReadout;
}

namespace vantorel::viewtools {

class GeoLocatorDialog : public wxFrame, public toolkit::Observer, public IGeoLocatorWindow {
public:
    // The menu's item identifiers.
    static constexpr int kProjectionItem = 0;  // "Set Projection Parameters"
    static constexpr int kKeepZoomItem = 1;    // "Maintain Zoom Level"
    static constexpr int kTrackCursorItem = 2; // "Track Cursor"

    // Builds the window of the geo document (a cached PDF geo document, not
    // null) under the parent: controls, menu, its own readout (following
    // the cursor exactly when the document's geo tool record tracks),
    // observers; fitted and placed (placeWindow), not shown. The window
    // takes the parent over (a hidden host-window container, or null) and
    // destroys it when it goes.
    GeoLocatorDialog(geokit::GeoDoc* document, wxWindow* parent);
    ~GeoLocatorDialog() override;

    // Shows the window and registers it with the host as a modeless dialog,
    // so that keyboard input reaches it.
    void showModeless();
    // See the top of the file. The window's document closing or being
    // saved destroys it; so does its close box, after keeping its offset
    // from the document window's corner in the preferences
    // (ll_display_left and ll_display_top) when it lies on the primary
    // screen.
    bool Destroy() override;

    void update(toolkit::Subject* subject, toolkit::EventArgs* args) override;

    // IGeoLocatorWindow: the freeze operations switch the window.
    void showFrozen() override;
    void showTracking() override;
    geokit::Mapframe* currentMapframe() const override { return currentMapframe_; }

    // The readout shown: a mini display's while it lends one, else the own.
    plugin::CoordinateReadout* readout() const { return readout_; }
    // A mini display lends its readout; null gives the own one back (the
    // lender goes or takes it back). The fields show the readout at once.
    void useReadout(plugin::CoordinateReadout* lent);
    // The display system text the selector handed back: the readout takes
    // it and the window shows it at once: the page place it last read (the
    // cursor's, or the pinned one while frozen) read again in that system
    // when it still shows a reading of a 2-D map frame, else the system's
    // labels beside the values. When the readout is a first mini display's
    // (kind 0), the markup editor of the window's document hears of it as
    // of a change of the preferences (through the shell's slot, when
    // filled).
    void applyDisplaySystem(const wxString& systemText);

    // Puts the window at the page view's corner on screen plus the
    // preferences' ll_display_left and ll_display_top, or plus (100, 100)
    // when that place is off the primary screen. Nothing without a view.
    void placeWindow();
    // The shared cursor location was just set to the document's pinned
    // place: the readout reads it once (also while frozen), the window takes
    // its map frame and the fields show it.
    void showLocation();

    host::PDDoc pdDoc() const { return pdDoc_; }
    bool keepZoom() const { return keepZoom_; }
    bool showsLiveValues() const { return showLiveValues_; }

    // The controls (for tests and the host's listing).
    wxTextCtrl* lonField() const { return lonField_; }
    wxTextCtrl* latField() const { return latField_; }
    wxTextCtrl* eleField() const { return eleField_; }
    guikit::zvqStaticText* lonLabel() const { return lonLabel_; }
    guikit::zvqStaticText* latLabel() const { return latLabel_; }
    guikit::zvqStaticText* eleLabel() const { return eleLabel_; }
    wxButton* clearButton() const { return clearButton_; }
    wxButton* goButton() const { return goButton_; }
    wxButton* menuButton() const { return menuButton_; }
    wxMenu* menu() const { return menu_; }
    wxString boxLabel() const;
    bool eleRowShown() const;

private:
    void buildControls();
    void buildMenu(bool tracking);
    void connectEvents();
    void detachObservers();
    void unregisterModeless();

    geokit::GeoDoc* document() const;
    // A cursor move over the document: the readout reads the shared
    // location; while the document tracks, the fields follow.
    void followCursor(bool threeD);
    void refreshFields();
    void clearFields();
    // Keeps the location's page place as the one the fields show (2-D map
    // frames only; a 3-D one forgets it).
    void rememberShownPlace(const libacro::CursorLocation& location);
    // See applyDisplaySystem.
    void showAgainInDisplaySystem();
    // Shows or hides the Ele row; true when that changed it.
    bool setEleRowShown(bool shown);
    // Sets the box's label when it differs; whether it did.
    bool setBoxLabel(const wxString& label);
    // Whether the readout's system reads grid references (the Lon field
    // alone holds what is searched).
    bool readsGridReference() const;
    const wxString& displayName();
    // The window leaves its document: see Destroy.
    void leaveDocument();
    // Keeps the shown window's offset from the page view's corner in the
    // preferences (when the window lies on the primary screen).
    void storeOffset();

    void OnText(wxCommandEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnGo(wxCommandEvent& event);
    void OnMenuButton(wxCommandEvent& event);
    void OnTrackCursor(wxCommandEvent& event);
    void OnKeepZoom(wxCommandEvent& event);
    void OnSetProjection(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    host::PDDoc pdDoc_;
    wxWindow* adoptedParent_;
    plugin::CoordinateReadout* ownReadout_;
    plugin::CoordinateReadout* readout_;
    // Whether readout_ is lent. The destructor asks this, never the lent
    // readout, which may have gone with its display first.
    bool readoutLent_ = false;
    geokit::Mapframe* currentMapframe_ = nullptr;
    bool keepZoom_ = false;
    bool showLiveValues_ = true;
    bool observing_ = false;
    bool leaving_ = false;
    void* registeredHandle_ = nullptr;

    guikit::zvqStaticText* lonLabel_ = nullptr;
    guikit::zvqStaticText* latLabel_ = nullptr;
    guikit::zvqStaticText* eleLabel_ = nullptr;
    wxTextCtrl* lonField_ = nullptr;
    wxTextCtrl* latField_ = nullptr;
    wxTextCtrl* eleField_ = nullptr;
    wxButton* clearButton_ = nullptr;
    wxButton* goButton_ = nullptr;
    wxButton* menuButton_ = nullptr;
    wxStaticBoxSizer* box_ = nullptr;
    wxMenu* menu_ = nullptr;

    // The page place the fields show a reading of: its view, the page that
    // view showed and the page point; no view when the fields show none.
    struct ShownPlace {
        host::AVDoc view;
        int pageNum = -1;
        host::FixedPoint page{};
    };
    ShownPlace shownPlace_;

    // The display name last worked out and what from (working it out parses
    // the system's text, too slow for every cursor move).
    struct DisplayName;
    std::unique_ptr<DisplayName> displayName_;
};

} // namespace vantorel::viewtools
