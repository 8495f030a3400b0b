#pragma once
// What the neatline window reports to when the user ends it: the window
// that opened it (the georegistration window) implements it.
// Thread: the host's user-interface thread only.

namespace vantorel::georeg {

class NeatlineOwner {
public:
    virtual ~NeatlineOwner() = default;
    // The neatline window ended with OK (accepted) or Cancel. The owner then
    // reads the neatline or the model identifier, detaches, closes and
    // deletes the window; the window never closes itself.
    virtual void onNeatlineClosed(bool accepted) = 0;
};

} // namespace vantorel::georeg
