#pragma once
// What freezing and unfreezing the coordinate displays need of a document's
// locate-coordinate window. The window keeps itself in its geo document's
// property map under libacro::kGeoLocatorDialogKey ("geolocator_dialog") as
// its wxWindow* (the shell looks it up and destroys it as a wxWindow); the
// freeze operations (viewtools/CoordinateFreeze.h) reach this interface from
// there by a dynamic cast, without knowing the window's class. Without an
// entry those steps are skipped.
//
// Thread: the host's user-interface thread only. The property map does not
// own the window.

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::viewtools {

class IGeoLocatorWindow {
public:
    virtual ~IGeoLocatorWindow() = default;
    // The displays froze: the window's readout stops following the cursor,
    // its "Track Cursor" item is unticked and its "Clear" button enabled.
    virtual void showFrozen() = 0;
    // The displays follow the cursor again: readout following, "Track
    // Cursor" ticked, "Clear" and "GO" disabled.
    virtual void showTracking() = 0;
    // The map frame the window located its point in; null when none. Owned
    // by the geo document.
    virtual geokit::Mapframe* currentMapframe() const = 0;
};

} // namespace vantorel::viewtools
