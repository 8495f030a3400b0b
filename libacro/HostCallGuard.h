#pragma once
// Keeps C++ exceptions out of the host: every procedure the host (or another
// plug-in, through the exported function table) calls runs its body inside
// guardHostCall, which catches whatever the body throws, logs it at level
// error under the procedure's name and answers the procedure's failure value
// instead. The host and the other plug-ins call these procedures as plain C
// function pointers: nothing may unwind across them.
//
// Procedures handed to the host are made with guarded<body>: a
// procedure of the same type as body that runs body inside the guard and
// logs under body's qualified name. The registration helpers of the shell
// take only such procedures, so that an unguarded registration does not
// compile: plugin/menus/HostMenus.h for menu items and tool buttons (HostProc
// values), the entry list of plugin/exported/ExportedTable.cpp for the
// exported function table. A tool's record of procedures (host/AVTools.h)
// is filled the same way, each field from guarded<body>.get().
//
// Failure values: the one given to guardHostCall, or for guarded the
// value-initialised result (false, 0, null, the empty text or handle) unless
// one is named: guarded<body, -1>. A procedure without a result just
// logs.
//
// Logging itself must not throw out of the guard either: a failure to log
// is dropped. Thread: whatever thread the host calls on.

#include <cstddef>
#include <type_traits>
#include <utility>

namespace vantorel::libacro {

// Logs a failure of the named procedure; never throws.
void logHostCallFailure(const char* procedure, const char* what) noexcept;

// Test seam: a procedure that every guarded body runs first, inside the
// guard, given the procedure's name. A test sets one that throws to show
// that each registered procedure is guarded and answers its failure value.
// Null (the default) runs nothing. Set it only while no guarded procedure
// runs on another thread.
using HostCallProbe = void (*)(const char* procedure);
void setHostCallProbe(HostCallProbe probe);

namespace detail {

// Runs the probe when one is set; may throw (that is its job).
void runHostCallProbe(const char* procedure);
// Logs the exception being handled (inside a catch block); never throws.
void logCurrentException(const char* procedure) noexcept;
// The name of the procedure in a guarded trampoline's __PRETTY_FUNCTION__
// text (the value of its template argument Body, "&" left out); the whole
// text when it names none. Cut to the buffer's size; never allocates.
class ProcedureName {
public:
    explicit ProcedureName(const char* prettyFunction) noexcept;
    const char* c_str() const { return text_; }

private:
    char text_[200];
};

} // namespace detail

// Runs body and answers its result; answers failure when it throws.
template <class Result, class Body>
Result guardHostCall(const char* procedure, Result failure, Body&& body) noexcept {
    try {
        detail::runHostCallProbe(procedure);
        return std::forward<Body>(body)();
    } catch (...) {
        detail::logCurrentException(procedure);
    }
    return failure;
}

// For procedures without an answer.
template <class Body>
void guardHostCall(const char* procedure, Body&& body) noexcept {
    try {
        detail::runHostCallProbe(procedure);
        std::forward<Body>(body)();
    } catch (...) {
        detail::logCurrentException(procedure);
    }
}

template <auto Body, class Proc, auto... Failure>
struct GuardedTrampoline;

// A procedure for the host that runs its body inside guardHostCall; made
// only by guarded. The default value is "no procedure".
template <class Proc>
class HostProc {
public:
    constexpr HostProc() = default;
    constexpr HostProc(std::nullptr_t) {}
    // The function pointer to hand to the host; null for no procedure.
    constexpr Proc get() const { return proc_; }
    constexpr explicit operator bool() const { return proc_ != nullptr; }

private:
    template <auto, class, auto...>
    friend struct GuardedTrampoline;
    constexpr explicit HostProc(Proc proc) : proc_(proc) {}
    Proc proc_ = nullptr;
};

template <auto Body, class Result, class... Args, auto... Failure>
struct GuardedTrampoline<Body, Result (*)(Args...), Failure...> {
    static_assert(sizeof...(Failure) <= 1, "one failure value at most");

    static Result call(Args... args) {
        const auto run = [&]() -> Result { return Body(std::forward<Args>(args)...); };
        if constexpr (std::is_void_v<Result>) {
            guardHostCall(name(), run);
        } else {
            return guardHostCall(name(), failure(), run);
        }
    }

    static constexpr HostProc<Result (*)(Args...)> make() { return HostProc<Result (*)(Args...)>(&call); }

private:
    static Result failure() {
        if constexpr (sizeof...(Failure) == 0)
            return Result{};
        else
            return static_cast<Result>((Failure, ...));
    }
    static const char* name() noexcept {
        static const detail::ProcedureName procedure(__PRETTY_FUNCTION__);
        return procedure.c_str();
    }
};

// The guarded procedure of body, a function of the plug-in: guarded<body>
// or guarded<body, failure>; of the same type as body, so that callers cast
// it back to the type they expect.
template <auto Body, auto... Failure>
inline constexpr HostProc<decltype(Body)> guarded = GuardedTrampoline<Body, decltype(Body), Failure...>::make();

} // namespace vantorel::libacro
