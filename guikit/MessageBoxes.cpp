/*
 * Builds requests for the product's information boxes and, at the other end of the dialog seam,
 * turns a request into a wx dialog and its result into an answer. The text variants of messageBox
 * convert and end in one function, which passes a request to platform::showMessageBox; the seam
 * decides whether WxDialogAnswerer gets it. Text crosses the seam as UTF-8, so both sides convert.
 * The caption is the one shared state, read afresh for each box.
 */
#include "guikit/MessageBoxes.h"

#include "guikit/WxText.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace vantorel::guikit {

namespace {

// Built at first use, so a call during static initialisation finds it ready; empty means no title
// is set.
wxString& caption() {
    static wxString text;
    return text;
}

// defaultButton counts from 0: for YesNoCancel, 1 gives No and 2 gives Cancel. A number with no
// matching button adds no flag and leaves the first button as default, so 2 with YesNo still means
// Yes.
long wxButtonsStyle(const platform::MessageBoxRequest& request) {
    switch (request.buttons) {
    case platform::BoxButtons::Ok:
        return wxOK;
    case platform::BoxButtons::OkCancel:
        return wxOK | wxCANCEL | (request.defaultButton == 1 ? wxCANCEL_DEFAULT : 0);
    case platform::BoxButtons::YesNo:
        return wxYES_NO | (request.defaultButton == 1 ? wxNO_DEFAULT : 0);
    case platform::BoxButtons::YesNoCancel:
        return wxYES_NO | wxCANCEL |
               (request.defaultButton == 1 ? wxNO_DEFAULT : request.defaultButton == 2 ? wxCANCEL_DEFAULT : 0);
    }
    return wxOK;
}

long wxIconStyle(platform::BoxIcon icon) {
    switch (icon) {
    case platform::BoxIcon::None:
        return wxICON_NONE;
    case platform::BoxIcon::Information:
        return wxICON_INFORMATION;
    case platform::BoxIcon::Warning:
        return wxICON_WARNING;
    case platform::BoxIcon::Error:
        return wxICON_ERROR;
    case platform::BoxIcon::Question:
        return wxICON_QUESTION;
    }
    return wxICON_NONE;
}

platform::MessageBoxRequest informationBox(const wxString& text) {
    platform::MessageBoxRequest request;
    request.caption = productTitle().utf8_string();
    request.text = text.utf8_string();
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Information;
    return request;
}

} // namespace

wxString productTitle() {
    if (caption().empty())
        return wxGetTranslation("Vantorel Orvanta");
    return caption();
}

void setProductTitle(const wxString& title) {
    caption() = title;
}

void messageBox(const wxString& text) {
    platform::showMessageBox(informationBox(text));
}

void translatedMessageBox(const char* text) { messageBox(translatedText(text)); }

// Starts with a blank line and ends without a line feed, so it can be appended to a message as it
// is: target a.pdf without a reason gives two line feeds, the translated heading, a line feed and
// a.pdf.
std::string notOpenedLines(const std::string& target, const std::string& reason) {
    std::string lines = "\n\n" + translatedUtf8("The desktop could not open:") + "\n" + target;
    if (!reason.empty())
        lines += "\n" + reason;
    return lines;
}

void messageBoxUtf8(const std::string& text) {
    messageBox(wxString::FromUTF8(text.data(), text.size()));
}

void messageBoxW(const std::u16string& text) {
    // wchar_t is UTF-32 here: the UTF-16 text's surrogate pairs are joined
    // by the converter; text it cannot read comes out empty.
    messageBox(wxString(wxMBConvUTF16().cMB2WC(reinterpret_cast<const char*>(text.data()),
                                                text.size() * sizeof(char16_t), nullptr)));
}

// Cancel and closing the box land in the default case, where the answer depends on the button set
// asked for. The parent is cast back unchecked, so a request must carry a pointer stored as
// wxWindow*, or null.
platform::BoxAnswer WxDialogAnswerer::messageBox(const platform::MessageBoxRequest& request) {
    wxMessageDialog dialog(static_cast<wxWindow*>(request.parent), wxString::FromUTF8(request.text),
                           wxString::FromUTF8(request.caption),
                           wxButtonsStyle(request) | wxIconStyle(request.icon) | wxCENTRE);
    switch (dialog.ShowModal()) {
    case wxID_OK:
        return platform::BoxAnswer::Ok;
    case wxID_YES:
        return platform::BoxAnswer::Yes;
    case wxID_NO:
        return platform::BoxAnswer::No;
    default:
        return platform::dismissAnswer(request.buttons);
    }
}

// A cancelled dialog returns the answer as default-constructed; its fields are filled in only
// after wxID_OK.
platform::FileDialogAnswer WxDialogAnswerer::fileDialog(const platform::FileDialogRequest& request) {
    platform::FileDialogAnswer answer;
    wxWindow* parent = static_cast<wxWindow*>(request.parent);
    if (request.kind == platform::FileDialogKind::Folder) {
        wxDirDialog dialog(parent, wxString::FromUTF8(request.title), wxString::FromUTF8(request.folder),
                           wxDD_DEFAULT_STYLE | (request.mustExist ? wxDD_DIR_MUST_EXIST : 0));
        if (dialog.ShowModal() != wxID_OK)
            return answer;
        answer.accepted = true;
        answer.paths.push_back(dialog.GetPath().utf8_string());
        return answer;
    }
    long style = 0;
    switch (request.kind) {
    case platform::FileDialogKind::Open:
        style = wxFD_OPEN | (request.mustExist ? wxFD_FILE_MUST_EXIST : 0);
        break;
    case platform::FileDialogKind::OpenMultiple:
        style = wxFD_OPEN | wxFD_MULTIPLE | (request.mustExist ? wxFD_FILE_MUST_EXIST : 0);
        break;
    case platform::FileDialogKind::Save:
    // Folder has already returned above and does not get here.
    case platform::FileDialogKind::Folder:
        style = wxFD_SAVE | (request.confirmOverwrite ? wxFD_OVERWRITE_PROMPT : 0);
        break;
    }
    const wxString filter = request.filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                                   : wxString::FromUTF8(request.filter);
    wxFileDialog dialog(parent, wxString::FromUTF8(request.title), wxString::FromUTF8(request.folder),
                        wxString::FromUTF8(request.fileName), filter, style);
    dialog.SetFilterIndex(request.filterIndex);
    if (dialog.ShowModal() != wxID_OK)
        return answer;
    answer.accepted = true;
    answer.filterIndex = dialog.GetFilterIndex();
    wxArrayString paths;
    // GetPath serves a single choice; a dialog opened with wxFD_MULTIPLE has to be read with
    // GetPaths.
    if (style & wxFD_MULTIPLE)
        dialog.GetPaths(paths);
    else
        paths.Add(dialog.GetPath());
    for (const wxString& path : paths)
        answer.paths.push_back(path.utf8_string());
    return answer;
}

} // namespace vantorel::guikit
