#pragma once
// The host calls the shell's notification procedures from C: no C++
// exception may leave them. guardHostCall runs a handler's body and logs
// whatever it throws at level error under the handler's logger, then
// returns as if the body had finished.
// Thread: the caller's; nothing is locked.

#include "toolkit/logging/Logger.h"

#include <exception>

namespace plotwise::notification {

template <class Body>
void guardHostCall(const char* loggerName, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        try {
            vantorel::toolkit::Logger::get(loggerName)->error(error.what(), loggerName, __LINE__);
        } catch (...) {
        }
    } catch (...) {
        try {
            vantorel::toolkit::Logger::get(loggerName)->error("Unknown exception.", loggerName, __LINE__);
        } catch (...) {
        }
    }
}

} // namespace plotwise::notification
