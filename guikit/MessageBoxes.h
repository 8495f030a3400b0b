#pragma once
// The plug-in's product-titled message boxes, and the answerer that shows
// the seam's questions as wx windows.
//
// Every box goes through the process's dialog seam (platform/dialogs): with
// a test's or a script's answerer installed the box is recorded and answered
// there; otherwise the wx answerer below shows it, once the module that owns
// wx has installed it; before that (no display, wx not started) the seam's
// default answers without showing anything.
// User-interface thread only.

#include "platform/dialogs/Dialogs.h"

#include <wx/string.h>

#include <string>

namespace vantorel::guikit {

// The caption of every product-titled box: what setProductTitle set, else
// the translation of "Vantorel Orvanta".
wxString productTitle();
// Set once the product's translated name is known (initialisation); an
// empty title falls back as above.
void setProductTitle(const wxString& title);

// An OK box with the information icon, captioned productTitle(); returns
// once it is answered.
void messageBox(const wxString& text);
void messageBoxUtf8(const std::string& text);
void messageBoxW(const std::u16string& text);
// messageBox of the catalogue's translation of a UTF-8 text (translatedText).
void translatedMessageBox(const char* text);

// The lines that end a box saying the desktop could not open something (a
// web address, a file, a mail with a package): a blank line, then the
// translated "The desktop could not open:" and the target itself (UTF-8),
// so that the person can open or send it by other means; then why, in the
// desktop's own words, when a reason is given.
std::string notOpenedLines(const std::string& target, const std::string& reason = std::string());

// Shows the seam's questions with wx's message, file and folder dialogs.
// Install it with platform::setWindowAnswerer once wx runs, on a display;
// remove it before wx is cleaned up. A request's parent is a wxWindow* or
// null.
class WxDialogAnswerer : public platform::DialogAnswerer {
public:
    platform::BoxAnswer messageBox(const platform::MessageBoxRequest& request) override;
    platform::FileDialogAnswer fileDialog(const platform::FileDialogRequest& request) override;
};

} // namespace vantorel::guikit
