/*
 * Turns a markup's coordinates into the texts the editor shows: a table of vertices and the lines
 * for length and area. For the table, the user's display preference is split into an optional grid
 * prefix and a coordinate system; these settle the headings, and the headings settle how many
 * cells a row may hold. Each vertex then goes through one conversion chosen for the whole table,
 * and one that cannot be converted still gets its row. Length and area are measured on the map
 * frame from points in its own coordinates. There a negative number means "not measurable", and
 * the line then shows its caption alone.
 */
#include "markuptools/editor/EditorGeometry.h"

#include "geokit/CoordSys.h"
#include "geokit/CoordText.h"
#include "geokit/CtEngine.h"
#include "geokit/GridRef.h"
#include "geokit/Mapframe.h"
#include "libacro/CursorLocation.h"
#include "plugin/UserPreferences.h"
#include "toolkit/Translate.h"
#include "toolkit/Unit.h"
#include "toolkit/yanal/Point.h"
#include "twx/TwxGeometry.h"
#include "viewtools/MeasureGeometry.h"

#include <cmath>
#include <exception>
#include <optional>
#include <string>

namespace vantorel::markuptools {

using geokit::CoordSys;
using toolkit::String;
using toolkit::translate;
using toolkit::Unit;
using yanal::Point;

namespace {

// The grids whose references the vertex grid can show in one column.
const char* const kVertexGridNames[] = {"MGRS", "BNG", "USNG", "GEOREF"};

// The text before the first ':', and whether there is a ':' at all.
std::string beforeFirstColon(const String& text, bool& hasColon) {
    const std::string whole = text.toStdString();
    const std::size_t colon = whole.find(':');
    hasColon = colon != std::string::npos;
    return hasColon ? whole.substr(0, colon) : whole;
}

// A translated pattern with one "%s" filled in.
String fillTranslatedPattern(const char* pattern, const std::string& value) {
    // Only the first "%s" is replaced, by plain text search, so a percent sign inside the value
    // has no effect. A translation without "%s" comes back without the value.
    std::string text = translate(pattern);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return String(text);
}

// An angle text with its sign replaced by a hemisphere: a text holding a
// '-' loses every '-' and takes the negative pattern.
String withHemisphere(const String& angle, const char* negative, const char* positive) {
    std::string text = angle.toStdString();
    // With the patterns "%s W" and "%s E" untranslated, "-12.5" becomes "12.5 W" and "12.5"
    // becomes "12.5 E". A zero without a sign takes the positive pattern.
    if (text.find('-') == std::string::npos)
        return fillTranslatedPattern(positive, text);
    std::string digits;
    for (char c : text)
        if (c != '-')
            digits += c;
    return fillTranslatedPattern(negative, digits);
}

String twoDecimalText(double value) { return geokit::formatNumber(2, false, value); }

String withUnitText(const String& value, const String& unit) {
    String text = value;
    text += " ";
    text += unit;
    return text;
}

Point coordPoint(const twx::TwxCoord& coord) { return Point(coord.x, coord.y, coord.z); }

// A point of the map frame's own system as the measuring functions of the
// map viewing tools take it.
libacro::CursorLocation onMapframe(const geokit::Mapframe& mapframe, const Point& point) {
    libacro::CursorLocation location;
    // The location keeps the map frame's address, so it must not be used after the frame is gone.
    location.mapframe = &mapframe;
    location.inMapframe = true;
    location.mapframePoint = point;
    return location;
}

// How one row's coordinate columns are worked out: chosen once per table.
enum class VertexRowSource {
    MapframePlane, // the map frame's own local values
    PagePoint,     // page coordinates through the map frame
    GridReference, // one column with the grid's reference
    Transformed,   // values of the display system
};

// Fills the rows of table; an exception leaves the rows made before it.
void fillVertexRows(VertexTable& table, const geokit::Mapframe* mapframe, const String& systemText,
                    const std::vector<twx::TwxCoord>& coordinates, bool closed) {
    const plugin::UserPreferences& preferences = plugin::UserPreferences::instance();
    const bool showElevations = mapframe && mapframe->is3D();
    const String gridPrefix = gridSystemPrefix(preferences.mini1ProjectionWkt);
    const CoordSys display(parseDisplaySystem(preferences.mini1ProjectionWkt).systemText);
    const bool longitudeFirst = plugin::UserPreferences::geographicDisplayOrderXY().value();
    const bool mapframeIsLocal = mapframe && mapframe->coordSys().isLocal();

    // A local map shows its own values, under its own headings, whatever
    // the display: no grid column stands over them.
    if (mapframeIsLocal)
        coordinateHeadings(table.headings, mapframe->coordSys(), String(), longitudeFirst);
    else
        coordinateHeadings(table.headings, display, gridPrefix, longitudeFirst);
    // Without elevations the third heading goes, and the rows are cut to match further down. A
    // grid's single heading is not affected.
    if (table.headings.size() == 3 && !showElevations)
        table.headings.pop_back();

    // The order of these tests is the precedence: a local map frame wins over a page display, and
    // that wins over a grid prefix. A local map with an MGRS preference therefore lists its own X
    // and Y values.
    VertexRowSource source = VertexRowSource::Transformed;
    if (mapframeIsLocal)
        source = VertexRowSource::MapframePlane;
    else if (display.name() == String(translate("PDF")))
        source = VertexRowSource::PagePoint;
    else if (!gridPrefix.isEmpty())
        source = VertexRowSource::GridReference;

    const CoordSys markupSystem(systemText);
    // One transformation for the whole table, given back with the table.
    std::optional<geokit::CtEnginePool::Lease> lease;
    // With no headings there are no columns to fill, so no transformation is acquired and the rows
    // hold just their numbers.
    const bool needsTransformation =
        !table.headings.empty() && (source == VertexRowSource::GridReference || source == VertexRowSource::Transformed);
    if (needsTransformation)
        lease.emplace(geokit::CtEnginePool::shared().acquire(markupSystem, display));

    const String notSupported(translate("Not supported"));
    // A closed ring's repeated first coordinate is no vertex of its own; a
    // polygon whose ring is only implied (as PDF polygons store theirs)
    // keeps every vertex.
    std::size_t rowCount = coordinates.size();
    // A square stored as five coordinates, the last repeating the first, gives four rows. The size
    // test keeps a lone coordinate, which equals itself, from being dropped.
    if (closed && rowCount > 1 && coordinates.back().equals(coordinates.front()))
        --rowCount;
    for (std::size_t i = 0; i < rowCount; ++i) {
        Point vertex = coordPoint(coordinates[i]);
        // The elevation is overwritten before the conversion; whatever text is made from it falls
        // off with the surplus columns below.
        if (!showElevations)
            vertex.z = HUGE_VAL;
        std::vector<String> texts;
        bool converted = true;
        switch (source) {
        case VertexRowSource::MapframePlane:
            formatPlainVertex(vertex, texts);
            break;
        case VertexRowSource::PagePoint:
            // The vertex is changed in place from the markup's system to page coordinates. Without
            // a map frame the row counts as not converted.
            converted = mapframe && mapframe->worldToPageInPlace(markupSystem, vertex);
            if (converted)
                formatPlainVertex(vertex, texts);
            break;
        case VertexRowSource::GridReference: {
            String reference;
            converted = lease && geokit::toGridReference(lease->engine(), vertex, gridPrefix.c_str(), reference);
            texts.push_back(reference);
            break;
        }
        case VertexRowSource::Transformed:
            // The transformation overwrites the vertex and returns how many points it converted,
            // so anything but 1 is a failure.
            converted = lease && lease->transform(&vertex, 1) == 1;
            if (converted)
                formatVertex(display, texts, longitudeFirst, vertex);
            break;
        }
        // Every coordinate cell gets the notice and partial texts are discarded, such as a grid
        // reference that failed. The row itself stays, so later rows keep the numbers of their
        // vertices.
        if (!converted)
            texts.assign(table.headings.size(), notSupported);
        if (texts.size() > table.headings.size())
            texts.resize(table.headings.size());
        // The vertex number, counted from 1, is the first cell and has no entry in headings, so a
        // row is one cell longer than its coordinate texts.
        std::vector<String> row{String::format("%d", int(i + 1))};
        row.insert(row.end(), texts.begin(), texts.end());
        table.rows.push_back(std::move(row));
    }
}

} // namespace

DisplaySystem parseDisplaySystem(const String& text) {
    bool hasColon = false;
    const std::string prefix = beforeFirstColon(text, hasColon);
    const String upper = String(prefix).toUpper();
    // "MGRS:EPSG:4326" splits at the first colon into "MGRS" and "EPSG:4326", whereas "EPSG:4326"
    // stays whole because its prefix is part of the system's own name. That test ignores case.
    if (!hasColon || upper == "ESRI" || upper == "EPSG")
        return {String(), text};
    return {String(prefix), String(text.toStdString().substr(prefix.size() + 1))};
}

String gridSystemPrefix(const String& text) {
    bool hasColon = false;
    const std::string prefix = beforeFirstColon(text, hasColon);
    // The comparison is case-sensitive: "mgrs:" names no grid here, though parseDisplaySystem
    // still splits it off as a prefix.
    for (const char* grid : kVertexGridNames)
        if (prefix == grid)
            return String(prefix);
    return String();
}

void coordinateHeadings(std::vector<String>& headings, const CoordSys& system, const String& gridPrefix,
                        bool longitudeFirst) {
    headings.clear();
    std::vector<const char*> names;
    // A grid prefix overrides the system, since a reference needs one column. A system that is
    // neither geographic, projected nor local leaves the headings empty.
    if (!gridPrefix.isEmpty()) {
        headings.push_back(String(translate(gridPrefix.c_str())));
        return;
    }
    if (system.isGeographic())
        names = longitudeFirst ? std::vector<const char*>{"Lon", "Lat", "Ele"}
                               : std::vector<const char*>{"Lat", "Lon", "Ele"};
    else if (system.isProjected())
        names = {"E", "N", "Ele"};
    else if (system.isLocal())
        names = {"X", "Y", "Z"};
    for (const char* name : names)
        headings.push_back(String(translate(name)));
}

void formatVertex(const CoordSys& system, std::vector<String>& texts, bool longitudeFirst, const Point& point) {
    texts.clear();
    const String unit = unitAbbreviation(system);
    if (system.isGeographic()) {
        const int format = plugin::UserPreferences::instance().displayFormat;
        const std::string pattern = plugin::UserPreferences::coordinateFormatName(format).utf8_string();
        String longitude, latitude, elevation;
        geokit::formatLatLon(longitude, latitude, elevation, point.x, point.y, point.z, pattern.c_str());
        const String east = withHemisphere(longitude, "%s W", "%s E");
        const String north = withHemisphere(latitude, "%s S", "%s N");
        // The order has to follow the same longitudeFirst that coordinateHeadings was given, or
        // the values would stand under each other's headings. The unit goes with the elevation
        // alone, as the angles carry a hemisphere instead.
        texts.push_back(longitudeFirst ? east : north);
        texts.push_back(longitudeFirst ? north : east);
        texts.push_back(withUnitText(elevation, unit));
    } else if (system.isProjected()) {
        for (double value : {point.x, point.y, point.z})
            texts.push_back(withUnitText(twoDecimalText(value), unit));
    } else if (system.isLocal()) {
        formatPlainVertex(point, texts);
    }
}

void formatPlainVertex(const Point& point, std::vector<String>& texts) {
    texts = {twoDecimalText(point.x), twoDecimalText(point.y), twoDecimalText(point.z)};
}

String unitAbbreviation(const CoordSys& system) {
    const CoordSys::Cs* def = system.def();
    // Metres are the fallback, also for the elevation of a geographic system, whose own unit is an
    // angle. Writing the factor test as a negation makes it catch NaN along with zero and negative
    // factors.
    if (!def || def->isGeographic || def->unit.kind() != Unit::Linear || !(def->unit.factor() > 0) ||
        def->unit.abbreviation().isEmpty())
        return String("m");
    return def->unit.abbreviation();
}

VertexTable makeVertexTable(const geokit::Mapframe* mapframe, const String& systemText,
                            const std::vector<twx::TwxCoord>& coordinates, bool closed) {
    VertexTable table;
    try {
        fillVertexRows(table, mapframe, systemText, coordinates, closed);
    } catch (const std::exception&) {
        // What was made so far stays shown.
    }
    return table;
}

double segmentLength(const Point& a, const Point& b, const geokit::Mapframe& mapframe) {
    // The starting value is what lengthText reads as "not measurable"; it stands if the measuring
    // call stores no length.
    double length = -1;
    viewtools::geoMeasureDistance(length, onMapframe(mapframe, a), onMapframe(mapframe, b));
    return length;
}

double polygonArea(const geokit::Mapframe& mapframe, const std::vector<twx::TwxCoord>& coordinates) {
    // Only a ring whose last point repeats its first has an area here; an open or empty list gives
    // -1. The repeated point is passed on to the measuring function with the rest.
    if (coordinates.empty() || !geomath::samePoint(coordPoint(coordinates.front()), coordPoint(coordinates.back())))
        return -1;
    std::vector<libacro::CursorLocation> ring;
    for (const twx::TwxCoord& coord : coordinates)
        ring.push_back(onMapframe(mapframe, coordPoint(coord)));
    return viewtools::geoMeasureArea(ring.data(), ring.size());
}

String lengthText(const std::vector<twx::TwxCoord>& coordinates, const geokit::Mapframe* mapframe) {
    String caption(translate("Length:"));
    if (!mapframe || coordinates.size() < 2)
        return caption;
    // The caption is settled before measuring, so a closed chain that cannot be measured still
    // reads "Perimeter:".
    if (coordinates.back().equals(coordinates.front()))
        caption = translate("Perimeter:");
    double sum = 0;
    for (std::size_t i = 1; i < coordinates.size(); ++i) {
        const double segment = segmentLength(coordPoint(coordinates[i - 1]), coordPoint(coordinates[i]), *mapframe);
        // A chain with a segment that cannot be measured has no length.
        if (segment < 0)
            return caption;
        sum += segment;
    }
    const Unit& unit = viewtools::measureLengthUnit();
    // The sum is kept in metres and converted once at the end, so rounding to two decimals happens
    // only on the total. A sum of 1500 shown in kilometres reads 1.50 after the caption, followed
    // by the unit.
    return withUnitText(withUnitText(caption, twoDecimalText(Unit::convert(sum, Unit::meter(), unit))), unit.abbreviation());
}

String areaText(const geokit::Mapframe* mapframe, const std::vector<twx::TwxCoord>& coordinates) {
    // The caption is translated at the first call and that text is reused by every later one.
    static const String caption(translate("Area:"));
    if (!mapframe || coordinates.size() < 2)
        return caption;
    // polygonArea gives -1 for an open line, so such a markup shows the caption without a number.
    const double area = polygonArea(*mapframe, coordinates);
    if (area < 0)
        return caption;
    const Unit& unit = plugin::UserPreferences::instance().getAreaUnit();
    return withUnitText(withUnitText(caption, twoDecimalText(Unit::convert(area, Unit::squareMeter(), unit))),
                    unit.abbreviation());
}

} // namespace vantorel::markuptools
