#pragma once
// The default button of a plug-in dialog: the button that Return presses.
//
// GTK hands Return to the focused control first, so in a dialog whose focus
// is on a check box Return would tick the box instead of answering the
// dialog. useDefaultButton marks the button as the window's default (drawn
// as such) and makes Return and keypad Enter press it from wherever the
// focus is in the window, except where the focused control has a use of its
// own for the key:
//   - a multi-line text control (a new line),
//   - a text or combo control made to process Enter (wxTE_PROCESS_ENTER),
//   - a button (it presses itself),
//   - a control that asks for every key (wxWANTS_CHARS, such as a grid),
//     or one inside such a control.
// A disabled or hidden default button leaves Return without effect (it
// does not fall through to the focused check box either).
// User-interface thread only, with wx started.

class wxButton;
class wxTopLevelWindow;
class wxWindow;

namespace vantorel::guikit {

// Makes `button` (a child of `window`) the window's default button, as
// above. Null does nothing. Call it once per window, after the button is made.
void useDefaultButton(wxTopLevelWindow& window, wxButton* button);
// The same for the button with that id in the window (wxID_OK by default):
// for dialogs whose buttons come from wx's standard button sizers.
void useDefaultButton(wxTopLevelWindow& window, int buttonId);

// The button useDefaultButton made the window's default; null when none.
wxButton* defaultButtonOf(const wxTopLevelWindow& window);

// Whether Return with the focus on `focus` goes to the window's default
// button (the rules above); false when `focus` is null.
bool returnGoesToDefault(const wxWindow* focus, const wxTopLevelWindow& window);

} // namespace vantorel::guikit
