#include "host/WindowInspect.h"

#include "host/GtkWidgetTree.h"
#include "host/GtkWindows.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>

namespace host {
namespace {

std::vector<DrawnWidgetReader>& drawnWidgetReaders() {
    static std::vector<DrawnWidgetReader> readers;
    return readers;
}

std::vector<DrawnItemActivator>& drawnItemActivators() {
    static std::vector<DrawnItemActivator> activators;
    return activators;
}

// The lines of a drawn widget, from the first reader that knows it.
bool readDrawnWidget(GtkWidget* widget, std::vector<std::string>& lines) {
    for (DrawnWidgetReader reader : drawnWidgetReaders()) {
        lines.clear();
        if (reader(widget, &lines))
            return true;
    }
    return false;
}

const char* const NoWindowsText = "no windows: no display";

std::string textOf(const gchar* text) { return text ? text : ""; }

// Whether the toplevel is one a person sees and the host did not make.
bool isForeignToplevel(GtkWindow* window) {
    GtkWidget* widget = GTK_WIDGET(window);
    if (!gtk_widget_get_visible(widget) || windowIsHostToplevel(widget))
        return false;
    GdkWindow* native = gtk_widget_get_window(widget);
    return native && gdk_window_get_parent(native) == gdk_screen_get_root_window(gtk_widget_get_screen(widget));
}

// The foreign toplevels GTK lists that pass the filter, oldest first.
std::vector<GtkWindow*> foreignToplevels(bool (*filter)(GtkWindow*) = nullptr) {
    std::vector<GtkWindow*> windows;
    if (!windowsAvailable())
        return windows;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        // The filter first: it is the cheaper test where one is given.
        if ((!filter || filter(window)) && isForeignToplevel(window))
            windows.push_back(window);
    }
    g_list_free(toplevels);
    return windows;
}

std::string shownButtonText(GtkButton* button) {
    if (GtkLabel* label = firstLabelIn(GTK_WIDGET(button)))
        return textOf(gtk_label_get_text(label));
    return textOf(gtk_button_get_label(button));
}

// Stock buttons (wx's OK and Cancel among them) keep the stock id as their
// label and show its translated text.
bool usesStock(GtkButton* button) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return gtk_button_get_use_stock(button);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

std::string activeChoiceText(GtkComboBox* combo) {
    if (GTK_IS_COMBO_BOX_TEXT(combo)) {
        gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo));
        const std::string result = textOf(text);
        g_free(text);
        return result;
    }
    GtkTreeModel* model = gtk_combo_box_get_model(combo);
    GtkTreeIter iter;
    if (!model || !gtk_combo_box_get_active_iter(combo, &iter))
        return "";
    // The entry-text column when one is set, else the first column of text.
    int column = gtk_combo_box_get_has_entry(combo) ? gtk_combo_box_get_entry_text_column(combo) : -1;
    for (int i = 0; column < 0 && i < gtk_tree_model_get_n_columns(model); ++i)
        if (gtk_tree_model_get_column_type(model, i) == G_TYPE_STRING)
            column = i;
    if (column < 0)
        return "";
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, column, &text, -1);
    const std::string result = textOf(text);
    g_free(text);
    return result;
}

std::string textViewText(GtkTextView* view) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    const std::string result = textOf(text);
    g_free(text);
    return result;
}

// A check list: a tree view with a toggle column. Each row is one entry
// whose text is what its text cells show.
struct CheckListRow {
    std::string text;
    bool checked = false;
    std::string path;  // the row's tree path, as the toggle signal takes it
};

GtkCellRendererToggle* toggleRendererOf(GtkTreeView* view) {
    GtkCellRendererToggle* found = nullptr;
    GList* columns = gtk_tree_view_get_columns(view);
    for (GList* column = columns; column && !found; column = column->next) {
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column->data));
        for (GList* cell = cells; cell && !found; cell = cell->next)
            if (GTK_IS_CELL_RENDERER_TOGGLE(cell->data))
                found = GTK_CELL_RENDERER_TOGGLE(cell->data);
        g_list_free(cells);
    }
    g_list_free(columns);
    return found;
}

// The text the row's text cells show, joined by blanks: the columns are
// asked to set their cells up for the row, as drawing does.
std::string rowText(GtkTreeView* view, GtkTreeModel* model, GtkTreeIter* iter) {
    std::string text;
    GList* columns = gtk_tree_view_get_columns(view);
    for (GList* column = columns; column; column = column->next) {
        auto* treeColumn = GTK_TREE_VIEW_COLUMN(column->data);
        gtk_tree_view_column_cell_set_cell_data(treeColumn, model, iter, FALSE, FALSE);
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(treeColumn));
        for (GList* cell = cells; cell; cell = cell->next) {
            if (!GTK_IS_CELL_RENDERER_TEXT(cell->data))
                continue;
            gchar* shown = nullptr;
            g_object_get(cell->data, "text", &shown, nullptr);
            if (shown && *shown)
                text += (text.empty() ? "" : " ") + std::string(shown);
            g_free(shown);
        }
        g_list_free(cells);
    }
    g_list_free(columns);
    return text;
}

// The rows of a check list; false for a widget that is none.
bool checkListRows(GtkWidget* widget, std::vector<CheckListRow>& rows) {
    if (!GTK_IS_TREE_VIEW(widget))
        return false;
    auto* view = GTK_TREE_VIEW(widget);
    GtkCellRendererToggle* toggle = toggleRendererOf(view);
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    if (!toggle || !model)
        return false;
    rows.clear();
    GtkTreeIter iter;
    for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
         more = gtk_tree_model_iter_next(model, &iter)) {
        CheckListRow row;
        row.text = rowText(view, model, &iter);
        row.checked = gtk_cell_renderer_toggle_get_active(toggle);
        gchar* path = gtk_tree_model_get_string_from_iter(model, &iter);
        row.path = textOf(path);
        g_free(path);
        rows.push_back(std::move(row));
    }
    return true;
}

// Where a widget keeps the text it draws as a label (setDrawnLabelText).
GQuark drawnLabelQuark() {
    static const GQuark quark = g_quark_from_static_string("host-drawn-label-text");
    return quark;
}

// Describes the widget when it is one of the kinds listed; false for a
// container or another kind, whose children are then looked at.
bool describe(GtkWidget* widget, WidgetInfo& info) {
    info.sensitive = gtk_widget_get_sensitive(widget);
    if (const auto* drawn = static_cast<const char*>(g_object_get_qdata(G_OBJECT(widget), drawnLabelQuark()))) {
        info.kind = WidgetInfo::Kind::Label;
        info.text = drawn;
    } else if (GTK_IS_CHECK_BUTTON(widget)) {
        info.kind = WidgetInfo::Kind::CheckBox;
        info.text = shownButtonText(GTK_BUTTON(widget));
        info.checked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
    } else if (GTK_IS_BUTTON(widget)) {
        info.kind = WidgetInfo::Kind::Button;
        info.text = shownButtonText(GTK_BUTTON(widget));
        if (usesStock(GTK_BUTTON(widget)))
            info.stockId = textOf(gtk_button_get_label(GTK_BUTTON(widget)));
        if (info.text.empty())
            info.tip = textOf(atk_object_get_name(gtk_widget_get_accessible(widget)));
    } else if (GTK_IS_COMBO_BOX(widget)) {
        info.kind = WidgetInfo::Kind::Choice;
        info.text = activeChoiceText(GTK_COMBO_BOX(widget));
    } else if (GTK_IS_ENTRY(widget)) {
        info.kind = WidgetInfo::Kind::Field;
        info.text = textOf(gtk_entry_get_text(GTK_ENTRY(widget)));
    } else if (GTK_IS_TEXT_VIEW(widget)) {
        info.kind = WidgetInfo::Kind::Field;
        info.text = textViewText(GTK_TEXT_VIEW(widget));
    } else if (GTK_IS_LABEL(widget)) {
        info.kind = WidgetInfo::Kind::Label;
        info.text = textOf(gtk_label_get_text(GTK_LABEL(widget)));
    } else {
        return false;
    }
    return true;
}

// A widget as the listing shows it, with the GTK widget it was read from.
struct ListedWidget {
    GtkWidget* widget = nullptr;
    WidgetInfo info;
};

// Where a window's widgets lie on screen: its native window's origin, asked
// of the X server once for a walk through the window (a round trip, which
// a busy display answers slowly) rather than once for each widget or row.
struct WindowOrigin {
    GtkWidget* top = nullptr;
    int x = 0;
    int y = 0;
};

WindowOrigin originOf(GtkWindow* window) {
    WindowOrigin origin;
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (!native)
        return origin;
    origin.top = GTK_WIDGET(window);
    gdk_window_get_origin(native, &origin.x, &origin.y);
    return origin;
}

// The widget's place on screen; left zero while it is not mapped.
void placeOnScreen(GtkWidget* widget, const WindowOrigin& origin, WidgetInfo& info) {
    int x = 0, y = 0;
    if (!origin.top || !gtk_widget_get_mapped(widget) ||
        !gtk_widget_translate_coordinates(widget, origin.top, 0, 0, &x, &y))
        return;
    info.x = origin.x + x;
    info.y = origin.y + y;
    info.width = gtk_widget_get_allocated_width(widget);
    info.height = gtk_widget_get_allocated_height(widget);
}

// A check list's row: its place on screen, read from the tree view's
// background area of the row (the whole width of the row).
void placeRowOnScreen(GtkTreeView* view, const std::string& path, const WindowOrigin& origin, WidgetInfo& info) {
    placeOnScreen(GTK_WIDGET(view), origin, info);
    if (info.width == 0)
        return;
    GtkTreePath* treePath = gtk_tree_path_new_from_string(path.c_str());
    GdkRectangle area{0, 0, 0, 0};
    gtk_tree_view_get_background_area(view, treePath, nullptr, &area);
    gtk_tree_path_free(treePath);
    int x = 0, y = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(view, area.x, area.y, &x, &y);
    info.x += x;
    info.y += y;
    info.width = area.width;
    info.height = area.height;
}

void collectWidgets(GtkWidget* widget, const WindowOrigin& origin, std::vector<ListedWidget>& widgets) {
    if (!gtk_widget_get_visible(widget))
        return;
    std::vector<std::string> drawn;
    if (readDrawnWidget(widget, drawn)) {
        for (std::string& line : drawn) {
            WidgetInfo item;
            item.kind = WidgetInfo::Kind::Item;
            item.text = std::move(line);
            item.sensitive = gtk_widget_get_sensitive(widget);
            placeOnScreen(widget, origin, item);
            widgets.push_back(ListedWidget{widget, std::move(item)});
        }
        return;
    }
    std::vector<CheckListRow> rows;
    if (checkListRows(widget, rows)) {
        for (CheckListRow& row : rows) {
            WidgetInfo entry;
            entry.kind = WidgetInfo::Kind::CheckBox;
            entry.text = std::move(row.text);
            entry.checked = row.checked;
            entry.sensitive = gtk_widget_get_sensitive(widget);
            placeRowOnScreen(GTK_TREE_VIEW(widget), row.path, origin, entry);
            widgets.push_back(ListedWidget{widget, std::move(entry)});
        }
        return;
    }
    ListedWidget listed{widget, WidgetInfo{}};
    if (describe(widget, listed.info)) {
        placeOnScreen(widget, origin, listed.info);
        widgets.push_back(std::move(listed));
        return;
    }
    if (!GTK_IS_CONTAINER(widget))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child; child = child->next)
        collectWidgets(GTK_WIDGET(child->data), origin, widgets);
    g_list_free(children);
}

// The window's widgets in the order renderWindows lists them: the buttons a
// script presses and the fields it fills are found by the same walk.
std::vector<ListedWidget> listedWidgets(GtkWindow* window) {
    std::vector<ListedWidget> widgets;
    const WindowOrigin origin = originOf(window);
    GList* children = gtk_container_get_children(GTK_CONTAINER(window));
    for (GList* child = children; child; child = child->next)
        collectWidgets(GTK_WIDGET(child->data), origin, widgets);
    g_list_free(children);
    return widgets;
}

WindowInfo inspect(GtkWindow* window) {
    GtkWidget* widget = GTK_WIDGET(window);
    GdkWindow* native = gtk_widget_get_window(widget);
    WindowInfo info;
    info.title = textOf(gtk_window_get_title(window));
    gdk_window_get_origin(native, &info.x, &info.y);
    info.width = gdk_window_get_width(native);
    info.height = gdk_window_get_height(native);
    info.modal = gtk_window_get_modal(window);
    info.insensitive = !gtk_widget_is_sensitive(widget);
    for (ListedWidget& listed : listedWidgets(window))
        info.widgets.push_back(std::move(listed.info));
    return info;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c; break;
        }
    }
    return out + "\"";
}

std::string widgetLine(const WidgetInfo& widget) {
    std::string line = "  ";
    switch (widget.kind) {
    case WidgetInfo::Kind::Label: line += "label " + quoted(widget.text); break;
    case WidgetInfo::Kind::Field: line += "field " + quoted(widget.text); break;
    case WidgetInfo::Kind::CheckBox:
        line += "check " + quoted(widget.text) + (widget.checked ? " on" : " off");
        break;
    case WidgetInfo::Kind::Choice: line += "choice " + quoted(widget.text); break;
    case WidgetInfo::Kind::Button:
        line += "button " + quoted(widget.text);
        if (!widget.stockId.empty())
            line += " (" + widget.stockId + ")";
        if (!widget.tip.empty())
            line += " tip " + quoted(widget.tip);
        break;
    case WidgetInfo::Kind::Item: line += "item " + quoted(widget.text); break;
    }
    if (!widget.sensitive)
        line += " insensitive";
    return line + "\n";
}

std::string windowLine(const WindowInfo& window) {
    // Integers only: no locale can change how they print.
    char place[96];
    std::snprintf(place, sizeof place, " at %d,%d size %dx%d", window.x, window.y, window.width, window.height);
    std::string line = "window " + quoted(window.title) + place;
    if (window.modal)
        line += " modal";
    if (window.insensitive)
        line += " insensitive";
    return line + "\n";
}

// The modal window holding GTK's grab, else the newest listed modal window.
GtkWindow* topModalWindow() {
    GtkWindow* newest = nullptr;
    GtkWidget* grab = gtk_grab_get_current();
    for (GtkWindow* window : foreignToplevels()) {
        if (!gtk_window_get_modal(window))
            continue;
        if (grab && gtk_widget_get_toplevel(grab) == GTK_WIDGET(window))
            return window;
        newest = window;
    }
    return newest;
}

// The first listed button of the window that shows the label or has it as
// its label property (a stock id such as "gtk-ok", or the text with its
// mnemonic underscore) or, showing a picture, as its tip; null when none
// does.
GtkButton* findButton(GtkWindow* window, const std::string& label) {
    for (const ListedWidget& listed : listedWidgets(window)) {
        if (listed.info.kind != WidgetInfo::Kind::Button)
            continue;
        auto* button = GTK_BUTTON(listed.widget);
        if (listed.info.text == label || textOf(gtk_button_get_label(button)) == label ||
            (!listed.info.tip.empty() && listed.info.tip == label))
            return button;
    }
    return nullptr;
}

std::string titleOf(GtkWindow* window) { return quoted(textOf(gtk_window_get_title(window))); }

bool failInspection(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

// Inserts the text where the cursor is, replacing the selection.
void typeInto(GtkWidget* focus, const std::string& text) {
    if (GTK_IS_ENTRY(focus)) {
        GtkEditable* editable = GTK_EDITABLE(focus);
        gtk_editable_delete_selection(editable);
        gint position = gtk_editable_get_position(editable);
        gtk_editable_insert_text(editable, text.c_str(), static_cast<gint>(text.size()), &position);
        gtk_editable_set_position(editable, position);
        return;
    }
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(focus));
    gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
    gtk_text_buffer_insert_interactive_at_cursor(buffer, text.c_str(), static_cast<gint>(text.size()), TRUE);
}

// Selects all the field's text, so that typing replaces it.
void selectAll(GtkWidget* field) {
    if (GTK_IS_ENTRY(field)) {
        gtk_editable_select_region(GTK_EDITABLE(field), 0, -1);
        return;
    }
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(field));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gtk_text_buffer_select_range(buffer, &start, &end);
}

// Whether a person could type into the field (an entry or a text view):
// it is sensitive, with its window, and editable.
bool takesText(GtkWidget* field) {
    if (!gtk_widget_is_sensitive(field))
        return false;
    return GTK_IS_ENTRY(field) ? gtk_editable_get_editable(GTK_EDITABLE(field))
                               : gtk_text_view_get_editable(GTK_TEXT_VIEW(field));
}

// Clicks the window's button of that label, refusing what a person could
// not press.
bool pressButton(GtkWindow* window, const std::string& label, std::string* error) {
    GtkButton* button = findButton(window, label);
    if (!button)
        return failInspection(error, "no button " + quoted(label) + " in window " + titleOf(window));
    if (!gtk_widget_is_sensitive(GTK_WIDGET(button)))
        return failInspection(error, "button " + quoted(label) + " in window " + titleOf(window) + " is insensitive");
    gtk_button_clicked(button);
    return true;
}

// Toggles the first listed check-list entry of the window that reads the
// text, as a click on its box does; false when there is none.
bool toggleEntry(GtkWindow* window, const std::string& text, std::string* error, bool* found) {
    *found = false;
    for (const ListedWidget& listed : listedWidgets(window)) {
        std::vector<CheckListRow> rows;
        if (listed.info.kind != WidgetInfo::Kind::CheckBox || listed.info.text != text ||
            !checkListRows(listed.widget, rows))
            continue;
        *found = true;
        if (!gtk_widget_is_sensitive(listed.widget))
            return failInspection(error, "entry " + quoted(text) + " in window " + titleOf(window) + " is insensitive");
        for (const CheckListRow& row : rows) {
            if (row.text != text)
                continue;
            g_signal_emit_by_name(toggleRendererOf(GTK_TREE_VIEW(listed.widget)), "toggled", row.path.c_str());
            return true;
        }
    }
    return false;
}

// Clicks the window's first check box or radio button reading the text, as
// a person's click on it does (a check box flips, a radio button is chosen
// in its group); false when there is none.
bool clickCheckButton(GtkWindow* window, const std::string& text, std::string* error, bool* found) {
    *found = false;
    for (const ListedWidget& listed : listedWidgets(window)) {
        if (listed.info.kind != WidgetInfo::Kind::CheckBox || listed.info.text != text ||
            !GTK_IS_CHECK_BUTTON(listed.widget))
            continue;
        *found = true;
        if (!gtk_widget_is_sensitive(listed.widget))
            return failInspection(error,
                                  "check box " + quoted(text) + " in window " + titleOf(window) + " is insensitive");
        gtk_button_clicked(GTK_BUTTON(listed.widget));
        return true;
    }
    return false;
}

// Selects the first row reading the text in a plain list of the widget or
// below it (a tree view without a check column), adding it to the rows
// already selected, as a control-click on it does; false when there is none.
bool selectListRow(GtkWidget* widget, const std::string& text) {
    if (!gtk_widget_get_visible(widget))
        return false;
    if (GTK_IS_TREE_VIEW(widget)) {
        auto* view = GTK_TREE_VIEW(widget);
        GtkTreeModel* model = gtk_tree_view_get_model(view);
        if (toggleRendererOf(view) || !model || !gtk_widget_is_sensitive(widget))
            return false;
        GtkTreeIter iter;
        for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
             more = gtk_tree_model_iter_next(model, &iter)) {
            if (rowText(view, model, &iter) == text) {
                gtk_tree_selection_select_iter(gtk_tree_view_get_selection(view), &iter);
                return true;
            }
        }
        return false;
    }
    if (!GTK_IS_CONTAINER(widget))
        return false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    bool selected = false;
    for (GList* child = children; child && !selected; child = child->next)
        selected = selectListRow(GTK_WIDGET(child->data), text);
    g_list_free(children);
    return selected;
}

// Presses the window's button of that label or, when it has none, toggles
// its check-list entry of that text, else clicks its check box or radio
// button of that text, else selects its list row of that text.
bool answerIn(GtkWindow* window, const std::string& label, std::string* error) {
    if (findButton(window, label))
        return pressButton(window, label, error);
    bool found = false;
    if (toggleEntry(window, label, error, &found))
        return true;
    if (found)
        return false;
    if (clickCheckButton(window, label, error, &found))
        return true;
    if (found)
        return false;
    if (selectListRow(GTK_WIDGET(window), label))
        return true;
    return failInspection(error, "no button or check-list entry " + quoted(label) + " in window " + titleOf(window));
}

// Types into the window's focused field.
bool typeIn(GtkWindow* window, const std::string& text, std::string* error) {
    GtkWidget* focus = gtk_window_get_focus(window);
    if (!focus || !(GTK_IS_ENTRY(focus) || GTK_IS_TEXT_VIEW(focus)))
        return failInspection(error, "no field has the focus in window " + titleOf(window));
    if (!takesText(focus))
        return failInspection(error, "the focused field in window " + titleOf(window) + " takes no text");
    typeInto(focus, text);
    return true;
}

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The newest listed window of that title; null with a text in *error naming
// the titles listed when there is none.
GtkWindow* windowTitled(const std::string& title, std::string* error) {
    const std::vector<GtkWindow*> windows = foreignToplevels();
    GtkWindow* found = nullptr;
    std::string titles;
    for (GtkWindow* window : windows) {
        if (textOf(gtk_window_get_title(window)) == title)
            found = window;
        titles += (titles.empty() ? "" : ", ") + titleOf(window);
    }
    if (!found)
        failInspection(error, "no window " + quoted(title) +
                                  (windows.empty() ? ": no window is listed" : ": the windows are " + titles));
    return found;
}

// A person's pointer reaches no other window while a modal one is up (it
// holds the grab): the window chosen must be the top modal one, if any.
bool reachable(GtkWindow* window, std::string* error) {
    GtkWindow* modal = topModalWindow();
    if (modal && modal != window)
        return failInspection(error, "window " + titleOf(window) + " is behind the modal window " + titleOf(modal));
    return true;
}

const char* const CloseAskedKey = "host-close-asked";

void forgetCloseAsked(GtkWidget* widget, gpointer) {
    g_object_set_data(G_OBJECT(widget), CloseAskedKey, nullptr);
}

// The innermost visible child of the native window that holds the point
// (given in the window's own coordinates), and the point in its
// coordinates; the window itself when no child holds it.
GdkWindow* innermostWindowAt(GdkWindow* window, int& x, int& y) {
    GList* children = gdk_window_peek_children(window);
    // The list runs from the top of the stack down.
    for (GList* item = children; item; item = item->next) {
        auto* child = GDK_WINDOW(item->data);
        if (!gdk_window_is_visible(child) || gdk_window_is_input_only(child))
            continue;
        int left = 0, top = 0;
        gdk_window_get_position(child, &left, &top);
        const int childX = x - left;
        const int childY = y - top;
        if (childX >= 0 && childY >= 0 && childX < gdk_window_get_width(child) &&
            childY < gdk_window_get_height(child)) {
            x = childX;
            y = childY;
            return innermostWindowAt(child, x, y);
        }
    }
    return window;
}

// A button event of the pointer at x, y of the window (root point given),
// sent through GTK's dispatch as the display's own event would be.
void sendButtonEvent(GdkEventType type, GdkWindow* window, int x, int y, int rootX, int rootY) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.x_root = rootX;
    event->button.y_root = rootY;
    event->button.button = 1;
    event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

} // namespace

std::vector<WindowInfo> inspectForeignWindows() {
    std::vector<WindowInfo> windows;
    for (GtkWindow* window : foreignToplevels())
        windows.push_back(inspect(window));
    return windows;
}

// Asked at every turn of a script runner's loop: the modal test goes
// before the others.
int countForeignModalWindows() {
    auto modal = [](GtkWindow* window) -> bool { return gtk_window_get_modal(window); };
    return static_cast<int>(foreignToplevels(modal).size());
}

std::string renderWindows(const std::vector<WindowInfo>& windows) {
    if (windows.empty())
        return "no windows\n";
    std::string text;
    for (const WindowInfo& window : windows) {
        text += windowLine(window);
        for (const WidgetInfo& widget : window.widgets)
            text += widgetLine(widget);
    }
    return text;
}

std::string renderWindowPlaces(const std::vector<WindowInfo>& windows) {
    std::string text;
    for (const WindowInfo& window : windows) {
        text += "window " + quoted(window.title) + " at " + std::to_string(window.x) + " " +
                std::to_string(window.y) + " " + std::to_string(window.width) + " " +
                std::to_string(window.height) + "\n";
        for (const WidgetInfo& widget : window.widgets) {
            if (widget.width <= 0 || widget.height <= 0)
                continue;
            std::string line = widgetLine(widget);
            line.pop_back();
            text += line + " at " + std::to_string(widget.x) + " " + std::to_string(widget.y) + " " +
                    std::to_string(widget.width) + " " + std::to_string(widget.height) + "\n";
        }
    }
    return text;
}

namespace {

struct ForeignWindowsWatch {
    std::function<void(const std::vector<WindowInfo>&)> changed;
    std::string last;
    guint source = 0;
};

// The listing without its labels' lines: a readout's changing text is no
// change a person's pointer has to follow.
std::string withoutLabels(const std::string& text) {
    std::string kept;
    for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        if (line.rfind("  label ", 0) != 0)
            kept += line;
        if (end == std::string::npos)
            break;
    }
    return kept;
}

ForeignWindowsWatch& foreignWindowsWatch() {
    static ForeignWindowsWatch watch;
    return watch;
}

gboolean lookAtForeignWindows(gpointer) {
    ForeignWindowsWatch& watch = foreignWindowsWatch();
    const std::vector<WindowInfo> windows = inspectForeignWindows();
    std::string now = withoutLabels(renderWindowPlaces(windows));
    if (now != watch.last) {
        watch.last = std::move(now);
        // The watcher may replace itself: it is called through a copy.
        const auto changed = watch.changed;
        if (changed)
            changed(windows);
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

void watchForeignWindows(std::function<void(const std::vector<WindowInfo>&)> changed) {
    ForeignWindowsWatch& watch = foreignWindowsWatch();
    if (watch.source) {
        g_source_remove(watch.source);
        watch.source = 0;
    }
    watch.changed = std::move(changed);
    watch.last.clear();
    if (watch.changed && windowsAvailable())
        watch.source = g_timeout_add(100, &lookAtForeignWindows, nullptr);
}

bool answerModalWindow(const std::string& label, std::string* error) {
    if (!windowsAvailable())
        return failInspection(error, NoWindowsText);
    GtkWindow* window = topModalWindow();
    if (!window)
        return failInspection(error, "no modal window is open");
    return answerIn(window, label, error);
}

bool answerWindow(const std::string& title, const std::string& label, std::string* error) {
    if (!windowsAvailable())
        return failInspection(error, NoWindowsText);
    GtkWindow* window = windowTitled(title, error);
    return window && reachable(window, error) && answerIn(window, label, error);
}

bool typeIntoWindow(const std::string& title, const std::string& text, std::string* error) {
    if (!windowsAvailable())
        return failInspection(error, NoWindowsText);
    GtkWindow* window = windowTitled(title, error);
    return window && reachable(window, error) && typeIn(window, text, error);
}

bool typeIntoFocusedField(const std::string& text, std::string* error) {
    if (!windowsAvailable())
        return failInspection(error, NoWindowsText);
    GtkWindow* window = topModalWindow();
    if (!window) {
        const std::vector<GtkWindow*> windows = foreignToplevels();
        if (windows.empty())
            return failInspection(error, "no window to type into");
        window = windows.back();
    }
    return typeIn(window, text, error);
}

namespace {

// Field `number` of the newest window titled `title`, when a person could
// type into it; null with a text in *error otherwise.
GtkWidget* reachableField(const std::string& title, int number, std::string* error) {
    if (!windowsAvailable()) {
        failInspection(error, NoWindowsText);
        return nullptr;
    }
    GtkWindow* window = windowTitled(title, error);
    if (!window || !reachable(window, error))
        return nullptr;
    std::vector<GtkWidget*> fields;
    for (const ListedWidget& listed : listedWidgets(window))
        if (listed.info.kind == WidgetInfo::Kind::Field)
            fields.push_back(listed.widget);
    if (number < 1 || static_cast<std::size_t>(number) > fields.size()) {
        failInspection(error, "no field " + std::to_string(number) + " in window " + titleOf(window) + ": it has " +
                                  plural(fields.size(), "field", "fields"));
        return nullptr;
    }
    GtkWidget* field = fields[number - 1];
    if (!takesText(field)) {
        failInspection(error, "field " + std::to_string(number) + " of window " + titleOf(window) +
                                  " takes no text");
        return nullptr;
    }
    return field;
}

// The key's press and release, sent to the field's toplevel as the window
// system would, with the keyboard as the device: GTK hands them to the
// focus widget.
void sendKey(GtkWidget* field, guint keyval) {
    GdkWindow* target = gtk_widget_get_window(gtk_widget_get_toplevel(field));
    GdkDisplay* display = gdk_window_get_display(target);
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 code = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0)
        code = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(target));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.hardware_keycode = code;
        if (keyboard)
            gdk_event_set_device(event, keyboard);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

} // namespace

bool fillWindowField(const std::string& title, int number, const std::string& text, std::string* error) {
    GtkWidget* field = reachableField(title, number, error);
    if (!field)
        return false;
    // A person clicks into the field, selects its text and types over it.
    gtk_widget_grab_focus(field);
    selectAll(field);
    typeInto(field, text);
    return true;
}

bool enterWindowField(const std::string& title, int number, std::string* error) {
    GtkWidget* field = reachableField(title, number, error);
    if (!field)
        return false;
    gtk_widget_grab_focus(field);
    sendKey(field, GDK_KEY_Return);
    return true;
}

bool pressWindowButton(const std::string& title, const std::string& label, std::string* error) {
    if (!windowsAvailable())
        return failInspection(error, NoWindowsText);
    GtkWindow* window = windowTitled(title, error);
    return window && reachable(window, error) && pressButton(window, label, error);
}

bool closeTopModalWindow(std::string* title) {
    if (!windowsAvailable())
        return false;
    GtkWindow* window = topModalWindow();
    if (!window)
        return false;
    *title = textOf(gtk_window_get_title(window));
    GtkWidget* widget = GTK_WIDGET(window);
    if (g_object_get_data(G_OBJECT(window), CloseAskedKey)) {
        gtk_widget_hide(widget);
        return true;
    }
    // Forgotten when the window goes off screen: a dialog shown again is
    // asked again before it is hidden.
    g_object_set_data(G_OBJECT(window), CloseAskedKey, GINT_TO_POINTER(1));
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(&forgetCloseAsked), nullptr);
    g_signal_connect(window, "unmap", G_CALLBACK(&forgetCloseAsked), nullptr);
    // What gtk_window_close sends from an idle callback, sent now: GTK gives
    // it to the window unless another holds the grab, and a window nobody
    // handles it for is destroyed.
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
    return true;
}

bool clickListedWindow(int position, int x, int y, std::string* error) {
    if (!windowsAvailable())
        return failInspection(error, NoWindowsText);
    const std::vector<GtkWindow*> windows = foreignToplevels();
    if (position < 1 || position > static_cast<int>(windows.size()))
        return failInspection(error, "no window " + std::to_string(position) + ": " +
                                         std::to_string(windows.size()) + " listed");
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(windows[position - 1]));
    if (x < 0 || y < 0 || x >= gdk_window_get_width(native) || y >= gdk_window_get_height(native))
        return failInspection(error, "the point " + std::to_string(x) + " " + std::to_string(y) +
                                         " lies outside window " + titleOf(windows[position - 1]));
    int rootX = 0, rootY = 0;
    gdk_window_get_origin(native, &rootX, &rootY);
    rootX += x;
    rootY += y;
    GdkWindow* target = innermostWindowAt(native, x, y);
    sendButtonEvent(GDK_BUTTON_PRESS, target, x, y, rootX, rootY);
    sendButtonEvent(GDK_BUTTON_RELEASE, target, x, y, rootX, rootY);
    return true;
}

bool activateWindowItem(const std::string& title, const std::string& text, std::string* error) {
    if (!windowsAvailable())
        return failInspection(error, NoWindowsText);
    GtkWindow* window = windowTitled(title, error);
    if (!window || !reachable(window, error))
        return false;
    // The item's place among the lines of its own widget.
    GtkWidget* widget = nullptr;
    int line = 0;
    for (const ListedWidget& listed : listedWidgets(window)) {
        if (listed.info.kind != WidgetInfo::Kind::Item)
            continue;
        line = listed.widget == widget ? line + 1 : 0;
        widget = listed.widget;
        if (listed.info.text == text) {
            if (!listed.info.sensitive)
                return failInspection(error, "item " + quoted(text) + " in window " + titleOf(window) +
                                                 " is insensitive");
            for (DrawnItemActivator activator : drawnItemActivators())
                if (activator(widget, line))
                    return true;
            return failInspection(error, "item " + quoted(text) + " in window " + titleOf(window) +
                                             " cannot be activated");
        }
    }
    return failInspection(error, "no item " + quoted(text) + " in window " + titleOf(window));
}

void addDrawnItemActivator(DrawnItemActivator activator) {
    std::vector<DrawnItemActivator>& activators = drawnItemActivators();
    if (activator && std::find(activators.begin(), activators.end(), activator) == activators.end())
        activators.push_back(activator);
}

void removeDrawnItemActivator(DrawnItemActivator activator) {
    std::vector<DrawnItemActivator>& activators = drawnItemActivators();
    activators.erase(std::remove(activators.begin(), activators.end(), activator), activators.end());
}

void setDrawnLabelText(void* widget, const char* text) {
    if (widget)
        g_object_set_qdata_full(G_OBJECT(widget), drawnLabelQuark(), g_strdup(text ? text : ""), g_free);
}

void addDrawnWidgetReader(DrawnWidgetReader reader) {
    std::vector<DrawnWidgetReader>& readers = drawnWidgetReaders();
    if (reader && std::find(readers.begin(), readers.end(), reader) == readers.end())
        readers.push_back(reader);
}

void removeDrawnWidgetReader(DrawnWidgetReader reader) {
    std::vector<DrawnWidgetReader>& readers = drawnWidgetReaders();
    readers.erase(std::remove(readers.begin(), readers.end(), reader), readers.end());
}

} // namespace host
