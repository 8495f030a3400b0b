/*
 * Builds dialogs from translated texts, each constructor ending by handing its OK button to
 * useDefaultButton. The About box puts its picture, text and button in one column, and goes on
 * without the picture when loading returns null. Its controls are children of the dialog, which
 * deletes them.
 */
#include "guikit/Dialogs.h"

#include "guikit/DefaultButton.h"

#include <wx/button.h>
#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>

namespace vantorel::guikit {

namespace {

// wx's own ids of the OK and Cancel buttons.
constexpr int kOkButtonId = wxID_OK;
constexpr int kCancelButtonId = wxID_CANCEL;

wxString aboutText(const wxString& productName, const wxString& version, const wxDateTime& buildDate,
                   const wxString& extraText) {
    // The registered sign is built from its code point, so it does not depend on how the source's
    // bytes are read.
    wxString text = "Vantorel " + productName + wxString(wxUniChar(0x00AE)) + " " + version;
    // wxDateTime::Format asserts on an invalid date, so the check has to come first.
    if (buildDate.IsValid())
        text += " " + buildDate.Format(wxGetTranslation("%B %d %Y"), wxDateTime::Local);
    text += "\n\n" + wxGetTranslation("Vantorel Mapping\nwww.vantorel.example");
    text += "\n\n" + wxGetTranslation("Telephone: +1 555 0100\nFax: +1 555 0101");
    text += "\n\n" + wxString::Format(wxGetTranslation("Copyright %d Vantorel Mapping. All rights reserved."),
                                      wxDateTime::GetCurrentYear());
    return text + extraText;
}

void relabel(wxWindow* dialog, int id, const wxString& label) {
    if (auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(id)))
        button->SetLabel(label);
}

} // namespace

wxStaticBitmap* loadStaticBitmap(const wxString& path, wxWindow* parent) {
    wxFileSystem files;
    // Seekable, because finding the image's format reads the start of the stream and then goes
    // back to it.
    std::unique_ptr<wxFSFile> file(files.OpenFile(path, wxFS_READ | wxFS_SEEKABLE));
    if (!file || !file->GetStream())
        return nullptr;
    // A file that holds no picture gives no control (a bitmap made from an
    // empty image is not usable), and no log message either: wx's log
    // target in a GUI program is a modal box, which would stop the host.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(*file->GetStream(), wxBITMAP_TYPE_ANY) || !image.IsOk())
        return nullptr;
    return new wxStaticBitmap(parent, wxID_ANY, wxBitmap(image), wxDefaultPosition, wxDefaultSize, 0);
}

AboutDialog::AboutDialog(const wxString& productName, wxWindow* parent, const wxString& version,
                         const wxDateTime& buildDate, const wxString& imagePath, const wxString& extraText)
    : wxDialog(parent, wxID_ANY,
               wxString::Format("%s %s", wxGetTranslation("About"), "Vantorel " + productName),
               wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    auto* sizer = new wxFlexGridSizer(1);
    if (wxStaticBitmap* picture = loadStaticBitmap(imagePath, this))
        sizer->Add(picture, 0, wxALL | wxALIGN_CENTER, 5);
    sizer->Add(new wxStaticText(this, wxID_ANY, aboutText(productName, version, buildDate, extraText)), 0,
               wxALL | wxALIGN_CENTER, 5);
    sizer->Add(new wxButton(this, kOkButtonId, wxGetTranslation("OK")), 0, wxALL | wxALIGN_CENTER, 5);
    SetSizer(sizer);
    sizer->Fit(this);
    // Fit has sized the dialog to its contents; the hints also make that its smallest size.
    sizer->SetSizeHints(this);
    // This looks the button up by id, so it must come after the button is made; with no such
    // button nothing would be bound.
    useDefaultButton(*this, kOkButtonId);
}

AboutDialog::~AboutDialog() = default;

MultiChoiceDialog::MultiChoiceDialog(const wxString& message, const wxString& caption, wxWindow* parent,
                                     const wxArrayString& choices, const wxPoint& pos)
    : wxMultiChoiceDialog(parent, message, caption, choices, wxCHOICEDLG_STYLE, pos) {
    // The base constructor has already made the buttons, so they are only relabelled here.
    relabel(this, kOkButtonId, wxGetTranslation("OK"));
    relabel(this, kCancelButtonId, wxGetTranslation("Cancel"));
    // Return answers OK also from the list of choices.
    useDefaultButton(*this, kOkButtonId);
}

MultiChoiceDialog::~MultiChoiceDialog() = default;

void restoreCursor() {
    wxSetCursor(wxNullCursor);
}

} // namespace vantorel::guikit
