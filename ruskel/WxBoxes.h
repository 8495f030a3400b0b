#pragma once
// The launcher's boxes as wx windows. The launcher is a program without a
// window of its own: with a display it starts wx itself and installs a
// window answerer that shows each box as a modal wx message dialog without
// owner; without a display nothing is installed and the dialog seam's
// default answerer writes the box to standard error.
// Threads: the user-interface thread (the launcher's only thread).

namespace vantorel::ruskel {

// Starts wx and installs the window answerer when a display is available
// (DISPLAY or WAYLAND_DISPLAY set and wx could start); removes both when it
// goes out of scope.
class WxBoxes {
public:
    WxBoxes(int& argc, char** argv);
    ~WxBoxes();
    WxBoxes(const WxBoxes&) = delete;
    WxBoxes& operator=(const WxBoxes&) = delete;

    bool active() const { return started_; }

private:
    bool started_ = false;
};

} // namespace vantorel::ruskel
