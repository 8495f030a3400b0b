#pragma once
// What the markup editor's Geometry page shows, worked out without a
// window: the vertex grid's headings and cell texts in the system and
// notation of the first mini coordinate display, and the markup's length
// (or perimeter) and area in the user's measurement units.
//
// Preferences read (plugin::UserPreferences): mini1ProjectionWkt (the
// display system, with an optional grid prefix), GeographicDisplayOrderXY
// (longitude first), display_format (the angle notation), measure_units and
// area_units.
//
// Coordinates are the markup's (x, y, z); a point without height has
// z = HUGE_VAL. Lengths are metres, areas square metres; -1 marks a value
// that cannot be worked out. Nothing here throws, except where a function
// says so. Thread: the host's user-interface thread (the preferences).

#include "toolkit/String.h"

#include <vector>

namespace yanal {
struct Point;
}
namespace vantorel::geokit {
class CoordSys;
class Mapframe;
} // namespace vantorel::geokit
namespace vantorel::twx {
struct TwxCoord;
}

namespace vantorel::markuptools {

// The first mini display's preference split into its parts.
struct DisplaySystem {
    // The text before the first ':' unless that is "ESRI" or "EPSG" (either
    // case); empty without a ':'.
    toolkit::String prefix;
    // The rest after the prefix and its ':', or the whole text.
    toolkit::String systemText;
};
DisplaySystem parseDisplaySystem(const toolkit::String& text);

// The text up to the first ':' when it is exactly "MGRS", "BNG", "USNG" or
// "GEOREF" (a grid system is in use); empty otherwise.
toolkit::String gridSystemPrefix(const toolkit::String& text);

// The coordinate columns' headings (translated) for a system, replacing
// headings: the grid prefix alone when there is one; "Lon", "Lat", "Ele"
// (or "Lat", "Lon", "Ele") for a geographic system; "E", "N", "Ele" for a
// projected one; "X", "Y", "Z" for a local one (page systems included);
// none for an invalid system.
void coordinateHeadings(std::vector<toolkit::String>& headings, const geokit::CoordSys& system,
                        const toolkit::String& gridPrefix, bool longitudeFirst);

// A point of system as the grid shows it, replacing texts: geographic
// angles in the display_format notation with "E"/"W" and "N"/"S" in place of
// signs, longitude or latitude first, then the elevation with the unit;
// projected values with two decimals and the unit; local values as
// formatPlainVertex. An invalid system leaves texts empty.
void formatVertex(const geokit::CoordSys& system, std::vector<toolkit::String>& texts, bool longitudeFirst,
                  const yanal::Point& point);
// x, y and z with two decimals, replacing texts.
void formatPlainVertex(const yanal::Point& point, std::vector<toolkit::String>& texts);
// The abbreviation of the system's linear unit; "m" when it has none
// (geographic, page and invalid systems).
toolkit::String unitAbbreviation(const geokit::CoordSys& system);

// The vertex grid's contents.
struct VertexTable {
    // The coordinate columns after the vertex number column.
    std::vector<toolkit::String> headings;
    // Per vertex: its 1-based number, then at most headings.size() texts.
    std::vector<std::vector<toolkit::String>> rows;
};

// The vertex grid for coordinates in the system of systemText, under the
// map frame (null when the markup lies on none: the frame is then neither
// local nor 3-D, and page coordinates cannot be had). A closed geometry's
// last coordinate gets no row when it repeats the first. A vertex that
// does not convert shows the translated "Not supported" in its coordinate
// columns. One transformation of the shared pool serves the whole table.
// An exception while the rows are made ends the table with the rows made
// so far.
VertexTable makeVertexTable(const geokit::Mapframe* mapframe, const toolkit::String& systemText,
                            const std::vector<twx::TwxCoord>& coordinates, bool closed);

// The ground length of a→b (points of the map frame's system) in metres,
// as the measure mode of the map viewing tools measures it: through a local
// equal-area projection on a geographic map, in the plane (with the height
// difference when both heights are finite) converted by the linear unit on
// others. -1 when a point does not convert.
double segmentLength(const yanal::Point& a, const yanal::Point& b, const geokit::Mapframe& mapframe);
// The area of a ring of the map frame's system whose last coordinate
// repeats the first, in square metres, whatever its orientation: through a
// local equal-area projection centred on the ring's bounds on a geographic
// map. -1 for an empty or open ring, or when a coordinate does not convert.
double polygonArea(const geokit::Mapframe& mapframe, const std::vector<twx::TwxCoord>& coordinates);

// "Length: <value> <unit>" in the measure_units unit, or "Perimeter: ..."
// when the last coordinate equals the first. The caption alone without a
// map frame, with fewer than two coordinates, or when a segment cannot be
// measured.
toolkit::String lengthText(const std::vector<twx::TwxCoord>& coordinates, const geokit::Mapframe* mapframe);
// "Area: <value> <unit>" in the area unit of the preferences; the caption
// alone without a map frame, with fewer than two coordinates or without an
// area (polygonArea -1).
toolkit::String areaText(const geokit::Mapframe* mapframe, const std::vector<twx::TwxCoord>& coordinates);

} // namespace vantorel::markuptools
