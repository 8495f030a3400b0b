#pragma once
// The system the simple "GeoRegister" dialog's choices describe, built
// without a window: the projection or grid of the chosen kind with the rows'
// values, the chosen datum's geographic part and shift, the chosen linear
// unit, and the text the dialog hands back on OK: "PDF", one-line OGC WKT,
// or a grid prefix ("MGRS:", "USNG:", "GEOREF:", "BNG:") followed by WKT.
//
// A system that the data cannot describe is reported instead of being
// replaced by something else: a State Plane zone without a catalogue row or
// one GDAL cannot set, and a catalogue datum whose code has no EPSG
// geographic system GDAL knows. Rows that do not read are not judged here:
// the values are used as the parsers leave them, and the dialog's Validate
// keeps such rows from closing it.
//
// User-interface thread (the kind table and translations are the
// dialog's; GDAL's error handler is silenced while a system is built).
// Catalogue trouble reads as missing data, never as an exception.

#include "coordsel/SimpleSystemKinds.h"

#include <wx/string.h>

#include <string>

class OGRSpatialReference;

namespace vantorel::coordsel {

// What building made of the choices.
struct SimpleBuildResult {
    // The result text; empty when error is set.
    wxString text;
    // Translated messages, one line each, naming what could not be built
    // ("Invalid State Plane Zone \"…\". …"); empty when the system was built.
    wxString error;

    bool ok() const { return error.empty(); }
};

// The dialog's OK without its window: every step below, in order.
SimpleBuildResult buildSimpleSystem(const SimpleChoices& choices);

// The steps of building, for one set of choices. Each step works on a
// spatial reference the caller owns, made with traditional GIS axis order
// (longitude first).
class SimpleSystemBuilder {
public:
    explicit SimpleSystemBuilder(const SimpleChoices& choices);

    // The projection part of the chosen kind (nothing for "None
    // (Geographic)" and the grid kinds, which set the grid prefix; "PDF"
    // only marks the result). Clears the grid prefix first.
    void buildSpatialReference(OGRSpatialReference& srs);
    // The chosen datum's geographic part, with its shift, put into srs in
    // place of the one it has.
    void setDatum(OGRSpatialReference& srs);
    // A State Plane system for the zone description on "NAD27" or "NAD83",
    // in the unit of the units position (0 foot, 2 US survey foot, else
    // metre). False when the catalogue has no zone of that description or
    // GDAL cannot set it; srs is then as GDAL left it.
    bool setStatePlaneZone(const wxString& zoneDescription, const char* datum, int unitsPosition,
                           OGRSpatialReference& srs);
    // The chosen linear unit; nothing with no units selection. The rows'
    // values stay as typed (taken in that unit); UTM, UPS and the national
    // grids keep their false origin, converted into the unit.
    void applyUnits(OGRSpatialReference& srs);

    // A projected system GDAL left "unnamed" becomes "DATUM / PROJECTION".
    static void nameUnnamedProjection(OGRSpatialReference& srs);

    // All steps: the result text, or the error text.
    SimpleBuildResult build();

    bool isPdf() const { return pdf_; }
    const wxString& gridPrefix() const { return gridPrefix_; }
    // What could not be built so far (translated lines).
    const wxString& error() const { return error_; }

private:
    void buildProjection(OGRSpatialReference& srs);
    void buildGrid(OGRSpatialReference& srs);
    void buildUtm(OGRSpatialReference& srs);
    void buildStatePlane(const char* datum, OGRSpatialReference& srs);
    bool fixedDatum(int position, OGRSpatialReference& datum);
    bool catalogueDatum(OGRSpatialReference& datum);

    // The rows read: angles in pairs, numbers as plain numbers.
    std::string rowText(int row) const; // row 3 to 8 of the dialog's grid
    void originRows(double& meridian, double& latitude) const;
    double meridianRow() const;
    double parallelRow(int row) const;
    double numberRow(int row) const;

    SimpleChoices choices_;
    wxString gridPrefix_;
    wxString error_;
    bool pdf_ = false;
};

} // namespace vantorel::coordsel
