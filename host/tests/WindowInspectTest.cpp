// Other programs' windows seen and driven through GTK (the way a script
// sees a plug-in's dialogs), pictures of the application window, and a
// person's input and closing reaching the views code, on a (virtual) display
// without a window manager. Dialogs run modally from the test body; what a
// script would do runs from an idle callback inside the dialog's loop.
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "host/Notify.h"
#include "host/WindowInspect.h"
#include "host/WindowSnapshot.h"
#include "host/tests/PdfFixtures.h"
#include "host/tests/ServeWindowEvents.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <gdk/gdkx.h>

using namespace host;
using vantorel::testing::runCommand;

namespace {

using hosttest::waitUntil;

// Runs the step from an idle callback (once, inside whatever loop runs
// next), as a script command runs inside a plug-in's modal loop.
guint runSoon(std::function<void()>* step) {
    return g_idle_add(+[](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
    }, step);
}

// A plug-in's question: a label, a field, a check box, a choice and three
// buttons, two of them stock buttons.
GtkWidget* makeExportDialog() {
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Export");
    gtk_window_move(GTK_WINDOW(dialog), 50, 60);
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_add(GTK_CONTAINER(content), gtk_label_new("Name:"));
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), "map.pdf");
    gtk_container_add(GTK_CONTAINER(content), entry);
    GtkWidget* check = gtk_check_button_new_with_label("Open after export");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), TRUE);
    gtk_container_add(GTK_CONTAINER(content), check);
    GtkWidget* choice = gtk_combo_box_text_new();
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(choice), "A4");
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(choice), "A3");
    gtk_combo_box_set_active(GTK_COMBO_BOX(choice), 1);
    gtk_container_add(GTK_CONTAINER(content), choice);
    GtkWidget* hidden = gtk_label_new("never shown");
    gtk_container_add(GTK_CONTAINER(content), hidden);
    gtk_widget_show_all(content);
    gtk_widget_hide(hidden);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Later", 7);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "gtk-cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "gtk-ok", GTK_RESPONSE_OK);
    gtk_widget_grab_focus(entry);
    return dialog;
}

// The shown text of the stock button listed with that id.
std::string shownTextOf(const WindowInfo& window, const std::string& stockId) {
    for (const WidgetInfo& widget : window.widgets)
        if (widget.kind == WidgetInfo::Kind::Button && widget.stockId == stockId)
            return widget.text;
    return "";
}

class WindowInspect : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hosttest::startWithWindows());
        waitUntil([] { return gdk_window_is_viewable(static_cast<GdkWindow*>(avAppGetGdkWindow())) != 0; });
    }
    void TearDown() override {
        gtkViewWindowsSetInputListener(InputListener{});
        avAppInitialize(AppConfig{});
    }
};

TEST_F(WindowInspect, AModalDialogIsListedWithItsTextsAndAnsweredByStockIdOrShownText) {
    // Only the host's windows are up: nothing is listed, nothing answered.
    EXPECT_EQ(renderWindows(inspectForeignWindows()), "no windows\n");
    std::string error;
    EXPECT_FALSE(answerModalWindow("gtk-ok", &error));
    EXPECT_EQ(error, "no modal window is open");

    struct Case {
        std::string answer;  // "shown OK" stands for the stock OK's shown text
        int response;
    };
    const Case cases[] = {
        {"gtk-ok", GTK_RESPONSE_OK},
        {"shown OK", GTK_RESPONSE_OK},
        {"gtk-cancel", GTK_RESPONSE_CANCEL},
        {"Later", 7},
    };
    for (const Case& c : cases) {
        GtkWidget* dialog = makeExportDialog();
        std::string listing, shownOk, missingError;
        bool answered = false;
        std::function<void()> script = [&] {
            const std::vector<WindowInfo> windows = inspectForeignWindows();
            listing = renderWindows(windows);
            shownOk = windows.empty() ? "" : shownTextOf(windows[0], "gtk-ok");
            EXPECT_FALSE(answerModalWindow("Nope", &missingError));
            answered = answerModalWindow(c.answer == "shown OK" ? shownOk : c.answer, &error);
        };
        runSoon(&script);
        const int response = gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);

        EXPECT_TRUE(answered) << c.answer << ": " << error;
        EXPECT_EQ(response, c.response) << c.answer;
        EXPECT_EQ(missingError, "no button or check-list entry \"Nope\" in window \"Export\"");
        ASSERT_FALSE(shownOk.empty());
        const std::string widgets = "  label \"Name:\"\n"
                                    "  field \"map.pdf\"\n"
                                    "  check \"Open after export\" on\n"
                                    "  choice \"A3\"\n"
                                    "  button \"Later\"\n";
        EXPECT_EQ(listing.rfind("window \"Export\" at 50,60 size ", 0), 0u) << listing;
        EXPECT_NE(listing.find(" modal\n" + widgets), std::string::npos) << listing;
        EXPECT_NE(listing.find("\n  button \"" + shownOk + "\" (gtk-ok)\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find(" (gtk-cancel)\n"), std::string::npos) << listing;
    }
}

TEST_F(WindowInspect, MessageBoxesAndInsensitiveWindowsAreListed) {
    GtkWidget* message = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO,
                                                "Replace \"map.pdf\"?");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(message), "It exists.\nIt will be lost.");
    gtk_window_set_title(GTK_WINDOW(message), "Question");
    // A plug-in's frame, not modal, made insensitive while the box is up.
    GtkWidget* frame = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(frame), "Legend");
    gtk_container_add(GTK_CONTAINER(frame), gtk_button_new_with_label("Refresh"));
    gtk_widget_set_sensitive(frame, FALSE);
    gtk_widget_show_all(frame);
    // Hidden windows are not listed.
    GtkWidget* helper = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(helper);

    std::string listing, error;
    bool answered = false;
    std::function<void()> script = [&] {
        listing = renderWindows(inspectForeignWindows());
        answered = answerModalWindow("Yes", &error);
    };
    runSoon(&script);
    const int response = gtk_dialog_run(GTK_DIALOG(message));
    gtk_widget_destroy(message);
    gtk_widget_destroy(frame);
    gtk_widget_destroy(helper);

    EXPECT_TRUE(answered) << error;
    EXPECT_EQ(response, GTK_RESPONSE_YES);
    const std::size_t legend = listing.find("window \"Legend\" at ");
    const std::size_t question = listing.find("window \"Question\" at ");
    ASSERT_NE(legend, std::string::npos) << listing;
    ASSERT_NE(question, std::string::npos) << listing;
    EXPECT_LT(question, legend) << "oldest first";
    EXPECT_NE(listing.find(" insensitive\n  button \"Refresh\"\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" modal\n  label \"Replace \\\"map.pdf\\\"?\"\n  label \"It exists.\\nIt will be lost.\"\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("  button \"No\"\n  button \"Yes\"\n"), std::string::npos) << listing;
}

TEST_F(WindowInspect, TypingGoesIntoTheFocusedFieldReplacingTheSelection) {
    std::string error;
    EXPECT_FALSE(typeIntoFocusedField("x", &error));
    EXPECT_EQ(error, "no window to type into");

    GtkWidget* dialog = makeExportDialog();
    std::string listing;
    bool typed = false;
    std::function<void()> script = [&] {
        // The field took the focus with its text selected.
        typed = typeIntoFocusedField("copy", &error) && typeIntoFocusedField(".pdf", &error);
        listing = renderWindows(inspectForeignWindows());
        answerModalWindow("gtk-ok", &error);
    };
    runSoon(&script);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    EXPECT_TRUE(typed) << error;
    EXPECT_NE(listing.find("\n  field \"copy.pdf\"\n"), std::string::npos) << listing;
}

// A plug-in's modeless window: fields (one hidden, one read-only, a text
// view), a "GO" button and an insensitive "Clear".
struct ModelessWindow {
    GtkWidget* window = nullptr;
    GtkWidget* fields[4] = {};  // the listed ones, in order
    std::vector<std::string> changes;  // each field's text when it changed
    int goClicks = 0;
    int clearClicks = 0;

    explicit ModelessWindow(const char* title) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), title);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
        gtk_container_add(GTK_CONTAINER(window), box);
        const auto onChanged = +[](GtkEditable* field, gpointer self) {
            static_cast<ModelessWindow*>(self)->changes.push_back(gtk_entry_get_text(GTK_ENTRY(field)));
        };
        for (int i = 0; i < 3; ++i) {
            fields[i] = gtk_entry_new();
            gtk_entry_set_text(GTK_ENTRY(fields[i]), "-- --");
            g_signal_connect(fields[i], "changed", G_CALLBACK(onChanged), this);
            gtk_container_add(GTK_CONTAINER(box), fields[i]);
        }
        gtk_editable_set_editable(GTK_EDITABLE(fields[2]), FALSE);
        GtkWidget* hidden = gtk_entry_new();
        gtk_container_add(GTK_CONTAINER(box), hidden);
        fields[3] = gtk_text_view_new();
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(fields[3])), "old\nnotes", -1);
        gtk_container_add(GTK_CONTAINER(box), fields[3]);
        const auto onClicked = +[](GtkButton*, gpointer count) { ++*static_cast<int*>(count); };
        GtkWidget* clear = gtk_button_new_with_label("Clear");
        gtk_widget_set_sensitive(clear, FALSE);
        g_signal_connect(clear, "clicked", G_CALLBACK(onClicked), &clearClicks);
        gtk_container_add(GTK_CONTAINER(box), clear);
        GtkWidget* go = gtk_button_new_with_label("GO");
        g_signal_connect(go, "clicked", G_CALLBACK(onClicked), &goClicks);
        gtk_container_add(GTK_CONTAINER(box), go);
        gtk_widget_show_all(window);
        gtk_widget_hide(hidden);
    }
    ~ModelessWindow() { gtk_widget_destroy(window); }

    std::string text(int field) const {
        if (GTK_IS_ENTRY(fields[field]))
            return gtk_entry_get_text(GTK_ENTRY(fields[field]));
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(fields[field]));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gchar* chars = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        const std::string result = chars;
        g_free(chars);
        return result;
    }
};

TEST_F(WindowInspect, TheNewestWindowOfATitleHasItsFieldsFilledAndItsButtonsPressed) {
    const ModelessWindow older("Locate map.pdf");
    ModelessWindow locate("Locate map.pdf");
    std::string error;

    ASSERT_TRUE(fillWindowField("Locate map.pdf", 2, "48 42.5 N", &error)) << error;
    EXPECT_EQ(locate.text(1), "48 42.5 N");
    ASSERT_FALSE(locate.changes.empty());
    EXPECT_EQ(locate.changes.back(), "48 42.5 N");
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(locate.window)), locate.fields[1]);
    ASSERT_TRUE(fillWindowField("Locate map.pdf", 1, "15 02 E", &error)) << error;
    EXPECT_EQ(locate.text(0), "15 02 E");
    // The hidden entry is not counted: field 4 is the text view.
    ASSERT_TRUE(fillWindowField("Locate map.pdf", 4, "new", &error)) << error;
    EXPECT_EQ(locate.text(3), "new");
    EXPECT_EQ(older.text(0), "-- --");
    EXPECT_TRUE(older.changes.empty());

    ASSERT_TRUE(pressWindowButton("Locate map.pdf", "GO", &error)) << error;
    EXPECT_EQ(locate.goClicks, 1);
    EXPECT_EQ(older.goClicks, 0);

    struct Refusal {
        std::function<bool(std::string*)> action;
        std::string error;
    };
    const Refusal refusals[] = {
        {[](std::string* e) { return pressWindowButton("Locate map.pdf", "Clear", e); },
         "button \"Clear\" in window \"Locate map.pdf\" is insensitive"},
        {[](std::string* e) { return pressWindowButton("Locate map.pdf", "Stop", e); },
         "no button \"Stop\" in window \"Locate map.pdf\""},
        {[](std::string* e) { return pressWindowButton("Locate", "GO", e); },
         "no window \"Locate\": the windows are \"Locate map.pdf\", \"Locate map.pdf\""},
        {[](std::string* e) { return fillWindowField("Locate", 1, "x", e); },
         "no window \"Locate\": the windows are \"Locate map.pdf\", \"Locate map.pdf\""},
        {[](std::string* e) { return fillWindowField("Locate map.pdf", 0, "x", e); },
         "no field 0 in window \"Locate map.pdf\": it has 4 fields"},
        {[](std::string* e) { return fillWindowField("Locate map.pdf", 5, "x", e); },
         "no field 5 in window \"Locate map.pdf\": it has 4 fields"},
        {[](std::string* e) { return fillWindowField("Locate map.pdf", 3, "x", e); },
         "field 3 of window \"Locate map.pdf\" takes no text"},
    };
    for (const Refusal& refusal : refusals) {
        error.clear();
        EXPECT_FALSE(refusal.action(&error)) << refusal.error;
        EXPECT_EQ(error, refusal.error);
    }
    EXPECT_EQ(locate.clearClicks, 0);
    EXPECT_EQ(locate.text(2), "-- --");

    // While a modal window is up, a person reaches no other.
    GtkWidget* modal = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(modal), "Message");
    gtk_window_set_modal(GTK_WINDOW(modal), TRUE);
    gtk_widget_show(modal);
    EXPECT_FALSE(pressWindowButton("Locate map.pdf", "GO", &error));
    EXPECT_EQ(error, "window \"Locate map.pdf\" is behind the modal window \"Message\"");
    EXPECT_FALSE(fillWindowField("Locate map.pdf", 1, "x", &error));
    EXPECT_EQ(locate.goClicks, 1);
    gtk_widget_destroy(modal);
}

// A plain list (a tree view with one text column and multiple selection,
// as wx makes a list box): answer selects the row of that text, adding it to
// the rows already selected; a text no row shows is refused.
TEST_F(WindowInspect, AnswerSelectsTheRowOfAPlainList) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Recipients");
    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    for (const char* row : {"Field", "Office", "field"})
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, row, -1);
    GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    gtk_tree_view_append_column(GTK_TREE_VIEW(list),
                                gtk_tree_view_column_new_with_attributes("", gtk_cell_renderer_text_new(), "text",
                                                                         0, nullptr));
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list));
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_MULTIPLE);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(box), list);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);

    std::string error;
    ASSERT_TRUE(answerWindow("Recipients", "field", &error)) << error;
    ASSERT_TRUE(answerWindow("Recipients", "Field", &error)) << error;
    const auto selected = [selection](int row) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
        const bool chosen = gtk_tree_selection_path_is_selected(selection, path);
        gtk_tree_path_free(path);
        return chosen;
    };
    EXPECT_TRUE(selected(0));
    EXPECT_FALSE(selected(1));
    EXPECT_TRUE(selected(2));
    EXPECT_FALSE(answerWindow("Recipients", "Home", &error));
    EXPECT_EQ(error, "no button or check-list entry \"Home\" in window \"Recipients\"");
    gtk_widget_destroy(window);
}

// Check boxes and radio buttons (a person's click on them): answer flips a
// check box and chooses a radio button of its group, its handlers running
// as for the click; an insensitive one is refused.
TEST_F(WindowInspect, AnswerClicksACheckBoxOrRadioButton) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Select a point");
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_container_add(GTK_CONTAINER(window), box);
    GtkWidget* geographic = gtk_radio_button_new_with_label(nullptr, "Longitude / Latitude");
    GtkWidget* projected =
        gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(geographic), "Easting / Northing");
    GtkWidget* same = gtk_check_button_new_with_label("Same As Map");
    GtkWidget* threeD = gtk_check_button_new_with_label("3D");
    gtk_widget_set_sensitive(threeD, FALSE);
    int chosen = 0;
    g_signal_connect(projected, "toggled",
                     G_CALLBACK(+[](GtkToggleButton* button, gpointer count) {
                         *static_cast<int*>(count) += gtk_toggle_button_get_active(button) ? 1 : 0;
                     }),
                     &chosen);
    for (GtkWidget* widget : {geographic, projected, same, threeD})
        gtk_container_add(GTK_CONTAINER(box), widget);
    gtk_widget_show_all(window);
    const auto active = [](GtkWidget* widget) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) != 0; };

    std::string error;
    ASSERT_TRUE(answerWindow("Select a point", "Easting / Northing", &error)) << error;
    EXPECT_TRUE(active(projected));
    EXPECT_FALSE(active(geographic));
    EXPECT_EQ(chosen, 1);
    ASSERT_TRUE(answerWindow("Select a point", "Same As Map", &error)) << error;
    EXPECT_TRUE(active(same));
    ASSERT_TRUE(answerWindow("Select a point", "Same As Map", &error)) << error;
    EXPECT_FALSE(active(same));
    EXPECT_FALSE(answerWindow("Select a point", "3D", &error));
    EXPECT_EQ(error, "check box \"3D\" in window \"Select a point\" is insensitive");
    EXPECT_FALSE(active(threeD));
    gtk_widget_destroy(window);
}

// A picture button shows no text: it is listed and pressed by its tip (its
// accessible name); one without a tip is listed bare.
TEST_F(WindowInspect, APictureButtonIsListedAndPressedByItsTip) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Indicator");
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    gtk_container_add(GTK_CONTAINER(window), box);
    int presses = 0;
    GtkWidget* inbox = gtk_button_new_from_icon_name("mail-unread", GTK_ICON_SIZE_BUTTON);
    atk_object_set_name(gtk_widget_get_accessible(inbox), "Open the inbox");
    g_signal_connect(inbox, "clicked", G_CALLBACK(+[](GtkButton*, gpointer count) { ++*static_cast<int*>(count); }),
                     &presses);
    gtk_container_add(GTK_CONTAINER(box), inbox);
    gtk_container_add(GTK_CONTAINER(box), gtk_button_new());
    gtk_widget_show_all(window);

    const std::string listing = renderWindows(inspectForeignWindows());
    EXPECT_NE(listing.find("  button \"\" tip \"Open the inbox\"\n  button \"\"\n"), std::string::npos) << listing;
    std::string error;
    ASSERT_TRUE(pressWindowButton("Indicator", "Open the inbox", &error)) << error;
    ASSERT_TRUE(answerWindow("Indicator", "Open the inbox", &error)) << error;
    EXPECT_EQ(presses, 2);
    gtk_widget_destroy(window);
}

// A click a script sends to a listed window reaches the innermost widget
// with a window of its own under the point, in that widget's coordinates,
// pressed then released; points and windows that are not there are refused.
TEST_F(WindowInspect, AClickReachesTheWidgetUnderThePointOfAListedWindow) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Display");
    gtk_window_move(GTK_WINDOW(window), 40, 30);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* spacer = gtk_label_new("");
    gtk_widget_set_size_request(spacer, 50, 40);
    GtkWidget* area = gtk_event_box_new();
    gtk_widget_set_size_request(area, 60, 40);
    gtk_box_pack_start(GTK_BOX(box), spacer, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), area, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    std::vector<std::string> seen;
    auto record = +[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
        static_cast<std::vector<std::string>*>(data)->push_back(
            (event->type == GDK_BUTTON_PRESS ? "press " : "release ") + std::to_string(event->button) + " " +
            std::to_string(static_cast<int>(event->x)) + " " + std::to_string(static_cast<int>(event->y)));
        return TRUE;
    };
    g_signal_connect(area, "button-press-event", G_CALLBACK(record), &seen);
    g_signal_connect(area, "button-release-event", G_CALLBACK(record), &seen);
    gtk_widget_show_all(window);
    waitUntil([window] { return gdk_window_is_viewable(gtk_widget_get_window(window)) != 0; });

    std::string error;
    ASSERT_TRUE(clickListedWindow(1, 57, 12, &error)) << error;
    EXPECT_EQ(seen, (std::vector<std::string>{"press 1 7 12", "release 1 7 12"}));
    seen.clear();
    EXPECT_TRUE(clickListedWindow(1, 10, 12, &error)) << error;  // the label has no window: nothing takes it
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(clickListedWindow(1, 110, 12, &error));
    EXPECT_EQ(error, "the point 110 12 lies outside window \"Display\"");
    EXPECT_FALSE(clickListedWindow(2, 1, 1, &error));
    EXPECT_EQ(error, "no window 2: 1 listed");
    gtk_widget_destroy(window);
}

TEST_F(WindowInspect, ModalWindowsCloseTopFirstAndARefusingOneIsHidden) {
    // A modal window that answers the close request with nothing.
    GtkWidget* stubborn = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(stubborn), "Stubborn");
    gtk_window_set_modal(GTK_WINDOW(stubborn), TRUE);
    int deleteRequests = 0;
    g_signal_connect(stubborn, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer count) {
                         ++*static_cast<int*>(count);
                         return TRUE;
                     }),
                     &deleteRequests);
    gtk_widget_show(stubborn);
    std::vector<std::string> closed;
    std::string title;
    while (closeTopModalWindow(&title))
        closed.push_back(title);
    EXPECT_EQ(closed, (std::vector<std::string>{"Stubborn", "Stubborn"}));
    EXPECT_FALSE(gtk_widget_get_visible(stubborn));
    EXPECT_EQ(deleteRequests, 1);
    // Shown again (a dialog kept for reuse), it is asked before it is hidden.
    gtk_widget_show(stubborn);
    EXPECT_TRUE(closeTopModalWindow(&title));
    EXPECT_EQ(deleteRequests, 2);
    EXPECT_TRUE(gtk_widget_get_visible(stubborn));
    gtk_widget_destroy(stubborn);

    // A dialog over a dialog, each in its own loop: a recursing source, as
    // the script runner's, closes one each time it runs.
    GtkWidget* outer = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(outer), "Outer");
    closed.clear();
    int innerResponse = 0;
    bool innerOpened = false;
    std::function<bool()> script = [&] {
        if (!innerOpened) {
            innerOpened = true;
            GtkWidget* inner = gtk_dialog_new();
            gtk_window_set_title(GTK_WINDOW(inner), "Inner");
            innerResponse = gtk_dialog_run(GTK_DIALOG(inner));
            gtk_widget_destroy(inner);
        } else if (closeTopModalWindow(&title)) {
            closed.push_back(title);
        }
        return true;
    };
    GSource* source = g_idle_source_new();
    g_source_set_can_recurse(source, TRUE);
    g_source_set_callback(source, +[](gpointer data) {
        return gboolean((*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE);
    }, &script, nullptr);
    g_source_attach(source, nullptr);
    const int outerResponse = gtk_dialog_run(GTK_DIALOG(outer));
    g_source_destroy(source);
    g_source_unref(source);
    gtk_widget_destroy(outer);
    EXPECT_EQ(closed, (std::vector<std::string>{"Inner", "Outer"}));
    EXPECT_EQ(innerResponse, GTK_RESPONSE_DELETE_EVENT);
    EXPECT_EQ(outerResponse, GTK_RESPONSE_DELETE_EVENT);
}

// The colour of a pixel as 0xRRGGBB.
int pixelAt(GdkPixbuf* picture, int x, int y) {
    const guchar* p = gdk_pixbuf_get_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) +
                      x * gdk_pixbuf_get_n_channels(picture);
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

TEST_F(WindowInspect, SnapshotShowsTheApplicationWindowWithWindowsOverIt) {
    auto* appWindow = static_cast<GdkWindow*>(avAppGetGdkWindow());
    int appX = 0, appY = 0;
    gdk_window_get_origin(appWindow, &appX, &appY);
    // A plug-in's red frame over part of the application window.
    GtkWidget* frame = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(frame), 50, 40);
    gtk_window_move(GTK_WINDOW(frame), appX + 20, appY + 30);
    GtkWidget* area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cairo, gpointer) {
                         cairo_set_source_rgb(cairo, 1, 0, 0);
                         cairo_paint(cairo);
                         return FALSE;
                     }),
                     nullptr);
    gtk_container_add(GTK_CONTAINER(frame), area);
    gtk_widget_show_all(frame);

    const vantorel::testing::TempFolder folder("window-snapshot");
    const std::string file = folder.pathOf("app.png");
    std::string error;
    ASSERT_TRUE(snapshotApplicationWindow(file, &error)) << error;
    // The frame alone, by its title; a title no window has names those shown.
    gtk_window_set_title(GTK_WINDOW(frame), "Red frame");
    const std::string frameFile = folder.pathOf("frame.png");
    ASSERT_TRUE(snapshotWindow(frameFile, "Red frame", &error)) << error;
    EXPECT_FALSE(snapshotWindow(folder.pathOf("none.png"), "Nothing", &error));
    EXPECT_EQ(error, "no window \"Nothing\" is shown: the windows are \"Red frame\"");
    gtk_widget_destroy(frame);

    GError* loadError = nullptr;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(file.c_str(), &loadError);
    ASSERT_NE(picture, nullptr) << loadError->message;
    EXPECT_EQ(gdk_pixbuf_get_width(picture), 300);
    EXPECT_EQ(gdk_pixbuf_get_height(picture), 200);
    EXPECT_EQ(pixelAt(picture, 21, 31), 0xFF0000);
    EXPECT_EQ(pixelAt(picture, 69, 69), 0xFF0000);
    EXPECT_NE(pixelAt(picture, 70, 70), 0xFF0000);
    EXPECT_NE(pixelAt(picture, 5, 5), 0xFF0000);
    g_object_unref(picture);

    picture = gdk_pixbuf_new_from_file(frameFile.c_str(), &loadError);
    ASSERT_NE(picture, nullptr) << loadError->message;
    EXPECT_EQ(gdk_pixbuf_get_width(picture), 50);
    EXPECT_EQ(gdk_pixbuf_get_height(picture), 40);
    EXPECT_EQ(pixelAt(picture, 0, 0), 0xFF0000);
    EXPECT_EQ(pixelAt(picture, 49, 39), 0xFF0000);
    g_object_unref(picture);

    EXPECT_FALSE(snapshotApplicationWindow(folder.pathOf("no/such/folder/app.png"), &error));
    EXPECT_NE(error.find("cannot write "), std::string::npos) << error;
}

// The position of the X window among the root's children, bottom first;
// -1 when it is none of them.
int stackingPosition(GdkWindow* window) {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return -1;
    int position = -1;
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == GDK_WINDOW_XID(window))
            position = static_cast<int>(i);
    }
    if (children)
        XFree(children);
    return position;
}

// Without a window manager, a view opened while a plug-in's modal dialog
// runs (a script's `open` inside the dialog's loop) would cover it.
TEST_F(WindowInspect, AModalDialogStaysAboveAViewOpenedWhileItRuns) {
    GtkWidget* dialog = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 120, 80);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_widget_show_all(dialog);
    waitUntil([&] { return gdk_window_is_viewable(gtk_widget_get_window(dialog)) != 0; });
    avAppBeginModal(dialog);

    const AVDoc view = driver::open(hosttest::writePagesPdf("stacking.pdf", 1));
    auto* viewWindow = static_cast<GdkWindow*>(
        gtk_widget_get_window(gtk_widget_get_toplevel(static_cast<GtkWidget*>(avPageViewGetNativeWindow(
            avDocGetPageView(view))))));
    waitUntil([&] { return gdk_window_is_viewable(viewWindow) != 0; });
    gdk_display_sync(gdk_display_get_default());
    const int viewPosition = stackingPosition(viewWindow);
    const int dialogPosition = stackingPosition(gtk_widget_get_window(dialog));
    EXPECT_GE(viewPosition, 0);
    EXPECT_GT(dialogPosition, viewPosition);

    avAppEndModal();
    gtk_widget_destroy(dialog);
    driver::close(view);
}

// What reached the page-view cursor procedures, in device pixels.
std::vector<AVDevPoint> cursorPoints;
bool recordCursor(AVPageView, int x, int y, void*) {
    cursorPoints.push_back(AVDevPoint{x, y});
    return false;
}

TEST_F(WindowInspect, RealPointerReachesTheListenerAndClosingEndsTheSession) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xdotool")) << vantorel::testing::missingTool("xdotool");
    // Each way another program can close the application window: destroying
    // or unmapping its X window, or the delete request a window manager's
    // close button sends (none runs here, so it is sent as GTK would).
    for (const char* close : {"windowclose", "windowunmap", "delete"}) {
        SetUp();
        const AVDoc view = driver::open(hosttest::writePagesPdf("interact.pdf", 1));
        const AVPageView pageView = avDocGetPageView(view);
        auto* drawingArea = static_cast<GtkWidget*>(avPageViewGetNativeWindow(pageView));
        waitUntil([&] { return gtk_widget_get_mapped(drawingArea) != 0; });
        std::vector<InputEvent> events;
        std::vector<bool> handled;
        InputListener listener;
        listener.before = [&](const InputEvent& event) { events.push_back(event); };
        listener.after = [&](const InputEvent&, bool wasHandled) { handled.push_back(wasHandled); };
        gtkViewWindowsSetInputListener(listener);
        cursorPoints.clear();
        avAppRegisterForPageViewAdjustCursor(&recordCursor, nullptr);

        int x = 0, y = 0;
        ASSERT_TRUE(avPageViewGetScreenOrigin(pageView, x, y));
        const std::string move = "xdotool mousemove " + std::to_string(x + 37) + " " + std::to_string(y + 45);
        ASSERT_TRUE(runCommand(move).ok()) << move;
        waitUntil([&] { return !cursorPoints.empty() && cursorPoints.back().x == 37 && cursorPoints.back().y == 45; });
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, InputKind::Move);
        EXPECT_EQ(events.back().view, view);
        EXPECT_EQ(events.back().x, 37);
        EXPECT_EQ(events.back().y, 45);
        // Told after the dispatch too: the cursor procedure answered "not handled".
        EXPECT_EQ(handled, std::vector<bool>(events.size(), false));

        events.clear();
        ASSERT_TRUE(runCommand("xdotool click 1").ok());
        waitUntil([&] { return !events.empty() && events.back().kind == InputKind::Click; });
        EXPECT_EQ(events.back().x, 37);
        EXPECT_EQ(events.back().y, 45);
        EXPECT_EQ(events.back().clicks, 1);
        EXPECT_EQ(events.back().flags, 0u);

        // The application window's own X window goes; the session ends.
        EXPECT_FALSE(gtkViewWindowsAppWindowClosed());
        const auto xid = gdk_x11_window_get_xid(static_cast<GdkWindow*>(avAppGetGdkWindow()));
        if (std::string(close) == "delete")
            gtk_window_close(GTK_WINDOW(avAppGetNativeWindow()));
        else
            ASSERT_TRUE(runCommand(std::string("xdotool ") + close + " " + std::to_string(xid)).ok()) << close;
        EXPECT_EQ(gtkViewWindowsRunUntilClosed(), SessionEnd::AppWindowClosed) << close;
        EXPECT_TRUE(gtkViewWindowsAppWindowClosed()) << close;
        // A destroyed window is handed out no more: nothing may adopt it.
        if (std::string(close) == "windowclose") {
            EXPECT_EQ(avAppGetGdkWindow(), nullptr);
        }
        avAppUnregisterForPageViewAdjustCursor(&recordCursor, nullptr);
        driver::close(view);
        TearDown();
    }
}

// Closes a host toplevel the way a person or another program does: xdotool
// destroying or unmapping its X window, or the delete request a window
// manager's close button sends (none runs here, so it is sent as GTK would).
void closeFromOutside(const std::string& how, GtkWidget* toplevel) {
    if (how == "delete") {
        gtk_window_close(GTK_WINDOW(toplevel));
        return;
    }
    const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(toplevel));
    ASSERT_TRUE(runCommand("xdotool " + how + " " + std::to_string(xid)).ok()) << how;
}

GtkWidget* toplevelOf(AVDoc view) { return static_cast<GtkWidget*>(avWindowGetNativeHandle(avDocGetWindow(view))); }

// Told when a view closed.
std::function<void(AVDoc)> onViewClosed;
void noteViewClosed(const Notification& notification, void*) {
    if (onViewClosed)
        onViewClosed(notification.view);
}

// A document's window closed from outside closes its view, as a viewer
// does; the session goes on while another view is open (here the other
// window is closed only once the first view closed) and ends when the last
// one's window is closed.
TEST_F(WindowInspect, ClosingADocumentWindowClosesItsViewAndTheLastOneEndsTheSession) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("xdotool")) << vantorel::testing::missingTool("xdotool");
    for (const std::string close : {"windowclose", "windowunmap", "delete"}) {
        SCOPED_TRACE(close);
        SetUp();
        const AVDoc first = driver::open(hosttest::writePagesPdf("first.pdf", 1));
        const AVDoc second = driver::open(hosttest::writePagesPdf("second.pdf", 1));
        waitUntil([&] { return gtk_widget_get_mapped(toplevelOf(first)) && gtk_widget_get_mapped(toplevelOf(second)); });
        std::vector<AVDoc> closed;
        onViewClosed = [&](AVDoc view) {
            closed.push_back(view);
            if (view == second)
                closeFromOutside(close, toplevelOf(first));
        };
        notifyRegister(notify::ViewClosed, ExtensionId{}, &noteViewClosed, nullptr);

        closeFromOutside(close, toplevelOf(second));
        EXPECT_EQ(gtkViewWindowsRunUntilClosed(), SessionEnd::LastViewClosed);
        EXPECT_EQ(closed, (std::vector<AVDoc>{second, first}));
        EXPECT_FALSE(gtkViewWindowsAppWindowClosed());
        notifyUnregister(notify::ViewClosed, ExtensionId{}, &noteViewClosed, nullptr);
        onViewClosed = nullptr;
        windowsServeEvents();
        TearDown();
    }
}

} // namespace
