#pragma once
// The file name and folder that save dialogs propose for a document.
//
// Thread: the host's user-interface thread (it may ask the host for the
// document's window title). Failure: none; an unknown part stays empty.

#include "host/AVTypes.h"
#include "toolkit/String.h"

namespace vantorel::webkit {

struct DocumentLocation {
    toolkit::String name;    // the proposed file name
    toolkit::String folder;  // with its trailing '/'; empty for an online document
    bool online = false;     // kept in the viewer maker's online document service
};

// Splits a document path:
// - name is the path's file name; one that begins with the viewer's online
//   prefix (host::kOnlineDocumentPrefix, ASCII case ignored) is an online
//   document: the prefix is cut off and the folder stays empty; otherwise
//   folder is the path's folder;
// - a temporary document (extension "TMP" in any case, a folder whose
//   upper-case text holds "/TEMP" or "\TEMP", or a folder below the system's
//   temporary folder) gets the user's desktop as its folder when there is
//   one, and, when view is given, its window title as its name, cut before
//   the first " - ".
DocumentLocation splitDocumentLocation(const toolkit::String& path, host::AVDoc view = host::AVDoc());

} // namespace vantorel::webkit
