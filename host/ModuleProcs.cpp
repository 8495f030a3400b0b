#include "host/ModuleProcs.h"

#include "host/ModuleProcsImpl.h"

#include <dlfcn.h>

namespace host {

const void* moduleBaseOf(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

bool detail::inModule(const void* address, const void* moduleBase) {
    return address && moduleBase && moduleBaseOf(address) == moduleBase;
}

void dropProceduresOfModule(const void* moduleBase) {
    if (!moduleBase)
        return;
    // No registry calls a procedure while it drops, so the order is free.
    detail::dropNotifyProcsOfModule(moduleBase);
    detail::dropIdleProcsOfModule(moduleBase);
    detail::dropToolsProcsOfModule(moduleBase);
    detail::dropMenuProcsOfModule(moduleBase);
    detail::dropToolBarProcsOfModule(moduleBase);
    detail::dropHFTProcsOfModule(moduleBase);
    detail::dropFileSysOfModule(moduleBase);
}

} // namespace host
