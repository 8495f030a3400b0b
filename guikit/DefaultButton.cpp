#include "guikit/DefaultButton.h"

#include <wx/anybutton.h>
#include <wx/button.h>
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>

namespace vantorel::guikit {

namespace {

bool isReturnKey(const wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    return (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers();
}

// Whether the control itself has a use for Return.
bool takesReturnItself(const wxWindow& control) {
    if (dynamic_cast<const wxAnyButton*>(&control))
        return true;
    if (const auto* text = dynamic_cast<const wxTextCtrl*>(&control); text && text->IsMultiLine())
        return true;
    return dynamic_cast<const wxTextEntry*>(&control) && control.HasFlag(wxTE_PROCESS_ENTER);
}

// Presses the button as a click does: its command event, from the button,
// handled by the button and then by its parents.
void press(wxButton& button) {
    wxCommandEvent click(wxEVT_BUTTON, button.GetId());
    click.SetEventObject(&button);
    button.ProcessWindowEvent(click);
}

} // namespace

bool returnGoesToDefault(const wxWindow* focus, const wxTopLevelWindow& window) {
    if (!focus)
        return false;
    if (takesReturnItself(*focus))
        return false;
    for (const wxWindow* w = focus; w && w != &window; w = w->GetParent()) {
        // A window of another top-level window is none of ours.
        if (w->IsTopLevel() || w->HasFlag(wxWANTS_CHARS))
            return false;
    }
    return true;
}

wxButton* defaultButtonOf(const wxTopLevelWindow& window) { return dynamic_cast<wxButton*>(window.GetDefaultItem()); }

void useDefaultButton(wxTopLevelWindow& window, wxButton* button) {
    if (!button)
        return;
    button->SetDefault();
    wxTopLevelWindow* owner = &window;
    window.Bind(wxEVT_CHAR_HOOK, [owner](wxKeyEvent& event) {
        if (!isReturnKey(event)) {
            event.Skip();
            return;
        }
        // The window that had the key; wx names it as the event's object.
        const wxWindow* focus = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (!focus || focus == owner)
            focus = wxWindow::FindFocus();
        if (focus && focus != owner && !returnGoesToDefault(focus, *owner)) {
            event.Skip();
            return;
        }
        wxButton* target = defaultButtonOf(*owner);
        if (target && target->IsShownOnScreen() && target->IsEnabled())
            press(*target);
        // Taken either way: Return never falls through to a check box.
    });
}

void useDefaultButton(wxTopLevelWindow& window, int buttonId) {
    useDefaultButton(window, dynamic_cast<wxButton*>(window.FindWindow(buttonId)));
}

} // namespace vantorel::guikit
