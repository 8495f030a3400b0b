// Test plug-in "dialog": its menu item "TEST:Dialog:Ask", and a click on a
// page, ask a question in a GTK modal dialog (a label, a field holding
// "map.pdf", the stock buttons Cancel and OK) and report the answer and the
// field's text through the host's activity trace, so that hostrun prints it.
// Its menu item "TEST:Dialog:Locate" opens a modeless window "Locate map.pdf"
// with two fields, an insensitive "Clear" and a "GO" that reports the
// fields' texts and whether they changed, then asks as above; Enter in its
// first field reports the field's text, a drawing area below the buttons
// shows two lines that the plug-in's drawn-widget reader gives (its
// activator reports the line activated), and a check
// list below it holds "Alice" (checked) and "Bob", reporting each toggle.
// With DIALOG_PLUGIN_ASKS_AT_START set to a count it also asks that many
// times while it initialises, as a plug-in that greets with boxes does.
#include "host/AVMenu.h"
#include "host/AVTools.h"
#include "host/Activity.h"
#include "host/GtkWindows.h"
#include "host/PlugIn.h"
#include "host/WindowInspect.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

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

// The modeless window, its two fields and whether either changed since it
// opened.
struct LocateWindow {
    GtkWidget* window = nullptr;
    GtkWidget* fields[2] = {nullptr, nullptr};
    GtkWidget* drawn = nullptr;
    bool changed = false;
};
LocateWindow locate;

bool readDrawn(void* widget, std::vector<std::string>* lines) {
    if (!locate.drawn || widget != locate.drawn)
        return false;
    *lines = {"name: Mill pond", "kind: pond"};
    return true;
}

bool activateDrawn(void* widget, int line) {
    static const char* const lines[] = {"name: Mill pond", "kind: pond"};
    if (!locate.drawn || widget != locate.drawn || line < 0 || line > 1)
        return false;
    host::activityReport(std::string("dialog plug-in: activated ") + lines[line]);
    return true;
}

void fieldEntered(GtkEntry* field, gpointer) {
    host::activityReport(std::string("dialog plug-in: entered ") + gtk_entry_get_text(field));
}

void goPressed(GtkButton*, gpointer) {
    host::activityReport(std::string("dialog plug-in: GO with ") + gtk_entry_get_text(GTK_ENTRY(locate.fields[0])) +
                         " / " + gtk_entry_get_text(GTK_ENTRY(locate.fields[1])) +
                         (locate.changed ? ", changed" : ", unchanged"));
    ask();
}

void entryToggled(GtkCellRendererToggle*, gchar* path, gpointer model) {
    GtkTreeIter iter;
    if (!gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(model), &iter, path))
        return;
    gboolean checked = FALSE;
    gchar* name = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(model), &iter, 0, &checked, 1, &name, -1);
    gtk_list_store_set(GTK_LIST_STORE(model), &iter, 0, !checked, -1);
    host::activityReport(std::string("dialog plug-in: ") + name + (checked ? " off" : " on"));
    g_free(name);
}

// A check list as toolkits make one: a tree view with a toggle column and a
// text column.
GtkWidget* newCheckList() {
    GtkListStore* store = gtk_list_store_new(2, G_TYPE_BOOLEAN, G_TYPE_STRING);
    GtkTreeIter iter;
    gtk_list_store_insert_with_values(store, &iter, -1, 0, TRUE, 1, "Alice", -1);
    gtk_list_store_insert_with_values(store, &iter, -1, 0, FALSE, 1, "Bob", -1);
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    GtkCellRenderer* toggle = gtk_cell_renderer_toggle_new();
    g_signal_connect(toggle, "toggled", G_CALLBACK(&entryToggled), store);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view),
                                gtk_tree_view_column_new_with_attributes("", toggle, "active", 0, nullptr));
    gtk_tree_view_append_column(
        GTK_TREE_VIEW(view), gtk_tree_view_column_new_with_attributes("", gtk_cell_renderer_text_new(), "text", 1, nullptr));
    return view;
}

void openLocate(void*) {
    if (!host::windowsAvailable() || locate.window)
        return;
    locate.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(locate.window), "Locate map.pdf");
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    for (GtkWidget*& field : locate.fields) {
        field = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(field), "-- --");
        g_signal_connect(field, "changed", G_CALLBACK(+[](GtkEditable*, gpointer) { locate.changed = true; }),
                         nullptr);
        gtk_container_add(GTK_CONTAINER(box), field);
    }
    g_signal_connect(locate.fields[0], "activate", G_CALLBACK(&fieldEntered), nullptr);
    GtkWidget* clear = gtk_button_new_with_label("Clear");
    gtk_widget_set_sensitive(clear, FALSE);
    gtk_container_add(GTK_CONTAINER(box), clear);
    GtkWidget* go = gtk_button_new_with_label("GO");
    g_signal_connect(go, "clicked", G_CALLBACK(&goPressed), nullptr);
    gtk_container_add(GTK_CONTAINER(box), go);
    locate.drawn = gtk_drawing_area_new();
    gtk_widget_set_size_request(locate.drawn, 100, 40);
    gtk_container_add(GTK_CONTAINER(box), locate.drawn);
    gtk_container_add(GTK_CONTAINER(box), newCheckList());
    gtk_container_add(GTK_CONTAINER(locate.window), box);
    gtk_widget_show_all(locate.window);
}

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
    const host::AVMenuItem locateItem =
        host::avMenuItemNew("Locate", "TEST:Dialog:Locate", host::AVMenu{}, false, host::AVIcon{});
    host::avMenuItemSetExecuteProc(locateItem, &openLocate, nullptr);
    host::avMenuAddMenuItem(tools, locateItem, 0x7fff);
    host::avMenuItemRelease(locateItem);
    host::avMenuRelease(tools);
    host::avAppRegisterForPageViewClicks(&askOnClick, nullptr);
    host::addDrawnWidgetReader(&readDrawn);
    host::addDrawnItemActivator(&activateDrawn);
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
    if (locate.window)
        gtk_widget_destroy(locate.window);
    locate = LocateWindow{};
    host::removeDrawnWidgetReader(&readDrawn);
    host::removeDrawnItemActivator(&activateDrawn);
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
