/*
 * Shows a running, cancellable progress in a small window, driven entirely by the reports that
 * gtkProgressWindowFollow receives: no timer runs here. The first report of a progress only starts
 * its clock; later ones make the window, update it and serve events. Serving can run code that
 * reports progress again, so a flag in the one shared ProgressWindow turns nested running reports
 * away, while a report of the end still gets through and closes the window.
 */
#include "host/GtkProgressWindow.h"

#include "host/AVDoc.h"
#include "host/AVToolsImpl.h"
#include "host/Activity.h"
#include "host/GtkViewWindows.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// A progress that ends sooner shows nothing.
constexpr auto ShowAfter = std::chrono::milliseconds(500);
// Between two servings of the display's events.
constexpr auto ServeEvery = std::chrono::milliseconds(100);
// The longest one serving lasts, should events never stop coming.
constexpr auto LongestServing = std::chrono::milliseconds(50);
constexpr int WindowWidth = 360;

struct ProgressWindow {
    int begun = -1;  // the progress followed, by ProgressRecord::begun
    Clock::time_point since;
    Clock::time_point served;
    // The three widget pointers are set and cleared together; null means that no window is up.
    GtkWidget* window = nullptr;
    GtkWidget* text = nullptr;
    GtkWidget* bar = nullptr;
    bool serving = false;  // what is served may change the progress again
};

ProgressWindow& progressWindow() {
    static ProgressWindow state;
    return state;
}

void cancelPressed() { detail::progressCancelPressed(); }

gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer) {
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    cancelPressed();
    return TRUE;
}

// The close box stops the progress; the window stays until it ends.
gboolean onDelete(GtkWidget*, GdkEvent*, gpointer) {
    cancelPressed();
    // TRUE stops GTK's default handling, which would destroy the window while state.window still
    // points to it.
    return TRUE;
}

// Centred over the front view's window, else over the screen.
void placeWindow(GtkWindow* window) {
    gtk_widget_realize(GTK_WIDGET(window));
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    const AVDoc front = avAppGetActiveDoc();
    if (front) {
        const AVWindow viewWindow = avDocGetWindow(front);
        if (auto* parent = static_cast<GtkWidget*>(avWindowGetNativeHandle(viewWindow)))
            gtk_window_set_transient_for(window, GTK_WINDOW(parent));
        const AVDevRect frame = avWindowGetFrame(viewWindow);
        // A frame from 100 to 900 and a window 360 wide give 100 + (800 - 360) / 2 = 320. A window
        // larger than the frame starts at the frame's left or top edge instead of before it.
        gtk_window_move(window, frame.left + std::max(0, (frame.right - frame.left - width) / 2),
                        frame.top + std::max(0, (frame.bottom - frame.top - height) / 2));
        return;
    }
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
}

void makeWindow(ProgressWindow& state, const ProgressRecord& progress) {
    state.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(state.window);
    gtk_window_set_title(window, progress.text.c_str());
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_default_size(window, WindowWidth, -1);
    g_signal_connect(state.window, "key-press-event", G_CALLBACK(&onKey), nullptr);
    g_signal_connect(state.window, "delete-event", G_CALLBACK(&onDelete), nullptr);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    state.text = gtk_label_new(progress.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(state.text), 0);
    state.bar = gtk_progress_bar_new();
    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
    g_signal_connect(cancel, "clicked", G_CALLBACK(+[](GtkButton*, gpointer) { cancelPressed(); }), nullptr);
    gtk_container_add(GTK_CONTAINER(buttons), cancel);
    gtk_box_pack_start(GTK_BOX(box), state.text, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), state.bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(box);
    placeWindow(window);
    gtk_widget_show(state.window);
    gtk_widget_grab_focus(cancel);
    // Input to the viewer's other windows goes nowhere while it is up.
    gtk_grab_add(state.window);
    if (activityListened())
        activityReport("progress shown");
}

void showProgress(ProgressWindow& state, const ProgressRecord& progress) {
    // The title doubles as the record of the text last shown, so title and label are set again
    // only when the text differs.
    const gchar* title = gtk_window_get_title(GTK_WINDOW(state.window));
    if (!title || title != progress.text) {
        gtk_window_set_title(GTK_WINDOW(state.window), progress.text.c_str());
        gtk_label_set_text(GTK_LABEL(state.text), progress.text.c_str());
    }
    // Value 30 of duration 120 gives 0.25. A duration of zero or less gives an empty bar instead
    // of a division by zero, and a value past the duration stays at 1.
    const double fraction =
        progress.duration > 0 ? std::clamp(double(progress.value) / progress.duration, 0.0, 1.0) : 0.0;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(state.bar), fraction);
}

// What is ready is served, for a little while at most, the views' painting
// held.
void serveEvents(ProgressWindow& state) {
    state.serving = true;
    gtkViewWindowsHoldPaints(true);
    const Clock::time_point until = Clock::now() + LongestServing;
    // The iteration does not block: it returns false as soon as nothing is ready, which ends the
    // loop early. The time is checked only between iterations, so one slow handler can overrun the
    // limit.
    while (Clock::now() < until && g_main_context_iteration(nullptr, FALSE)) {
    }
    gtkViewWindowsHoldPaints(false);
    state.serving = false;
}

} // namespace

void gtkProgressWindowClose() {
    ProgressWindow& state = progressWindow();
    if (!state.window)
        return;
    GtkWidget* window = state.window;
    // Cleared before the destruction, so that a call arriving during it finds no window and
    // returns.
    state.window = state.text = state.bar = nullptr;
    gtk_grab_remove(window);
    gtk_widget_destroy(window);
}

void gtkProgressWindowFollow(const ProgressRecord& progress) {
    ProgressWindow& state = progressWindow();
    // The end of the progress is let through even while serving, so the window may be gone when
    // serveEvents returns; the code after it touches only the state.
    if (state.serving && progress.running)
        return;
    if (!progress.running || progress.begun != state.begun) {
        gtkProgressWindowClose();
        state.begun = progress.running ? progress.begun : -1;
        state.since = state.served = Clock::now();
        return;
    }
    // The clock runs from the first report, so a progress made cancellable after 500 ms can show
    // its window at once.
    if (!progress.cancellable)
        return;
    const Clock::time_point now = Clock::now();
    // The serving interval counts only once the window is up. A report 40 ms after the last
    // serving is then skipped whole, and the bar catches up at a later one.
    if (now - state.since < ShowAfter || (state.window && now - state.served < ServeEvery))
        return;
    if (!state.window)
        makeWindow(state, progress);
    showProgress(state, progress);
    serveEvents(state);
    // Read again after serving, so that the interval runs from the end of one serving and the
    // progress gets time to work in between.
    state.served = Clock::now();
}

} // namespace host
