#pragma once
// Walks through a GTK widget's children, shared by the code that reads what
// the windows show (host/WindowInspect.h) and the bars (host/GtkBars.h).
// Includes GTK: for the host's window sources only. User-interface thread
// only.

#include <gtk/gtk.h>

#include <vector>

namespace host {

// The container's children in its order; none for a widget that is no
// container.
std::vector<GtkWidget*> childrenOf(GtkWidget* container);

// The first label inside the widget (the widget itself when it is one),
// depth first: the text a button or menu item shows. Null when none.
GtkLabel* firstLabelIn(GtkWidget* widget);

} // namespace host
