#include "markuptools/exchange/BusyProgress.h"

#include "host/AVTools.h"
#include "toolkit/Translate.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <cstdint>

namespace vantorel::markuptools {

namespace {

// The monitor a progress holds: the host's document progress bar, taken at
// the first start and let go at finish.
struct HeldProgressMonitor {
    bool held = false;
    std::int32_t duration = 0;
};

HeldProgressMonitor& heldProgressMonitor() {
    static HeldProgressMonitor monitor;
    return monitor;
}

// The wait cursor needs wx running; without it (scripts, tests without a
// display) there is no cursor to change.
void beginWaitCursor() {
    if (wxTheApp)
        wxBeginBusyCursor();
}

void endWaitCursor() {
    if (wxTheApp && wxIsBusy())
        wxEndBusyCursor();
}

} // namespace

BusyProgress::BusyProgress(int steps, const toolkit::String& text, bool cancellable) {
    beginWaitCursor();
    HeldProgressMonitor& monitor = heldProgressMonitor();
    // The host always has a document progress monitor to give.
    monitor.held = true;
    host::avProgressBegin();
    host::avProgressSetText(text.isEmpty() ? std::string(toolkit::translate("Processing Data..."))
                                           : text.toStdString());
    monitor.duration = steps - 1;
    host::avProgressSetDuration(monitor.duration);
    host::avProgressSetValue(0);
    if (cancellable)
        host::avProgressSetCancellable(true);
}

bool BusyProgress::cancelled() const {
    return !finished_ && heldProgressMonitor().held && host::avProgressCancelled();
}

BusyProgress::~BusyProgress() {
    if (!finished_)
        finish();
}

void BusyProgress::step() {
    ++count_;
    if (heldProgressMonitor().held)
        host::avProgressSetValue(count_);
}

void BusyProgress::finish() {
    if (finished_)
        return;
    finished_ = true;
    HeldProgressMonitor& monitor = heldProgressMonitor();
    if (monitor.held) {
        host::avProgressSetValue(monitor.duration);
        host::avProgressEnd();
        monitor.held = false;
    }
    endWaitCursor();
}

} // namespace vantorel::markuptools
