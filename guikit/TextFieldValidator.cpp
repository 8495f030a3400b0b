/*
 * Checks a field's whole text when its dialog validates and reports a refusal as a warning box
 * through the dialog seam; false keeps the dialog from accepting.
 */
#include "guikit/TextFieldValidator.h"

#include "platform/dialogs/Dialogs.h"

#include <wx/intl.h>
#include <wx/textentry.h>
#include <wx/window.h>

namespace vantorel::guikit {

bool TextFieldValidator::Validate(wxWindow* parent) {
    if (!m_validatorWindow->IsEnabled())
        return true;
    wxTextEntry* field = GetTextEntry();
    if (!field)
        return false;
    const wxString refusal = IsValid(field->GetValue());
    if (refusal.empty())
        return true;
    // Focus moves before the box opens, so the person is back in the refused field once it is
    // answered.
    m_validatorWindow->SetFocus();
    platform::MessageBoxRequest request;
    request.caption = wxGetTranslation("Validation conflict").utf8_string();
    request.text = refusal.utf8_string();
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Warning;
    request.parent = parent;
    platform::showMessageBox(request);
    return false;
}

} // namespace vantorel::guikit
