#pragma once
// Helpers for fuzz targets: a property check that stops the run. (Targets
// whose parsers read only files take a scratch folder from the test support
// library, testsupport/TempFolder.h.)

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantorel::fuzz {

// A property of the parser that must hold for every input; when it does not,
// the run stops like a crash so that the fuzzer keeps the input.
inline void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz property violated: %s\n", property);
        std::abort();
    }
}

// Prints a text with its control bytes and bytes above 0x7E as \xNN.
inline void printVisible(const std::string& text) {
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\n') || c > 0x7E)
            std::fprintf(stderr, "\\x%02X", c);
        else
            std::fputc(c, stderr);
    }
    std::fputc('\n', stderr);
}

// As require, for two texts that must be equal; both are shown when not.
inline void requireSame(const std::string& a, const std::string& b, const char* property) {
    if (a != b) {
        std::fprintf(stderr, "--- first (%zu bytes):\n", a.size());
        printVisible(a);
        std::fprintf(stderr, "--- second (%zu bytes):\n", b.size());
        printVisible(b);
        require(false, property);
    }
}

} // namespace vantorel::fuzz
