#pragma once
// Internal to the host: each registry's share of registrationCounts
// (host/Registrations.h).

#include "host/Registrations.h"

#include <cstddef>

namespace host::detail {

std::size_t countNotifyProcs();                     // host/Notify.cpp
std::size_t countIdleProcs();                       // host/AVApp.cpp
void countToolsRecords(RegistrationCounts& counts);  // host/AVTools.cpp
std::size_t countOpenDocuments();                   // host/DocHandles.cpp

} // namespace host::detail
