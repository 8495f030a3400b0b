#pragma once
// Opening a web address or a file through the desktop from a window of the
// plug-in, without ever waiting for the desktop: the target goes to the
// process's shell-open seam (platform/ShellOpen.h), which starts the
// desktop's opener and watches it on a thread of its own. The viewer stays
// free while the opener looks for a program (seconds on a busy machine).
//
// Failure is said whenever it comes: false when the target could not be
// handed over (the caller says so at once, over its window), and later,
// once the opener started for it ends without success, `failed` runs on the
// user-interface thread with the opener's own words as the reason (empty
// when it said nothing). It may run after the window that asked is gone,
// and a copy of it is destroyed on the opener's waiting thread: it holds
// plain values only (texts), never a window or a weak reference to one,
// and shows its box without a parent window.
// After stopDesktopOpenReports (unload), later failures are dropped.
// Thread: the user-interface thread, with wx running for later failures.

#include <functional>
#include <string>

namespace vantorel::libacro {

using DesktopOpenFailed = std::function<void(const std::string& reason)>;

// Hands the target to the desktop; false when it could not. See above.
bool openThroughDesktop(const std::string& target, DesktopOpenFailed failed);

// Called at unload before wx is cleaned up: failures that come later are
// no longer handed to the user-interface thread.
void stopDesktopOpenReports();

} // namespace vantorel::libacro
