#include "host/GtkCloseQuestion.h"

#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "host/GtkWindows.h"

#include <gtk/gtk.h>

namespace host {

namespace {

// The view's toplevel while it still shows, the box's parent; null once
// another program destroyed or hid it (the box then shows on its own).
GtkWindow* shownToplevelOf(AVDoc view) {
    if (!avDocIsOpen(view))
        return nullptr;
    auto* widget = static_cast<GtkWidget*>(avWindowGetNativeHandle(avDocGetWindow(view)));
    if (!widget || !GTK_IS_WINDOW(widget))
        return nullptr;
    GdkWindow* window = gtk_widget_get_window(widget);
    return window && !gdk_window_is_destroyed(window) && gdk_window_is_visible(window) ? GTK_WINDOW(widget)
                                                                                        : nullptr;
}

} // namespace

std::optional<CloseAnswer> gtkAskAboutChanges(const CloseQuestion& question) {
    if (!windowsAvailable())
        return std::nullopt;
    GtkWindow* parent = shownToplevelOf(question.view);
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
                                            question.text.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s",
                                             "If you don't save, your changes will be lost.");
    gtk_window_set_title(GTK_WINDOW(box), kCloseQuestionTitle);
    gtk_window_set_position(GTK_WINDOW(box), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    GtkWidget* save = gtk_dialog_add_button(GTK_DIALOG(box), "_Save", GTK_RESPONSE_YES);
    gtk_dialog_add_button(GTK_DIALOG(box), "Do_n't Save", GTK_RESPONSE_NO);
    gtk_dialog_add_button(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_YES);
    gtk_widget_grab_focus(save);
    avAppBeginModal(box);
    // Shown and given the keyboard before its loop runs: without a window
    // manager nothing else would hand it the focus, and Return must reach
    // Save.
    gtk_widget_show(box);
    gtk_window_present(GTK_WINDOW(box));
    const int response = gtk_dialog_run(GTK_DIALOG(box));
    avAppEndModal();
    gtk_widget_destroy(box);
    switch (response) {
    case GTK_RESPONSE_YES: return CloseAnswer::Save;
    case GTK_RESPONSE_NO: return CloseAnswer::DontSave;
    default: return CloseAnswer::Cancel;
    }
}

} // namespace host
