/*
 * Asks for the recipients of a share and turns the answers into recipient lists keyed by
 * transport. chooseRecipients keeps the dialog on its stack: the init event fills the group list
 * from the contacts, and OK ends the run only if hasRecipients finds someone. The answers are then
 * read straight from the controls, so this must happen while the dialog is in scope. The OK check
 * and the final collection both use splitRecipientList and recipientsForGroups, so they agree on
 * who counts as a recipient.
 */
#include "markuptools/collaboration/P2pRecipientsDialog.h"

#include "guikit/DefaultButton.h"
#include "guikit/MessageBoxes.h"
#include "guikit/WxText.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/collaboration/PeerContacts.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

namespace vantorel::markuptools {

using toolkit::String;

namespace {

// Control ids, taken from wx once when the plug-in loads.
const wxWindowID kP2pGroupsId = wxNewId();
const wxWindowID kP2pAdditionalId = wxNewId();
const wxWindowID kP2pCommentsId = wxNewId();

// Every box, and every control inside one, shares the height and width.
constexpr int kP2pBoxFlags = wxEXPAND | wxALL;
constexpr int kP2pBorder = 4;

// The separators of typed addresses: what people put between them,
// including the line breaks of the multi-line box.
const char* const kP2pAddressSeparators = " ,;\t\r\n";

const char* const kNoRecipientText =
    "Choose at least one group or type at least one address under \"Additional Recipients\" to share with.";

// Converts to UTF-8, the encoding OnInitDialog decodes group names from, so a selected name
// matches its record again in the byte-for-byte comparison.
String p2pString(const wxString& text) { return String(text.utf8_string()); }

// A static box titled with the translated label holding the control the
// maker builds on it.
template <class Make>
auto p2pAddBox(wxWindow* dialog, wxSizer* top, const char* label, Make make) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, dialog, guikit::translatedText(label));
    // The control becomes a child of the static box, not of the dialog, as wx asks for controls
    // laid out inside one. Parents delete their children, so nothing here is freed by hand.
    auto* control = make(box->GetStaticBox());
    box->Add(control, 1, kP2pBoxFlags, kP2pBorder);
    // Proportion 1 gives the boxes equal shares of the height gained when the dialog is enlarged.
    top->Add(box, 1, kP2pBoxFlags, kP2pBorder);
    return control;
}

void p2pRelabel(wxWindow* dialog, wxWindowID id, const char* label) {
    // A missing window, or one that is not a wxButton, gives null here and is left alone.
    if (auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(id)))
        button->SetLabel(guikit::translatedText(label));
}

} // namespace

P2pRecipientsDialog::P2pRecipientsDialog(wxWindow* parent, const ContactsList* contacts)
    : wxDialog(parent, wxID_ANY, guikit::translatedText("Peer-to-peer Recipients"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      contacts_(contacts) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    groups_ = p2pAddBox(this, top, "Groups", [](wxWindow* box) {
        return new wxListBox(box, kP2pGroupsId, wxDefaultPosition, wxSize(240, 80), 0, nullptr,
                             wxLB_EXTENDED | wxLB_HSCROLL);
    });
    additional_ = p2pAddBox(this, top, "Additional Recipients", [](wxWindow* box) {
        return new wxTextCtrl(box, kP2pAdditionalId, wxEmptyString, wxDefaultPosition, wxSize(240, 40),
                              wxTE_MULTILINE);
    });
    comments_ = p2pAddBox(this, top, "Comments", [](wxWindow* box) {
        return new wxTextCtrl(box, kP2pCommentsId, wxEmptyString, wxDefaultPosition, wxSize(240, 80),
                              wxTE_MULTILINE);
    });
    if (wxSizer* buttons = CreateSeparatedButtonSizer(wxOK | wxCANCEL))
        top->Add(buttons, 0, kP2pBoxFlags, kP2pBorder);
    // Relabelling finds the buttons by id among the dialog's children, so it has to follow their
    // creation above.
    p2pRelabel(this, wxID_OK, "OK");
    p2pRelabel(this, wxID_CANCEL, "Cancel");
    // Return answers OK from the group list; the two text boxes keep it
    // for their new lines.
    guikit::useDefaultButton(*this, wxID_OK);
    SetSizer(top);
    top->SetSizeHints(this);
    Bind(wxEVT_INIT_DIALOG, &P2pRecipientsDialog::OnInitDialog, this);
    // A handler bound here runs before wxDialog's own for the same button, so OnOk decides: with
    // Skip the click goes on and closes the dialog, without it the dialog stays.
    Bind(wxEVT_BUTTON, &P2pRecipientsDialog::OnOk, this, wxID_OK);
}

P2pRecipientsDialog::~P2pRecipientsDialog() = default;

void P2pRecipientsDialog::OnInitDialog(wxInitDialogEvent& event) {
    // Clearing first keeps a repeated init event from listing the names twice.
    groups_->Clear();
    if (contacts_) {
        const toolkit::StringVec names = contactGroupNames(*contacts_);
        for (uint32_t i = 0; i < names.count(); ++i)
            groups_->Append(wxString::FromUTF8(names[i].c_str()));
    }
    // Skip lets wx's default initialisation run as well.
    event.Skip();
}

bool P2pRecipientsDialog::hasRecipients() const {
    if (!splitRecipientList(additionalRecipients()).empty())
        return true;
    if (!contacts_)
        return false;
    // A selected group is not enough by itself: the lookup must yield a contact.
    const RecipientGroups chosen = recipientsForGroups(*contacts_, selectedGroups());
    for (const auto& group : chosen)
        if (!group.second.empty())
            return true;
    return false;
}

void P2pRecipientsDialog::OnOk(wxCommandEvent& event) {
    if (hasRecipients()) {
        event.Skip();  // wx's own OK ends the run
        return;
    }
    // A share to nobody would hand the desktop a mail without an address:
    // the person is asked for one and the dialog stays.
    platform::MessageBoxRequest request;
    request.caption = guikit::productTitle().utf8_string();
    request.text = guikit::translatedUtf8(kNoRecipientText);
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Information;
    request.parent = this;
    libacro::runModalMessageBox(request);
}

toolkit::StringVec P2pRecipientsDialog::selectedGroups() const {
    toolkit::StringVec chosen;
    for (unsigned i = 0; i < groups_->GetCount(); ++i)
        if (groups_->IsSelected(int(i)))
            chosen.add(p2pString(groups_->GetString(i)));
    return chosen;
}

wxString P2pRecipientsDialog::additionalRecipients() const { return additional_->GetValue(); }

String P2pRecipientsDialog::comments() const { return comments_ ? p2pString(comments_->GetValue()) : String(); }

std::vector<String> splitRecipientList(const wxString& text) {
    std::vector<String> addresses;
    // In this mode a run of separators counts as one, so "a, b;;c" gives "a", "b" and "c", and
    // text made only of separators gives nothing.
    wxStringTokenizer tokens(text, kP2pAddressSeparators, wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        const wxString token = tokens.GetNextToken();
        if (!token.empty())
            addresses.push_back(p2pString(token));
    }
    return addresses;
}

int chooseRecipients(const ContactsList& contacts, RecipientGroups& groups, String& comment) {
    P2pRecipientsDialog dialog(libacro::createHiddenParentFrame(), &contacts);
    const int result = libacro::runModalDialog(&dialog);
    if (result != wxID_OK)
        return result;
    // Assignment discards whatever the caller's map held; the typed addresses are then added to
    // it.
    groups = recipientsForGroups(contacts, dialog.selectedGroups());
    for (const String& text : splitRecipientList(dialog.additionalRecipients())) {
        const TransportAddress split = splitTransport(text);
        groups[split.transport].push_back(webkit::Recipient(split.address, split.address));
    }
    comment = dialog.comments();
    return result;
}

} // namespace vantorel::markuptools
