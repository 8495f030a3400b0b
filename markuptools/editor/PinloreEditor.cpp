/*
 * Shows and edits the markup behind a PDF annotation in a floating window, one per document, found
 * again through the document's properties. A click on a markup annotation creates or reuses that
 * editor, which loads a clone of the stored markup as its working copy and fills its pages from
 * it. Applying copies the working copy back into the store and writes subject, notes and date into
 * the annotation. The modified flag steers this: a load with edits pending asks the user first,
 * and applying without edits only reloads. closeEditor takes the editor apart and has to run while
 * the document still exists.
 */
#include "markuptools/editor/PinloreEditor.h"

#include "guikit/CloseControls.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Cos.h"
#include "host/Error.h"
#include "host/Notify.h"
#include "libacro/AVDocManager.h"
#include "libacro/Annotations.h"
#include "libacro/HostLookups.h"
#include "libacro/ViewNavigation.h"
#include "libacro/WindowHelpers.h"
#include "libacro/WindowPlacement.h"
#include "markuptools/editor/HtmlWindow.h"
#include "markuptools/filter/PinloreFilter.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "platform/UserIdentity.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/Events.h"
#include "plugin/UserPreferences.h"
#include "plugin/menus/ParentWindow.h"
#include "plugin/notification/PluginNotifications.h"
#include "toolkit/files/TempDir.h"
#include "toolkit/logging/Logger.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"
#include "twx/TwxTime.h"
#include "twx/TwxUuid.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <ctime>
#include <exception>
#include <string>

namespace vantorel::markuptools {

namespace {

using toolkit::String;

// The Windows user name of a revision is at most this long.
constexpr std::size_t kMaxUserName = 256;
// Half the length of each stroke of the highlight cross, in device units.
constexpr int kHighlightArm = 20;

void logFailure(const char* what, const std::exception& e) {
    toolkit::Logger::root()->error(String(what) + String(": ") + String(e.what()), String("PinloreEditor"),
                                   __LINE__);
}

// The editor kept under "__gme_key" of the document; null without one.
PinloreEditor* editorOf(acrokit::PdflGeoDoc* geoDoc) {
    // attachToDocument stores a PinloreEditor pointer as void*, so it has to be cast back to
    // exactly that type; a pointer to one of the base classes could have another address.
    return geoDoc ? static_cast<PinloreEditor*>(geoDoc->properties().find(String(kEditorPropertyKey))) : nullptr;
}

// Compares the root objects of both documents instead of handles. A null document or annotation
// object belongs to nothing and answers false.
bool sameCosRoot(host::CosObj annot, host::PDDoc document) {
    if (!document || host::cosIsNull(annot))
        return false;
    return host::cosCompare(host::cosDocRoot(host::cosDocOf(annot)),
                            host::cosDocRoot(host::pdDocCosDoc(document))) == 0;
}

// The host's notification of a changed annotation property, handed on.
void annotChangedProc(const host::Notification& notification, void*) {
    PinloreEditor::onAnnotDidChange(notification.annot);
}

// The plug-in the annotation-changed notification is registered for.
host::ExtensionId& hooksOwner() {
    static host::ExtensionId owner;
    return owner;
}

// Whether the id text read from an annotation names a markup: an empty
// text gives the nil id, any other text that is no identifier a verbatim one.
bool isMarkupId(const twx::TwxUuid& id) {
    return !id.isVerbatim() && !id.equals(twx::TwxUuid::nil());
}

} // namespace

// Reads the array under key as pairs, point index being the elements 2 * index and 2 * index + 1.
// For a "Rect" of [10 20 110 70], index 0 gives (10, 20) and index 1 gives (110, 70); index 2
// would need element 5 and gives nothing.
std::optional<host::FixedPoint> readAnnotPoint(int index, const char* key, host::PDAnnot annot) {
    if (index < 0 || !host::pdAnnotIsValid(annot))
        return std::nullopt;
    const host::CosObj array = host::cosDictGet(host::pdAnnotCosObj(annot), key);
    if (host::cosType(array) != host::CosType::Array)
        return std::nullopt;
    const std::size_t first = std::size_t(index) * 2;
    // Both halves of the pair have to be there, so a last element without a partner is no point:
    // in an array of five, index 2 gives nothing.
    if (first + 1 >= host::cosArrayLength(array))
        return std::nullopt;
    const host::CosObj h = host::cosArrayGet(array, first);
    const host::CosObj v = host::cosArrayGet(array, first + 1);
    // A PDF number may be stored as an integer or as a real, so both are accepted; other types are
    // turned away before their value is read.
    const auto isNumber = [](host::CosObj obj) {
        return host::cosType(obj) == host::CosType::Integer || host::cosType(obj) == host::CosType::Real;
    };
    if (!isNumber(h) || !isNumber(v))
        return std::nullopt;
    return host::FixedPoint{host::cosFixedValue(h), host::cosFixedValue(v)};
}

// wxFRAME_FLOAT_ON_PARENT keeps the editor above its parent and requires a parent that is not
// null.
PinloreEditor::PinloreEditor(wxWindow* parent, bool editable)
    : wxFrame(parent, wxID_ANY, _("Pinlore Editor"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW |
                  wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN),
      editable_(editable), tempFolder_(std::make_unique<toolkit::TempDir>()) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    auto* top = new wxBoxSizer(wxVERTICAL);
    notebook_ = new wxNotebook(this, wxID_ANY);
    notebook_->AddPage(buildGeneralPage(notebook_), _("General"));
    notebook_->AddPage(buildAttributesPage(notebook_), _("Attributes"));
    notebook_->AddPage(buildFormsPage(notebook_), _("Forms"));
    notebook_->AddPage(buildAttachmentsPage(notebook_), _("Attachments"));
    notebook_->AddPage(buildGeometryPage(notebook_), _("Geometry"));
    top->Add(notebook_, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    applyButton_ = new wxButton(this, editor_id::kApplyButton, _("Apply"));
    okButton_ = new wxButton(this, editor_id::kOkButton, _("OK"));
    cancelButton_ = new wxButton(this, editor_id::kCancelButton, _("Cancel"));
    buttons->Add(applyButton_, 0, wxALL, 2);
    buttons->Add(okButton_, 0, wxALL, 2);
    buttons->Add(cancelButton_, 0, wxALL, 2);
    top->Add(buttons, 0, wxALIGN_RIGHT);
    // A document shown in a web browser cannot take changes: only Cancel.
    applyButton_->Show(editable_);
    okButton_->Show(editable_);
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, &PinloreEditor::OnApplyButtonClick, this, editor_id::kApplyButton);
    Bind(wxEVT_BUTTON, &PinloreEditor::OnOkButtonClick, this, editor_id::kOkButton);
    Bind(wxEVT_BUTTON, &PinloreEditor::OnCancelButtonClick, this, editor_id::kCancelButton);
    Bind(wxEVT_CLOSE_WINDOW, &PinloreEditor::OnClose, this);
    // Command events travel up from the controls on the pages to this frame, where OnTextChanged
    // tells them apart by id.
    Bind(wxEVT_TEXT, &PinloreEditor::OnTextChanged, this);
    Bind(wxEVT_SIZE, &PinloreEditor::OnSize, this);
    // Mouse events do not travel up by themselves. This one arrives because
    // htmlWindow::reportClick raises its propagation level.
    Bind(wxEVT_LEFT_UP, &PinloreEditor::OnFormLeftUp, this);
    // Escape closes the editor as its close box does (a cell being edited
    // in the attribute grid takes its Escape first).
    guikit::closeOnEscape(*this);

    setEditable(editable_);
    // setModified uses the buttons without a null check, so it can be called only once they have
    // been made.
    setModified(false);
    // Attached last, so that a preference change cannot call update on a half-built window.
    plugin::UserPreferences::instance().attach(this);
}

PinloreEditor::~PinloreEditor() {
    // Undoes the attachment made in the constructor and the registration made in showEditor. The
    // document manager is not detached here but in closeEditor, so an attached editor has to be
    // deleted through that function.
    plugin::UserPreferences::instance().detach(this);
    libacro::unregisterModelessQuietly(registeredWindow_);
}

// ---- Host hooks ---------------------------------------------------------------

bool PinloreEditor::onPageViewClick(host::AVPageView view, int x, int y, std::uint32_t, int clicks, void*) {
    // Without a display there is no window to edit in: the click goes on to
    // the active tool.
    if (clicks != 1 || !wxTheApp)
        return false;
    // The host calls this function, so standard exceptions end here in the log instead of passing
    // into the host.
    try {
        const host::PDAnnot annot = host::avPageViewGetAnnotAtPoint(view, host::AVDevPoint{x, y});
        if (!host::pdAnnotIsValid(annot))
            return false;
        acrokit::PdflGeoDoc* geoDoc = libacro::geoDocForPageView(libacro::AVDocManager::instance(), view);
        if (!geoDoc)
            return false;
        PinloreEditor* editor = editorOf(geoDoc);
        // A markup annotation loads into the editor, and another kind of annotation hides it. A
        // click where there is no annotation has already returned above and leaves the editor as
        // it is.
        if (pdflkit::isMarkupAnnot(host::pdAnnotCosObj(annot))) {
            if (!editor) {
                wxWindow* parent = libacro::createAcrobatParentWindow(view);
                editor = new PinloreEditor(parent, !host::avAppInBrowser());
                // The parent window was made just for this editor, so the editor notes it and
                // closeEditor deletes it afterwards.
                editor->ownedParent_ = parent;
                editor->attachToDocument(geoDoc);
            }
            // The answer is also false when the user declines to apply pending changes; the window
            // is then hidden instead of going on showing the previous markup.
            if (editor->showAnnotation(view, annot))
                editor->showEditor();
            else
                editor->hideEditor();
        } else if (editor && editor->IsShown()) {
            editor->hideEditor();
        }
    } catch (const std::exception& e) {
        logFailure("The markup editor could not take the click", e);
    }
    // False on every path: the editor only follows the click, and the active tool still receives
    // it.
    return false;
}

void PinloreEditor::onAnnotDidChange(host::PDAnnot annot) {
    try {
        if (!host::pdAnnotIsValid(annot) || !pdflkit::isMarkupAnnot(host::pdAnnotCosObj(annot)))
            return;
        const host::AVDoc active = host::avAppGetActiveDoc();
        if (!active)
            return;
        const host::AVPageView view = host::avDocGetPageView(active);
        PinloreEditor* editor = editorOf(libacro::geoDocForPageView(libacro::AVDocManager::instance(), view));
        if (!editor)
            return;
        libacro::AnnotEventArgs args(host::avPageViewGetPage(view), annot);
        // With a null subject, update takes its annotation branch and reloads only when the
        // changed annotation is the one being edited.
        editor->update(nullptr, &args);
    } catch (const std::exception& e) {
        logFailure("The markup editor could not follow the annotation's change", e);
    }
}

void PinloreEditor::registerHostHooks(host::ExtensionId owner) {
    hooksOwner() = owner;
    host::avAppRegisterForPageViewClicks(&PinloreEditor::onPageViewClick, nullptr);
    host::notifyRegister(host::notify::AnnotChanged, owner, &annotChangedProc, nullptr);
}

// Mirrors registerHostHooks: the procedures, the owner and the null data pointer have to be the
// ones that were registered, which is why the owner was kept.
void PinloreEditor::unregisterHostHooks() {
    host::avAppUnregisterForPageViewClicks(&PinloreEditor::onPageViewClick, nullptr);
    host::notifyUnregister(host::notify::AnnotChanged, hooksOwner(), &annotChangedProc, nullptr);
    hooksOwner() = host::ExtensionId();
}

void PinloreEditor::closeEditor(PinloreEditor* editor) {
    if (!editor)
        return;
    // Detached first, so that no event of the document manager reaches the editor while it is
    // being taken apart.
    libacro::AVDocManager::instance().detach(editor);
    // The document is on its way out: closing redraws none of its views
    // (a drawing would ask the cache for the leaving document again).
    editor->geoDoc_ = nullptr;
    // The forced close runs OnClose, which hides the window and does not skip the event. The
    // default handler of wx therefore does not destroy the frame, and the delete below is the only
    // one.
    editor->Close(true);
    // Read before the editor is gone. The editor is deleted first because a wx window deletes its
    // children: deleting the parent first would delete the editor too, and then a second time
    // here.
    wxWindow* parent = editor->ownedParent_;
    delete editor;
    delete parent;
}

// ---- Life and loading ---------------------------------------------------------

void PinloreEditor::attachToDocument(acrokit::PdflGeoDoc* geoDoc) {
    // The first document stays for the editor's whole life; a later call, or one with null,
    // changes nothing.
    if (geoDoc_ || !geoDoc)
        return;
    geoDoc_ = geoDoc;
    geoDoc_->properties().put(String(kEditorPropertyKey), static_cast<void*>(this));
    libacro::AVDocManager::instance().attach(this);
}

twx::TwxStore* PinloreEditor::markupStore() const {
    if (!geoDoc_)
        return nullptr;
    // Looked up at each call instead of being kept, so callers work with the store the document
    // holds at that moment and have to expect null.
    return static_cast<twx::TwxStore*>(geoDoc_->properties().find(String(plotwise::notification::kStoreKey)));
}

bool PinloreEditor::showAnnotation(host::AVPageView view, host::PDAnnot annot) {
    if (!host::pdAnnotIsValid(annot))
        return false;
    // Without a view the active document's view is used, but only if the annotation belongs to
    // that document. Either way the view then has to lead to the editor's own document.
    if (!view) {
        const host::AVDoc active = host::avAppGetActiveDoc();
        if (!active || !sameCosRoot(host::pdAnnotCosObj(annot), host::avDocGetPDDoc(active)))
            return false;
        view = host::avDocGetPageView(active);
    }
    if (!geoDoc_ || libacro::geoDocForPageView(libacro::AVDocManager::instance(), view) != geoDoc_)
        return false;
    return loadAnnotation(annot);
}

// Makes annot the edited annotation. Pending edits of the previous one are settled first; then the
// markup is found in the store by the annotation's id, or made from the annotation's own
// properties, and cloned for the pages.
bool PinloreEditor::loadAnnotation(host::PDAnnot annot) {
    if (!geoDoc_ || !host::pdAnnotIsValid(annot) ||
        !sameCosRoot(host::pdAnnotCosObj(annot), geoDoc_->hostDocument()))
        return false;
    twx::TwxStore* store = markupStore();
    if (!store)
        return false;
    if (modified_) {
        platform::MessageBoxRequest question;
        question.caption = "Confirm";
        question.text = wxGetTranslation("Would you like to apply changes?").utf8_string();
        question.buttons = platform::BoxButtons::YesNo;
        question.icon = platform::BoxIcon::Question;
        // Any answer but Yes drops the edits and also ends this load, so the click handler hides
        // the editor; the next click on the annotation loads it without a question.
        if (libacro::runModalMessageBox(question) != platform::BoxAnswer::Yes) {
            setModified(false);
            return false;
        }
        // annot_ still names the previous annotation here, so the edits go where they were made.
        // It is replaced only after they have been applied.
        takeFormResults();
        applyChanges();
        setModified(false);
    }

    annot_ = annot;
    mapframe_ = nullptr;
    // The first corner of the annotation's rectangle picks the map frame on the active page;
    // without a corner or a page mapframe_ stays null.
    if (const std::optional<host::FixedPoint> corner = readAnnotPoint(0, "Rect", annot))
        if (acrokit::PdflGeoPage* page = libacro::activeGeoPage(libacro::AVDocManager::instance()))
            mapframe_ = page->mapframeAtPoint(host::fixedToDouble(corner->h), host::fixedToDouble(corner->v));

    const host::PDDoc document = geoDoc_->hostDocument();
    // Noted before an id may be written below, so that merely opening an annotation does not mark
    // the document as changed, while changes that were already waiting to be saved keep their
    // mark.
    const bool hadUnsavedChanges = (host::pdDocFlags(document) & host::DocNeedsSave) != 0;
    const host::CosObj dict = host::pdAnnotCosObj(annot);
    const host::CosObj info = pdflkit::getDocInfoDict(document, dict, true);
    const twx::TwxUuid id = twx::TwxUuid::fromText(pdflkit::cosValueToString(host::cosDictGet(info, "TWX")));

    const twx::Twixie* markup = isMarkupId(id) ? store->provider().findTwixie(id) : nullptr;
    // A markup made here serves only as the source of the clone and is deleted on return. The
    // store receives a markup with this id only when changes are applied.
    std::unique_ptr<twx::Twixie> made;
    if (!markup) {
        made.reset(twx::Twixie::create(store, true));
        if (!made)
            return false;
        // The annotation may name an id that is no identifier: the markup
        // keeps the fresh one (or the one the store lacks).
        const twx::TwxUuid markupId = isMarkupId(id) ? id : made->getId();
        acrokit::PdflTwxConverter::readAnnotProperties(*made, mapframe_, nullptr, store, annot);
        made->setId(markupId);
        if (!isMarkupId(id)) {
            host::cosDictPut(info, "TWX", pdflkit::newCosString(markupId.toText(), host::pdDocCosDoc(document)));
            if (!hadUnsavedChanges)
                host::pdDocClearFlags(document, host::DocNeedsSave);
        }
        markup = made.get();
    }
    // The pages work on a clone, so the stored markup stays as it is until storedMarkupForWrite
    // copies the edits back, and Cancel has nothing to undo in the store.
    workingCopy_.reset(markup->clone());
    refreshPages();
    // Filling the text controls can raise text events that set the flag, so it is cleared after
    // the refresh and not before.
    setModified(false);
    return true;
}

void PinloreEditor::refreshPages() {
    fillGeneralPage();
    fillAttributesPage();
    fillFormsPage();
    fillAttachmentsPage();
    fillGeometryPage();
}

// ---- Applying -------------------------------------------------------------------

void PinloreEditor::applyChanges() {
    // Gathers the name, subject and notes from their controls but does not read the form page;
    // callers run takeFormResults first.
    twx::TwxStore* store = markupStore();
    if (!workingCopy_ || !store)
        return;
    if (nameText_)
        workingCopy_->setName(String(nameText_->GetValue().utf8_string()));
    if (subjectText_)
        workingCopy_->setSnippet(String(subjectText_->GetValue().utf8_string()));
    if (notesText_)
        workingCopy_->setDescription(String(notesText_->GetValue().utf8_string()));
    libacro::fillAuthorFromIdentity(*workingCopy_);

    const twx::Twixie* stored = store->provider().findTwixie(workingCopy_->getId());
    // Edits that end where they began, such as a letter typed and deleted again, are no change: no
    // revision is added and the annotation keeps its date.
    if (modified_ && stored && workingCopy_->equals(*stored))
        setModified(false);
    if (!modified_) {
        // This calls back into loadAnnotation, which itself calls applyChanges. The recursion ends
        // because this side runs only with the flag clear and the other only with it set.
        loadAnnotation(annot_);
        return;
    }

    const std::int64_t now = std::int64_t(std::time(nullptr));
    std::string user = platform::userName();
    if (user.size() > kMaxUserName)
        user.resize(kMaxUserName);
    // Comes after the comparison with the stored markup, so that an unchanged one gets no new
    // revision.
    workingCopy_->addRevision(twx::TwxRevision(twx::TwxUuid(), String(), String(user)));
    twx::Twixie* target = storedMarkupForWrite(*store);
    if (!target)
        return;
    writeAnnotationEntries(*target, now);
    setModified(false);
    if (auto* controller =
            orvanta::PinloreFiltering::PinloreFilterFactory::instance().controllerFor(geoDoc_->hostDocument()))
        controller->includeCurrentUser();
}

twx::Twixie* PinloreEditor::storedMarkupForWrite(twx::TwxStore& store) {
    // An existing markup is overwritten in place, so it remains the same object at the same place
    // in its collection.
    if (twx::Twixie* stored = store.provider().findTwixie(workingCopy_->getId())) {
        stored->copyFrom(*workingCopy_, &twx::resolveFormNameConflict);
        return stored;
    }
    // Given the working copy's id before it joins the collection, so that
    // the store finds it by that id.
    std::unique_ptr<twx::Twixie> made(twx::Twixie::create(&store, false));
    if (!made)
        return nullptr;
    made->copyFrom(*workingCopy_, &twx::resolveFormNameConflict);
    const String collection = libacro::AVDocManager::instance().identifier().text(0);
    // The plain pointer is kept for the caller because release() leaves made empty once the
    // collection has taken the markup over.
    twx::Twixie* target = made.get();
    store.provider().getOrCreateCollection(collection)->append(made.release());
    return target;
}

void PinloreEditor::writeAnnotationEntries(const twx::Twixie& markup, std::int64_t now) {
    const host::CosObj dict = host::pdAnnotCosObj(annot_);
    const host::CosDoc cos = host::pdDocCosDoc(geoDoc_->hostDocument());
    try {
        host::cosDictPut(dict, "Subj", pdflkit::newCosString(markup.getSnippet(), cos));
    } catch (const host::Error&) {
        // The subject is not essential: the notes and the date still go in.
    }
    // "Contents" and "M" are the standard PDF entries for an annotation's text and modification
    // date, so readers that know nothing of the markup store can use them. Unlike the subject, an
    // error here goes on to the caller.
    host::cosDictPut(dict, "Contents", pdflkit::newCosString(markup.getDescription(), cos));
    host::cosDictPut(dict, "M", pdflkit::newCosString(twx::formatPdfDate(now), cos));
}

// Has to run before refreshPages, which fills the form page anew and would lose what the user
// typed there.
void PinloreEditor::takeFormResults() {
    if (workingCopy_)
        readFormResults(*workingCopy_, formResults());
}

// ---- Window events ------------------------------------------------------------

void PinloreEditor::OnApplyButtonClick(wxCommandEvent&) {
    takeFormResults();
    applyChanges();
    refreshPages();
    // Cleared once more because the refresh can raise text events, as in loadAnnotation.
    setModified(false);
}

void PinloreEditor::OnOkButtonClick(wxCommandEvent&) {
    takeFormResults();
    applyChanges();
    refreshPages();
    // A point without a value removes the cross and has the page view redrawn.
    setHighlightPoint(std::nullopt);
    hideEditor();
}

void PinloreEditor::OnCancelButtonClick(wxCommandEvent&) {
    // Nothing is restored here: with the flag clear, the next load replaces the working copy and
    // the page contents without asking.
    setModified(false);
    setHighlightPoint(std::nullopt);
    hideEditor();
}

// The close box only hides: the edits stay pending and the next load asks.
void PinloreEditor::OnClose(wxCloseEvent& event) {
    setHighlightPoint(std::nullopt);
    hideEditor();
    // wx allows a veto only when the close is not forced, so a forced close hides the window and
    // goes through.
    if (event.CanVeto())
        event.Veto();
}

void PinloreEditor::OnTextChanged(wxCommandEvent& event) {
    const int id = event.GetId();
    // Text events from other controls do not count as edits. Passing editable_ keeps the flag
    // clear in a read-only editor, whatever text event arrives.
    if (id == editor_id::kNameText || id == editor_id::kSubjectText || id == editor_id::kNotesText)
        setModified(editable_);
    event.Skip();
}

// Edits inside the form page cannot be observed: every click there counts.
void PinloreEditor::OnFormLeftUp(wxMouseEvent& event) {
    // reportClick names the form window as the event's object, which sets its clicks apart from
    // button releases that come from elsewhere.
    if (formWindow_ && event.GetEventObject() == formWindow_)
        setModified(true);
    event.Skip();
}

void PinloreEditor::OnSize(wxSizeEvent& event) {
    // The grid scrolls vertically only, and each size change applies this again.
    if (attributeGrid_)
        attributeGrid_->EnableScrolling(false, true);
    event.Skip();
}

void PinloreEditor::hideEditor() {
    Hide();
}

void PinloreEditor::showEditor() {
    if (!IsShown()) {
        // placed_ stays set for the editor's life, so the first showing places the window and
        // later ones go through keepFloatingWindowClear. An editor that is already visible skips
        // both.
        if (placed_)
            libacro::keepFloatingWindowClear(this, host::AVDoc{});
        else
            libacro::placeFloatingWindow(this, host::AVDoc{});
        placed_ = true;
    }
    libacro::showOnScreen(this);
    Raise();
    // Registered once, and only when the native window exists. The handle is kept because the
    // destructor needs the same one to unregister it.
    if (!registeredWindow_ && GetHandle()) {
        registeredWindow_ = GetHandle();
        host::avWinRegisterModeless(registeredWindow_);
    }
}

// ---- State ----------------------------------------------------------------------

void PinloreEditor::setModified(bool modified) {
    modified_ = modified;
    applyButton_->Enable(modified);
    // OK stays usable without edits: applyChanges then only reloads, and the window is hidden.
    okButton_->Enable();
}

// The page controls may not exist yet while a page is being built.
void PinloreEditor::setEditable(bool editable) {
    for (wxTextCtrl* text : {nameText_, subjectText_, notesText_})
        if (text)
            text->SetEditable(editable);
    for (wxButton* button : {attachButton_, linkButton_, removeButton_, attachFormsButton_, detachFormsButton_})
        if (button)
            button->Enable(editable);
}

void PinloreEditor::setHighlightPoint(std::optional<host::FixedPoint> point) {
    // The flag alone decides whether the cross is drawn; highlightPoint_ keeps its last value when
    // the cross is removed. Without a document only the state changes, which closeEditor relies
    // on.
    highlightShown_ = point.has_value();
    if (point)
        highlightPoint_ = *point;
    if (!geoDoc_)
        return;
    if (const host::AVDoc view = libacro::findAVDocForGeoDoc(geoDoc_, libacro::AVDocManager::instance()))
        libacro::redrawPageView(host::avDocGetPageView(view));
}

void PinloreEditor::drawHighlight(host::AVPageView view) {
    if (!view || !highlightShown_)
        return;
    // The point is converted at each drawing, so the cross follows the page while its size on the
    // screen stays the same: at device point (300, 200) its strokes run from 280 to 320 across and
    // from 180 to 220 down.
    const host::AVDevPoint at = host::avPageViewPointToDevice(view, highlightPoint_);
    // The view's colour is put back at the end, so that whatever is drawn after the cross does not
    // turn black.
    const host::AVColor saved = host::avPageViewGetColor(view);
    host::avPageViewSetColor(view, host::AVColor{0, 0, 0});
    host::avPageViewDrawOpenPolygon(view, {at.x - kHighlightArm, at.x + kHighlightArm}, {at.y, at.y});
    host::avPageViewDrawOpenPolygon(view, {at.x, at.x}, {at.y - kHighlightArm, at.y + kHighlightArm});
    host::avPageViewSetColor(view, saved);
}

// The user preferences reload the editor, so that units and display systems
// follow them; of the document manager's events only a change of the edited
// annotation does.
void PinloreEditor::update(toolkit::Subject* subject, toolkit::EventArgs* args) {
    // Events can arrive from the constructor onwards, before an annotation has been loaded; there
    // is nothing to refresh then.
    if (!workingCopy_)
        return;
    if (subject && subject == &plugin::UserPreferences::instance()) {
        // With edits pending, this reload asks whether to apply them, as any other load does.
        loadAnnotation(annot_);
        return;
    }
    // The cast gives null for null arguments and for events of other kinds, so both are ignored
    // along with those already handled.
    const auto* annotArgs = dynamic_cast<libacro::AnnotEventArgs*>(args);
    if (!annotArgs || annotArgs->handled || !host::pdAnnotIsValid(annotArgs->annot))
        return;
    // Compares the underlying Cos objects rather than the annotation handles, so the match does
    // not depend on both sides holding the same handle.
    if (host::cosCompare(host::pdAnnotCosObj(annotArgs->annot), host::pdAnnotCosObj(annot_)) == 0)
        loadAnnotation(annot_);
}

} // namespace vantorel::markuptools
