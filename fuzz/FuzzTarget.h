#pragma once
// Fuzz targets: each parser of outside input has one function that takes a
// byte buffer and must return 0 without crashing, leaking or reading out of
// bounds, whatever the bytes are. Targets register themselves by name:
//
//     VANTOREL_FUZZ_TARGET(Url) {
//         ... parse std::string(reinterpret_cast<const char*>(data), size) ...
//         return 0;
//     }
//
// The same function runs under the corpus replay (fuzz_replay NAME PATH...)
// and under libFuzzer (scripts/fuzz.sh NAME SECONDS).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::fuzz {

using TargetFunction = int (*)(const uint8_t* data, size_t size);

// Registers a target at static initialisation; a second target of the same
// name stops the process (two files claiming one corpus is a build fault).
struct TargetRegistration {
    TargetRegistration(const char* name, TargetFunction function);
};

// Null when no target has that name.
TargetFunction findTarget(const std::string& name);
std::vector<std::string> targetNames();

// The bytes as a text, for targets whose parser takes one.
inline std::string asText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace vantorel::fuzz

#define VANTOREL_FUZZ_TARGET(name)                                                      \
    static int vantorelFuzz_##name(const uint8_t* data, size_t size);                   \
    static const ::vantorel::fuzz::TargetRegistration vantorelFuzzRegistration_##name( \
        #name, vantorelFuzz_##name);                                                    \
    static int vantorelFuzz_##name(const uint8_t* data, size_t size)
