#pragma once
// The fixed lists of choices that several preferences index (display
// formats, serial ports, units, map-frame selection rules), as translated
// labels, and the formatter that writes an angle or a coordinate value in
// the format a label names.
//
// Labels are translated through wx's catalogue (wxGetTranslation, default
// domain; an untranslated label stays as written) when a table is built:
// each table is built on its first use and keeps the translations of that
// moment until the process ends, so build none before the plug-in's
// catalogues are set up. Building is thread-safe (function-local statics);
// the tables never change afterwards.

#include <wx/string.h>

#include <vector>

namespace vantorel::plugin {

class UserPreferences;

// Labels in index order, counted from 0.
class ChoiceTable {
public:
    // The labels are translated here, in order.
    explicit ChoiceTable(const std::vector<const char*>& labels);

    int count() const { return int(labels_.size()); }
    // The label at index; the empty text for an index outside the table.
    wxString label(int index) const;

private:
    std::vector<wxString> labels_;
};

// The tables, each built on its first call.
// Coordinate display formats (9), indexed by display_format.
const ChoiceTable& initCoordinateFormatLabels();
// Degree formats for bearings (14), indexed by display_formatD.
const ChoiceTable& initDegreeFormatLabels();
// Mil formats (6), indexed by display_formatM.
const ChoiceTable& initMilFormatLabels();
// "COM1" to "COM9", indexed by gps_comm_port.
const ChoiceTable& initComPortLabels();
// Distance units (7), indexed by measure_units.
const ChoiceTable& initMeasureUnitLabels();
// Area units (3), indexed by area_units.
const ChoiceTable& initAreaUnitLabels();
// Map-frame selection rules (5), indexed by mapframe_selection.
const ChoiceTable& initMapframeSelectionLabels();

// The value in the format the (translated) label names, compared
// case-sensitively with the translation of each known format; the empty
// text when it names none. Formats that split degrees, minutes and seconds
// drop the sign and round once, at the smallest unit shown, carrying into
// the larger ones; plain number formats print the signed value. When the
// label holds '.' the result's ',' become '.'; otherwise, when it holds
// ',', the result's '.' become ',' (a translation may choose a decimal
// comma by translating the labels).
wxString formatAngleValue(double value, const wxString& formatLabel);
// The same, always with the degree sign after the degrees (and the minute
// and second marks after minutes and seconds), also in the degree formats
// whose label shows none: "DDD" gives "63°", "DD MM SS" gives "63° 27' 36\"".
// Formats that are not degree formats print as formatAngleValue does.
wxString formatDegreesMarked(double value, const wxString& formatLabel);

// A bearing in degrees as the preferences ask: brought into 0 to 360 (360
// subtracted while above 360, then 360 added once when below 0), then with
// display_type "DEGS" in the degree format of display_formatD with its
// marks (formatDegreesMarked), with "MILS"
// in mils (6400 to the circle, of the absolute bearing) in the mil format
// of display_formatM followed by " " and the translation of "mils"; the
// empty text for any other display_type.
wxString formatAzimuth(const UserPreferences& preferences, double bearing);

} // namespace vantorel::plugin
