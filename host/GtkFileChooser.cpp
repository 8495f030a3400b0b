#include "host/GtkFileChooser.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "host/GtkWindows.h"

#include <gtk/gtk.h>

#include <cstring>
#include <string>

namespace host {

namespace {

// The front view's toplevel, the dialog's parent; null when none is open.
GtkWindow* frontToplevel() {
    const AVDoc view = avAppGetActiveDoc();
    if (!view)
        return nullptr;
    auto* widget = static_cast<GtkWidget*>(avWindowGetNativeHandle(avDocGetWindow(view)));
    return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

void addPdfFilter(GtkFileChooser* chooser) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "PDF files");
    gtk_file_filter_add_pattern(filter, "*.[pP][dD][fF]");
    gtk_file_chooser_add_filter(chooser, filter);
}

// The dialog's answer when Return in the name field named a new file: an
// id of the program's own, which the chooser passes on unchecked.
constexpr int NameEnteredResponse = 1;

bool isReturn(guint keyval) {
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

// Return in the save dialog's name field: the chooser, left to itself,
// answers Return only once it has read the folder that the name is in, and
// a Return pressed before that (right after the name was typed) is lost.
// A name of a file that does not exist yet, in a folder that does, is taken
// at once; anything else (a folder, a file to be replaced, a folder that
// does not exist) the chooser handles as it does a press of Save.
gboolean onSaveDialogKey(GtkWidget* dialog, GdkEventKey* event, gpointer data) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
    if (!isReturn(event->keyval) || !focus || !GTK_IS_ENTRY(focus) || !*gtk_entry_get_text(GTK_ENTRY(focus)))
        return FALSE;
    // The name field, not the search field, holds the name.
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
    const bool inNameField = name && std::strcmp(name, gtk_entry_get_text(GTK_ENTRY(focus))) == 0;
    g_free(name);
    gchar* file = inNameField ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
    if (!file)
        return FALSE;
    gchar* folder = g_path_get_dirname(file);
    const bool fresh = !g_file_test(file, G_FILE_TEST_EXISTS) && g_file_test(folder, G_FILE_TEST_IS_DIR);
    if (fresh)
        *static_cast<std::string*>(data) = file;
    g_free(folder);
    g_free(file);
    if (fresh)
        gtk_dialog_response(GTK_DIALOG(dialog), NameEnteredResponse);
    return fresh;
}

} // namespace

std::optional<std::string> gtkChooseFile(const FileRequest& request) {
    if (!windowsAvailable())
        return std::nullopt;
    const GtkFileChooserAction action = request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(request.title.c_str(), frontToplevel(), action, "_Cancel", GTK_RESPONSE_CANCEL,
                                    request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    addPdfFilter(chooser);
    if (request.save)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // Return in a field presses Save (or Open), once the chooser has read it.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    std::string entered;
    if (request.save)
        g_signal_connect(dialog, "key-press-event", G_CALLBACK(onSaveDialogKey), &entered);
    avAppBeginModal(dialog);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    avAppEndModal();
    std::optional<std::string> path;
    if (response == NameEnteredResponse) {
        path = entered;
    } else if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
            path = file;
            g_free(file);
        }
    }
    gtk_widget_destroy(dialog);
    return path;
}

void gtkTellFileFailure(const std::string& message) {
    if (!windowsAvailable())
        return;
    GtkWidget* box = gtk_message_dialog_new(frontToplevel(), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                            "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), kFileFailureTitle);
    avAppBeginModal(box);
    gtk_dialog_run(GTK_DIALOG(box));
    avAppEndModal();
    gtk_widget_destroy(box);
}

} // namespace host
