#pragma once
// Keeps C++ exceptions out of the host: the body of every procedure the
// host calls runs inside guardHostCall, which catches whatever it throws,
// logs it at level error under the procedure's name and answers the
// procedure's "not handled" value instead.
//
// Logging itself must not throw out of the guard either: a failure to log
// is dropped. Thread: whatever thread the host calls on.

#include "toolkit/String.h"
#include "toolkit/logging/Logger.h"

#include <exception>
#include <string>
#include <utility>

namespace plotwise::notification {

// Logs a failure of the named procedure; never throws.
inline void logHostCallFailure(const char* procedure, const char* what) noexcept {
    try {
        const vantorel::toolkit::String name(procedure);
        vantorel::toolkit::Logger::get(name)->error(vantorel::toolkit::String(what), name, 0);
    } catch (...) {
    }
}

// Runs body and answers its result; answers notHandled when it throws.
template <class Result, class Body>
Result guardHostCall(const char* procedure, Result notHandled, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        logHostCallFailure(procedure, e.what());
    } catch (...) {
        logHostCallFailure(procedure, "unknown exception");
    }
    return notHandled;
}

// For procedures without an answer.
template <class Body>
void guardHostCall(const char* procedure, Body&& body) noexcept {
    guardHostCall(procedure, 0, [&] {
        std::forward<Body>(body)();
        return 0;
    });
}

} // namespace plotwise::notification
