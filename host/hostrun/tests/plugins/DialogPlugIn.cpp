// Test plug-in "dialog": its menu item "TEST:Dialog:Ask", and a click on a
// page, ask a question in a GTK modal dialog (a label, a field holding
// "map.pdf", the stock buttons Cancel and OK) and report the answer and the
// field's text through the host's activity trace, so that hostrun prints it.
// With DIALOG_PLUGIN_ASKS_AT_START set to a count it also asks that many
// times while it initialises, as a plug-in that greets with boxes does.
#include "host/AVMenu.h"
#include "host/AVTools.h"
#include "host/Activity.h"
#include "host/GtkWindows.h"
#include "host/PlugIn.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace {

const char* responseName(int response) {
    switch (response) {
    case GTK_RESPONSE_OK: return "OK";
    case GTK_RESPONSE_CANCEL: return "Cancel";
    case GTK_RESPONSE_DELETE_EVENT: return "closed";
    default: return "other";
    }
}

void ask() {
    if (!host::windowsAvailable()) {
        host::activityReport("dialog plug-in: no windows to ask in");
        return;
    }
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Export");
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_add(GTK_CONTAINER(content), gtk_label_new("Export the map?"));
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), "map.pdf");
    gtk_container_add(GTK_CONTAINER(content), entry);
    gtk_widget_show_all(content);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "gtk-cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "gtk-ok", GTK_RESPONSE_OK);
    gtk_widget_grab_focus(entry);

    host::activityReport("dialog plug-in: asking");
    host::avAppBeginModal(dialog);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    host::avAppEndModal();
    host::activityReport(std::string("dialog plug-in: answered ") + responseName(response) + " with " +
                         gtk_entry_get_text(GTK_ENTRY(entry)));
    gtk_widget_destroy(dialog);
}

void askFromMenu(void*) { ask(); }

bool askOnClick(host::AVPageView, int, int, std::uint32_t, int, void*) {
    ask();
    return true;
}

bool importReplaceAndRegister() {
    const host::AVMenu tools = host::avMenubarAcquireMenuByName(host::avAppGetMenubar(), "Tools");
    const host::AVMenuItem item =
        host::avMenuItemNew("Ask", "TEST:Dialog:Ask", host::AVMenu{}, false, host::AVIcon{});
    host::avMenuItemSetExecuteProc(item, &askFromMenu, nullptr);
    host::avMenuAddMenuItem(tools, item, 0x7fff);
    host::avMenuItemRelease(item);
    host::avMenuRelease(tools);
    host::avAppRegisterForPageViewClicks(&askOnClick, nullptr);
    return true;
}

bool succeed() { return true; }

bool initialise() {
    const char* count = std::getenv("DIALOG_PLUGIN_ASKS_AT_START");
    for (int asked = 0, asks = count ? std::atoi(count) : 0; asked < asks; ++asked)
        ask();
    return true;
}

bool unload() {
    host::avAppUnregisterForPageViewClicks(&askOnClick, nullptr);
    return true;
}

} // namespace

bool pluginHandshake(std::uint32_t version, host::HandshakeData* data) {
    if (version != host::PlugInHandshakeVersion)
        return false;
    data->version = version;
    data->extensionName = host::atomFromString("TEST:Dialog");
    data->exportTables = &succeed;
    data->importReplaceAndRegister = &importReplaceAndRegister;
    data->initialise = &initialise;
    data->unload = &unload;
    return true;
}
