#pragma once
// The wait cursor and the host's document progress bar during a long loop
// of a markup command: construct it with the number of steps, call step()
// once per step, then finish().
//
// The host's progress monitor is process-wide: the first progress takes it
// and holds it until finish(); a progress started while another holds it
// drives the same monitor, and the first finish() ends it for both (so only
// one progress runs at a time). The bar runs from 0 to steps - 1; finish()
// fills it before ending it.
//
// A progress left without finish() (an exception out of the loop) is
// finished by its destructor, so that neither the wait cursor nor the bar
// stays behind. finish() a second time does nothing.
//
// A progress made cancellable is one the person may stop: the host shows
// it in a window with a Cancel button once it has run for a while
// (host/AVTools.h, avProgressSetCancellable), and the loop asks cancelled()
// after each step and stops, its steps done so far kept whole.
// User-interface thread only: the held monitor is not locked.

#include "toolkit/String.h"

namespace vantorel::markuptools {

class BusyProgress {
public:
    // Shows the wait cursor and begins the monitor with the text (the
    // translated "Processing Data..." when empty) and duration steps - 1.
    BusyProgress(int steps, const toolkit::String& text, bool cancellable = false);
    ~BusyProgress();
    BusyProgress(const BusyProgress&) = delete;
    BusyProgress& operator=(const BusyProgress&) = delete;

    // One more step done: the counter becomes the bar's value.
    void step();
    // Fills the bar, ends it and lets the monitor go; restores the cursor.
    void finish();

    int count() const { return count_; }
    // Whether the person pressed Cancel (never for a progress that is not
    // cancellable).
    bool cancelled() const;

private:
    int count_ = 0;
    bool finished_ = false;
};

} // namespace vantorel::markuptools
