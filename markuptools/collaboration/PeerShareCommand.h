#pragma once
// The peer-to-peer share command: the user picks recipients from the
// contacts file (P2PExportContactsPath, see PeerContacts.h), further
// addresses, a comment and, when P2PExportPromptForAdditionalForms is on,
// library forms to add; the mail manager then sends the current page's
// markups to them (EMailManager::dispatchByTransport).
//
// When AdditionalRecipientComments is off and the contacts name exactly one
// group, the command asks nothing: that group's contacts receive the share
// without a comment. Otherwise the recipients dialog asks, and its Cancel
// ends the command with nothing sent.
//
// Thread: the host's user-interface thread, with wx running for the
// dialogs. Boxes and dialogs go through libacro::runModalDialog and the
// dialog seam, so tests and scripts answer them.

#include "markuptools/collaboration/EMailManager.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"

namespace vantorel::markuptools {

// What the user chose for one share.
struct PeerShareChoice {
    RecipientGroups groups;
    toolkit::String comment;
    toolkit::StringVec additionalForms;
};

// Reads the contacts and asks as the file comment says. False when the user
// cancelled the recipients dialog (choice then unspecified).
bool choosePeerShare(PeerShareChoice& choice);

// The library forms (FormsList) that the front document's markups do not
// use, offered in the "Form Selector"; on OK the selected ones are appended
// to forms and the result is true. False without showing anything when the
// library or the document's forms cannot be read (error says why), and
// false on Cancel. The front document's window is disabled while it runs.
bool chooseAdditionalForms(toolkit::String& error, toolkit::StringVec& forms);

// The command: choosePeerShare, then the manager dispatches the share.
// Throws what EMailManager::dispatchByTransport throws.
void shareWithPeers(EMailManager& manager);

} // namespace vantorel::markuptools
