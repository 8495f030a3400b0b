// The host's windows without a display: GTK is never started, native handles
// are null, and title, rectangle and enabled state are kept as records.
#include "host/Error.h"
#include "host/GtkWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace host;

namespace {

// Runs the call and reduces a thrown host Error to its code. A call that returns normally gives 0,
// so an expected refusal that never came shows up as a mismatch instead of ending the test.
// Exceptions of other types pass through.
std::int32_t errorCode(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.code();
    }
    return 0;
}

// The callback gets its rectangle by reference, so each report is copied here for the checks that
// follow.
struct Change {
    WindowChange change;
    AVDevRect rect;
};

TEST(GtkWindowsRecorded, WithoutDisplayWindowsAreRecordsWithNullHandles) {
    ::unsetenv("DISPLAY");
    // False is the expected answer here, not a reason to stop: the calls below must still work on
    // records.
    EXPECT_FALSE(windowsStart());
    EXPECT_FALSE(windowsAvailable());
    windowsServeEvents();

    const HostWindow app = windowCreateApplication("Viewer", AVDevRect{0, 0, 1024, 768});
    const HostWindow view = windowCreateView("a.pdf", AVDevRect{10, 20, 810, 620});
    ASSERT_TRUE(app);
    ASSERT_TRUE(view);
    for (HostWindow window : {app, view}) {
        EXPECT_EQ(windowWidget(window), nullptr);
        EXPECT_EQ(windowNativeWindow(window), nullptr);
        EXPECT_EQ(windowPageViewWidget(window), nullptr);
        EXPECT_EQ(windowPageViewNativeWindow(window), nullptr);
    }
    // The page view starts at the window's left top corner, so a window at {10, 20, 810, 620}
    // gives (10, 20).
    EXPECT_EQ(windowPageViewOrigin(view), (ScreenPoint{10, 20}));

    windowSetTitle(view, "b.pdf");
    EXPECT_EQ(windowTitle(view), "b.pdf");
    EXPECT_TRUE(windowEnabled(view));
    windowSetEnabled(view, false);
    EXPECT_FALSE(windowEnabled(view));

    // A raster handed in is checked, then dropped: nothing shows it.
    windowShowPage(view, RgbRaster(4, 3), 1, 1);

    windowDestroy(app);
    windowDestroy(view);
}

TEST(GtkWindowsRecorded, MovesAndResizesReachTheConfigureCallbackAtOnce) {
    ::unsetenv("DISPLAY");
    ASSERT_FALSE(windowsStart());
    const HostWindow view = windowCreateView("a.pdf", AVDevRect{10, 20, 810, 620});
    std::vector<Change> changes;
    WindowCallbacks callbacks;
    callbacks.configure = [&](HostWindow window, WindowChange change, const AVDevRect& rect) {
        EXPECT_EQ(window, view);
        changes.push_back({change, rect});
    };
    windowSetCallbacks(view, callbacks);

    windowMove(view, 50, 60);
    windowMove(view, 50, 60);  // no change, nothing told
    windowResize(view, 300, 200);
    windowResize(view, 300, 200);
    // No events are served before this check, so the reports must have come from within the calls
    // themselves. Four calls give two entries because each repeat leaves the rectangle as it was.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].change, WindowChange::Move);
    // A move keeps the size of 800 × 600: 50 + 800 = 850 and 60 + 600 = 660.
    EXPECT_EQ(changes[0].rect, (AVDevRect{50, 60, 850, 660}));
    EXPECT_EQ(changes[1].change, WindowChange::Resize);
    // A resize keeps the left top corner: 50 + 300 = 350 and 60 + 200 = 260.
    EXPECT_EQ(changes[1].rect, (AVDevRect{50, 60, 350, 260}));
    EXPECT_EQ(windowRect(view), (AVDevRect{50, 60, 350, 260}));
    EXPECT_EQ(windowPageViewOrigin(view), (ScreenPoint{50, 60}));
    windowDestroy(view);
}

TEST(GtkWindowsRecorded, BadHandlesSizesAndRastersRaise) {
    ::unsetenv("DISPLAY");
    ASSERT_FALSE(windowsStart());
    const HostWindow app = windowCreateApplication("Viewer", AVDevRect{0, 0, 100, 100});
    const HostWindow view = windowCreateView("a.pdf", AVDevRect{0, 0, 100, 100});
    // Destroyed at once to get a handle that is not null but no longer names a window.
    const HostWindow gone = windowCreateView("gone.pdf", AVDevRect{0, 0, 100, 100});
    windowDestroy(gone);
    windowDestroy(HostWindow{});  // the null handle does nothing

    // One element fewer than a 4 × 3 raster needs, so its size and its pixels disagree.
    RgbRaster short_(4, 3);
    short_.pixels.pop_back();
    // 16 bytes, enough for 2 × 2 pixels of four channels. The calls below are therefore refused
    // for their two channels or their zero width, not for a missing buffer.
    const std::uint8_t pixels[2 * 2 * 4] = {};
    // Each call breaks one rule: a null or destroyed handle, a page view asked of the application
    // window, a malformed raster, or an empty size. The last rectangle is empty because its left
    // and right are both 5.
    const std::vector<std::function<void()>> calls = {
        [&] { windowTitle(HostWindow{}); },
        [&] { windowTitle(gone); },
        [&] { windowMove(gone, 1, 1); },
        [&] { windowPageViewOrigin(app); },
        [&] { windowShowPage(app, RgbRaster(2, 2), 0, 0); },
        [&] { windowShowPage(view, pixels, 2, 2, 2, 0, 0); },
        [&] { windowShowPage(view, pixels, 0, 2, 4, 0, 0); },
        [&] { windowShowPage(view, short_, 0, 0); },
        [&] { windowResize(view, 0, 10); },
        [&] { windowCreateView("empty", AVDevRect{5, 5, 5, 50}); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(errorCode(calls[i]), errors::BadParameter) << "call " << i;
    // The refused resize to width 0 must not have touched the record.
    EXPECT_EQ(windowRect(view), (AVDevRect{0, 0, 100, 100}));
    windowDestroy(app);
    windowDestroy(view);
}

} // namespace
