/*
 * Looks up the 3-D plug-in's model entry anew at each call and forwards the arguments, or skips
 * the call and answers false; a function-local flag limits the warning to one.
 */
#include "georeg/ModelSelection3D.h"

#include "plugin/HostTables.h"
#include "toolkit/logging/Logger.h"

namespace vantorel::georeg {

namespace {

// Once a process: the table does not come later (it is acquired at start).
void logMissingEntryOnce() {
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    toolkit::Logger::get("vantorel::georeg::ModelSelection3D")
        ->warning(toolkit::String(kNoModelSelectionEntry), toolkit::String("showModelSelection3D"), __LINE__);
}

} // namespace

bool showModelSelection3D(host::AVDoc document, std::int32_t pageNumber, const std::string& annotId, bool clicked) {
    const auto select = plugin::acroInterfaceProc<plugin::acrointerface::SelectModelProc>(
        plugin::acrointerface::kSelectModel);
    if (!select) {
        logMissingEntryOnce();
        return false;
    }
    // The entry gets a pointer into annotId's own buffer, which is valid only while that string
    // lives unchanged.
    select(document, pageNumber, annotId.c_str(), clicked ? 1 : 0);
    return true;
}

} // namespace vantorel::georeg
