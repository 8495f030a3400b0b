/*
 * Runs a peer share in two stages: choosing, where the recipients come either straight from the
 * contacts file or from a dialog, and dispatching, where the mail manager gets the finished
 * choice. The choice travels in one PeerShareChoice that is filled in place. A cancelled
 * recipients dialog ends the command, while a cancelled form selector only leaves the list of
 * extra forms empty.
 */
#include "markuptools/collaboration/PeerShareCommand.h"

#include "guikit/Dialogs.h"
#include "guikit/HostWindowGuards.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/collaboration/P2pRecipientsDialog.h"
#include "markuptools/collaboration/PeerContacts.h"
#include "markuptools/editor/FormsLibrary.h"
#include "plugin/UserPreferences.h"

#include <wx/intl.h>

namespace vantorel::markuptools {

using toolkit::String;
using toolkit::StringVec;

namespace {

// The library forms the front document does not use yet, in library order.
bool shareUnusedLibraryForms(String& error, StringVec& unused) {
    StringVec library;
    StringVec used;
    if (!twx::addLocalFormsToList(library, error) || !twx::collectDocumentFormNames(error, used))
        return false;
    // A negative find() means the name is absent. With A, B, C in the library and B used, unused
    // becomes A, C.
    for (uint32_t i = 0; i < library.count(); ++i)
        if (used.find(library[i]) < 0)
            unused.add(library[i]);
    return true;
}

} // namespace

bool choosePeerShare(PeerShareChoice& choice) {
    ContactsList contacts = ContactsList::forPreferences();
    readContactsFile(contacts);
    bool ask = plugin::UserPreferences::additionalRecipientComments().value();
    if (!ask) {
        const StringVec groups = contactGroupNames(contacts);
        // Only a single group leaves no doubt about who is meant; with none, or with two, the
        // dialog asks although the preference is off.
        if (groups.count() == 1) {
            choice.groups = recipientsForGroups(contacts, groups);
            choice.comment = String();
        } else {
            ask = true;
        }
    }
    if (ask && chooseRecipients(contacts, choice.groups, choice.comment) != wxID_OK)
        return false;
    // Cleared first because chooseAdditionalForms appends: a choice used before would otherwise
    // carry its old forms into this share.
    choice.additionalForms.clear();
    if (plugin::UserPreferences::p2pExportPromptForAdditionalForms().value()) {
        String error;
        chooseAdditionalForms(error, choice.additionalForms);
    }
    return true;
}

bool chooseAdditionalForms(String& error, StringVec& forms) {
    StringVec unused;
    if (!shareUnusedLibraryForms(error, unused))
        return false;
    wxArrayString choices;
    // Added in the order of unused, so that a selector index is also an index into unused.
    for (uint32_t i = 0; i < unused.count(); ++i)
        choices.Add(wxString::FromUTF8(unused[i].c_str()));
    // Declared before the dialog, so it is destroyed after it: the dialog's parent wrapper must
    // outlive the dialog.
    const guikit::DisabledHostWindow owner(libacro::hostWindowForDoc(host::avAppGetActiveDoc()));
    guikit::MultiChoiceDialog selector(guikit::translatedText("Select Additional Forms"),
                                       guikit::translatedText("Form Selector"), owner.wrapper(), choices);
    selector.SetSelections(wxArrayInt());
    if (libacro::runModalDialog(&selector) != wxID_OK)
        return false;
    // If A and C were offered and index 1 comes back, C is added. The range test keeps a stray
    // index from reading past the list.
    for (const int index : selector.GetSelections())
        if (index >= 0 && size_t(index) < choices.size())
            forms.add(unused[uint32_t(index)]);
    return true;
}

void shareWithPeers(EMailManager& manager) {
    PeerShareChoice choice;
    if (!choosePeerShare(choice))
        return;
    manager.dispatchByTransport(choice.groups, choice.comment, choice.additionalForms);
}

} // namespace vantorel::markuptools
