#pragma once
// "Features": the modal options dialog of a markup import. For one imported
// file it shows how many markups the file holds and how many pass the
// exclusion filter, below them what the import left out of the file, one
// line a kind ("2 routes not imported"; no line when nothing was), the
// coordinate system the file's coordinates are read
// in (with "Change"), the exclusion filter ("Outside Neatline", "Outside
// Page", "None"), the map frame that places the markups ("Select Map
// Frame", enabled only when the front page has two or more 2-D map frames)
// and which of the file's forms go into the local forms library.
//
// The dialog edits its import command directly: map-frame index, exclusion
// mode and coordinate-system text; every change recounts through
// ImportAnnotations::countImportable and rewrites the count labels.
//
// Ownership: the command is not owned and owns the dialog; the received
// package record (may be null) belongs to the caller and must outlive the
// dialog.
// Boxes and nested selectors go through libacro::runModalDialog and the
// platform's message-box seam, so tests script them.
// Thread: the host's user-interface thread only, with wx running.

#include "toolkit/String.h"
#include "toolkit/StringVec.h"

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/dynarray.h>

#include <memory>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxStaticBox;
class wxStaticText;

namespace vantorel::markuptools {
class ImportAnnotations;
class InboxItem;
} // namespace vantorel::markuptools

class ImportAnnotationsDlg : public wxDialog {
public:
    // Builds the dialog (title "Features"); counts start as "0".
    ImportAnnotationsDlg(wxWindow* parent, vantorel::markuptools::ImportAnnotations* command,
                         vantorel::markuptools::InboxItem* inboxItem);
    ~ImportAnnotationsDlg() override;

    // Fills the dialog for the file at path (forms, counts, coordinate
    // system, exclusion mode) and runs it modally. On OK records the front
    // document's WGS 84 flag, moves the received package record to history
    // (queued for later when that fails) and returns true; false otherwise.
    bool run(const vantorel::toolkit::String& path);

    // The chosen form ids, in the order chosen; empty when "Add forms to
    // Attach Forms list" is unchecked.
    std::unique_ptr<vantorel::toolkit::StringVec> selectedForms() const;

    // The three count labels from the command's total and included counts.
    void updateCounts();
    // The left-out label from the command's import report: its lines, one
    // a kind; hidden when the report is empty. Does not fit the dialog.
    void showLeftOut();

    // The "File Name" box, whose label the merge replaces by the file name.
    wxStaticBox* fileNameBox() const { return controls_.fileNameBox; }

    struct Controls {
        wxStaticBox* fileNameBox = nullptr;
        wxStaticText* total = nullptr;
        wxStaticText* included = nullptr;
        wxStaticText* excluded = nullptr;
        // What the import left out, under the counts; hidden when nothing.
        wxStaticText* leftOut = nullptr;
        wxStaticText* coordSys = nullptr;
        wxButton* change = nullptr;
        wxChoice* exclusion = nullptr;
        wxButton* selectMapframe = nullptr;
        wxCheckBox* addForms = nullptr;
        wxButton* advanced = nullptr;
        wxButton* ok = nullptr;
    };
    const Controls& controls() const { return controls_; }
    const wxArrayString& formNames() const { return formNames_; }
    const wxArrayInt& chosenForms() const { return chosenForms_; }

    void OnChangeCoordinateSystem(wxCommandEvent& event);
    void OnExclusionChoice(wxCommandEvent& event);
    void OnSelectMapFrame(wxCommandEvent& event);
    void OnAddFormsCheck(wxCommandEvent& event);
    void OnAdvanced(wxCommandEvent& event);

private:
    void buildControls();
    void connectEvents();
    void recount();
    void showCoordSysName();
    void loadForms(const vantorel::toolkit::String& path);
    void enableMapframeSelection();
    void recordOkResult();

    vantorel::markuptools::ImportAnnotations* command_;
    vantorel::markuptools::InboxItem* inboxItem_;
    Controls controls_;
    wxArrayString formNames_;
    wxArrayInt chosenForms_;
};
