/*
 * Copies a container's child list into a vector, and searches a widget tree by recursing over such
 * vectors.
 */
#include "host/GtkWidgetTree.h"

namespace host {

std::vector<GtkWidget*> childrenOf(GtkWidget* container) {
    std::vector<GtkWidget*> widgets;
    if (!GTK_IS_CONTAINER(container))
        return widgets;
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* child = children; child; child = child->next)
        widgets.push_back(GTK_WIDGET(child->data));
    // Only the list cells are freed; the returned widgets carry no added reference.
    g_list_free(children);
    return widgets;
}

GtkLabel* firstLabelIn(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget))
        return GTK_LABEL(widget);
    // A widget without children gives an empty vector, which ends the recursion.
    for (GtkWidget* child : childrenOf(widget))
        if (GtkLabel* found = firstLabelIn(child))
            return found;
    return nullptr;
}

} // namespace host
