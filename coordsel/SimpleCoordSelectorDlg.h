#pragma once
// The small modal "GeoRegister" dialog in which georegistration lets the
// user describe a map's coordinate system: a projection or grid from one
// list, a datum from a second, the linear units from a third, and up to six
// parameter rows whose labels, defaults and visibility follow the
// projection. OK turns the choices into a system text: one-line OGC WKT, a
// grid prefix followed by WKT ("MGRS:", "USNG:", "GEOREF:", "BNG:"), or
// "PDF"; rows that do not read keep the dialog open behind an error box.
//
// Two modes: map mode (the default) offers real projections and "Local
// Cartesian"; user mode (SetUserCoordinateSystemMode) offers "PDF" and the
// grid systems instead of "Local Cartesian".
//
// Callers: construct; optionally SetUserCoordinateSystemMode, then
// optionally SetFromWkt with the current system; run it with
// libacro::runModalDialog; on wxID_OK read result(); destroy. The
// choices and lists are data of coordsel/SimpleSystemKinds.h.
// User-interface thread only, wx started.

#include "coordsel/SimpleSystemKinds.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <array>

class wxButton;
class wxChoice;
class wxCommandEvent;
class wxGBSizerItem;
class wxGridBagSizer;
class wxStaticBoxSizer;
class wxTextCtrl;
class OGRSpatialReference;

namespace vantorel::guikit {
class zvqStaticText;
}

namespace vantorel::coordsel {

class SimpleCoordSelectorDlg : public wxDialog {
public:
    // Map mode on "Local Cartesian", the datum list disabled on its first
    // entry, "Meters", no parameter rows. Throws what the catalogue's datum
    // list throws.
    explicit SimpleCoordSelectorDlg(wxWindow* parent);
    ~SimpleCoordSelectorDlg() override;

    // User mode: the user-mode list on "PDF" and the box relabelled.
    void SetUserCoordinateSystemMode();
    // Opens the dialog on the choices of a system text ("PDF", WKT, a grid
    // prefix and WKT, or any text GDAL reads except a file's name).
    void SetFromWkt(const wxString& text);

    // The system OK built (valid once the dialog ended with wxID_OK).
    const wxString& result() const { return resultText_; }
    bool inUserMode() const { return userMode_; }

    // The error text of the parameter rows: one line per failed check, in
    // order; empty when they are valid.
    wxString Validate() const;

    // What the controls hold now.
    SimpleChoices choices() const;
    // The selected projection entry's kind.
    SimpleKind selectedKind() const;

    // The parameter panels (SimpleCoordSelectorDlg.cpp). Each shows its
    // rows and hides the others; the text panels write their defaults into
    // empty fields only.
    void OnProjectionChanged(wxCommandEvent& event);
    void UpdateParameterPanel();
    void ResetParameterPanel();
    void ShowMeridianPanel();
    void ShowOriginPanel();
    void ShowScaleFactorPanel();
    void ShowTwoParallelPanel();
    void ShowUpsPanel();
    // With keepHemisphere false "South" is selected; true leaves it.
    void ShowUtmPanel(bool keepHemisphere);
    // The zone list of "NAD27" or "NAD83".
    void ShowStatePlanePanel(const wxString& datum);

    // Selects the entry with that (translated) text, ignoring case;
    // nothing when no entry has it. True when one was selected.
    static bool selectEntry(wxChoice* choice, const wxString& text);

    // Controls (owned by wx).
    wxStaticBoxSizer* systemBox = nullptr;
    wxGridBagSizer* grid = nullptr;
    wxChoice* ProjectionChoice = nullptr;
    wxChoice* DatumChoice = nullptr;
    wxChoice* UnitsChoice = nullptr;
    std::array<guikit::zvqStaticText*, kSimpleRowCount> RowLabel{};
    std::array<wxTextCtrl*, kSimpleRowCount> RowText{};
    wxChoice* HemisphereChoice = nullptr;
    wxChoice* ZoneChoice = nullptr;
    wxButton* OkButton = nullptr;
    wxButton* CancelButton = nullptr;

private:
    // Building the system on OK (SimpleCoordSelectorBuild.cpp).
    void OnOk(wxCommandEvent& event);
    void BuildSpatialReference(OGRSpatialReference& srs);
    void SetDatum(OGRSpatialReference& srs);
    bool SetStatePlaneZone(const wxString& zoneDescription, const char* datum, int unitsPosition,
                           OGRSpatialReference& srs);
    void ApplyUnits(OGRSpatialReference& srs);

    // Reading a system in (SimpleCoordSelectorRead.cpp).
    void SelectProjectionFromWkt(const wxString& text);
    void SetDatumFromWkt(const wxString& text);

    wxString resultText_;
    wxString gridPrefix_;
    bool userMode_ = false;
};

} // namespace vantorel::coordsel
