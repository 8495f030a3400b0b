// The arena table lives for the whole process and only the shared block
// points to it: a leak check made while the process runs (as a fuzzer makes
// after inputs) must not take it for a leak. Compiled only where the build
// has LeakSanitizer to ask (LEAK_CHECKED in toolkit/CMakeLists.txt).
#include "toolkit/SmallBlockAllocator.h"

#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

TEST(SmallBlockLeakCheck, ArenaTableIsNoLeakWhileTheProcessRuns) {
    ASSERT_NE(vantorel::toolkit::Foundation::instance().table()[8], nullptr);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
