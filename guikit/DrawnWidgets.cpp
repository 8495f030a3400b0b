/*
 * Turns wx windows into lines of UTF-8 text and sends an activation back to a list row. The two
 * functions that take a GTK widget search the process's top-level windows for the wx window with
 * that handle. The reader passes it to drawnWidgetLines, which picks a line writer by the window's
 * class. A report list gives one line for each row, so a line's index there is also the row number
 * to activate.
 */
#include "guikit/DrawnWidgets.h"

#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

namespace vantorel::guikit {

namespace {

std::string drawnText(const wxString& text) { return text.utf8_string(); }

void gridLines(wxGrid& grid, std::vector<std::string>& lines) {
    for (int row = 0; row < grid.GetNumberRows(); ++row) {
        if (!grid.IsRowShown(row))
            continue;
        std::string line;
        // Column 0 may be hidden, so the separator cannot depend on the column number: with 0
        // hidden and "a" and "b" in 1 and 2, the line is "a | b".
        bool first = true;
        for (int column = 0; column < grid.GetNumberCols(); ++column) {
            if (!grid.IsColShown(column))
                continue;
            line += (first ? "" : " | ") + drawnText(grid.GetCellValue(row, column));
            first = false;
        }
        // A shown row whose columns are all hidden still gives a line, an empty one.
        lines.push_back(line);
    }
}

// A report list: one line a row, its columns' texts joined as a grid's.
void reportLines(const wxListCtrl& list, std::vector<std::string>& lines) {
    for (long row = 0; row < list.GetItemCount(); ++row) {
        std::string line;
        for (int column = 0; column < list.GetColumnCount(); ++column)
            line += (column == 0 ? "" : " | ") + drawnText(list.GetItemText(row, column));
        lines.push_back(line);
    }
}

void treeLines(const wxTreeCtrl& tree, const wxTreeItemId& item, int depth, std::vector<std::string>& lines) {
    // A hidden root gives neither a line nor an indent: its children stay at depth 0, while those
    // of a shown root get depth 1, two spaces.
    const bool hiddenRoot = item == tree.GetRootItem() && tree.HasFlag(wxTR_HIDE_ROOT);
    if (!hiddenRoot)
        lines.push_back(std::string(2 * depth, ' ') + drawnText(tree.GetItemText(item)));
    if (!hiddenRoot && !tree.IsExpanded(item))
        return;
    // The cookie keeps the place among this item's children, so each level of the recursion needs
    // its own.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
        treeLines(tree, child, hiddenRoot ? depth : depth + 1, lines);
}

// An HTML window: the text it shows, a line a non-blank line.
void htmlLines(wxHtmlWindow& page, std::vector<std::string>& lines) {
    // The zero turns off wxSplit's escape character, by default a backslash, which would otherwise
    // join a line ending in one to the next.
    const wxArrayString texts = wxSplit(page.ToText(), '\n', '\0');
    for (const wxString& text : texts) {
        // Only trailing space is cut from a line that is kept, so its indentation survives.
        if (!text.Strip(wxString::both).empty())
            lines.push_back(drawnText(text.Strip(wxString::trailing)));
    }
}

// The window of that GTK widget among the window and its descendants.
wxWindow* windowOfWidget(wxWindow* window, void* widget) {
    if (static_cast<void*>(window->GetHandle()) == widget)
        return window;
    for (wxWindow* child : window->GetChildren())
        if (wxWindow* found = windowOfWidget(child, widget))
            return found;
    return nullptr;
}

} // namespace

bool drawnWidgetLines(wxWindow* window, std::vector<std::string>& lines) {
    lines.clear();
    if (!window || !window->IsShown())
        return false;
    if (auto* grid = dynamic_cast<wxGrid*>(window)) {
        gridLines(*grid, lines);
        return true;
    }
    if (auto* list = dynamic_cast<wxListCtrl*>(window); list && list->InReportView()) {
        reportLines(*list, lines);
        return true;
    }
    if (auto* tree = dynamic_cast<wxTreeCtrl*>(window)) {
        if (tree->GetRootItem().IsOk())
            treeLines(*tree, tree->GetRootItem(), 0, lines);
        return true;
    }
    if (auto* page = dynamic_cast<wxHtmlWindow*>(window)) {
        htmlLines(*page, lines);
        return true;
    }
    return false;
}

// When no window has the widget, the caller's lines stay as they were; a window of another kind
// empties them.
bool readDrawnWxWidget(void* widget, std::vector<std::string>* lines) {
    if (!widget)
        return false;
    for (wxWindow* toplevel : wxTopLevelWindows) {
        if (wxWindow* window = windowOfWidget(toplevel, widget))
            return drawnWidgetLines(window, *lines);
    }
    return false;
}

bool activateDrawnWxItem(void* widget, int line) {
    if (!widget)
        return false;
    for (wxWindow* toplevel : wxTopLevelWindows) {
        auto* list = dynamic_cast<wxListCtrl*>(windowOfWidget(toplevel, widget));
        if (!list || !list->IsShown() || !list->InReportView() || line < 0 || line >= list->GetItemCount())
            continue;
        // A double click selects the row under the pointer alone, then
        // activates it.
        for (long row = 0; row < list->GetItemCount(); ++row)
            list->SetItemState(row, row == line ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
        event.SetEventObject(list);
        event.m_itemIndex = line;
        event.m_item.SetId(line);
        // The handlers run before this returns and may close windows, so neither the list nor the
        // walk over the top-level windows is used afterwards.
        list->GetEventHandler()->ProcessEvent(event);
        return true;
    }
    return false;
}

} // namespace vantorel::guikit
