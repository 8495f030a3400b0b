/*
 * Supplies the one shared event hub and turns a 3-D script click into an event for a document's
 * observers.
 */
#include "plugin/Events.h"

namespace vantorel::orvanta::Events {

GUIEventDispatcher& GUIEventDispatcher::instance() {
    static GUIEventDispatcher hub;
    return hub;
}

GUIEventDispatcher::~GUIEventDispatcher() = default;

} // namespace vantorel::orvanta::Events

namespace vantorel::plugin {

Js3DMouseClickSubject::~Js3DMouseClickSubject() = default;

void Js3DMouseClickSubject::raise(host::AVDoc docView, int32_t pageNumber, const std::string& mapframeId,
                                  const Point3& device, const Point3& model) {
    JsMouseClickEventArgs args(docView, pageNumber, mapframeId);
    args.deviceX = device.x;
    args.deviceY = device.y;
    args.deviceZ = device.z;
    args.modelX = model.x;
    args.modelY = model.y;
    args.modelZ = model.z;
    // The event lives on this stack frame, so an observer must copy whatever it needs after
    // returning.
    notifyAll(&args);
}

} // namespace vantorel::plugin
