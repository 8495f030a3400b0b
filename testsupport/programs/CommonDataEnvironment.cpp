// Compiled into the test programs that build coordinate systems (see
// vantorel_tests' COMMON_DATA): points them at the common data folder the
// build generated, as the installed system points at its own through
// VANTOREL_COMMON_DIR. Set before main, so before any coordinate system
// checks its support files.

#include <cstdlib>

namespace {

const bool commonDirSet = [] {
    setenv("VANTOREL_COMMON_DIR", VANTOREL_TEST_COMMON_DIR, 1);
    return true;
}();

} // namespace
