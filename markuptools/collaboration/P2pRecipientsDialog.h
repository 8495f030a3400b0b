#pragma once
// "Peer-to-peer Recipients": the modal dialog of the share command, in
// which the user picks groups of the contacts file, types further
// addresses and a comment; and chooseRecipients, which runs it and turns
// the answers into the share's recipients.
//
// Additional addresses are split at blanks, commas, semicolons, tabs and
// line breaks, and empty pieces are dropped (splitRecipientList): an
// address typed on a line of its own, or after ", ", is one address, never
// one with a line break inside or an empty one that would fail its whole
// mail.
//
// OK with no recipient (no chosen group with a contact, no typed address)
// is refused: a box asks for one and the dialog stays open, so a share
// never goes to nobody.
//
// Ownership: the dialog keeps a pointer to the contacts list, which the
// caller keeps alive while the dialog lives. Thread: the host's
// user-interface thread, with wx running.

#include "markuptools/collaboration/EMailManager.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"

#include <wx/dialog.h>

#include <vector>

class wxListBox;
class wxTextCtrl;
class wxCommandEvent;
class wxInitDialogEvent;

namespace vantorel::markuptools {

struct ContactsList;

class P2pRecipientsDialog : public wxDialog {
public:
    // Builds the resizable dialog: "Groups" (a multiple-selection list),
    // "Additional Recipients" and "Comments" (multi-line texts), OK and
    // Cancel. The groups are listed when the dialog is initialised.
    P2pRecipientsDialog(wxWindow* parent, const ContactsList* contacts);
    ~P2pRecipientsDialog() override;

    // Lists the contacts' group names in their order, none selected.
    void OnInitDialog(wxInitDialogEvent& event);
    // Ends the run with wxID_OK when the answers name a recipient (see
    // hasRecipients); otherwise says so in a box and stays open.
    void OnOk(wxCommandEvent& event);
    // Whether a chosen group holds a contact or a typed address remains
    // after splitting.
    bool hasRecipients() const;

    // The texts of the selected groups, in list order.
    toolkit::StringVec selectedGroups() const;
    // The text of "Additional Recipients".
    wxString additionalRecipients() const;
    // The text of "Comments".
    toolkit::String comments() const;

    wxListBox* groupList() const { return groups_; }
    wxTextCtrl* additionalText() const { return additional_; }
    wxTextCtrl* commentText() const { return comments_; }

private:
    const ContactsList* contacts_;
    wxListBox* groups_ = nullptr;
    wxTextCtrl* additional_ = nullptr;
    wxTextCtrl* comments_ = nullptr;
};

// The address texts of the additional-recipients text, in order, split at
// blanks, commas, semicolons, tabs, carriage returns and line feeds; empty
// pieces are dropped.
std::vector<toolkit::String> splitRecipientList(const wxString& text);

// Shows the dialog modally over the hidden parent frame. On OK, groups gets
// the recipients of the chosen groups followed by each additional address
// (display name and address both the address, in the list of its
// transport) and comment the text of "Comments"; on Cancel neither changes.
// Returns the dialog's result (wxID_OK, wxID_CANCEL).
int chooseRecipients(const ContactsList& contacts, RecipientGroups& groups, toolkit::String& comment);

} // namespace vantorel::markuptools
