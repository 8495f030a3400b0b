#pragma once
// What the plug-in's self-drawn wx widgets show, as lines of text for the
// host's window listing (host/WindowInspect.h, DrawnWidgetReader): a grid
// gives one line a shown row, its shown cells joined by " | ", and so does a
// report-style list control, every column; a tree one
// line an item a person can see (its ancestors expanded; the root unless it
// is hidden), indented by two spaces a level below the top. Hidden rows,
// columns and widgets give nothing. An HTML window gives the text it shows,
// a line each of its non-blank lines. A script activates a report list's
// row through the activator.
//
// User-interface thread only, with wx started. Registered while the
// plug-in's wx runs (plugin/app/PluginApp.h) and removed before wx ends.

#include <string>
#include <vector>

class wxWindow;

namespace vantorel::guikit {

// The reader: for the GtkWidget of a wx grid, report list, tree or HTML
// window of this process's wx windows, true with its lines; false for any
// other widget.
bool readDrawnWxWidget(void* widget, std::vector<std::string>* lines);

// The activator (host/WindowInspect.h, DrawnItemActivator): for the
// GtkWidget of a report list of this process's wx windows and one of its
// rows, selects that row alone and sends the list's item-activated event,
// as a double click on the row does; false for any other widget or row.
bool activateDrawnWxItem(void* widget, int line);

// The lines of a grid, report list, tree or HTML window; false for another kind
// of window.
bool drawnWidgetLines(wxWindow* window, std::vector<std::string>& lines);

} // namespace vantorel::guikit
