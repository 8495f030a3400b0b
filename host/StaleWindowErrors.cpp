#include "host/StaleWindowErrors.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

// XESetWireToEvent and XESetWireToError: Xlib's hooks for turning wire
// events and errors into host ones, which also decide whether an error is
// reported at all. The header defines min and max as macros, which would
// replace the standard library's: it comes after the standard headers and
// its macros are dropped.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace host {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
using WireToError = Bool (*)(Display*, XErrorEvent*, xError*);

struct DestroyedWindow {
    Window window;
    // The first request sent after the host took the destruction in; 0
    // while the DestroyNotify waits in the queue.
    unsigned long takenIn;
};

std::mutex destroyedMutex;
std::vector<DestroyedWindow> destroyedWindows;  // guarded by destroyedMutex
Display* filteredDisplay = nullptr;
WireToEvent previousDestroyNotify = nullptr;
std::array<WireToError, 256> previousErrors{};  // by error code

// Runs as the DestroyNotify is read, before any error that follows it on
// the connection.
Bool onWireDestroyNotify(Display* display, XEvent* event, xEvent* wire) {
    const Bool queued = previousDestroyNotify(display, event, wire);
    if (queued && event->type == DestroyNotify) {
        std::lock_guard<std::mutex> lock(destroyedMutex);
        destroyedWindows.push_back(DestroyedWindow{event->xdestroywindow.window, 0});
    }
    return queued;
}

// Whether the error's request was sent before the host took in a
// destruction that the server had carried out before answering it.
bool isStale(const XErrorEvent& error) {
    std::lock_guard<std::mutex> lock(destroyedMutex);
    return std::any_of(destroyedWindows.begin(), destroyedWindows.end(), [&](const DestroyedWindow& destroyed) {
        return destroyed.takenIn == 0 || error.serial < destroyed.takenIn;
    });
}

// False drops the error before any error handler sees it.
Bool onWireError(Display* display, XErrorEvent* error, xError* wire) {
    if (isStale(*error))
        return False;
    WireToError previous = previousErrors[error->error_code];
    return previous ? previous(display, error, wire) : True;
}

void filterError(Display* display, int code) {
    previousErrors[static_cast<std::size_t>(code)] = XESetWireToError(display, code, &onWireError);
}

} // namespace

void ignoreStaleWindowErrors(Display* display) {
    if (filteredDisplay)
        return;
    filteredDisplay = display;
    previousDestroyNotify = XESetWireToEvent(display, DestroyNotify, &onWireDestroyNotify);
    for (int code : {BadWindow, BadDrawable, BadPixmap, BadGC})
        filterError(display, code);
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    // The render extension's error 1 is BadPicture.
    if (XQueryExtension(display, "RENDER", &opcode, &firstEvent, &firstError))
        filterError(display, firstError + 1);
}

void staleWindowTakenIn(Display* display, Window window) {
    if (display != filteredDisplay)
        return;
    const unsigned long next = XNextRequest(display);
    // Once the server has answered every request sent before a window was
    // taken in, no error of one of them can come any more.
    const unsigned long answered = XLastKnownRequestProcessed(display);
    std::lock_guard<std::mutex> lock(destroyedMutex);
    for (DestroyedWindow& destroyed : destroyedWindows)
        if (destroyed.window == window && destroyed.takenIn == 0)
            destroyed.takenIn = next;
    destroyedWindows.erase(std::remove_if(destroyedWindows.begin(), destroyedWindows.end(),
                                          [&](const DestroyedWindow& destroyed) {
                                              return destroyed.takenIn != 0 && destroyed.takenIn <= answered + 1;
                                          }),
                           destroyedWindows.end());
}

} // namespace host
