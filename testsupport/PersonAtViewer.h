#pragma once
// The viewer program (hostrun) handed to a person on the display, who is
// played by xdotool: real pointer events, the screen looked at through
// pictures of it. The viewer runs a script first; the script must end with
// `show screen`, whose listing places the page view and the toolbar
// buttons, and run with --interactive (or open maps without a script), so
// that the session is then the person's. There is no window manager: a
// window's place on the screen is the one the listing gives.
//
// Every wait is bounded; a failed step answers false and says why in
// problem().

#include "testsupport/RunningCommand.h"
#include "testsupport/ScreenPicture.h"

#include <functional>
#include <string>

namespace vantorel::testing {

class PersonAtViewer {
public:
    // Starts the command (one program, run in place of the shell, so that
    // its windows are found by its process id) and waits until the session
    // is the person's.
    explicit PersonAtViewer(const std::string& command);

    // Whether the session was handed over; the viewer's output so far.
    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    const std::string& output() const { return program_.output(); }
    // The output from the hand-over on, where the person's events show.
    std::string sinceHandOver() const { return program_.output().substr(handedOver_); }

    // The viewer's process id, whose windows xdotool finds.
    int pid() const { return program_.pid(); }

    // The page view's size in pixels.
    int viewWidth() const { return view_[2]; }
    int viewHeight() const { return view_[3]; }

    // The pointer moved to page-view pixel (x, y), and waits until the
    // viewer reports the move there ("> move X Y device") as handled or not.
    bool moveTo(int x, int y);
    // Clicks there: button 1 (3: the right button), count times in quick
    // succession (2: a double click); waits until the viewer reports it
    // as handled or not (for a double click, its second click).
    bool clickAt(int x, int y, int button = 1, int count = 1);
    // Presses the key (xdotool's name for it, such as "Escape") over the
    // page view, and waits until the viewer reports the key of that code
    // as handled or not.
    bool pressKey(const std::string& key, int code);
    // Clicks the middle of the toolbar button that `show screen` listed
    // under that name, and waits until the viewer reports the line (by
    // default the plug-ins' buttons' "button NAME"; the viewer's own
    // buttons report nothing of their own).
    bool pressButton(const std::string& name, const std::string& report = std::string());

    // A picture of the page view now; and the first one within the
    // milliseconds that meets the condition (else the last one taken).
    ScreenPicture viewPicture() const;
    ScreenPicture viewPictureWhen(const std::function<bool(const ScreenPicture&)>& condition,
                                  int milliseconds = 10000) const;

    // Closes the application window and answers the viewer's exit status
    // (-1 when it did not end in time).
    int close();

private:
    bool xdotool(const std::string& arguments);
    bool waitForReport(const std::string& text);
    bool waitForEvent(const std::string& report);

    RunningCommand program_;
    std::string problem_;
    std::size_t handedOver_ = 0;
    std::size_t reported_ = 0;  // where the next report is looked for
    int view_[4] = {0, 0, 0, 0};  // left, top, width, height on the screen
    int pointer_[2] = {-1, -1};   // where xdotool last put the pointer
};

} // namespace vantorel::testing
