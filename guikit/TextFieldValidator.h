#pragma once
// wx's text validator (keystrokes filtered by style; the whole text checked
// when the dialog validates), except that its refusal is told through the
// process's dialog seam (platform/dialogs) instead of wx's own box, so that
// tests and scripts answer it like every other box. User-interface thread.

#include <wx/valtext.h>

namespace vantorel::guikit {

class TextFieldValidator : public wxTextValidator {
public:
    // style: wx's text validator styles (wxFILTER_NUMERIC, ...). No value is
    // bound: the dialog reads its fields itself.
    explicit TextFieldValidator(long style) : wxTextValidator(style) {}
    TextFieldValidator(const TextFieldValidator& other) = default;

    wxObject* Clone() const override { return new TextFieldValidator(*this); }

    // True for a disabled field or a text the style admits. Otherwise the
    // field takes the focus, a box captioned "Validation conflict" with OK
    // and the exclamation icon tells wx's reason, and the answer is false.
    bool Validate(wxWindow* parent) override;
};

} // namespace vantorel::guikit
