#pragma once
// What `show` prints, read from the host's recorded state: the open views,
// the plug-ins' menu items and toolbar buttons with their states computed
// now, and each view's drawing log since the last report. Each answers the
// lines to print; numbers are in the C locale.
//
// Thread: the user-interface thread only. Raises the host's errors only for
// views closed under it (never, since it reads the open ones).

#include <string>
#include <vector>

namespace hostrun {

// Per view, in the order opened: its number (as `activate` takes it), file
// name, page, zoom, scroll, the page point under the middle of the page
// view ("centre X Y", page points to one decimal), whether it needs saving,
// the annotations of the page shown and, when some of them have the Hidden
// flag, how many with their authors ("2 hidden: bob, bob"); the active
// view's line ends with the cursor shown ("cursor arrow", "cursor <name>"
// for a named one, "cursor unnamed" for another). Below a view's line, one
// line for each annotation of the page shown that has a subject ("Subj"):
// `  annotation 2 subject "Pond"` (numbered from 1 in "Annots" order).
std::vector<std::string> reportDocs();
// The items that are not the host's own standard items, with the titles of
// the menus above them, each enabled or disabled and marked as asked now.
std::vector<std::string> reportMenus();
// Every toolbar and its buttons, each enabled and marked as asked now.
std::vector<std::string> reportToolbars();
// Each view's drawing log, then the log emptied.
std::vector<std::string> reportDrawing();
// The same lines, the log kept: what a wait looks at without taking it
// from the `show drawing` after it.
std::vector<std::string> peekDrawing();
// What the host holds for the plug-ins and the open documents
// (host/Registrations.h), a count a line: "notification procedures 14",
// "idle procedures 1", "page view procedures 6", "window hooks 1",
// "tools 12", "modeless windows 0", "view tool records 0", "selections 0",
// "open documents 0".
std::vector<std::string> reportRegistrations();

} // namespace hostrun
