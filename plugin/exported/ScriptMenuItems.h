#pragma once
// The user-script entries other plug-ins add to the geo-information popup
// menu through the exported table. An entry belongs to one document (its
// file path) or, when it was added without a document, to every document.
//
// Thread: the host's user-interface thread only; the list is not locked.

#include "toolkit/String.h"

#include <vector>

namespace vantorel::plugin {

struct GeoScriptMenuItem {
    toolkit::String menuText;
    toolkit::String script;
    // The path of the owning document's file; empty for a global entry.
    toolkit::String documentPath;
    // Set when the entry was added without a document.
    bool global = false;
};

// The process-wide list, in the order the entries were added.
std::vector<GeoScriptMenuItem>& scriptMenuItems();

} // namespace vantorel::plugin
