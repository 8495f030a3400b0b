// The editor's Attachments page: the working copy's attached files and
// links in one list, the buttons that add and remove them, opening an entry
// through the desktop and saving them all into a folder (links as Internet
// shortcut files).
//
// Names and links come from other people's packages: every file written
// takes its name from EditorAttachments.h, which keeps it inside the chosen
// or temporary folder, and a link that is no web or mail address opens only
// after the user saw the whole text and agreed.
#include "markuptools/editor/EditorAttachments.h"
#include "guikit/DefaultButton.h"
#include "markuptools/editor/PinloreEditor.h"

#include "guikit/MessageBoxes.h"
#include "guikit/WxText.h"
#include "libacro/DesktopOpen.h"
#include "libacro/WindowHelpers.h"
#include "toolkit/files/Path.h"
#include "toolkit/files/TempDir.h"
#include "twx/Twixie.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxException.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

namespace vantorel::markuptools {

using toolkit::String;

namespace {

// The State texts; rows are told apart by them.
constexpr const char* kAttachedState = "Attached";
// Neither State text goes through the translation macro, because isAttachmentRow compares the
// shown text with the constant.
constexpr const char* kLinkedState = "Linked";
constexpr const char* kNoteLabel = "Note";

// Column widths are in pixels and are used as they stand; the list's minimum size is multiplied by
// the screen scale.
constexpr int kStateColumnWidth = 55;
constexpr int kUrlColumnWidth = 600;
constexpr int kListMinimumSize = 150;

// Raised for every unnamed note opened, by every editor of the process, so
// that no two of them are written to the same file.
int noteCounter = 0;

// Asks through the shared modal message box and returns the button chosen. defaultButton counts
// from 0, so in a Yes and No box 1 makes No the default.
platform::BoxAnswer askOver(wxWindow* parent, const wxString& caption, const wxString& text,
                            platform::BoxButtons buttons, platform::BoxIcon icon, int defaultButton = 0) {
    platform::MessageBoxRequest request;
    request.caption = caption.utf8_string();
    request.text = text.utf8_string();
    request.buttons = buttons;
    request.icon = icon;
    request.defaultButton = defaultButton;
    request.parent = parent;
    return libacro::runModalMessageBox(request);
}

// Null counts as no text note, so the result of resourceOf can be passed in unchecked.
bool isTextNote(const twx::TwxResource* resource) {
    return resource && twx::isNoteContentType(resource->contentType());
}

// The attachment's resource; null when the markup store lacks it.
twx::TwxResource* resourceOf(twx::TwxAttachment& attachment) {
    try {
        return attachment.getResource();
    } catch (const twx::TwxException&) {
        return nullptr;
    }
}

// The attachment's place in its markup's list, counted from 1: it numbers
// the files of attachments without a usable name.
unsigned positionOf(const twx::Twixie& markup, const twx::TwxAttachment* attachment) {
    // indexOf counts from 0, so the first attachment gets 1 and, without a usable name, becomes
    // "attachment-1".
    return unsigned(markup.attachments().indexOf(attachment) + 1);
}

} // namespace

// Builds the list and its buttons once; the rows come later from fillAttachmentsPage. The controls
// are children of the panel and the panel is a child of the notebook, so wxWidgets destroys them
// with their parents and the stored pointers own nothing.
wxPanel* PinloreEditor::buildAttachmentsPage(wxNotebook* book) {
    auto* panel = new wxPanel(book, editor_id::kAttachmentsPanel);
    auto* column = new wxBoxSizer(wxVERTICAL);

    attachmentList_ = new wxListCtrl(panel, editor_id::kAttachmentList, wxDefaultPosition, wxDefaultSize,
                                     wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxBORDER_SUNKEN);
    // At a screen scale of 1.5 the list gets a minimum of 225 by 225 pixels.
    const int minimum = int(kListMinimumSize * libacro::screenScaleX());
    attachmentList_->SetMinSize(wxSize(minimum, minimum));
    attachmentList_->InsertColumn(0, _("State"), wxLIST_FORMAT_LEFT, kStateColumnWidth);
    attachmentList_->InsertColumn(1, _("URL"), wxLIST_FORMAT_LEFT, kUrlColumnWidth);
    column->Add(attachmentList_, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    attachButton_ = new wxButton(panel, editor_id::kAttachButton, _("Attach"));
    linkButton_ = new wxButton(panel, editor_id::kLinkButton, _("Link"));
    removeButton_ = new wxButton(panel, editor_id::kRemoveButton, _("Remove"));
    saveAllButton_ = new wxButton(panel, editor_id::kSaveAllButton, _("Save All..."));
    for (wxButton* button : {attachButton_, linkButton_, removeButton_, saveAllButton_})
        buttons->Add(button, 0, wxLEFT, 2);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    // An empty list has nothing to save. Filling the page or adding a row enables the button, and
    // removing the last row disables it again.
    saveAllButton_->Disable();
    panel->SetSizer(column);

    attachButton_->Bind(wxEVT_BUTTON, &PinloreEditor::OnAttachButtonClick, this);
    linkButton_->Bind(wxEVT_BUTTON, &PinloreEditor::OnLinkButtonClick, this);
    removeButton_->Bind(wxEVT_BUTTON, &PinloreEditor::OnRemoveButtonClick, this);
    saveAllButton_->Bind(wxEVT_BUTTON, &PinloreEditor::OnSaveAllButtonClick, this);
    attachmentList_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &PinloreEditor::OnItemActivated, this);
    return panel;
}

// Rebuilds the rows from the working copy, attachments first and links after them, each in the
// markup's own order. Without a working copy the old rows stay as they are.
void PinloreEditor::fillAttachmentsPage() {
    if (!workingCopy_)
        return;
    // The rows go before the link texts, because each link row holds a bare pointer to a string
    // that linkTexts_ owns.
    attachmentList_->DeleteAllItems();
    linkTexts_.clear();
    long next = 0;
    for (twx::TwxAttachment* attachment : workingCopy_->attachments())
        addAttachmentRow(attachment, next++);
    for (const String* link : workingCopy_->links())
        addLinkRow(next++, *link);
    attachmentList_->Refresh();
    // By now next equals the number of rows, so two attachments and one link leave it at 3.
    saveAllButton_->Enable(next > 0);
}

// Only the shown label becomes "Note" for an unnamed text note. The attachment's own name stays
// empty, and openAttachment and Save All rely on that to recognise such a note.
void PinloreEditor::addAttachmentRow(twx::TwxAttachment* attachment, long index) {
    String label = attachment->name;
    if (label.isEmpty() && isTextNote(resourceOf(*attachment)))
        label = kNoteLabel;
    const long row = attachmentList_->InsertItem(index, kAttachedState);
    attachmentList_->SetItem(row, 1, guikit::wxFromString(label));
    // The row keeps the attachment's address without owning it, so a row must not outlive its
    // attachment.
    attachmentList_->SetItemPtrData(row, wxUIntPtr(attachment));
}

void PinloreEditor::addLinkRow(long index, const String& text) {
    // Each text is allocated on its own, so its address stays valid when the vector grows or loses
    // other entries. The row's item data depends on that address.
    linkTexts_.push_back(std::make_unique<String>(text));
    const long row = attachmentList_->InsertItem(index, kLinkedState);
    attachmentList_->SetItem(row, 1, guikit::wxFromString(text));
    attachmentList_->SetItemPtrData(row, wxUIntPtr(linkTexts_.back().get()));
}

long PinloreEditor::firstSelectedRow() const {
    return attachmentList_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// A new row takes the place of the selected one and pushes it down. With row 2 selected the answer
// is 2; with nothing selected in a list of five rows it is 5, the end.
long PinloreEditor::insertionIndex() const {
    const long selected = firstSelectedRow();
    return selected >= 0 ? selected : attachmentList_->GetItemCount();
}

// This answer decides whether the row's item data is cast to an attachment or to a String, so the
// text compared here must be exactly the one addAttachmentRow stores.
bool PinloreEditor::isAttachmentRow(long row) const {
    return attachmentList_->GetItemText(row, 0) == kAttachedState;
}

void PinloreEditor::OnLinkButtonClick(wxCommandEvent&) {
    if (!workingCopy_)
        return;
    // The position is taken before the dialog opens, so the row goes where the selection was when
    // the button was pressed.
    const long index = insertionIndex();
    wxTextEntryDialog dialog(this, _("Enter the URL to link to"), _("Add Link"), "http://",
                             wxOK | wxCANCEL | wxCENTRE);
    if (wxWindow* ok = dialog.FindWindow(wxID_OK))
        ok->SetLabel(_("OK"));
    if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL))
        cancel->SetLabel(_("Cancel"));
    guikit::useDefaultButton(dialog, wxID_OK);
    dialog.Centre();
    if (libacro::runModalDialog(&dialog) != wxID_OK)
        return;
    const String text(dialog.GetValue().utf8_string());
    if (text.isEmpty())
        return;
    // The row appears at the selection, while fillAttachmentsPage lists links after the
    // attachments in the markup's order, so the row may move at the next refill.
    addLinkRow(index, text);
    twx::appendText(workingCopy_->links(), text);
    saveAllButton_->Enable();
    setModified(editable_);
}

void PinloreEditor::OnAttachButtonClick(wxCommandEvent&) {
    if (!workingCopy_)
        return;
    const long index = insertionIndex();
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = _("Choose a file.").utf8_string();
    request.parent = this;
    const platform::FileDialogAnswer answer = libacro::runModalFileDialog(request);
    if (!answer.accepted || answer.paths.empty())
        return;
    const String chosenPath(answer.paths.front());
    if (twx::TwxAttachment* attachment = addResourceFromFile(chosenPath)) {
        // The name has to be set before the row is added, because addAttachmentRow takes its label
        // from it. The resource itself is stored under an id, so this is where the user's file
        // name survives.
        attachment->name = toolkit::Path(chosenPath).fileName();
        addAttachmentRow(attachment, index);
        setModified(editable_);
        saveAllButton_->Enable();
        return;
    }
    askOver(this, _("Problem adding attachment"),
            _("The application is unable to add the attachment. Please try again."), platform::BoxButtons::Ok,
            platform::BoxIcon::Error);
}

// Loads the file into memory, hands it to the markup's store and returns a new attachment that
// refers to it, or null when there is no store, the file did not load or the store refused it. The
// caller must have checked workingCopy_, which is used here without a test.
twx::TwxAttachment* PinloreEditor::addResourceFromFile(const String& path) {
    twx::TwxStore* store = markupStore();
    auto resource = std::make_unique<twx::MemFileTwxResource>(path);
    if (!store || !resource->isLoaded())
        return nullptr;
    // The archive keys the resource by its own id, so that two files of one
    // name never meet; the extension keeps the kind of file.
    const String location = resource->id().toText() + "." + toolkit::Path(path).extension();
    // The resource's name and the attachment's reference must be the same text, since the
    // reference is what finds the resource again. A file "plan.pdf" is stored as its id followed
    // by ".pdf".
    resource->setName(location);
    // On refusal the unique_ptr still owns the resource and frees it on return.
    if (!store->addResource(resource.get()))
        return nullptr;
    resource.release();  // the store's archive owns it now
    return workingCopy_->addAttachment(twx::TwxRef(location, String()));
}

void PinloreEditor::OnRemoveButtonClick(wxCommandEvent&) {
    const long row = firstSelectedRow();
    if (row >= 0)
        removeRow(row);
}

// Takes the entry out of the working copy first, then the row, then the string behind a link row.
// The item data is read at the start because it is gone once the row is deleted.
void PinloreEditor::removeRow(long row) {
    if (!workingCopy_)
        return;
    const wxUIntPtr data = attachmentList_->GetItemData(row);
    if (isAttachmentRow(row)) {
        // The resource stays in the store: other markups may refer to it.
        workingCopy_->attachments().remove(reinterpret_cast<twx::TwxAttachment*>(data));
    } else {
        // This refers to the string owned by linkTexts_, so the entry there may be erased only
        // after the comparison below.
        const String& text = *reinterpret_cast<const String*>(data);
        // The row's string is a copy, so the markup's link is found by its text. Of two equal
        // links the first is removed, which leaves the same texts whichever row was meant.
        for (String* link : workingCopy_->links())
            if (link->compare(text) == 0) {
                // The loop must end here, because the list it walks has just changed.
                workingCopy_->links().remove(link);
                break;
            }
    }
    attachmentList_->DeleteItem(row);
    // The comparison is by address and not by text, so another row with an equal link keeps its
    // own string. An attachment row matches nothing here.
    for (auto it = linkTexts_.begin(); it != linkTexts_.end(); ++it)
        if (wxUIntPtr(it->get()) == data) {
            linkTexts_.erase(it);
            break;
        }
    if (attachmentList_->GetItemCount() == 0)
        saveAllButton_->Disable();
    setModified(editable_);
}

void PinloreEditor::OnItemActivated(wxListEvent& event) {
    // The list allows a single selection, so the first selected row is the only one.
    const long row = firstSelectedRow();
    if (row >= 0 && workingCopy_) {
        if (isAttachmentRow(row))
            openAttachment(row);
        else
            openLink(*reinterpret_cast<const String*>(attachmentList_->GetItemData(row)));
    }
    event.Skip();
}

// Writes the attachment into the temporary folder and opens that copy. The folder path is joined
// to the name without a separator, so it has to end with one.
void PinloreEditor::openAttachment(long row) {
    auto* attachment = reinterpret_cast<twx::TwxAttachment*>(attachmentList_->GetItemData(row));
    twx::TwxResource* resource = resourceOf(*attachment);
    const String& folder = tempFolder_->path();
    String file;
    if (isTextNote(resource) && attachment->name.isEmpty()) {
        // The counter gives PinloreNote-0.txt, then PinloreNote-1.txt, and so on, whichever markup
        // the note belongs to. Save All numbers by position instead, starting from 1.
        file = String::format("%sPinloreNote-%d.txt", folder.c_str(), noteCounter++);
        resource->saveTo(file);
    } else {
        // A text note named "remarks" becomes "remarks.txt"; another attachment without an
        // extension borrows the one of its stored location, which addResourceFromFile took from
        // the original file.
        file = folder + openedAttachmentFileName(attachment->name, positionOf(*workingCopy_, attachment),
                                                 isTextNote(resource), attachment->ref.location());
        // A missing resource and a failed write lead to the same question. Whatever the answer,
        // there is no file to open, so the method returns.
        if (!resource || !resource->saveTo(file)) {
            if (askOver(this, _("File not found"),
                        _("The attached file cannot be found. Do you want to remove this reference to it?"),
                        platform::BoxButtons::YesNo, platform::BoxIcon::Question) == platform::BoxAnswer::Yes)
                removeRow(row);
            return;
        }
    }
    openThroughDesktop(file);
}

void PinloreEditor::openLink(const String& link) {
    // A link from someone's package may name a program or file on this
    // computer: only web and mail addresses open unasked.
    if (!opensWithoutQuestion(link) &&
        askOver(this, _("Open Link"),
                wxString::Format(_("This link is not a web or mail address and may open a program or file on "
                                   "this computer:\n\n%s\n\nDo you want to open it?"),
                                 guikit::wxFromString(link)),
                platform::BoxButtons::YesNo, platform::BoxIcon::Warning, 1) != platform::BoxAnswer::Yes)
        return;
    openThroughDesktop(link);
}

void PinloreEditor::openThroughDesktop(const String& target) {
    // The texts are made here: a failure the desktop learns later is shown
    // once this editor may be gone, in a box of its own.
    const std::string path = target.toStdString();
    const std::string caption = _("Error").utf8_string();
    const std::string text =
        _("When Adobe's Protected Mode is enabled, you may not be able to access links or open attachments.")
            .utf8_string();
    // The lambda holds copies and does not capture this, so it can still run after the editor has
    // been destroyed. The parent is passed in for the same reason.
    const auto failed = [caption, text, path](const std::string& reason, wxWindow* parent) {
        askOver(parent, wxString::FromUTF8(caption), wxString::FromUTF8(text + guikit::notOpenedLines(path, reason)),
                platform::BoxButtons::Ok, platform::BoxIcon::Error);
    };
    // A failure known at once is shown over this editor with no reason text. One reported later
    // gets a null parent, as the window may no longer exist.
    if (!libacro::openThroughDesktop(path, [failed](const std::string& reason) { failed(reason, nullptr); }))
        failed(std::string(), this);
}

void PinloreEditor::OnSaveAllButtonClick(wxCommandEvent&) {
    if (!workingCopy_ || (workingCopy_->attachments().isEmpty() && workingCopy_->links().isEmpty()))
        return;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Folder;
    request.title = _("Choose a destination directory for saving the attachments and links").utf8_string();
    request.parent = this;
    const platform::FileDialogAnswer answer = libacro::runModalFileDialog(request);
    if (!answer.accepted || answer.paths.empty())
        return;
    const String folder(answer.paths.front());
    // The folder is asked for once and serves both steps; each existing file in it is asked about
    // separately.
    saveAttachmentsInto(folder);
    saveLinksInto(folder);
}

void PinloreEditor::saveAttachmentsInto(const String& folder) {
    for (twx::TwxAttachment* attachment : workingCopy_->attachments()) {
        twx::TwxResource* resource = resourceOf(*attachment);
        if (!resource || !resource->isLoaded())
            continue;
        // The position counts skipped attachments too, so a number stays tied to its attachment:
        // if the second of three unnamed files cannot be loaded, the others are still attachment-1
        // and attachment-3.
        const String name =
            savedAttachmentFileName(attachment->name, positionOf(*workingCopy_, attachment), isTextNote(resource));
        const String path = toolkit::resolvePath(name, folder);
        // Answering No skips the save and shows no error. After a failed save the loop goes on
        // with the next attachment.
        if (confirmOverwrite(path, this, _("Save Attachment")) && !resource->saveTo(path))
            guikit::messageBox(_("There was an error saving the attachment."));
    }
}

void PinloreEditor::saveLinksInto(const String& folder) {
    for (const String* link : workingCopy_->links()) {
        // Links that differ only in replaced characters, or not at all, give the same path, so the
        // second one meets the first one's file and asks before replacing it.
        const String path = linkShortcutPath(folder, *link);
        if (confirmOverwrite(path, this, _("Save Link")))
            writeInternetShortcut(path, *link);
    }
}

} // namespace vantorel::markuptools
