#pragma once
// What the map-frame selector's frame management needs of the
// georegistration window, the window that creates a map frame (New) or
// changes one (Modify). The window lives in the georegistration tools, a
// library built on this one: it installs a factory here at start-up, and
// the selector makes its windows through createGeoRegistrationWindow.
// While no factory is installed there is no window to make (null).
//
// When the user ends the window with OK or Cancel, the window sets its
// result code (wxID_OK or wxID_CANCEL) and then calls
// closeMapframeSelectorWindow on its linked selector panel.
//
// Ownership: wx owns the window (a top-level frame); whoever made it ends
// it with closeWindow, after which the pointer is not used again.
// Thread: the host's user-interface thread only, with wx running.

#include <functional>

class wxWindow;

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::viewtools {

class MapframeSelectBase;

class IGeoRegistrationWindow {
public:
    virtual ~IGeoRegistrationWindow() = default;

    // The selector panel the window reports to when it ends; null at first.
    virtual void setSelectorLink(MapframeSelectBase* selector) = 0;
    virtual MapframeSelectBase* selectorLink() const = 0;
    // wxID_OK or wxID_CANCEL once the user ended the window.
    virtual int resultCode() const = 0;
    // The open registration-points window; null when none is open.
    virtual wxWindow* registrationPointsWindow() const = 0;
    // Forgets the registration-points window (after its owner closed it).
    virtual void clearRegistrationPointsWindow() = 0;
    // The native window handle the host's window table takes; null while
    // the window has none.
    virtual void* nativeWindow() const = 0;
    virtual void showWindow(bool show) = 0;
    // Prepares the open window to modify the map frame: keeps it, fills the
    // window from its description, neatline, registration and system, and
    // switches to the model state for a 3-D map frame.
    virtual void classifyCoordSysText(geokit::Mapframe& mapframe) = 0;
    // Takes the window away from its parent (a parentless top-level window).
    virtual void detachFromParent() = 0;
    // Closes and destroys the window.
    virtual void closeWindow() = 0;
};

// Makes a registration window whose parent is the given window; null when
// it makes none.
using GeoRegistrationWindowFactory = std::function<IGeoRegistrationWindow*(wxWindow* parent)>;

// Installs the factory (an empty one clears it); the last installed wins.
void setGeoRegistrationWindowFactory(GeoRegistrationWindowFactory factory);
void clearGeoRegistrationWindowFactory();
bool hasGeoRegistrationWindowFactory();
// A new registration window from the installed factory; null without one.
IGeoRegistrationWindow* createGeoRegistrationWindow(wxWindow* parent);

} // namespace vantorel::viewtools
