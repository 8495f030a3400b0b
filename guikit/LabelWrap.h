#pragma once
// Labels wrapped to a width in pixels, with the line-break rules of Chinese
// and Japanese text. User-interface thread only (text is measured with the
// control's font).

#include <wx/stattext.h>
#include <wx/string.h>

namespace vantorel::guikit {

// Characters that may not begin a line (closing brackets, punctuation,
// small kana, ...) and that may not end one (opening brackets, currency
// signs), each a null-terminated wide string.
extern const wchar_t kMayNotBeginLine[];
extern const wchar_t kMayNotEndLine[];

// The control's label broken into lines of at most `width` pixels in the
// control's font, in `result`. A break comes at white space (the white
// space after a break is left out of the result but still counts in the
// next line's width) or between two Chinese or Japanese characters that the
// tables above let part; a word in a Latin script is never broken, so a
// line may stay wider than `width`. Line feeds in the label start a new
// line. A width below 1 leaves `result` empty.
void wrapLabel(wxWindow* control, wxString& result, int width);

// A static text that wraps every label it is given (the first one too) to
// its wrap width in pixels; 0 or less: no wrapping.
class zvqStaticText : public wxStaticText {
public:
    zvqStaticText(int wrapWidth, wxWindow* parent, wxWindowID id, const wxString& label,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = 0, const wxString& name = wxStaticTextNameStr);
    ~zvqStaticText() override;

    void SetLabel(const wxString& label) override;

private:
    int wrapWidth_;
};

} // namespace vantorel::guikit
