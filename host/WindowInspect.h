#pragma once
// The windows on screen that are not the host's own (the plug-ins' frames,
// dialogs and message boxes), read through GTK, and the few things a script
// does with them: press a button of the top modal window, type into its
// focused field, fill a field or press a button of a window chosen by its
// title, press Enter in such a field, activate a drawn widget's item, close
// every modal window.
//
// A check list (a tree view with a toggle column, such as a wx check-list
// box) is listed as one check entry a row, reading the row's text.
//
// A window is listed when it is a visible GTK toplevel whose native window
// is a child of the root window and which is not one of the host's windows
// (host/GtkWindows.h): hidden helper windows, adopted containers and tooltips
// stay out. Windows come in the order GTK made them, oldest first.
//
// A widget that draws its own content (a plug-in's grid or tree) holds no
// text GTK could give; a plug-in that makes such widgets registers a reader
// that answers the lines a person reads in one of them. A widget that draws
// one line of text as a label shows it gives that text itself
// (setDrawnLabelText) and is listed as a label.
//
// Without windows (host/GtkWindows.h, windowsAvailable) nothing is listed
// and every action fails with a text saying so. None of these calls runs
// the GLib loop. This header includes no GTK. User-interface thread only.

#include <functional>
#include <string>
#include <vector>

namespace host {

// One widget of a window, in widget order (depth first, children in their
// container's order). Hidden widgets and what they hold are left out; a
// button, field or choice is one entry, its inner widgets are not listed.
struct WidgetInfo {
    enum class Kind { Label, Field, CheckBox, Choice, Button, Item };
    Kind kind = Kind::Label;
    // Label: its text; Field: the text in it; CheckBox: its label; Choice:
    // the active item's text ("" when none); Button: the text it shows;
    // Item: one line a drawn widget shows, as its reader gives it.
    std::string text;
    // Button only: the stock id of a stock button ("gtk-ok"), whose shown
    // text is the stock item's translated label; empty otherwise.
    std::string stockId;
    // Button only: for a button that shows no text (a picture), the tip
    // that names it, read as its accessible name; empty otherwise.
    std::string tip;
    bool checked = false;    // CheckBox (also radio buttons) only
    bool sensitive = true;
    // Where it shows on screen, in pixels (a check-list entry: its row);
    // all zero while it is not laid out. renderWindows leaves it out.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct WindowInfo {
    std::string title;
    int x = 0;  // screen pixels of the window's top-left
    int y = 0;
    int width = 0;
    int height = 0;
    bool modal = false;
    bool insensitive = false;
    std::vector<WidgetInfo> widgets;
};

// The windows not the host's, as described above; empty without windows.
std::vector<WindowInfo> inspectForeignWindows();

// How many of those windows are modal; cheap enough to ask on every turn
// of the loop (no widget is read).
int countForeignModalWindows();

// One line a window and one a widget beneath it, indented by two spaces,
// texts in double quotes (a quote, a backslash and line breaks escaped), each
// line ending in '\n'; "no windows\n" for an empty list. For instance:
//   window "Export" at 120,80 size 300x160 modal
//     label "Name:"
//     field "map.pdf"
//     check "Open after export" on
//     choice "A4"
//     button "OK" (gtk-ok)
//     button "" tip "Open the inbox"
//     item "name: Mill pond"
std::string renderWindows(const std::vector<WindowInfo>& windows);

// What a person's pointer aims at: the windows as renderWindows lists them,
// each line ending in " at X Y W H" (screen pixels: the window's place and
// size, each widget's); a widget that is not laid out yet is left out.
std::string renderWindowPlaces(const std::vector<WindowInfo>& windows);

// While watching, every 100 ms the foreign windows are read and, when what
// renderWindowPlaces makes of them changed since the last call (a window
// shown, closed, moved or laid out again, a check box flipped; a label's
// text alone, such as a readout's, is no change), changed is
// called with them; the first look calls it unless there is no window.
// Replaces the previous watcher; an empty function stops watching. The
// calls come from the GLib loop, also inside a plug-in's modal loop.
void watchForeignWindows(std::function<void(const std::vector<WindowInfo>&)> changed);

// Presses (gtk_button_clicked) the first listed button of the top modal
// window whose shown text, label property (a stock id such as "gtk-ok") or,
// for a picture button, tip is `label`; when it has no such button, toggles its first check-list
// entry reading `label`, as a click on the entry's box does (the list's
// toggle handlers run); without such an entry, clicks its first check box or
// radio button reading `label`, as a person does (a check box flips, a radio
// button is chosen); without one, selects the first row reading
// `label` of a plain list (a tree view without a check column), adding it to
// the rows already selected. The top modal window is the one holding GTK's grab,
// else the newest listed modal window. False with a text in *error (never
// null) when no modal window is open, it has no such button or entry, or
// that one is insensitive (a person cannot press it).
bool answerModalWindow(const std::string& label, std::string* error);

// Types the text into the focused field (an entry or a text view) of the top
// modal window, else of the newest listed window, as a person's keys would:
// the selection is replaced and the cursor moves past the text. False with a
// text in *error when there is no window or its focus is not a field.
bool typeIntoFocusedField(const std::string& text, std::string* error);

// The two below act on the newest listed window titled exactly `title`,
// modal or not, as a person would. Each answers false with a text in *error
// (never null) when there is no such window (the text names the titles
// listed), or when a modal window other than that one is open: a person
// reaches no window behind it.
//
// Fills field `number` (from 1, counting the window's `field` entries in
// the order renderWindows lists them) with the text: the field takes the
// focus, its text is selected and the text typed over it, so that the
// toolkit's change signals run as for a person's keys (a wx text control
// sends its text event twice: emptied, then holding the text). Enter is
// not pressed. False as well when the number is out of range (the text says
// how many fields there are) or the field takes no text (insensitive or
// read-only).
bool fillWindowField(const std::string& title, int number, const std::string& text, std::string* error);
// Presses Enter in field `number` (counted as above), as a person does: the
// field takes the focus and gets the key's press and release, so that an
// entry runs its "activate" handlers (a wx search control its search). False
// as well when the number is out of range or the field takes no text.
bool enterWindowField(const std::string& title, int number, std::string* error);
// Presses the first listed button of that window whose shown text or label
// property is `label`, as answerModalWindow does. Its handler runs before
// this returns: one that runs a modal dialog returns only when the dialog
// ends. False as well when there is no such button or it is insensitive.
bool pressWindowButton(const std::string& title, const std::string& label, std::string* error);

// As answerModalWindow and typeIntoFocusedField, in the newest listed
// window titled exactly `title`, modal or not (a plug-in's modeless window),
// refused as pressWindowButton refuses (no such window, or another modal
// window in front of it).
bool answerWindow(const std::string& title, const std::string& label, std::string* error);
bool typeIntoWindow(const std::string& title, const std::string& text, std::string* error);

// Asks the top modal window to close, as the window manager's close button
// does (a delete request), and answers its title; false when no modal window
// is listed. A dialog running its own loop (gtk_dialog_run, a plug-in's
// modal) ends that loop only once the caller has returned to it, and an
// outer modal window takes the request only after the inner one ended: to
// close them all, call again each time control is back in the loop. A window
// asked before and still listed (it refused) is hidden instead, so that
// repeated calls always come to an end; once it was off screen, it is
// asked first again.
bool closeTopModalWindow(std::string* title);

// Clicks (button 1 pressed and released, no modifier) at x, y of the
// position-th listed window (from 1, in inspectForeignWindows' order), the
// point given from the window's top-left as the listing places it: the
// events go to the innermost visible native window under the point, as a
// person's pointer would send them. False with a text in *error when there
// is no such window or the point lies outside it.
bool clickListedWindow(int position, int x, int y, std::string* error);

// Reads a drawn widget: given a GtkWidget (as void*, so that callers need no
// GTK), answers true with the lines it shows, in order, or false for a widget
// the reader does not know (it is then walked as any other). A widget that
// is read is listed as its lines (Item entries), its children left out.
using DrawnWidgetReader = bool (*)(void* widget, std::vector<std::string>* lines);
// Registers the reader (once, however often added) until it is removed; the
// readers are asked in the order they were added. A plug-in removes its
// reader before it unloads.
void addDrawnWidgetReader(DrawnWidgetReader reader);
void removeDrawnWidgetReader(DrawnWidgetReader reader);

// Gives the listing the text a widget draws itself where a label would show
// it (a plug-in's readout that repaints a changed text without laying its
// window out again, as a GtkLabel's change would): from then on the widget
// (a GtkWidget*, as void* so that callers need no GTK) is listed as a Label
// holding that text, its children left out. Called again at every change of
// the text; the text goes with the widget. Nothing for a null widget.
void setDrawnLabelText(void* widget, const char* text);

// Activates line `line` (from 0, in its reader's order) of a drawn widget
// as a person's double click on it does (a report list's row is selected
// and activated); false for a widget or line the activator does not know.
using DrawnItemActivator = bool (*)(void* widget, int line);
// Registered and removed as the readers are; asked in the order added.
void addDrawnItemActivator(DrawnItemActivator activator);
void removeDrawnItemActivator(DrawnItemActivator activator);

// Activates the first listed item reading exactly `text` in the newest
// window titled `title` through the activators; its handlers run before
// this returns. False with a text in *error (never null) as pressWindowButton
// refuses, when the window lists no such item, or no activator acts on it.
bool activateWindowItem(const std::string& title, const std::string& text, std::string* error);

} // namespace host
