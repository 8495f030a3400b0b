#pragma once
// The markup editor: a floating tool window titled "Pinlore Editor" in which
// the user reads and changes the markup behind one markup annotation of a
// page: name, subject and notes (General), every stored value (Attributes),
// the attached forms (Forms), attachments and links (Attachments) and the
// vertices with length and area (Geometry).
//
// One editor per geo document, kept in the document's property map under
// "__gme_key" and moved from annotation to annotation as the user clicks
// them. It edits a clone of the stored markup (the working copy); only
// Apply and OK write the working copy back into the document's markup store
// and into the annotation's "Subj", "Contents" and "M" entries.
//
// Life: made by the first single click on a markup annotation of a document
// without an editor (onPageViewClick); hidden and shown many times; closed
// and destroyed by the shell when its geo document leaves the cache, which
// drops unapplied edits. The close box only hides it and keeps the edits.
// The destructor detaches from the user preferences and removes the
// temporary folder with the attachments written into it for opening.
//
// The class is implemented in several files: PinloreEditor.cpp (window, load,
// apply, host hooks, highlight) and one file per page
// (EditorGeneralPage.cpp, EditorFormsPage.cpp, EditorAttachmentsPage.cpp,
// EditorGeometryPage.cpp). Each page's build function creates its panel,
// its controls and binds its own handlers.
//
// Boxes: the question "Would you like to apply changes?" and the pages'
// messages go through the message-box seam, so scripts and tests answer
// them. Threads: the host's user-interface thread only (host click
// procedures, notifications, wx events, preference observers); no lock.

#include "host/AVTypes.h"
#include "host/Fixed.h"
#include "host/Notify.h"
#include "host/PDDoc.h"
#include "toolkit/Observer.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"

#include <wx/frame.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class wxBookCtrlEvent;
class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxGrid;
class wxGridEvent;
class wxListCtrl;
class wxListEvent;
class wxMouseEvent;
class wxNotebook;
class wxPanel;
class wxSizeEvent;
class wxTextCtrl;

namespace vantorel::acrokit {
class PdflGeoDoc;
}
namespace vantorel::geokit {
class Mapframe;
}
namespace vantorel::guikit {
class htmlWindow;
class zvqStaticText;
} // namespace vantorel::guikit
namespace vantorel::toolkit {
class TempDir;
}
namespace vantorel::twx {
class Twixie;
class TwxAttachment;
class TwxSchemaData;
class TwxSchemaField;
class TwxStore;
} // namespace vantorel::twx

namespace vantorel::markuptools {

// The editor's window ids.
namespace editor_id {
inline constexpr int kNameText = 6001;
inline constexpr int kSubjectText = 6002;
inline constexpr int kNotesText = 6003;
inline constexpr int kGeneralPanel = 6004;
inline constexpr int kAttributesPanel = 6005;
inline constexpr int kFormsPanel = 6006;
inline constexpr int kAttachmentsPanel = 6008;
inline constexpr int kGeometryPanel = 6009;
inline constexpr int kAttributeGrid = 6010;
inline constexpr int kVertexGrid = 6011;
inline constexpr int kApplyButton = 6012;
inline constexpr int kOkButton = 6013;
inline constexpr int kCancelButton = 6014;
inline constexpr int kAttachmentList = 6016;
inline constexpr int kLinkButton = 6017;
inline constexpr int kRemoveButton = 6020;
inline constexpr int kAttachButton = 6025;
inline constexpr int kSaveAllButton = 6026;
} // namespace editor_id

// The property-map key of a geo document's editor.
inline constexpr const char* kEditorPropertyKey = "__gme_key";

// The number pair at index of the array under key in the annotation's
// dictionary, as host fixed-point numbers; none when the entry is missing,
// is no array, or the index is beyond its pairs.
std::optional<host::FixedPoint> readAnnotPoint(int index, const char* key, host::PDAnnot annot);

class PinloreEditor : public wxFrame, public toolkit::Observer {
public:
    // Builds the frame and its five pages over parent (a window wrapped
    // around the native window of the clicked view's document), then
    // setEditable(editable), setModified(false), and observes the user
    // preferences. editable is false for a document shown in a web browser
    // and fixed for the editor's life.
    PinloreEditor(wxWindow* parent, bool editable);
    ~PinloreEditor() override;

    // ---- Host hooks -------------------------------------------------------
    // The page-view click procedure; always false, so the click goes on to
    // the host and its active tool.
    static bool onPageViewClick(host::AVPageView view, int x, int y, std::uint32_t flags, int clicks,
                                void* clientData);
    // An annotation's property changed: the document's editor reloads when it
    // shows that annotation.
    static void onAnnotDidChange(host::PDAnnot annot);
    // Registers both with the host, the notification for owner (the
    // plug-in); unregisterHostHooks takes them away.
    static void registerHostHooks(host::ExtensionId owner);
    static void unregisterHostHooks();
    // What the shell does with the editor it took from "__gme_key" when the
    // document leaves the cache: detaches it from the document manager,
    // closes it (which hides it), takes it out of the host's window table
    // and deletes it with the parent container made for it. Unapplied edits
    // are dropped. Nothing for null.
    static void closeEditor(PinloreEditor* editor);

    // ---- Life and loading -------------------------------------------------
    // Sets the geo document (once), stores the editor under "__gme_key" and
    // observes the document manager.
    void attachToDocument(acrokit::PdflGeoDoc* geoDoc);
    // Loads annot when view (or, when view is null, the active document's
    // view, whose PDF must hold annot) shows the editor's document. False
    // when it does not or the load failed.
    bool showAnnotation(host::AVPageView view, host::PDAnnot annot);
    // Loads annot into a fresh working copy; false for an annotation of
    // another PDF or when pending edits were declined.
    bool loadAnnotation(host::PDAnnot annot);
    // Writes the working copy into the store and the annotation when it
    // differs from the stored markup; reloads otherwise.
    void applyChanges();
    // Fills the five pages from the working copy.
    void refreshPages();
    void setModified(bool modified);
    void setEditable(bool editable);
    // Stores the highlighted vertex (none clears it) and redraws the view.
    void setHighlightPoint(std::optional<host::FixedPoint> point);
    // Draws the highlight cross into view when one is set.
    void drawHighlight(host::AVPageView view);

    // Observer: the user preferences (reload) and the document manager's
    // annotation events for the edited annotation (reload).
    void update(toolkit::Subject* subject, toolkit::EventArgs* args) override;

    // ---- State read by the pages and by tests -----------------------------
    acrokit::PdflGeoDoc* geoDoc() const { return geoDoc_; }
    twx::Twixie* workingCopy() const { return workingCopy_.get(); }
    host::PDAnnot annotation() const { return annot_; }
    geokit::Mapframe* mapframe() const { return mapframe_; }
    bool isEditable() const { return editable_; }
    bool isModified() const { return modified_; }
    wxNotebook* notebook() const { return notebook_; }
    // The document's markup store ("__TWX_STORE"); null without one.
    twx::TwxStore* markupStore() const;

    // ---- General page (EditorGeneralPage.cpp) ------------------------------
    void fillGeneralPage();
    // ---- Attributes page (EditorGeneralPage.cpp) ---------------------------
    void fillAttributesPage();
    // ---- Forms page (EditorFormsPage.cpp) ----------------------------------
    // Writes the form page of the working copy. The page's browser is made
    // when the Forms page is first shown (starting the browser engine is
    // costly); until then there is nothing to write.
    void fillFormsPage();
    // Copies the form page's "GetResults" text into markup's form records.
    void readFormResults(twx::Twixie& markup, const toolkit::String& results);
    // The text the form page's script "GetResults" returns; empty without a
    // loaded page.
    toolkit::String formResults();
    // ---- Attachments page (EditorAttachmentsPage.cpp) ----------------------
    void fillAttachmentsPage();
    // ---- Geometry page (EditorGeometryPage.cpp) ----------------------------
    void fillGeometryPage();

private:
    // Page builders: each creates its panel in book, its controls and its
    // event bindings, and returns the panel.
    wxPanel* buildGeneralPage(wxNotebook* book);
    wxPanel* buildAttributesPage(wxNotebook* book);
    wxPanel* buildFormsPage(wxNotebook* book);
    wxPanel* buildAttachmentsPage(wxNotebook* book);
    wxPanel* buildGeometryPage(wxNotebook* book);

    // ---- Window (PinloreEditor.cpp) ----------------------------------------
    void OnApplyButtonClick(wxCommandEvent& event);
    void OnOkButtonClick(wxCommandEvent& event);
    void OnCancelButtonClick(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnFormLeftUp(wxMouseEvent& event);
    // Hides the editor; the highlight stays as it was set.
    void hideEditor();
    // Shows and raises the editor, registered in the host's window table so
    // that scripts reach it by its title; placed beside the viewer the first
    // time (libacro/WindowPlacement.h), later kept where it was when that is
    // still clear of the menus and the other floating windows.
    void showEditor();
    // The stored markup the working copy is written into; creates and
    // appends it to the store when the store lacks it (only on the write
    // path, so that an unchanged markup never leaves an empty one behind).
    twx::Twixie* storedMarkupForWrite(twx::TwxStore& store);
    // Writes "Subj", "Contents" and "M" of the annotation from markup.
    void writeAnnotationEntries(const twx::Twixie& markup, std::int64_t now);
    // The form page's results read into the working copy.
    void takeFormResults();

    acrokit::PdflGeoDoc* geoDoc_ = nullptr;
    bool editable_ = true;
    host::PDAnnot annot_{};
    geokit::Mapframe* mapframe_ = nullptr;  // owned by its geo page
    std::unique_ptr<twx::Twixie> workingCopy_;
    bool modified_ = false;
    std::unique_ptr<toolkit::TempDir> tempFolder_;
    bool highlightShown_ = false;
    host::FixedPoint highlightPoint_{};
    wxNotebook* notebook_ = nullptr;
    wxButton* applyButton_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
    // The hidden container made as the editor's parent by onPageViewClick;
    // deleted with the editor by closeEditor. Null when none was made.
    wxWindow* ownedParent_ = nullptr;
    // The native window registered in the host's window table; null when none.
    void* registeredWindow_ = nullptr;
    // Whether the editor was placed on screen once.
    bool placed_ = false;

    // ---- General page ------------------------------------------------------
    wxTextCtrl* nameText_ = nullptr;
    wxTextCtrl* subjectText_ = nullptr;
    wxTextCtrl* notesText_ = nullptr;
    guikit::zvqStaticText* createdLine_ = nullptr;
    guikit::zvqStaticText* modifiedLine_ = nullptr;

    // ---- Attributes page ---------------------------------------------------
    wxGrid* attributeGrid_ = nullptr;
    void OnAttributeCellLeftClick(wxGridEvent& event);
    void addHeaderRow(const toolkit::String& title);
    void addValueRow(const toolkit::String& label, const toolkit::String& value);
    // A value row labelled with the field's display name, references decoded.
    void addFieldRow(const twx::TwxSchemaField& field, const toolkit::String& value);
    // The header and value rows of one form record of the working copy.
    void addFormRows(const twx::TwxSchemaData& record);
    // Whether the row is a header row (row label "HRow").
    bool isHeaderRow(int row) const;
    // Folds the rows below a header row down to the next header row, or
    // unfolds them when the first of them is folded.
    void toggleSection(int headerRow);

    // ---- Forms page --------------------------------------------------------
    wxPanel* formsPanel_ = nullptr;
    guikit::htmlWindow* formWindow_ = nullptr;  // null until the page is first shown
    wxButton* attachFormsButton_ = nullptr;
    wxButton* detachFormsButton_ = nullptr;
    void OnAttachFormsButtonClick(wxCommandEvent& event);
    void OnDetachFormsButtonClick(wxCommandEvent& event);
    // The first time the Forms page becomes current: its form window is made
    // and filled.
    void OnNotebookPageChanged(wxBookCtrlEvent& event);
    // The id texts of markup's form records and the titles the page shows
    // for them (none without a form window; an id the page lacks adds none).
    void collectAttachedForms(const twx::Twixie& markup, toolkit::StringVec& ids, toolkit::StringVec& titles);
    // An OK box with the editor as parent.
    void showFormsMessage(const wxString& caption, const wxString& text);

    // ---- Attachments page --------------------------------------------------
    wxListCtrl* attachmentList_ = nullptr;
    wxButton* attachButton_ = nullptr;
    wxButton* linkButton_ = nullptr;
    wxButton* removeButton_ = nullptr;
    wxButton* saveAllButton_ = nullptr;
    void OnAttachButtonClick(wxCommandEvent& event);
    void OnLinkButtonClick(wxCommandEvent& event);
    void OnRemoveButtonClick(wxCommandEvent& event);
    void OnSaveAllButtonClick(wxCommandEvent& event);
    void OnItemActivated(wxListEvent& event);
    // The link rows' own copies of their texts; each link row's item data
    // points at one. Freed when the list is refilled or the row removed.
    std::vector<std::unique_ptr<toolkit::String>> linkTexts_;
    void addAttachmentRow(twx::TwxAttachment* attachment, long index);
    void addLinkRow(long index, const toolkit::String& text);
    // The first selected row, or -1.
    long firstSelectedRow() const;
    // Where Attach and Link insert: the first selected row, else the end.
    long insertionIndex() const;
    bool isAttachmentRow(long row) const;
    // Takes the row's attachment or link out of the working copy, then the row.
    void removeRow(long row);
    // Adds the file's bytes to the markup store and an attachment referring
    // to them to the working copy; null when the file cannot be read or
    // there is no store.
    twx::TwxAttachment* addResourceFromFile(const toolkit::String& path);
    void openAttachment(long row);
    void openLink(const toolkit::String& link);
    // Hands the target to the desktop without waiting; when it fails, now
    // or once the desktop has looked, tells the user in a box that shows
    // the target (the address, or the attachment's file) and why.
    void openThroughDesktop(const toolkit::String& target);
    void saveAttachmentsInto(const toolkit::String& folder);
    void saveLinksInto(const toolkit::String& folder);

    // ---- Geometry page -----------------------------------------------------
    wxGrid* vertexGrid_ = nullptr;
    guikit::zvqStaticText* lengthLine_ = nullptr;
    guikit::zvqStaticText* areaLine_ = nullptr;
    void OnVertexCellSelected(wxGridEvent& event);
};

} // namespace vantorel::markuptools
