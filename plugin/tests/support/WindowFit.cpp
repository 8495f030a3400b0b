#include "plugin/tests/support/WindowFit.h"

#include "guikit/DefaultButton.h"
#include "host/GtkWindows.h"
#include "libacro/WindowHelpers.h"
#include "plugin/tests/support/WxTestSession.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/anybutton.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include <memory>
#include <sstream>
#include <vector>

namespace vantorel::testing {

namespace {

std::string rectText(const wxRect& rect) {
    std::ostringstream text;
    text << rect.width << "x" << rect.height << " at " << rect.x << "," << rect.y;
    return text.str();
}

// The window's rectangle on screen as the window system has it.
wxRect windowSystemRect(wxTopLevelWindow& window) {
    GtkWidget* widget = window.GetHandle();
    GdkWindow* gdkWindow = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!gdkWindow)
        return wxRect();
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdkWindow, &x, &y);
    return wxRect(x, y, gdk_window_get_width(gdkWindow), gdk_window_get_height(gdkWindow));
}

} // namespace

void expectFitsScreen(wxTopLevelWindow& window, const std::string& what) {
    host::windowsServeEvents();
    ASSERT_TRUE(window.IsShown()) << what << " is not shown";
    const wxRect shown = windowSystemRect(window);
    ASSERT_FALSE(shown.IsEmpty()) << what << " has no window on screen";
    const wxRect area = wxDisplay(&window).GetClientArea();
    EXPECT_TRUE(area.Contains(shown)) << what << ": " << rectText(shown) << " is not within the display's "
                                      << rectText(area);
    window.InvalidateBestSize();
    const wxSize best = window.GetBestSize();
    const wxSize minimum = window.GetMinSize();
    EXPECT_GE(shown.width, best.x) << what << ": narrower than its contents' best size";
    EXPECT_GE(shown.height, best.y) << what << ": lower than its contents' best size";
    EXPECT_GE(shown.width, minimum.x) << what << ": narrower than its minimum size";
    EXPECT_GE(shown.height, minimum.y) << what << ": lower than its minimum size";
}

namespace {

// Controls a person may give the focus that have no use of their own for
// Return, chosen by their kind (not by the rule under test): a choice, a
// list, a radio button, a one-line field or combo not made to process
// Enter, the tabs of a book of pages.
bool leavesReturnToWindow(const wxWindow& control) {
    if (dynamic_cast<const wxTextEntry*>(&control)) {
        const auto* field = dynamic_cast<const wxTextCtrl*>(&control);
        return !(field && field->IsMultiLine()) && !control.HasFlag(wxTE_PROCESS_ENTER);
    }
    return dynamic_cast<const wxChoice*>(&control) || dynamic_cast<const wxListBox*>(&control) ||
           dynamic_cast<const wxRadioButton*>(&control) || dynamic_cast<const wxBookCtrlBase*>(&control);
}

bool isCheckBox(const wxWindow& control) { return dynamic_cast<const wxCheckBox*>(&control) != nullptr; }

// The first control among the window's descendants (not those of another
// top-level window) that the test accepts and that can take the focus;
// null when none.
wxWindow* firstControl(wxWindow& window, bool (*accepts)(const wxWindow&)) {
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (accepts(*child) && child->IsShownOnScreen() && child->CanAcceptFocus())
            return child;
        if (wxWindow* inner = firstControl(*child, accepts))
            return inner;
    }
    return nullptr;
}

// Where Return is pressed: a check box (the key must not tick it), else
// another control that has no use for the key.
wxWindow* keyFocus(wxTopLevelWindow& window) {
    if (wxWindow* box = firstControl(window, isCheckBox))
        return box;
    return firstControl(window, leavesReturnToWindow);
}

// Controls that take Return for themselves by their kind: buttons (they
// press themselves), report lists and trees (they open the item), multi-line
// fields, fields made to process Enter, and whatever asks for every key (a
// grid) or lies inside it.
bool takesReturnItself(const wxWindow& control, const wxWindow& top) {
    if (dynamic_cast<const wxAnyButton*>(&control) || dynamic_cast<const wxListCtrl*>(&control) ||
        dynamic_cast<const wxTreeCtrl*>(&control))
        return true;
    if (const auto* field = dynamic_cast<const wxTextCtrl*>(&control); field && field->IsMultiLine())
        return true;
    if (dynamic_cast<const wxTextEntry*>(&control) && control.HasFlag(wxTE_PROCESS_ENTER))
        return true;
    for (const wxWindow* w = &control; w && w != &top; w = w->GetParent())
        if (w->HasFlag(wxWANTS_CHARS))
            return true;
    return false;
}

// The focusable controls of the window that take Return neither for
// themselves nor leave it to the window (a kind the test does not know),
// by class name.
void unknownControls(const wxWindow& window, const wxWindow& top, std::vector<std::string>& names) {
    for (const wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (dynamic_cast<const wxControl*>(child) && child->IsShownOnScreen() && child->CanAcceptFocus() &&
            !takesReturnItself(*child, top))
            names.push_back(wxString(child->GetClassInfo()->GetClassName()).utf8_string());
        unknownControls(*child, top, names);
    }
}

} // namespace

void expectReturnPressesDefault(wxTopLevelWindow& window, const std::string& what) {
    wxButton* button = guikit::defaultButtonOf(window);
    ASSERT_NE(button, nullptr) << what << " has no default button";
    wxWindow* focus = keyFocus(window);
    if (!focus) {
        // Every control takes Return itself: nothing to press it on, as long
        // as no control of a kind the test does not know is left out.
        std::vector<std::string> unknown;
        unknownControls(window, window, unknown);
        std::string names;
        for (const std::string& name : unknown)
            names += " " + name;
        EXPECT_TRUE(unknown.empty()) << what << ": no control to press Return on, and controls of unknown kind:"
                                     << names;
        return;
    }
    bool pressed = false;
    const auto catchClick = [&pressed](wxCommandEvent&) { pressed = true; };
    button->Bind(wxEVT_BUTTON, catchClick);
    wxKeyEvent returnKey(wxEVT_CHAR_HOOK);
    returnKey.m_keyCode = WXK_RETURN;
    returnKey.SetEventObject(focus);
    window.ProcessWindowEvent(returnKey);
    button->Unbind(wxEVT_BUTTON, catchClick);
    const std::string where = wxString(focus->GetClassInfo()->GetClassName()).utf8_string();
    EXPECT_FALSE(returnKey.GetSkipped()) << what << ": Return left to the " << where;
    if (button->IsEnabled()) {
        EXPECT_TRUE(pressed) << what << ": Return on the " << where << " did not press \""
                             << button->GetLabel().utf8_string() << "\"";
    }
}

void expectModalFitsScreen(const std::string& what, const std::function<void()>& open,
                           const std::function<void(wxTopLevelWindow&)>& inspect) {
    // Kept by the question, which outlives a run that showed nothing.
    auto shown = std::make_shared<bool>(false);
    whenModalDialogShown([shown, what, inspect](wxDialog& dialog) {
        *shown = true;
        expectFitsScreen(dialog, what);
        expectReturnPressesDefault(dialog, what);
        if (inspect)
            inspect(dialog);
        dialog.EndModal(wxID_CANCEL);
    });
    open();
    EXPECT_TRUE(*shown) << what << " did not show";
}

void expectEachFitsScreen(const std::vector<WindowOpening>& windows, const std::function<void()>& afterEach) {
    for (const WindowOpening& row : windows) {
        SCOPED_TRACE(row.name);
        wxTopLevelWindow* window = row.open();
        EXPECT_NE(window, nullptr) << row.name << " did not open";
        if (window)
            expectFitsScreen(*window, row.name);
        if (window && row.answersReturn)
            expectReturnPressesDefault(*window, row.name);
        if (afterEach)
            afterEach();
    }
}

void expectEachModalFitsScreen(const std::vector<ModalOpening>& dialogs, const std::function<void()>& afterEach) {
    for (const ModalOpening& row : dialogs) {
        SCOPED_TRACE(row.name);
        expectModalFitsScreen(row.name, row.run, row.inspect);
        if (afterEach)
            afterEach();
    }
}

} // namespace vantorel::testing
