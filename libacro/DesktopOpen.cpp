#include "libacro/DesktopOpen.h"

#include "platform/ShellOpen.h"

#include <wx/app.h>

#include <mutex>

namespace vantorel::libacro {

namespace {

// Whether later failures still reach the user-interface thread. The
// opener's waiting thread reads it, and the application object, under the
// lock; unload clears it before wx goes.
struct Reports {
    std::mutex lock;
    bool open = true;
};

Reports& reports() {
    static Reports instance;
    return instance;
}

// Waiting thread: hands the failure to the user-interface thread (CallAfter
// is safe from any thread), unless reports stopped.
void reportLater(const DesktopOpenFailed& failed, const std::string& reason) {
    Reports& r = reports();
    const std::lock_guard<std::mutex> hold(r.lock);
    if (r.open && wxTheApp)
        wxTheApp->CallAfter([failed, reason] { failed(reason); });
}

} // namespace

bool openThroughDesktop(const std::string& target, DesktopOpenFailed failed) {
    const platform::OpenerEnded ended = [failed = std::move(failed)](const platform::OpenerEnd& end) {
        if (!end.succeeded && failed)
            reportLater(failed, end.reason);
    };
    return platform::shellOpen(target, ended);
}

void stopDesktopOpenReports() {
    Reports& r = reports();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.open = false;
}

} // namespace vantorel::libacro
