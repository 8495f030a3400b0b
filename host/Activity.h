#pragma once
// A running account of what happens in the host that a person at the viewer
// would notice: notifications broadcast, menu items and buttons run, tools
// and cursors set, popups, modal operations, windows registered, progress
// texts, function-table calls. The host reports each as one line of text;
// one listener (the host's runner) may collect them, to print what plug-ins
// did while a command ran.
//
// Lines are short English texts that start with the kind of event, without
// a newline; numbers in them are written in the C locale. Runners' expected
// transcripts hold them, so they change only with care. The forms, <...>
// standing for a value:
//   notification <selector name>     once a broadcast, before the first
//                                    procedure registered for it is called
//                                    (a broadcast nobody hears is quiet)
//   item <name>                      a menu item run as chosen
//   item <name> disabled             ... refused: compute-enabled said no
//   button <name>                    a tool button run as pressed
//   button <name> disabled           ... refused
//   tool <type>                      the active tool changed
//   cursor arrow | cursor <name> | cursor <n>
//                                    the cursor changed: the standard arrow,
//                                    a cursor made by avSysMakeCursor by its
//                                    name ("cursor 1080"), or another handle
//                                    a plug-in set, numbered 1, 2, ... in the
//                                    order first set since start
//   wait cursor on | wait cursor off when it changes
//   popup <menu name> answered <item title> | popup <menu name> answered none
//                                    the title without its "&" marks
//   modal begin <depth> | modal end <depth>
//                                    the depth of the operation that began or
//                                    ended (1 for the outermost)
//   window registered (<n> modeless) | window unregistered (<n> modeless)
//   viewer locked (<locks>) | viewer unlocked (<locks>)  the locks left
//   progress begin | progress end | progress text <text>
//   progress shown                   a progress the person may stop came up
//                                    in its window
//   progress cancelled               the person stopped it
//   selection <type> | selection cleared <type>
//   table server <name>              a function-table server made
//   table <name> <version> | table <name> <version> none
//                                    acquired, the version in hex ("0x10002");
//                                    the first time a pair is asked for and
//                                    whenever its answer changes
//   alert <message>                  an alert box (avAlert), its message as
//                                    activityText gives it
//   save question <file> answered Save | ... answered Don't Save |
//   ... answered Cancel              the question before a document with
//                                    unsaved changes closes, answered
//                                    (host/ViewerCommands.h), the file's
//                                    name as activityText gives it
//   save failed <file>               the save that answer asked for failed
//   forms script <script> | forms script none
//                                    "Forms" selector 1; line breaks become
//                                    spaces, a longer script is cut at
//                                    ActivityTextLimit bytes and ends "..."
//
// Thread: the user-interface thread only, like the calls that report.

#include <cstddef>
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

// The longest text taken from plug-ins' data (scripts, progress texts) into
// a line, in bytes, before "...".
constexpr std::size_t ActivityTextLimit = 60;
// A text from plug-ins' data as it goes into a line: line breaks and other
// control characters become spaces, and one longer than ActivityTextLimit is
// cut there (never inside a UTF-8 sequence) and ends "...".
std::string activityText(const std::string& text);

} // namespace host
