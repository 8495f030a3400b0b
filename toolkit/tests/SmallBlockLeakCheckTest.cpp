// The arena table lives for the whole process and only the shared block
// points to it: a leak check made while the process runs (as a fuzzer makes
// after inputs) must not take it for a leak.
#include "toolkit/SmallBlockAllocator.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define VANTOREL_TEST_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOREL_TEST_LEAK_CHECKED 1
#endif
#endif
// Only a build with LeakSanitizer (the test build of ./test.sh) has a leak
// check to ask; elsewhere this file holds no test.
#ifdef VANTOREL_TEST_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>

TEST(SmallBlockLeakCheck, ArenaTableIsNoLeakWhileTheProcessRuns) {
    ASSERT_NE(vantorel::toolkit::Foundation::instance().table()[8], nullptr);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif
