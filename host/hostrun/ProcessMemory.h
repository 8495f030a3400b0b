#pragma once
// What `show memory` prints: the memory and processor time the hostrun
// process has used so far, for soaks that watch a long session for growth.
// The figures differ from run to run: scripts that are compared line by line
// leave them out.
//
// Thread: any; nothing is locked.

#include <cstdint>
#include <string>
#include <vector>

namespace hostrun {

struct ProcessMemory {
    // Bytes handed out by the allocator and not yet freed: the sanitizer's
    // own count in a sanitizer build (freed blocks held back to catch late
    // uses are not in it), malloc's otherwise.
    std::uint64_t heapBytes = 0;
    std::uint64_t residentKb = 0;  // VmRSS; 0 when /proc cannot be read
    std::uint64_t processorMs = 0;  // user and system time together
};

ProcessMemory processMemory();

// "heap in use N bytes", "resident N kB", "processor time N ms".
std::vector<std::string> reportMemory();

} // namespace hostrun
