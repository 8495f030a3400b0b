// The sanitizer build's leak check and GLib's quark table.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// GLib drops its first quark array on purpose once a program makes more than
// 2048 quarks, as a long window program does; the sanitizer defaults keep that
// one block from being reported, with no suppression that would hide
// other blocks GLib's allocator handed out.
TEST(GlibQuarks, ManyQuarksLeaveNoLeakToReport) {
#if defined(__SANITIZE_ADDRESS__)
    for (int i = 0; i < 2100; ++i)
        g_quark_from_string(("glib-quarks-test-" + std::to_string(i)).c_str());
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    GTEST_SKIP() << "leaks are checked in the AddressSanitizer build only";
#endif
}
