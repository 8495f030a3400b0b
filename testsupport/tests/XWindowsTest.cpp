// Waiting for the windows on the test's display (testsupport/XWindows.h),
// on the virtual display ctest puts before this program.

#include "testsupport/Command.h"
#include "testsupport/RunningCommand.h"
#include "testsupport/XWindows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace vt = vantorel::testing;

// A wait sees a window come and go, and on a display where nothing changes
// it asks its condition again about once a second, not over and over: a
// test waiting on the screen leaves the cores to the programs it waits on.
TEST(XWaitUntil, FollowsWindowsComingAndGoingWithoutAskingAgainAndAgain) {
    ASSERT_TRUE(vt::toolAvailable("xev")) << vt::missingTool("xev");
    ASSERT_TRUE(vt::toolAvailable("xdotool")) << vt::missingTool("xdotool");
    int asked = 0;
    EXPECT_FALSE(vt::xWaitUntil(
        [&] {
            ++asked;
            return false;
        },
        2500));
    // At once, after one and two seconds, and at the end.
    EXPECT_GE(asked, 2);
    EXPECT_LE(asked, 5);

    const auto shown = [] {
        return !vt::runCommand("xdotool search --onlyvisible --name '^waited for$'").output.empty();
    };
    vt::RunningCommand window("exec xev -name 'waited for'");
    EXPECT_TRUE(vt::xWaitUntil(shown)) << window.output();
    window.stop();
    EXPECT_TRUE(vt::xWaitUntil([&] { return !shown(); }));
}

} // namespace
