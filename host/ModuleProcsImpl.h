#pragma once
// Internal to the host: each registry's share of dropProceduresOfModule
// (host/ModuleProcs.h), and the test every one of them asks.

#include "host/ModuleProcs.h"

namespace host::detail {

// Whether the code at address lies in the module loaded at moduleBase;
// false for null.
bool inModule(const void* address, const void* moduleBase);

// Procedures are converted to addresses for dladdr: conditionally
// supported in C++, and what POSIX itself does with dlsym.
template <typename Proc>
bool procInModule(Proc proc, const void* moduleBase) {
    return proc && inModule(reinterpret_cast<const void*>(proc), moduleBase);
}

void dropIdleProcsOfModule(const void* moduleBase);     // host/AVApp.cpp
void dropToolsProcsOfModule(const void* moduleBase);    // host/AVTools.cpp
void dropMenuProcsOfModule(const void* moduleBase);     // host/AVMenu.cpp
void dropToolBarProcsOfModule(const void* moduleBase);  // host/AVToolbar.cpp
void dropHFTProcsOfModule(const void* moduleBase);      // host/HFT.cpp
void dropNotifyProcsOfModule(const void* moduleBase);   // host/Notify.cpp
void dropFileSysOfModule(const void* moduleBase);       // host/FileSys.cpp

} // namespace host::detail
