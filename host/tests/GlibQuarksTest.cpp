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
    for (int i = 0; i < 2100; ++i) {
        const std::string text = "glib-quarks-test-" + std::to_string(i);
        ASSERT_STREQ(g_quark_to_string(g_quark_from_string(text.c_str())), text.c_str());
    }
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}
