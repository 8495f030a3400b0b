// The views on a (virtual) display: with windows on, the application window
// and each document view are GTK windows whose state follows the views',
// moves reach the window hook, and the cursor set is the pointer. Waiting blocks in the GLib loop until the
// awaited event arrived; ctest's time-out stops a test whose event never
// comes.
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "host/tests/PdfFixtures.h"
#include "host/tests/ServeWindowEvents.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>

using namespace host;

namespace {

using hosttest::waitUntil;

struct ViewHookCall {
    WindowChange change;
    AVDevRect rect;
};

void recordViewHook(void*, WindowChange change, const AVDevRect& rect, void* calls) {
    static_cast<std::vector<ViewHookCall>*>(calls)->push_back(ViewHookCall{change, rect});
}

class GtkViewWindows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(hosttest::startWithWindows()); }
    void TearDown() override { avAppInitialize(AppConfig{}); }
};

TEST_F(GtkViewWindows, ViewsGetWindowsWhoseStateFollowsTheirs) {
    ASSERT_NE(avAppGetGdkWindow(), nullptr);
    EXPECT_TRUE(GTK_IS_WINDOW(static_cast<GtkWidget*>(avAppGetNativeWindow())));

    const AVDoc view = driver::open(hosttest::writePagesPdf("view-windows.pdf", 2));
    const AVWindow window = avDocGetWindow(view);
    auto* toplevel = static_cast<GtkWidget*>(avWindowGetNativeHandle(window));
    auto* drawingArea = static_cast<GtkWidget*>(avPageViewGetNativeWindow(avDocGetPageView(view)));
    ASSERT_TRUE(GTK_IS_WINDOW(toplevel));
    ASSERT_TRUE(GTK_IS_DRAWING_AREA(drawingArea));
    EXPECT_EQ(gtk_widget_get_toplevel(drawingArea), toplevel);
    waitUntil([&] { return gtk_widget_get_mapped(drawingArea) != 0; });
    int x = -1, y = -1;
    EXPECT_TRUE(avPageViewGetScreenOrigin(avDocGetPageView(view), x, y));

    // The page (200 x 100 points, white) is shown where the view puts it;
    // the rest of the page view is grey.
    const AVPageView pageView = avDocGetPageView(view);
    avPageViewZoomTo(pageView, ZoomType::Fixed, fixedFromDouble(1.0));
    driver::draw(view);
    const AVDevPoint corner = avPageViewPointToDevice(pageView, FixedPoint{fixedFromDouble(200), fixedFromDouble(0)});
    ASSERT_LT(corner.x + 20, 300);
    hosttest::waitForRepaint(drawingArea);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(drawingArea), 0, 0, 300, 200);
    ASSERT_NE(shot, nullptr);
    auto pixelAt = [&](int px, int py) {
        const guchar* p = gdk_pixbuf_get_pixels(shot) + py * gdk_pixbuf_get_rowstride(shot) +
                          px * gdk_pixbuf_get_n_channels(shot);
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    EXPECT_EQ(pixelAt(corner.x - 10, corner.y - 10), 0xFFFFFF);
    EXPECT_EQ(pixelAt(corner.x + 10, corner.y - 10), 0x808080) << std::hex << pixelAt(corner.x + 10, corner.y - 10);
    g_object_unref(shot);

    avWindowSetEnabled(window, false);
    EXPECT_FALSE(gtk_widget_is_sensitive(toplevel));
    avWindowSetEnabled(window, true);
    EXPECT_TRUE(gtk_widget_is_sensitive(toplevel));
    avWindowSetTitle(window, "Renamed");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(toplevel)), "Renamed");

    std::vector<ViewHookCall> calls;
    avAppRegisterWindowHook(&recordViewHook, &calls);
    const AVDevRect before = avWindowGetFrame(window);
    const AVDevRect moved{before.left + 40, before.top + 30, before.right + 40, before.bottom + 30};
    avWindowSetFrame(window, moved);
    waitUntil([&] {
        for (const ViewHookCall& call : calls)
            if (call.change == WindowChange::Move && call.rect.left == moved.left && call.rect.top == moved.top)
                return true;
        return false;
    });
    EXPECT_EQ(avWindowGetFrame(window).left, moved.left);
    EXPECT_EQ(avWindowGetFrame(window).top, moved.top);
    avAppUnregisterWindowHook(&recordViewHook, &calls);

    driver::close(view);
    windowsServeEvents();
}

GdkWindow* pageViewGdkWindow(AVDoc view) {
    return gtk_widget_get_window(static_cast<GtkWidget*>(avPageViewGetNativeWindow(avDocGetPageView(view))));
}

// The pointer over a page view moved to (x, y), as GDK reports it.
void movePointerOver(AVDoc view, int x, int y) {
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.window = GDK_WINDOW(g_object_ref(pageViewGdkWindow(view)));
    event->motion.x = x;
    event->motion.y = y;
    gboolean handled = FALSE;
    g_signal_emit_by_name(avPageViewGetNativeWindow(avDocGetPageView(view)), "motion-notify-event", event, &handled);
    gdk_event_free(event);
}

// The cursor the X server shows now, read back through XFixes.
struct ShownPointer {
    int width = 0, height = 0, hotX = -1, hotY = -1;
    std::vector<std::uint32_t> argb;
};

ShownPointer shownPointer() {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    ShownPointer shown;
    if (!image)
        return shown;
    shown.width = image->width;
    shown.height = image->height;
    shown.hotX = image->xhot;
    shown.hotY = image->yhot;
    for (int i = 0; i < image->width * image->height; ++i)
        shown.argb.push_back(static_cast<std::uint32_t>(image->pixels[i]));
    XFree(image);
    return shown;
}

// Where a tool would set its cursor: on every motion over a page view.
bool setTestPointer(AVPageView, int, int, void* cursor) {
    avSysSetCursor(*static_cast<AVCursor*>(cursor));
    return true;
}

// A named cursor shows as the pointer over every page view, those opened
// later too, with its picture and hot spot (the X server's own image is the
// oracle); the null cursor, a handle not made here, and a motion nothing
// answers give the arrow back.
TEST_F(GtkViewWindows, ANamedCursorIsThePointerOverThePageViews) {
    int hasXFixes = 0, errorBase = 0;
    ASSERT_TRUE(XFixesQueryExtension(gdk_x11_display_get_xdisplay(gdk_display_get_default()), &hasXFixes, &errorBase))
        << "the display has no XFixes extension to read the pointer back";
    const std::string pdf = hosttest::writePagesPdf("cursor-windows.pdf", 1);
    const AVDoc first = driver::open(pdf);
    ASSERT_NE(pageViewGdkWindow(first), nullptr);
    EXPECT_EQ(gdk_window_get_cursor(pageViewGdkWindow(first)), nullptr);

    AVCursorPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.hotX = 2;
    picture.hotY = 1;
    picture.argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000, 0xFF000000, 0xFFFFFFFF};
    AVCursor cursor = avSysMakeCursor("TestPointer", picture);
    avAppRegisterForPageViewAdjustCursor(&setTestPointer, &cursor);
    int x = 0, y = 0;
    ASSERT_TRUE(avPageViewGetScreenOrigin(avDocGetPageView(first), x, y));
    GdkDisplay* display = gdk_display_get_default();
    gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), gdk_display_get_default_screen(display),
                    x + 50, y + 50);
    waitUntil([] { return shownPointer().width == 3; });
    EXPECT_EQ(avSysGetCursor(), cursor);
    const ShownPointer shown = shownPointer();
    EXPECT_EQ(shown.height, 2);
    EXPECT_EQ(shown.hotX, 2);
    EXPECT_EQ(shown.hotY, 1);
    EXPECT_EQ(shown.argb, picture.argb);
    avAppUnregisterForPageViewAdjustCursor(&setTestPointer, &cursor);

    const AVDoc second = driver::open(pdf);
    EXPECT_NE(gdk_window_get_cursor(pageViewGdkWindow(second)), nullptr);

    movePointerOver(first, 10, 10);  // the default tool answers no motion
    EXPECT_FALSE(avSysGetCursor());
    EXPECT_EQ(gdk_window_get_cursor(pageViewGdkWindow(first)), nullptr);
    EXPECT_EQ(gdk_window_get_cursor(pageViewGdkWindow(second)), nullptr);

    avSysSetCursor(cursor);
    EXPECT_NE(gdk_window_get_cursor(pageViewGdkWindow(first)), nullptr);
    avSysSetCursor(AVCursor{reinterpret_cast<void*>(0x1)});  // not made here: the arrow
    EXPECT_EQ(gdk_window_get_cursor(pageViewGdkWindow(first)), nullptr);
    driver::close(second);
    driver::close(first);
    windowsServeEvents();
}

TEST_F(GtkViewWindows, WithoutWindowsNothingIsOnScreen) {
    avAppInitialize(AppConfig{});
    EXPECT_FALSE(gtkViewWindowsInstalled());
    EXPECT_EQ(avAppGetGdkWindow(), nullptr);
    EXPECT_EQ(avAppGetNativeWindow(), nullptr);
    const AVDoc view = driver::open(hosttest::writePagesPdf("no-windows.pdf", 1));
    EXPECT_EQ(avWindowGetNativeHandle(avDocGetWindow(view)), nullptr);
    int x = 0, y = 0;
    EXPECT_FALSE(avPageViewGetScreenOrigin(avDocGetPageView(view), x, y));
    driver::close(view);
}

// The viewer's file dialog up on screen; null when none is.
GtkWidget* fileDialogOnScreen() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w && !found; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

// A person in the save dialog: once it is up, types a name and presses
// Return at once; a dialog still up long after that is cancelled, so that
// the test fails instead of hanging.
struct SaveDialogPerson {
    std::string name;
    bool typed = false;
    bool cancelled = false;
    bool done = false;  // the source removed itself
    gint64 deadline = 0;
};

gboolean typeNameAndReturn(gpointer data) {
    auto* person = static_cast<SaveDialogPerson*>(data);
    GtkWidget* dialog = fileDialogOnScreen();
    if (!person->typed) {
        if (!dialog)
            return G_SOURCE_CONTINUE;
        // The dialog's map request reaches the display before the focus does.
        gdk_display_sync(gdk_display_get_default());
        const std::string window = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(dialog)));
        const std::string keys = "xdotool windowfocus --sync " + window + " type " + person->name;
        EXPECT_TRUE(vantorel::testing::runCommand(keys).ok()) << keys;
        EXPECT_TRUE(vantorel::testing::runCommand("xdotool key Return").ok());
        person->typed = true;
        person->deadline = g_get_monotonic_time() + 10 * G_TIME_SPAN_SECOND;
        return G_SOURCE_CONTINUE;
    }
    if (dialog && g_get_monotonic_time() > person->deadline) {
        person->cancelled = true;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    }
    person->done = !dialog;
    return dialog ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// File > Save As: Return in the dialog's name field saves the document
// under the name typed, in the folder the dialog shows (the working one).
TEST_F(GtkViewWindows, ReturnInTheSaveDialogsNameFieldSaves) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xdotool")) << vantorel::testing::missingTool("xdotool");
    ASSERT_TRUE(vantorel::testing::toolAvailable("qpdf")) << vantorel::testing::missingTool("qpdf");
    const AVDoc view = driver::open(hosttest::writePagesPdf("chooser.pdf", 2));
    auto* pageView = static_cast<GtkWidget*>(avPageViewGetNativeWindow(avDocGetPageView(view)));
    waitUntil([&] { return gtk_widget_get_mapped(pageView) != 0; });
    const vantorel::testing::TempFolder folder("file-dialog");
    gchar* before = g_get_current_dir();
    ASSERT_EQ(chdir(folder.path().c_str()), 0);

    SaveDialogPerson person;
    person.name = "typed.pdf";
    const guint source = g_timeout_add(20, &typeNameAndReturn, &person);
    const AVMenuItem saveAs = avMenubarAcquireMenuItemByName(avAppGetMenubar(), "SaveAs");
    avMenuItemExecute(saveAs);
    avMenuItemRelease(saveAs);
    if (!person.done)
        g_source_remove(source);
    EXPECT_EQ(chdir(before), 0);
    g_free(before);

    EXPECT_TRUE(person.typed);
    EXPECT_FALSE(person.cancelled);
    const vantorel::testing::CommandResult check =
        vantorel::testing::runCommand("qpdf --check " + vantorel::testing::shellQuoted(folder.pathOf("typed.pdf")));
    EXPECT_TRUE(check.ok()) << check.output;
}

} // namespace
