#pragma once
// "Select Annotation Types": the modal dialog in which the user chooses what
// a markup export or delete command works on: markups only or all
// annotations, through which markup filter, from which map frame of the
// front page and, for exports, whether coordinates go out in WGS 84 or in
// the map frame's own system. It edits the command through its
// SelectAnnotationsInterface and refuses a WGS 84 output that the chosen
// map frame cannot give (no WGS 84 shift) unless the last export format was
// shapefiles, with an error box; the dialog then stays open.
//
// WGS 84 rules read two user preferences: KVX_LAST_EXPORT (0 KML, 1
// shapefiles, 2 collaboration file) and the KML bit (value 1) of
// TWX_EXP_OPTS (a collaboration file also carries KML).
//
// At construction the command's filter takes a copy of the settings of the
// front document's filter controller (nothing when the document has none),
// so the command starts from what the user sees. "Modify Filter" edits the
// command's filter only, never the document's.
//
// Ownership: the command is not owned and must outlive the dialog. The
// dialog owns the outline drawn for the chosen map frame; destroying the
// dialog erases it.
// Boxes: the error box goes through the platform's dialog seam.
// Thread: the host's user-interface thread only, with wx running.

#include "markuptools/exchange/SelectAnnotationsInterface.h"

#include <wx/dialog.h>

#include <memory>

class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;

namespace vantorel::viewtools {
class AnnotHighlighter;
}

class SelectAnnotationsDlg : public wxDialog {
public:
    // The export command's format options: called with the dialog's native
    // window handle and the context the command gave.
    using OptionsProc = void (*)(void* nativeWindow, void* context);

    SelectAnnotationsDlg(SelectAnnotationsInterface& command, wxWindow* parent);
    // Erases the outline of the chosen map frame.
    ~SelectAnnotationsDlg() override;

    // Offers "Options" (hidden unless show), which calls proc with context.
    // Set before run.
    void setOptions(bool show, OptionsProc proc, void* context);

    // Delete mode (showCoordinateChoice false) hides the coordinate system
    // and "Select Map Frame". useWgs84 preselects WGS 84. Runs the dialog
    // modally; false exactly when it ended with Cancel (or the close box).
    bool run(bool showCoordinateChoice, bool useWgs84);
    // Whether the user chose WGS 84 (valid after run).
    bool useWgs84() const { return useWgs84_; }

    // Sets the controls from the command and the preferences.
    void refreshControls();
    // Outlines the map frame at that index of the front page (show), or
    // erases the outline (not show). Nothing for a 3-D map frame.
    void highlightMapframe(int index, bool show);
    // The outline drawer; null when nothing is outlined.
    const vantorel::viewtools::AnnotHighlighter* mapframeDrawing() const { return mapframeDrawing_.get(); }

    struct Controls {
        wxStaticBox* typesBox = nullptr;
        wxCheckBox* pinlores = nullptr;
        wxCheckBox* allAnnotations = nullptr;
        wxStaticBox* coordinateBox = nullptr;
        wxRadioButton* wgs84 = nullptr;
        wxRadioButton* mapframe = nullptr;
        wxStaticText* warning = nullptr;
        wxButton* selectMapframe = nullptr;
        wxButton* options = nullptr;
        wxButton* ok = nullptr;
        wxButton* modifyFilter = nullptr;
        wxButton* cancel = nullptr;
    };
    const Controls& controls() const { return controls_; }

    void onAllAnnotations(wxCommandEvent& event);
    void onSelectMapframe(wxCommandEvent& event);
    void onOptions(wxCommandEvent& event);
    void onOK(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onModifyFilter(wxCommandEvent& event);

private:
    void buildControls();
    void connectButtons();
    void setRadios(bool wgs84, bool enabled);
    // Whether the command's map frame on the front page can give WGS 84;
    // false without a front page.
    bool mapframeHasWgs84Shift() const;
    // A WGS 84 output the map frame cannot give and the format needs.
    bool refusesWgs84(bool wantWgs84) const;
    void showKmlError();

    SelectAnnotationsInterface& command_;
    Controls controls_;
    bool showCoordinateChoice_ = true;
    bool useWgs84_ = false;
    bool showOptions_ = false;
    OptionsProc optionsProc_ = nullptr;
    void* optionsContext_ = nullptr;
    std::shared_ptr<vantorel::viewtools::AnnotHighlighter> mapframeDrawing_;

    wxDECLARE_EVENT_TABLE();
};
