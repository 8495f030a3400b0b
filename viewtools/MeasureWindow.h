#pragma once
// The measure window: the floating frame of the measure mode
// (viewtools/MeasureMode.h). Four boxes: "Totals" (length or area,
// perimeter, change in elevation, and the "Convert to Pinlore" link),
// "Current Segment" and "Previous Segment" (length, azimuth, magnetic
// bearing, rise, run, angle of elevation) and "Previous Totals". Rise, run,
// angle and elevation change are laid out but always hidden; a length
// window hides the perimeter rows too. Fields start at zero in their
// format ("0.00 m", the preferences' azimuth format). The boxes and their
// rows keep a margin from every edge.
//
// One window per measured document, kept in the geo document's property
// map under plotwise::notification::kMeasureDialogKey ("geomeasure_dialog")
// as its geoMeasureDlg*; the map does not own it. closeGeoMeasureDialog
// removes the entry and destroys the window. Closing the window ends the
// measure mode. Its offset from the document window is remembered in the
// preferences mt_display_left and mt_display_top.
//
// Thread: the host's user-interface thread only.

#include <wx/frame.h>

class wxFlexGridSizer;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxTextCtrl;
class wxCloseEvent;

namespace vantorel::geokit {
class GeoDoc;
}

namespace vantorel::viewtools {

// The window's read-only fields.
enum class MeasureField {
    Total,
    Perimeter,
    ElevationChange,
    CurrentLength,
    CurrentAzimuth,
    CurrentMagneticBearing,
    CurrentRise,
    CurrentRun,
    CurrentElevationAngle,
    PreviousLength,
    PreviousAzimuth,
    PreviousMagneticBearing,
    PreviousRise,
    PreviousRun,
    PreviousElevationAngle,
    PreviousTotal,
    PreviousPerimeter,
    PreviousElevationChange,
};

class geoMeasureDlg : public wxFrame {
public:
    // Builds, fits and places the window under the parent, keeps it in the
    // document's property map, erases a previous measurement's drawing
    // (the measured document's vertex count becomes 0) and registers the
    // measure mode's page-view drawing procedure. An area window measures
    // areas. Not shown yet. The parent, when given, is the container
    // libacro::createAcrobatParentWindow made for the window: it belongs to
    // the window from then on and goes after it.
    geoMeasureDlg(wxWindow* parent, geokit::GeoDoc* document, bool area);
    // Unregisters the drawing procedure and the host's modeless dialog, and
    // destroys the parent container.
    ~geoMeasureDlg() override;

    bool measuresArea() const { return area_; }
    wxTextCtrl* field(MeasureField which) const;
    // Null when the front document was shown inside a web browser.
    wxHyperlinkCtrl* convertLink() const { return convertLink_; }

    // The abbreviations of the length and area units the values are in.
    void setUnitLabels(const wxString& lengthLabel, const wxString& areaLabel);
    // Totals into Previous Totals when any holds text; then Totals, both
    // segments and the link cleared (disabled).
    void resetDisplay();
    void copyTotalsToPrevious();
    void clearCurrentSegment();
    void clearPreviousSegment();
    void clearMagneticBearings();
    // Degrees, shown by the preferences' azimuth format.
    void setCurrentAzimuth(double degrees);
    void setCurrentMagneticBearing(double degrees);
    void setPreviousAzimuth(double degrees);
    void setPreviousMagneticBearing(double degrees);
    // The current length; "Unknown" when not finite or not positive.
    void setCurrentLength(double value);
    // The previous length and the perimeter; false (field unchanged) when
    // not finite or not positive.
    bool setPreviousLength(double value);
    bool setPerimeter(double value);
    // The total in the length (or area) unit; unchanged when not finite or
    // negative.
    void setTotal(double value);
    // A finished measurement may be converted; once its vertices are gone,
    // no more.
    void enableConvertLink();
    void disableConvertLink();

private:
    void buildControls();
    // A two-column grid of rows of labels and fields, from the field first on.
    wxFlexGridSizer* buildRows(wxWindow* box, MeasureField first, int rows);
    wxString rowLabel(MeasureField which) const;
    // A field's text before the mode writes it: zero in the field's format.
    wxString initialText(MeasureField which) const;
    // At the remembered offset from the document's window, else 100 pixels
    // right of and below its corner.
    void placeWindow(geokit::GeoDoc* document);
    // The six fields of a segment box, from its length field on.
    void clearFields(MeasureField first);
    void showAzimuth(MeasureField which, double degrees);
    // Closing ends the measure mode, closes the window and erases the
    // measurement's drawing; with no measured document the window stays.
    void OnClose(wxCloseEvent& event);
    // The link turns the finished measurement into an annotation and a
    // markup of the measured page (viewtools/MeasureMarkup.h), once: the
    // link is disabled first. Nothing while the front document is not
    // cached; a document that cannot carry the markup gets its reason in a
    // message box, and the link stays enabled.
    void OnConvertToMarkup(wxHyperlinkEvent& event);

    bool area_ = false;
    wxString lengthLabel_;
    wxString areaLabel_;
    wxTextCtrl* fields_[18] = {};
    wxHyperlinkCtrl* convertLink_ = nullptr;
    wxWindow* adoptedParent_ = nullptr;
};

// The value with 2 decimals, a space and the unit label, when finite and
// positive; false (the field left alone) otherwise.
bool setLengthText(double value, wxTextCtrl* field, const wxString& unitLabel);
// The text set without a change event; a field too narrow for it grows
// leftwards by the excess plus 20 pixels, keeping its right border.
void setFieldTextGrowing(wxTextCtrl* field, const wxString& text);
// Remembers the window's offset (when shown and on screen), removes it from
// the document's property map and destroys it. Nothing when neither the
// document nor the measure mode has a host document.
void closeGeoMeasureDialog(geoMeasureDlg* window, geokit::GeoDoc* document);

} // namespace vantorel::viewtools
