/*
 * Builds the command line for the Python helper script from a port, a mode word and, for held
 * connections, a count and a request in hex. The main request is handed to runCommand separately,
 * so its bytes need no shell quoting.
 */
#include "testsupport/RawHttp.h"

#include <cstdio>

namespace vantorel::testing {

namespace {

std::string rawHttpScript() {
    return std::string(VANTOREL_TESTSUPPORT_DIR) + "/helpers/raw_http.py";
}

} // namespace

CommandResult rawHttpExchange(int port, const std::string& request, RawHttpMode mode) {
    const char* modeName = mode == RawHttpMode::HalfClose        ? "halfclose"
                           : mode == RawHttpMode::ExpectContinue ? "expect"
                           : mode == RawHttpMode::HoldThree      ? "hold3"
                                                                 : "whole";
    return runCommand(systemPython() + " " + shellQuoted(rawHttpScript()) + " " + std::to_string(port) + " " + modeName, request);
}

CommandResult rawHttpExchangeWhileHolding(int port, const std::string& heldRequest, int heldCount,
                                          const std::string& request) {
    std::string hex;
    // Hex keeps line ends and NUL bytes intact in a command argument: "\r\n" becomes "0d0a". The
    // unsigned type matters, since a negative char would widen to eight digits and be cut to "ff".
    for (unsigned char c : heldRequest) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return runCommand(systemPython() + " " + shellQuoted(rawHttpScript()) + " " + std::to_string(port) + " holdbody " +
                          std::to_string(heldCount) + " " + hex,
                      request);
}

} // namespace vantorel::testing
