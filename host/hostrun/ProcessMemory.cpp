/*
 * Takes a snapshot of the process's heap, resident memory and processor time, and words it as
 * three lines. Each figure has its own source: the allocator or sanitizer runtime,
 * /proc/self/status and getrusage. A failing /proc or getrusage leaves a zero rather than an
 * error.
 */
#include "host/hostrun/ProcessMemory.h"

#include <malloc.h>
#include <sys/resource.h>

#include <cstddef>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HOSTRUN_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang's way of telling. The test sits inside its own #if because a preprocessor without
// __has_feature could not parse it on the #elif line.
#define HOSTRUN_SANITIZER_HEAP 1
#endif
#endif

#ifdef HOSTRUN_SANITIZER_HEAP
// The sanitizers' runtime answers it; GCC ships no header declaring it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace hostrun {

namespace {

std::uint64_t heapInUse() {
#ifdef HOSTRUN_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    // Small blocks from the arenas and large ones mapped on their own.
    const struct mallinfo2 info = mallinfo2();
    // mallinfo2 has size_t fields, so the sum does not wrap at the int range as mallinfo's figures
    // do.
    return info.uordblks + info.hblkhd;
#endif
}

// Reads word by word until the label; for "VmRSS: 5120 kB" the next extraction gives 5120. If the
// file does not open, the loop ends at once and the answer is 0.
std::uint64_t residentKb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            std::uint64_t kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
}

// Drops the part below a millisecond: 2 s and 345678 us give 2345. User and system time are cut
// separately, so their sum can fall short by almost 2 ms.
std::uint64_t milliseconds(const timeval& time) {
    return static_cast<std::uint64_t>(time.tv_sec) * 1000 + static_cast<std::uint64_t>(time.tv_usec) / 1000;
}

} // namespace

ProcessMemory processMemory() {
    ProcessMemory memory;
    memory.heapBytes = heapInUse();
    memory.residentKb = residentKb();
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        memory.processorMs = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    return memory;
}

std::vector<std::string> reportMemory() {
    const ProcessMemory memory = processMemory();
    return {"heap in use " + std::to_string(memory.heapBytes) + " bytes",
            "resident " + std::to_string(memory.residentKb) + " kB",
            "processor time " + std::to_string(memory.processorMs) + " ms"};
}

} // namespace hostrun
