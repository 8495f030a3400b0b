/*
 * Takes 3-D moves and clicks through two guarded entry points that pack the coordinates into
 * arrays for moved3D and clicked3D. A move fills the cursor record, raises its event and turns the
 * page before it is decided whether the tool hook may see it. A click without the script bit is
 * timed against the previous one and offered to the click hook; one with the script bit goes to
 * the document's subject and leaves the timing alone. Between calls this code keeps the time of
 * the last click and an optional replacement clock.
 */
#include "plugin/notification/Mouse3D.h"

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocate.h"
#include "libacro/HostCallGuard.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/Events.h"
#include "plugin/HostTables.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/ToolHooks.h"

#include <chrono>

namespace plotwise::notification {

using vantorel::libacro::guardHostCall;

namespace {

using vantorel::libacro::AVDocManager;
using vantorel::libacro::CursorLocation;
namespace events = vantorel::orvanta::Events;

// The key of a cached document's script click subject in its property map.
constexpr const char* kMouseClick3DKey = "3D mouse click";
// lastClick3DClock starts this far back.
constexpr std::uint32_t kStartBackMs = 2000;

// Has to stay above lastClick3DClock, whose initializer reads it through processClockMs. Variables
// at namespace scope in one source file are initialized in the order of their definitions.
const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
ProcessClock replacementClock = nullptr;

// A null view comes back when there is no active geo document, and moved3D then answers false
// without raising anything.
host::AVDoc viewOfActiveGeoDoc(AVDocManager& manager) {
    if (!vantorel::libacro::hasActiveGeoDoc(manager))
        return host::AVDoc();
    vantorel::acrokit::PdflGeoDoc* active = vantorel::libacro::activeGeoDoc(manager);
    return active ? vantorel::libacro::findAVDocForPDDoc(active->hostDocument()) : host::AVDoc();
}

// The service is optional; when it is not set the view is simply not passed on.
void giveViewToFollowingTool(host::AVDoc view) {
    if (const auto& follow = vantorel::plugin::ShellServices::instance().geoToolFollowView)
        follow(view);
}

// Translates the two modifier bits and ignores the rest: flags 0x30 give Shift, Control and Alt
// together, while 0x1 alone gives 0.
std::uint32_t hookModifiers(std::uint32_t flags) {
    std::uint32_t modifiers = 0;
    if (flags & kClick3DModifierA)
        modifiers = host::ModifierShift;
    if (flags & kClick3DModifierB)
        modifiers |= host::ModifierControl | host::ModifierAlt;
    return modifiers;
}

bool moved3D(host::AVDoc docView, std::int32_t pageNumber, const vantorel::toolkit::String& mapframeId,
             const double (&device)[3], const double (&model)[3], const double (&second)[3]) {
    AVDocManager& manager = AVDocManager::instance();
    const host::AVDoc view = docView ? docView : viewOfActiveGeoDoc(manager);
    if (!view)
        return false;
    const host::AVPageView pageView = host::avDocGetPageView(view);
    // The result is a reference to the shared record, and the same record is handed to the hook
    // below, so it must be filled first.
    CursorLocation& record = vantorel::libacro::updateCursorLocation3D(pageView, device[0], device[1], mapframeId,
                                                                      model[0], model[1], model[2]);
    events::MouseMove3DEvent event(view, pageNumber, mapframeId);
    event.deviceX = device[0], event.deviceY = device[1], event.deviceZ = device[2];
    event.modelX = model[0], event.modelY = model[1], event.modelZ = model[2];
    event.secondX = second[0], event.secondY = second[1], event.secondZ = second[2];
    // The event goes out before the front-view and cache tests, so observers also hear moves that
    // no tool hook receives.
    events::GUIEventDispatcher::instance().notifyAll(&event);
    host::avPageViewGoTo(pageView, pageNumber);
    // With a shared window, a view behind another one gets no tool action. When the host reports
    // no active document the move still goes on.
    if (vantorel::plugin::documentsInOwnWindows == 0) {
        const host::AVDoc front = host::avAppGetActiveDoc();
        if (front && front != view)
            return false;
    }
    // An uncached document stops here, before the following tool or the hook is given its view.
    if (!vantorel::libacro::isKnownPageView(manager, pageView))
        return false;
    giveViewToFollowingTool(view);
    const ToolHooks::MouseMoveProc hook = currentToolHooks.mouseMove;
    return hook ? hook(pageView, record, nullptr) : false;
}

// The click hook's part of a 3-D click; true when the hook handled it.
bool clickThroughHook(host::AVDoc view, std::int32_t pageNumber, const vantorel::toolkit::String& mapframeId,
                      const double (&device)[3], const double (&model)[3], std::uint32_t flags) {
    // A right-click hook alone is enough to pass this test. The page is then turned and the record
    // filled, although no click hook is called and the answer is false.
    if (!view || (!currentToolHooks.click && !currentToolHooks.rightClick))
        return false;
    const int clickCount = (flags & kClick3DDouble) ? 2 : 1;
    const host::AVPageView pageView = host::avDocGetPageView(view);
    host::avPageViewGoTo(pageView, pageNumber);
    CursorLocation& record = vantorel::libacro::updateCursorLocation3D(pageView, device[0], device[1], mapframeId,
                                                                      model[0], model[1], model[2]);
    const ToolHooks::ClickProc hook = currentToolHooks.click;
    // Tested only after the record is updated, so a click with the no-hook bit still moves the
    // shared cursor position.
    if ((flags & kClick3DNoHook) || !hook)
        return false;
    return hook(pageView, record, hookModifiers(flags), clickCount, nullptr);
}

// The script part of a 3-D click; true when the document has a subject.
bool clickToScript(host::AVDoc view, std::int32_t pageNumber, const vantorel::toolkit::String& mapframeId,
                   const double (&device)[3], const double (&model)[3]) {
    AVDocManager& manager = AVDocManager::instance();
    // Only a cached document has a subject; asking for the geo document of
    // another would cache it.
    if (!vantorel::libacro::isKnownAVDoc(manager, view))
        return false;
    vantorel::acrokit::PdflGeoDoc* document = manager.geoDocForAVDoc(view);
    auto* subject = document ? static_cast<vantorel::plugin::Js3DMouseClickSubject*>(
                                   document->properties().find(kMouseClick3DKey))
                             : nullptr;
    // The subject exists only if something put it under this key in the document's properties;
    // without one the click counts as not handled.
    if (!subject)
        return false;
    subject->raise(view, pageNumber, mapframeId.toStdString(), {device[0], device[1], device[2]},
                   {model[0], model[1], model[2]});
    return true;
}

bool clicked3D(host::AVDoc view, std::int32_t pageNumber, const vantorel::toolkit::String& mapframeId,
               const double (&device)[3], const double (&model)[3], std::uint32_t flags) {
    if (!(flags & kClick3DScript)) {
        const std::uint32_t now = currentProcessClock();
        // Unsigned subtraction stays right when the clock wraps: from 4294967196 to 100 is 200 ms.
        // Clicks at 1000 and 1500 make a double click; at 1000 and 1600 they do not, since 600 is
        // not below the limit. A double bit set by the caller is kept either way.
        if (now - lastClick3DClock < kDoubleClick3DMs)
            flags |= kClick3DDouble;
        // Stored after a double click too, so a third click soon after the second counts as double
        // again.
        lastClick3DClock = now;
        if (clickThroughHook(view, pageNumber, mapframeId, device, model, flags))
            return true;
        return false;
    }
    return clickToScript(view, pageNumber, mapframeId, device, model);
}

} // namespace

std::uint32_t processClockMs() {
    const auto elapsed = std::chrono::steady_clock::now() - processStart;
    // The cast keeps the low 32 bits of the millisecond count, which gives the wrapping that the
    // click timing allows for.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void setProcessClock(ProcessClock clock) { replacementClock = clock; }

std::uint32_t currentProcessClock() { return replacementClock ? replacementClock() : processClockMs(); }

// The subtraction may wrap below zero, which does no harm. A reading of 5 gives 4294965301, and a
// first click at 300 is then 2295 ms away, well over the double-click limit.
std::uint32_t lastClick3DClock = processClockMs() - kStartBackMs;

// Goes through currentProcessClock, unlike the initializer above, so a replacement clock has to be
// set before this call to be used.
void initLastClick3DClock() { lastClick3DClock = currentProcessClock() - kStartBackMs; }

bool onMouseMove3D(host::AVDoc docView, std::int32_t pageNumber, const vantorel::toolkit::String& mapframeId,
                   double deviceX, double deviceY, double deviceZ, double modelX, double modelY, double modelZ,
                   double secondX, double secondY, double secondZ) {
    // The braced arrays are temporaries that last until moved3D returns, so its array references
    // stay valid throughout.
    return guardHostCall("plotwise::notification::onMouseMove3D", false, [&] {
        return moved3D(docView, pageNumber, mapframeId, {deviceX, deviceY, deviceZ}, {modelX, modelY, modelZ},
                       {secondX, secondY, secondZ});
    });
}

bool onMouseClick3D(host::AVDoc docView, std::int32_t pageNumber, const vantorel::toolkit::String& mapframeId,
                    double deviceX, double deviceY, double deviceZ, double modelX, double modelY, double modelZ,
                    std::uint32_t flags) {
    // The false passed here is the answer when the body throws, the same as for a click that
    // nobody handled.
    return guardHostCall("plotwise::notification::onMouseClick3D", false, [&] {
        return clicked3D(docView, pageNumber, mapframeId, {deviceX, deviceY, deviceZ}, {modelX, modelY, modelZ},
                         flags);
    });
}

} // namespace plotwise::notification
