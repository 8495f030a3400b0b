#pragma once
// A small window that says that work the person asked for is under way
// while it runs elsewhere (a worker thread waits for a slow program, such
// as the desktop's mail program): a title, a line of text and a bar that
// pulses. It has no buttons and takes no input; it comes up centred over
// the active page view, above the viewer window, and goes with the object.
//
// It is shown by the constructor and drawn before the constructor returns,
// so that it shows at once even when the user-interface thread goes on with
// other work before it returns to its loop (the bar pulses from then on).
// Without wx running (no display) nothing is shown.
// Thread: the user-interface thread only.

#include <memory>
#include <string>

namespace vantorel::libacro {

class BusyWindow {
public:
    // Title and text in UTF-8, already translated.
    BusyWindow(const std::string& title, const std::string& text);
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    // Whether the window is on screen (false without wx running).
    bool shown() const;

    class Frame;

private:
    Frame* frame_ = nullptr;  // owned by wx once shown; destroyed by the destructor
};

} // namespace vantorel::libacro
