/*
 * Both ways of closing bind a lambda that holds the window by pointer and calls its Close(). The
 * handlers sit on the window or on its child button, so they last no longer than the window.
 */
#include "guikit/CloseControls.h"

#include <wx/button.h>
#include <wx/event.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/translation.h>

namespace vantorel::guikit {

namespace {

// Whether the focus lies in an editor a grid of the window shows for a cell.
bool cellEditorHasFocus(const wxTopLevelWindow& window) {
    for (const wxWindow* w = wxWindow::FindFocus(); w && w != &window; w = w->GetParent()) {
        // The walk meets the grid from inside. With the focus on its cells and no editor open this
        // gives false, so Escape closes the window.
        if (const auto* grid = dynamic_cast<const wxGrid*>(w))
            return grid->IsCellEditControlShown();
        // A dialog between the focus and this window ends the walk.
        if (w->IsTopLevel())
            return false;
    }
    return false;
}

} // namespace

void closeOnEscape(wxTopLevelWindow& window) {
    wxTopLevelWindow* owner = &window;
    window.Bind(wxEVT_CHAR_HOOK, [owner](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers() || cellEditorHasFocus(*owner)) {
            event.Skip();
            return;
        }
        owner->Close();
    });
}

wxButton* addCloseButton(wxTopLevelWindow& window, wxSizer& column) {
    auto* close = new wxButton(&window, wxID_CLOSE, wxGetTranslation("Close"));
    column.Add(close, 0, wxALIGN_RIGHT | wxALL, 6);
    wxTopLevelWindow* owner = &window;
    close->Bind(wxEVT_BUTTON, [owner](wxCommandEvent&) { owner->Close(); });
    // Adding to a sizer moves nothing by itself; this places the button.
    window.Layout();
    return close;
}

} // namespace vantorel::guikit
