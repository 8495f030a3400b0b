#pragma once
// A running account of what happens in the host that a person at the viewer
// would notice: notifications broadcast, menu items and buttons run, tools
// and cursors set, popups, modal operations, windows registered, progress
// texts, function-table calls. The host reports each as one line of text;
// one listener (the host's runner) may collect them, to print what plug-ins
// did while a command ran.
//
// Lines are short English texts that start with the kind of event
// ("notification ViewOpened", "tool Hand", ...), without a newline; numbers
// in them are written in the C locale.
//
// Thread: the user-interface thread only, like the calls that report.

#include <functional>
#include <string>

namespace host {

using ActivityListener = std::function<void(const std::string& line)>;

// Installs the listener, replacing the previous one; an empty one removes it.
void activitySetListener(ActivityListener listener);
// Hands the line to the listener; does nothing without one. A listener that
// throws is not called again for that line; the exception is swallowed, so
// that reporting never changes what the host does.
void activityReport(const std::string& line);
// Whether a listener is installed: callers skip building lines without one.
bool activityListened();

} // namespace host
