#pragma once
// The neatline window's one call into the 3-D plug-in's interface table
// (plugin/HostTables.h, entry 1): the 3-D annotation chosen as a map
// frame's model is shown, or shown no more, in the document's 3-D view.
//
// The table belongs to an outside plug-in that may not be installed; the
// call is then skipped, and the first skip of the process is logged. Host
// errors raised by the entry pass to the caller. Thread: the host's
// user-interface thread only.

#include "host/AVTypes.h"

#include <cstdint>
#include <string>

namespace vantorel::georeg {

// Logged at the first call that finds no table or no entry.
constexpr const char* kNoModelSelectionEntry =
    "The 3-D interface table is not there: the chosen model is not shown in the 3-D view.";

// Calls entry 1 with the document, the page number (0-based), the
// annotation's identifier text (with dashes) and clicked as 1 or 0. False
// when the call was skipped.
bool showModelSelection3D(host::AVDoc document, std::int32_t pageNumber, const std::string& annotId, bool clicked);

} // namespace vantorel::georeg
