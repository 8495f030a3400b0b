#include "host/GtkFileChooser.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "host/GtkWindows.h"

#include <gtk/gtk.h>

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
    avAppBeginModal(dialog);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    avAppEndModal();
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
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
    avAppBeginModal(box);
    gtk_dialog_run(GTK_DIALOG(box));
    avAppEndModal();
    gtk_widget_destroy(box);
}

} // namespace host
