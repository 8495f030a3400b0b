/*
 * Holds the parts of the host call guard that need no template: reporting a caught exception to
 * the logger, running the test probe and cutting a procedure's name out of its __PRETTY_FUNCTION__
 * text.
 */
#include "libacro/HostCallGuard.h"

#include "toolkit/String.h"
#include "toolkit/logging/Logger.h"

#include <atomic>
#include <cstring>
#include <exception>

namespace vantorel::libacro {

namespace {

std::atomic<HostCallProbe> hostCallProbe{nullptr};

} // namespace

void logHostCallFailure(const char* procedure, const char* what) noexcept {
    try {
        const toolkit::String name(procedure);
        toolkit::Logger::get(name)->error(toolkit::String(what), name, 0);
    } catch (...) {
    }
}

void setHostCallProbe(HostCallProbe probe) {
    hostCallProbe.store(probe);
}

namespace detail {

void runHostCallProbe(const char* procedure) {
    if (const HostCallProbe probe = hostCallProbe.load(std::memory_order_relaxed))
        probe(procedure);
}

// Rethrows the exception in flight to learn its type, so it must run inside a catch block;
// elsewhere the bare throw ends the process.
void logCurrentException(const char* procedure) noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        logHostCallFailure(procedure, e.what());
    } catch (...) {
        logHostCallFailure(procedure, "unknown exception");
    }
}

ProcedureName::ProcedureName(const char* prettyFunction) noexcept {
    // GCC writes "[with auto Body = ns::name; ...]", clang "[Body = &ns::name, ...]".
    const char* name = prettyFunction;
    std::size_t length = std::strlen(prettyFunction);
    if (const char* found = std::strstr(prettyFunction, "Body = ")) {
        // For "[Body = &ns::name, ...]" the name starts after "Body = ", the & is skipped and the
        // comma ends it after 8 characters: "ns::name".
        name = found + std::strlen("Body = ");
        if (*name == '&')
            ++name;
        length = std::strcspn(name, ";,]");
    }
    if (length >= sizeof text_)
        length = sizeof text_ - 1;
    std::memcpy(text_, name, length);
    text_[length] = '\0';
}

} // namespace detail

} // namespace vantorel::libacro
