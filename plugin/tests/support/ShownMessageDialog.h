#pragma once
// The GTK message dialog a window test's box shows now (wx's message
// dialogs are native on GTK), found among the visible toplevels.

#include <gtk/gtk.h>

namespace plugin_test {

// The visible GTK message dialog (the last one listed), or null.
inline GtkWidget* shownMessageDialog() {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = toplevels; item; item = item->next)
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    g_list_free(toplevels);
    return found;
}

} // namespace plugin_test
