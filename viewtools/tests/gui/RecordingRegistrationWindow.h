#pragma once
// A registration window that records what the map-frame selector asks of
// it, made by the factory the selector's tests install in place of the
// georegistration tools (a library above this one). The test ends it with
// OK or Cancel as the user would.

#include "viewtools/IGeoRegistrationWindow.h"
#include "viewtools/MapframeSelect.h"

#include <wx/frame.h>

namespace vantorel::geokit {
class Mapframe;
}

namespace viewtools_gui_test {

class RecordingRegistrationWindow : public wxFrame, public vantorel::viewtools::IGeoRegistrationWindow {
public:
    using MapframeSelectBase = vantorel::viewtools::MapframeSelectBase;

    explicit RecordingRegistrationWindow(wxWindow* parent)
        : wxFrame(parent, wxID_ANY, "registration"), parentAtStart(parent) {}

    void setSelectorLink(MapframeSelectBase* selector) override { link = selector; }
    MapframeSelectBase* selectorLink() const override { return link; }
    int resultCode() const override { return result; }
    wxWindow* registrationPointsWindow() const override { return points; }
    void clearRegistrationPointsWindow() override { points = nullptr; }
    void* nativeWindow() const override { return GetHandle(); }
    void showWindow(bool show) override { Show(show); }
    void classifyCoordSysText(vantorel::geokit::Mapframe& mapframe) override { classified = &mapframe; }
    void detachFromParent() override {
        Reparent(nullptr);
        detached = true;
    }
    void closeWindow() override { Destroy(); }

    // The user ends the window.
    void end(int code) {
        result = code;
        vantorel::viewtools::closeMapframeSelectorWindow(*link);
    }

    wxWindow* parentAtStart;
    MapframeSelectBase* link = nullptr;
    int result = 0;
    wxWindow* points = nullptr;
    vantorel::geokit::Mapframe* classified = nullptr;
    bool detached = false;
};

// Installs the factory that makes recording windows: each new one is kept
// in *made and counted in *count, both owned by the caller, which clears the
// factory again (clearGeoRegistrationWindowFactory) before they go.
inline void installRecordingRegistrationWindows(RecordingRegistrationWindow** made, int* count) {
    vantorel::viewtools::setGeoRegistrationWindowFactory([made, count](wxWindow* parent) {
        *made = new RecordingRegistrationWindow(parent);
        ++*count;
        return *made;
    });
}

} // namespace viewtools_gui_test
