#include "testsupport/RawHttp.h"

namespace vantorel::testing {

CommandResult rawHttpExchange(int port, const std::string& request, RawHttpMode mode) {
    const char* modeName = mode == RawHttpMode::HalfClose        ? "halfclose"
                           : mode == RawHttpMode::ExpectContinue ? "expect"
                           : mode == RawHttpMode::HoldThree      ? "hold3"
                                                                 : "whole";
    const std::string script = std::string(VANTOREL_TESTSUPPORT_DIR) + "/helpers/raw_http.py";
    return runCommand("python3 " + shellQuoted(script) + " " + std::to_string(port) + " " + modeName, request);
}

} // namespace vantorel::testing
