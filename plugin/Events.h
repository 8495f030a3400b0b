#pragma once
// The shell's GUI event hub and its events. Host notifications and window
// messages are raised on the hub as the events below; the plug-in's windows
// and controllers observe it and tell the events apart by their run-time type
// (dynamic_cast), ignoring the others.
//
// Every raiser builds the event on its own stack with code 0, calls
// notifyAll and destroys it right after. Observers are called in attach
// order; one attached during a delivery is called by that same delivery, an
// exception thrown by one is swallowed and the next is called (Subject).
// Handles are the host's, held without ownership.
//
// Thread: events are raised and observers attached and detached on the
// user-interface thread only.

#include "host/AVTypes.h"
#include "host/PDDoc.h"
#include "toolkit/Observer.h"
#include "toolkit/String.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vantorel::geokit {
class GeoPage;
}

namespace vantorel::orvanta::Events {

// The process-wide hub: made on first use, destroyed at process exit.
class GUIEventDispatcher : public toolkit::Subject {
public:
    static GUIEventDispatcher& instance();
    ~GUIEventDispatcher() override;

private:
    GUIEventDispatcher() = default;
};

// An opened document was cached.
class DocOpenEvent : public toolkit::EventArgs {
public:
    explicit DocOpenEvent(host::PDDoc doc) : doc(doc) {}
    host::PDDoc doc;
};

// A cached document is closing, before any of its windows closes.
class DocCloseEvent : public toolkit::EventArgs {
public:
    explicit DocCloseEvent(host::PDDoc doc) : doc(doc) {}
    host::PDDoc doc;
};

// A document is about to be saved (it has left the cache).
class DocWillSave : public toolkit::EventArgs {
public:
    explicit DocWillSave(host::PDDoc doc) : doc(doc) {}
    host::PDDoc doc;
};

// A save ended, successful or not.
class DocDidSave : public toolkit::EventArgs {
public:
    explicit DocDidSave(host::PDDoc doc) : doc(doc) {}
    host::PDDoc doc;
};

// A page of a cached document is about to be deleted: its geo page is still
// there, and goes once the observers are done.
class PageWillDelete : public toolkit::EventArgs {
public:
    PageWillDelete(host::PDDoc doc, const geokit::GeoPage* page) : doc(doc), page(page) {}
    host::PDDoc doc;
    const geokit::GeoPage* page;  // not owned
};

// A page view is about to draw.
class PageViewWillDraw : public toolkit::EventArgs {
public:
    explicit PageViewWillDraw(host::AVPageView pageView) : pageView(pageView) {}
    host::AVPageView pageView;
};

// The cursor moved over a page view (device coordinates).
class MouseMoveEvent : public toolkit::EventArgs {
public:
    MouseMoveEvent(int32_t x, int32_t y, host::AVPageView pageView) : x(x), y(y), pageView(pageView) {}
    int32_t x;
    int32_t y;
    host::AVPageView pageView;
};

// The cursor left a page view: it is over no point of it.
class MouseLeaveEvent : public toolkit::EventArgs {
public:
    explicit MouseLeaveEvent(host::AVPageView pageView) : pageView(pageView) {}
    host::AVPageView pageView;
};

// The cursor moved over a 3-D view: the device position, the model position
// under it and a second model point (for bearings and distances).
class MouseMove3DEvent : public toolkit::EventArgs {
public:
    MouseMove3DEvent(host::AVDoc docView, int32_t pageNumber, const toolkit::String& mapframeId)
        : docView(docView), pageNumber(pageNumber), mapframeId(mapframeId) {}

    host::AVDoc docView;
    int32_t pageNumber;
    toolkit::String mapframeId;
    double deviceX = 0, deviceY = 0, deviceZ = 0;
    double modelX = 0, modelY = 0, modelZ = 0;
    double secondX = 0, secondY = 0, secondZ = 0;
};

// A window of the user-interface thread was resized.
class WindowSizeEvent : public toolkit::EventArgs {
public:
    explicit WindowSizeEvent(void* window) : window(window) {}
    void* window;
};

// The front page view's window moved; (0, 0) after every page-view drawing
// and on every page-view click.
class MainWindowMoveEvent : public toolkit::EventArgs {
public:
    MainWindowMoveEvent(int32_t x, int32_t y) : x(x), y(y) {}
    int32_t x;
    int32_t y;
};

} // namespace vantorel::orvanta::Events

namespace vantorel::libacro {

// A markup annotation was placed or changed (code 0).
class AnnotEventArgs : public toolkit::EventArgs {
public:
    AnnotEventArgs(host::PDPage page, host::PDAnnot annot, int code = 0)
        : toolkit::EventArgs(code), page(page), annot(annot) {}
    host::PDPage page;
    host::PDAnnot annot;
};

} // namespace vantorel::libacro

namespace vantorel::plugin {

// A script click on a 3-D view: the device position and the model position.
class JsMouseClickEventArgs : public toolkit::EventArgs {
public:
    JsMouseClickEventArgs(host::AVDoc docView, int32_t pageNumber, std::string mapframeId)
        : docView(docView), pageNumber(pageNumber), mapframeId(std::move(mapframeId)) {}

    host::AVDoc docView;
    int32_t pageNumber;
    std::string mapframeId;  // bytes, owned by the event
    double deviceX = 0, deviceY = 0, deviceZ = 0;
    double modelX = 0, modelY = 0, modelZ = 0;
};

// The subject of one cached document's 3-D script clicks (kept in the
// document's property map while the document is cached).
class Js3DMouseClickSubject : public toolkit::Subject {
public:
    ~Js3DMouseClickSubject() override;

    // Notifies every observer of a click: builds the event and calls
    // notifyAll with it.
    struct Point3 {
        double x, y, z;
    };
    void raise(host::AVDoc docView, int32_t pageNumber, const std::string& mapframeId, const Point3& device,
               const Point3& model);
};

} // namespace vantorel::plugin
