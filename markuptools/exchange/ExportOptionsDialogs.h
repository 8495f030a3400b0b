#pragma once
// The export command's format options: the shapefile options dialog (text
// encoding of the attribute tables) and the collaboration-file options
// dialog (KML copy, map PDF and the library forms to carry along), with the
// relabelling of their standard buttons.
//
// Both read and write the user preferences host_encoding and TWX_EXP_OPTS
// (bit 0: a KML copy, bit 1: the map PDF; -1 means both) through
// UserPreferences. The caller owns a dialog and runs it modally
// (libacro::runModalDialog); the callers here are showShapefileOptions and
// showPackageOptions of ExportAnnotations.h.
// Thread: the host's user-interface thread only, with wx running.

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/dynarray.h>

class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxInitDialogEvent;

namespace vantorel::markuptools {

// Gives the windows with the OK and the Cancel id, when present, the
// translated labels "OK" and "Cancel"; OK becomes the default button
// (guikit::useDefaultButton).
void relabelStdButtons(wxDialog& dialog);

// "Vantorel Exporter Options" for shapefiles: "Portable (UTF-8)" or
// "Local Encoding", preselected from host_encoding.
class ShpOptionsDlg : public wxDialog {
public:
    explicit ShpOptionsDlg(wxWindow* parent);
    // Whether "Local Encoding" is selected.
    bool localEncoding() const;
    wxChoice* encodingChoice() const { return encoding_; }

private:
    wxChoice* encoding_ = nullptr;
};

// The names of the library forms offered for a package and the indices of
// the ones chosen (ascending).
struct PackageFormLists {
    wxArrayString names;
    wxArrayInt chosen;
};

// "Vantorel Exporter Options" for collaboration files. The boxes and the
// form list are filled when the dialog is initialised (TransferDataToWindow
// / the init-dialog event). Where the dialog stands and how large it is are
// kept process-wide when a dialog is destroyed: the first one of the
// process opens at its fitted size, which becomes the minimum size of the
// later ones; those open at the kept position and size.
class TwxOptionsDlg : public wxDialog {
public:
    // lists is not owned and must outlive the dialog.
    TwxOptionsDlg(wxWindow* parent, const PackageFormLists& lists);
    ~TwxOptionsDlg() override;

    void OnInitDialog(wxInitDialogEvent& event);
    // The TWX_EXP_OPTS value the boxes give: 3 both, 2 map, 1 KML, 0 none.
    int optionBits() const;
    // The indices of the checked forms, ascending.
    wxArrayInt checkedForms() const;

    wxCheckBox* kmlBox() const { return kml_; }
    wxCheckBox* mapBox() const { return map_; }
    wxCheckListBox* formList() const { return forms_; }

    // Forgets the kept place (tests start each case afresh).
    static void forgetPlacement();

private:
    const PackageFormLists& lists_;
    wxCheckBox* kml_ = nullptr;
    wxCheckBox* map_ = nullptr;
    wxCheckListBox* forms_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace vantorel::markuptools
