#pragma once
// The ways a person closes a floating window of the plug-ins when no window
// manager draws its close box: Escape, and a Close button. Both close the
// window as its close box does (wxWindow::Close: its close event, which the
// window handles as it handles the close box's).
//
// closeOnEscape: Escape without modifiers closes the window from wherever
// the focus is in it, except while a grid's cell editor there has the focus,
// which takes its Escape first (the edit is dropped, the window stays).
// Other keys, and Escape with a modifier, go on as before.
// addCloseButton: a "Close" button (translated, id wxID_CLOSE) appended at
// the right of the sizer, which should be the window's outermost column; a
// click closes the window. The window is laid out again.
// User-interface thread only, with wx started; call each once per window.

class wxButton;
class wxSizer;
class wxTopLevelWindow;

namespace vantorel::guikit {

void closeOnEscape(wxTopLevelWindow& window);
wxButton* addCloseButton(wxTopLevelWindow& window, wxSizer& column);

} // namespace vantorel::guikit
