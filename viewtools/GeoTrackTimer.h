#pragma once
// The poll timer of GPS tracking (GpsTracking.h): a repeating wxTimer that
// reads one position a tick, and an observer of the user preferences that
// restarts it with a new gps_poll. Made by startGpsTimer, deleted by
// stopGpsTracking (which may run inside Notify: nothing here touches the
// object after the tick's work).
//
// Ownership: the tracking state owns the one timer. It attaches itself to
// the preferences in startGpsTimer and detaches in its destructor.
// Thread: the host's user-interface thread only, with wx running.

#include "toolkit/Observer.h"

#include <wx/timer.h>

namespace vantorel::viewtools {

// The period a preference change sets: gps_poll seconds, gps_poll below 1
// taken as 1 (a 0 ms timer would poll without pause on the GUI thread).
int gpsPollPeriodAfterChange(int gpsPoll);
// The period at start: the same, but at least 2000 ms.
int gpsPollPeriodAtStart(int gpsPoll);

class GeoTrackTimer : public toolkit::Observer, public wxTimer {
public:
    GeoTrackTimer() = default;
    // Detaches the timer from the user preferences.
    ~GeoTrackTimer() override;

    // A preference changed: the timer restarts, repeating, with
    // gpsPollPeriodAfterChange(gps_poll).
    void update(toolkit::Subject* source, toolkit::EventArgs* args) override;
    // One tick: pollGps while tracking, else stopGpsTracking.
    void Notify() override;
};

} // namespace vantorel::viewtools
