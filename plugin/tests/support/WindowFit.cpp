#include "plugin/tests/support/WindowFit.h"

#include "guikit/DefaultButton.h"
#include "host/GtkWindows.h"
#include "libacro/WindowHelpers.h"
#include "plugin/tests/support/WxTestSession.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include <memory>
#include <sstream>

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

// The first control among the window's descendants that the test accepts
// and that would hand Return to the default button; null when none.
wxWindow* firstControl(wxWindow& window, wxTopLevelWindow& top, bool (*accepts)(const wxWindow&)) {
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (accepts(*child) && child->CanAcceptFocus() && guikit::returnGoesToDefault(child, top))
            return child;
        if (wxWindow* inner = firstControl(*child, top, accepts))
            return inner;
    }
    return nullptr;
}

// Where Return is pressed: a check box (which would take the key for
// itself), else any control that leaves it to the default button.
wxWindow* keyFocus(wxTopLevelWindow& window) {
    if (wxWindow* box = firstControl(window, window, [](const wxWindow& w) { return dynamic_cast<const wxCheckBox*>(&w) != nullptr; }))
        return box;
    return firstControl(window, window, [](const wxWindow& w) { return dynamic_cast<const wxControl*>(&w) != nullptr; });
}

} // namespace

void expectReturnPressesDefault(wxTopLevelWindow& window, const std::string& what) {
    wxButton* button = guikit::defaultButtonOf(window);
    ASSERT_NE(button, nullptr) << what << " has no default button";
    bool pressed = false;
    const auto catchClick = [&pressed](wxCommandEvent&) { pressed = true; };
    button->Bind(wxEVT_BUTTON, catchClick);
    // A window whose every control takes Return itself (buttons, text
    // boxes) has only the default to show.
    wxWindow* focus = keyFocus(window);
    wxKeyEvent returnKey(wxEVT_CHAR_HOOK);
    returnKey.m_keyCode = WXK_RETURN;
    returnKey.SetEventObject(focus);
    if (focus)
        window.ProcessWindowEvent(returnKey);
    button->Unbind(wxEVT_BUTTON, catchClick);
    if (!focus)
        return;
    EXPECT_FALSE(returnKey.GetSkipped()) << what << ": Return left to " << focus->GetClassInfo()->GetClassName();
    if (button->IsEnabled()) {
        EXPECT_TRUE(pressed) << what << ": Return did not press \"" << button->GetLabel().utf8_string() << "\"";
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
