// The host's windows on a (virtual) display: the widgets, their state, what
// the window system reports to the callbacks, and the page raster painted.
// Waiting for the display blocks in the GLib loop until the awaited event
// arrived; ctest's time-out stops a test whose event never comes.
#include "host/AVApp.h"
#include "host/Error.h"
#include "host/GtkWindows.h"
#include "host/tests/ServeWindowEvents.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace host;

namespace {

// The process's locale and LC_ALL before this suite started GTK under the
// German one.
struct GtkWindowsLocaleBefore {
    std::string locale;
    // Empty when LC_ALL was not set at all, which the teardown restores by unsetting it again.
    std::optional<std::string> lcAll;
};
// One record for the whole process, filled by startWindows() and read back by the suite's
// teardown.
GtkWindowsLocaleBefore& gtkWindowsLocaleBefore() {
    static GtkWindowsLocaleBefore before;
    return before;
}

// GTK starts once per process, under a decimal-comma user locale, so that
// the test of the numeric locale sees what GTK did to it.
bool startWindows() {
    // The initialiser runs on the first call only. Later calls return the kept result, so the
    // saved locale is never overwritten with the German one.
    static const bool started = [] {
        GtkWindowsLocaleBefore& before = gtkWindowsLocaleBefore();
        // Copied into a string because the buffer setlocale returns may be changed by a later
        // call.
        before.locale = std::setlocale(LC_ALL, nullptr);
        if (const char* lcAll = std::getenv("LC_ALL"))
            before.lcAll = lcAll;
        ::setenv("LC_ALL", "de_DE.UTF-8", 1);
        // Has to follow the setenv, since the user's locale is taken from the environment at this
        // point.
        return windowsStart();
    }();
    return started;
}

using hosttest::waitUntil;

// These casts check nothing; the tests use GTK's own type checks where the kind of widget matters.
GtkWidget* widget(void* handle) { return static_cast<GtkWidget*>(handle); }
GdkWindow* gdkWindow(void* handle) { return static_cast<GdkWindow*>(handle); }

// Gives each test two fresh windows: an application window, which has no page view, and a document
// window, which has one.
class GtkWindows : public ::testing::Test {
protected:
    // The locale as it was, so that the suites after this one in the same
    // process get GTK's texts in it ("Yes", not "Ja").
    static void TearDownTestSuite() {
        const GtkWindowsLocaleBefore& before = gtkWindowsLocaleBefore();
        if (before.lcAll)
            ::setenv("LC_ALL", before.lcAll->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
        // An empty name means startWindows() never filled the record. Passing it on would select a
        // locale from the environment instead of restoring one.
        if (!before.locale.empty())
            std::setlocale(LC_ALL, before.locale.c_str());
    }

    // The assertion leaves SetUp before a window is made if GTK did not start, and the test body
    // is then skipped.
    void SetUp() override {
        ASSERT_TRUE(startWindows());
        app = windowCreateApplication("Viewer", AVDevRect{0, 0, 640, 480});
        // 300 wide and 220 high; the rectangles expected after moves are worked out from this
        // size.
        view = windowCreateView("a.pdf", AVDevRect{100, 80, 400, 300});
        // Mapped and painted once: from here on the display reports only
        // what a test does.
        waitUntil([&] { return gdk_window_is_viewable(gdkWindow(windowPageViewNativeWindow(view))); });
    }
    // Also runs after a failed SetUp, when both handles are still null and destroying them does
    // nothing. Events are served last so that what the destruction left queued is handled before
    // the next test.
    void TearDown() override {
        windowDestroy(view);
        windowDestroy(app);
        windowsServeEvents();
    }

    HostWindow app;
    HostWindow view;
};

TEST_F(GtkWindows, WidgetsAreRealisedShownAndHandedOut) {
    for (HostWindow window : {app, view}) {
        GtkWidget* toplevel = widget(windowWidget(window));
        ASSERT_TRUE(GTK_IS_WINDOW(toplevel));
        EXPECT_TRUE(gtk_widget_get_realized(toplevel));
        EXPECT_TRUE(gtk_widget_get_visible(toplevel));
        EXPECT_EQ(windowNativeWindow(window), gtk_widget_get_window(toplevel));
        EXPECT_EQ(gdk_window_get_window_type(gdkWindow(windowNativeWindow(window))), GDK_WINDOW_TOPLEVEL);
    }
    // The application window has no page view even on a real display, so null is the right answer
    // and not a failure.
    EXPECT_EQ(windowPageViewWidget(app), nullptr);
    EXPECT_EQ(windowPageViewNativeWindow(app), nullptr);

    GtkWidget* pageView = widget(windowPageViewWidget(view));
    ASSERT_TRUE(GTK_IS_DRAWING_AREA(pageView));
    EXPECT_EQ(gtk_widget_get_toplevel(pageView), windowWidget(view));
    EXPECT_TRUE(gtk_widget_get_realized(pageView));
    // The key test depends on this focus: it sends its keys to the toplevel and expects them at
    // the page view.
    EXPECT_TRUE(gtk_widget_is_focus(pageView));
    EXPECT_EQ(windowPageViewNativeWindow(view), gtk_widget_get_window(pageView));
    // The window system delivers only the kinds of event selected on the window, so a missing bit
    // here would silence a callback.
    const GdkEventMask events = gdk_window_get_events(gdkWindow(windowPageViewNativeWindow(view)));
    for (GdkEventMask mask : {GDK_POINTER_MOTION_MASK, GDK_BUTTON_PRESS_MASK, GDK_KEY_PRESS_MASK})
        EXPECT_TRUE(events & mask) << mask;

    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(windowWidget(view))), "a.pdf");
    windowSetTitle(view, "b.pdf");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(windowWidget(view))), "b.pdf");
    EXPECT_EQ(windowTitle(view), "b.pdf");
}

TEST_F(GtkWindows, NumbersKeepTheCLocaleAfterGtkAppliedTheUsers) {
    // GTK took the user's locale for the rest (the fixture exists only when
    // the set-up generated de_DE.UTF-8)...
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "de_DE.UTF-8");
    // ...but numbers still print and parse with a point.
    char text[16];
    // With the German numeric locale this would print "1,25".
    std::snprintf(text, sizeof text, "%.2f", 1.25);
    EXPECT_STREQ(text, "1.25");
    // With a decimal comma, parsing would stop at the point and give 2.
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
}

TEST_F(GtkWindows, DisablingMakesWindowAndPageViewInsensitive) {
    GtkWidget* toplevel = widget(windowWidget(view));
    GtkWidget* pageView = widget(windowPageViewWidget(view));
    windowSetEnabled(view, false);
    EXPECT_FALSE(windowEnabled(view));
    // The page view's answer below also depends on this one, because GTK counts a widget as
    // sensitive only if its parents are too.
    EXPECT_FALSE(gtk_widget_is_sensitive(toplevel));
    EXPECT_FALSE(gtk_widget_is_sensitive(pageView));
    // Disabling belongs to one window; the other one stays usable.
    EXPECT_TRUE(gtk_widget_is_sensitive(widget(windowWidget(app))));
    windowSetEnabled(view, true);
    EXPECT_TRUE(gtk_widget_is_sensitive(pageView));
}

// Holds the native window handle that the hook receives, not the HostWindow the configure callback
// gets.
struct HookCall {
    void* window;
    WindowChange change;
    AVDevRect rect;
};

// A plain function without captures, so the list to fill comes in through the data pointer given
// at registration.
void recordHook(void* window, WindowChange change, const AVDevRect& rect, void* data) {
    static_cast<std::vector<HookCall>*>(data)->push_back({window, change, rect});
}

TEST_F(GtkWindows, MoveAndResizeReachTheWindowHook) {
    // The views code forwards the configure callback to the window hook.
    avAppInitialize(AppConfig{});
    std::vector<HookCall> calls;
    avAppRegisterWindowHook(recordHook, &calls);
    WindowCallbacks callbacks;
    callbacks.configure = [](HostWindow window, WindowChange change, const AVDevRect& rect) {
        // Translates the host's handle into the native one, which is what the hook is checked
        // against below.
        avRaiseWindowChange(windowNativeWindow(window), change, rect);
    };
    windowSetCallbacks(view, callbacks);

    windowMove(view, 150, 120);
    // The new rectangle can be read at once, before the display has reported the move. The size
    // stays 300 × 220, so 150 + 300 = 450 and 120 + 220 = 340.
    EXPECT_EQ(windowRect(view), (AVDevRect{150, 120, 450, 340}));
    waitUntil([&] { return !calls.empty(); });
    // One move must give one report, without an extra resize for the unchanged size.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].window, windowNativeWindow(view));
    EXPECT_EQ(calls[0].change, WindowChange::Move);
    EXPECT_EQ(calls[0].rect, (AVDevRect{150, 120, 450, 340}));
    EXPECT_EQ(windowPageViewOrigin(view), (ScreenPoint{150, 120}));

    windowResize(view, 200, 100);
    waitUntil([&] { return calls.size() > 1; });
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].change, WindowChange::Resize);
    // The corner stays at (150, 120): 150 + 200 = 350 and 120 + 100 = 220.
    EXPECT_EQ(calls[1].rect, (AVDevRect{150, 120, 350, 220}));
    EXPECT_EQ(windowRect(view), (AVDevRect{150, 120, 350, 220}));
    // Unregistered with the same function and data pointer, before the list it points to goes out
    // of scope.
    avAppUnregisterWindowHook(recordHook, &calls);
}

TEST_F(GtkWindows, RealPointerMotionAndButtonsReachTheCallbacks) {
    struct Click {
        int x, y, button;
        std::uint32_t flags;
        int clicks;
    };
    std::vector<ScreenPoint> motions;
    std::vector<Click> clicks;
    WindowCallbacks callbacks;
    callbacks.motion = [&](HostWindow window, int x, int y) {
        EXPECT_EQ(window, view);
        motions.push_back({x, y});
    };
    callbacks.button = [&](HostWindow, int x, int y, int button, std::uint32_t flags, int count) {
        clicks.push_back({x, y, button, flags, count});
    };
    windowSetCallbacks(view, callbacks);

    // The pointer warped over the page view moves as a person's would.
    const ScreenPoint origin = windowPageViewOrigin(view);
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    // Warping takes screen coordinates, so the page view's origin is added. The callback must take
    // it off again and report (30, 40).
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), origin.x + 30, origin.y + 40);
    // Compares the latest motion only, so a report from some other position does not end the wait
    // early.
    waitUntil([&] { return !motions.empty() && motions.back() == ScreenPoint{30, 40}; });

    // Buttons as GDK hands them to GTK: a double click is a press, a
    // double press, another press.
    struct Case {
        GdkEventType type;
        guint button;
        GdkModifierType state;
        std::uint32_t flags;
        int clicks;
    };
    // The click count comes from the event type: press, double press and triple press give 1, 2
    // and 3. The modifier masks must arrive as the host's own flags, with GDK's MOD1 as Alt.
    const Case cases[] = {
        {GDK_BUTTON_PRESS, 1, GdkModifierType(0), 0, 1},
        {GDK_BUTTON_PRESS, 3, GdkModifierType(GDK_SHIFT_MASK | GDK_CONTROL_MASK), ModifierShift | ModifierControl, 1},
        {GDK_BUTTON_PRESS, 1, GDK_MOD1_MASK, ModifierAlt, 1},
        {GDK_2BUTTON_PRESS, 1, GdkModifierType(0), 0, 2},
        {GDK_3BUTTON_PRESS, 1, GdkModifierType(0), 0, 3},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the size check below counts the reports of one event.
        clicks.clear();
        GdkEvent* event = gdk_event_new(c.type);
        // The event owns a reference to its window and gdk_event_free() drops it. Without the
        // extra reference the page view's window would lose one with every case.
        event->button.window = GDK_WINDOW(g_object_ref(windowPageViewNativeWindow(view)));
        // A fractional position, to show that the callback gets whole pixels with the fraction
        // dropped: 12.5 becomes 12.
        event->button.x = 12.5;
        event->button.y = 34.0;
        event->button.button = c.button;
        event->button.state = c.state;
        event->button.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, pointer);
        // Dispatches the event before returning, so the callback has run by the time the event is
        // freed and no waiting is needed.
        gtk_main_do_event(event);
        gdk_event_free(event);
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0].x, 12);
        EXPECT_EQ(clicks[0].y, 34);
        EXPECT_EQ(clicks[0].button, static_cast<int>(c.button));
        EXPECT_EQ(clicks[0].flags, c.flags) << c.button;
        EXPECT_EQ(clicks[0].clicks, c.clicks);
    }
}

TEST_F(GtkWindows, ThePointerLeavingThePageViewIsReported) {
    int motions = 0;
    int leaves = 0;
    WindowCallbacks callbacks;
    callbacks.motion = [&](HostWindow, int, int) { ++motions; };
    callbacks.leave = [&](HostWindow window) {
        EXPECT_EQ(window, view);
        ++leaves;
    };
    windowSetCallbacks(view, callbacks);
    const ScreenPoint origin = windowPageViewOrigin(view);
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), origin.x + 30, origin.y + 40);
    // The pointer has to be known inside the page view first, as there is no leaving without
    // having entered.
    waitUntil([&] { return motions > 0; });
    EXPECT_EQ(leaves, 0);
    // Right of the page view, which is 300 pixels wide.
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), origin.x + 350, origin.y + 40);
    waitUntil([&] { return leaves > 0; });
    // Crossing the edge once is reported once.
    EXPECT_EQ(leaves, 1);
}

TEST_F(GtkWindows, KeysReachTheCallbackAsCharacterCodes) {
    struct Key {
        std::uint16_t code;
        std::uint32_t flags;
    };
    std::vector<Key> keys;
    WindowCallbacks callbacks;
    callbacks.key = [&](HostWindow, std::uint16_t code, std::uint32_t flags) { keys.push_back({code, flags}); };
    windowSetCallbacks(view, callbacks);

    struct Case {
        guint keyval;
        GdkModifierType state;
        std::uint16_t code;
        std::uint32_t flags;
    };
    // Letters keep their code even with Control held: Ctrl+C arrives as 'c' with the flag, not as
    // control code 3. Tab and the arrows are included because GTK otherwise uses them to move the
    // focus, and here they must reach the callback.
    const Case cases[] = {
        {GDK_KEY_a, GdkModifierType(0), 'a', 0},
        {GDK_KEY_c, GDK_CONTROL_MASK, 'c', ModifierControl},
        {GDK_KEY_Escape, GdkModifierType(0), 27, 0},
        {GDK_KEY_Return, GdkModifierType(0), 13, 0},
        {GDK_KEY_Tab, GdkModifierType(0), 9, 0},
        {GDK_KEY_BackSpace, GdkModifierType(0), 8, 0},
        {GDK_KEY_Delete, GdkModifierType(0), 127, 0},
        {GDK_KEY_Left, GDK_SHIFT_MASK, 28, ModifierShift},
        {GDK_KEY_Right, GdkModifierType(0), 29, 0},
        {GDK_KEY_Up, GDK_MOD1_MASK, 30, ModifierAlt},
        {GDK_KEY_Down, GdkModifierType(0), 31, 0},
    };
    // Keys arrive at the toplevel, which hands them to its focus widget.
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default()));
    for (const Case& c : cases) {
        keys.clear();
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // Addressed to the toplevel's window, not the page view's, and referenced because the
        // event gives up one reference when freed.
        event->key.window = GDK_WINDOW(g_object_ref(windowNativeWindow(view)));
        event->key.keyval = c.keyval;
        event->key.state = c.state;
        event->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, keyboard);
        gtk_main_do_event(event);
        gdk_event_free(event);
        // Exactly one report for each press, so a key is neither swallowed nor delivered twice on
        // its way through the focus widget.
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].code, c.code) << gdk_keyval_name(c.keyval);
        EXPECT_EQ(keys[0].flags, c.flags) << gdk_keyval_name(c.keyval);
    }
}

// Waits until the page view painted after what the test just did.
void waitForPaint(HostWindow view) {
    bool painted = false;
    GtkWidget* pageView = widget(windowPageViewWidget(view));
    // Connected after the default handling, so the flag is set only once the page view's own
    // drawing has run. A draw handler that returned TRUE would end the emission before reaching
    // this one.
    const gulong id = g_signal_connect_after(pageView, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) {
                                                 *static_cast<bool*>(data) = true;
                                                 // FALSE lets the signal's handling go on as if this
                                                 // handler were not there.
                                                 return FALSE;
                                             }),
                                             &painted);
    waitUntil([&] { return painted; });
    // The handler points to a local variable, so it must be gone before this function returns.
    g_signal_handler_disconnect(pageView, id);
    // Waits until the display has processed the drawing requests; otherwise the pixels read back
    // next might still be the old ones.
    gdk_display_sync(gdk_display_get_default());
}

TEST_F(GtkWindows, TheRasterHandedInIsPaintedAtTheScrollOffset) {
    // 40 × 30: left half red, right half blue, a green pixel at (21, 16).
    for (int channels : {3, 4}) {
        // Filled with 0xFF because the loop writes only three bytes per pixel; a fourth channel
        // therefore stays 255.
        std::vector<std::uint8_t> pixels(40 * 30 * channels, 0xFF);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // Rows are packed without padding. The green pixel at (21, 16) is number 16 * 40 +
                // 21 = 661, so it starts at byte 1983 with three channels and 2644 with four.
                std::uint8_t* p = &pixels[(y * 40 + x) * channels];
                const bool green = x == 21 && y == 16;
                p[0] = x < 20 ? 0xFF : 0x00;
                p[1] = green ? 0xFF : 0x00;
                p[2] = x < 20 || green ? 0x00 : 0xFF;
            }
        // The offset (5, 10) puts that raster pixel at the view's corner, so a view position is
        // the raster position less the offset: (21, 16) appears at (16, 6).
        windowShowPage(view, pixels.data(), 40, 30, channels, 5, 10);
        waitForPaint(view);

        // Reads the window itself. The 60 × 40 area reaches past the 35 × 20 pixels of raster left
        // after scrolling, so the background is captured too.
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdkWindow(windowPageViewNativeWindow(view)), 0, 0, 60, 40);
        ASSERT_NE(shot, nullptr);
        // Rows of a pixbuf may be padded, so the row offset uses its rowstride instead of width
        // times channels. The result is packed as 0xRRGGBB.
        auto pixelAt = [&](int x, int y) {
            const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                              x * gdk_pixbuf_get_n_channels(shot);
            return (p[0] << 16) | (p[1] << 8) | p[2];
        };
        struct Sample {
            int x, y, rgb;
        };
        // The samples sit on both sides of each border. The raster ends at 40 - 5 = 35 across and
        // 30 - 10 = 20 down, so column 35 and row 20 are the first background pixels.
        const Sample samples[] = {
            {0, 0, 0xFF0000},    // raster (5, 10)
            {14, 5, 0xFF0000},   // raster (19, 15)
            {15, 5, 0x0000FF},   // raster (20, 15)
            {16, 6, 0x00FF00},   // raster (21, 16)
            {34, 19, 0x0000FF},  // raster (39, 29), the last pixel
            {35, 0, 0x808080},   // right of the raster
            {0, 20, 0x808080},   // below the raster
        };
        for (const Sample& s : samples)
            EXPECT_EQ(pixelAt(s.x, s.y), s.rgb) << channels << " channels at " << s.x << "," << s.y;
        // The pixbuf belongs to the caller, and each pass of the loop takes a new one.
        g_object_unref(shot);
    }
}

} // namespace
