#include "geokit/ProjContext.h"

#include <proj.h>

namespace vantorel::geokit {

// Both live until the process ends: definitions and transformations released
// by other static objects at exit still take the lock and free PROJ objects.
toolkit::CriticalSection& projLock() {
    static toolkit::CriticalSection* const lock = new toolkit::CriticalSection;
    return *lock;
}

pj_ctx* projContext() {
    static PJ_CONTEXT* const context = [] {
        PJ_CONTEXT* made = proj_context_create();
        proj_log_level(made, PJ_LOG_NONE);
        return made;
    }();
    return context;
}

const char* projErrorText() {
    PJ_CONTEXT* context = projContext();
    const int code = proj_context_errno(context);
    if (code == 0)
        return "";
    const char* text = proj_context_errno_string(context, code);
    return text ? text : "";
}

} // namespace vantorel::geokit
