#include "plugin/CoordinateReadout.h"

#include "geokit/CoordText.h"
#include "geokit/CtEngine.h"
#include "geokit/GridRef.h"
#include "geokit/Mapframe.h"
#include "guikit/WxText.h"
#include "libacro/CursorLocation.h"
#include "plugin/UserPreferences.h"
#include "toolkit/Unit.h"
#include "toolkit/yanal/Point.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>
#include <wx/intl.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

namespace vantorel::plugin {

using geokit::CoordSys;
using geokit::CtEngine;
using libacro::CursorLocation;

namespace {

const char* const kNoValue = "-- --";
const char* const kDynamicZoneUtm = "Dynamic Zone UTM";
// 2 pi times 6,500,000: no projected coordinate on the earth lies further out.
const double kProjectedLimit = 40840704.49666731;
// The zone number that stands for UPS, its scale at the pole and its false
// easting and northing.
constexpr int kUpsZone = 0;
constexpr double kUpsScale = 0.994;
constexpr double kUpsFalseOrigin = 2000000;

using guikit::translatedUtf8;

std::string upperAscii(std::string text) {
    for (char& c : text)
        c = char(std::toupper((unsigned char)c));
    return text;
}

// Whether the text, in upper case, is the (upper-case) name.
bool equalsUpper(const String& text, const char* name) {
    const char* bytes = text.c_str();
    for (; *name; ++bytes, ++name)
        if (std::toupper((unsigned char)*bytes) != *name)
            return false;
    return *bytes == 0;
}

// Whether n bytes at a and b are equal. Readout lines of 8 to 24 bytes, as
// nearly all are, are compared as three words that overlap to cover them,
// and shorter ones (an empty elevation line) byte by byte, without a call.
bool sameBytes(const char* a, const char* b, size_t n) {
    if (n < 8) {
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    if (n > 24)
        return std::memcmp(a, b, n) == 0;
    const size_t middle = (n - 8) / 2, last = n - 8;
    uint64_t a0, a1, a2, b0, b1, b2;
    std::memcpy(&a0, a, 8);
    std::memcpy(&b0, b, 8);
    std::memcpy(&a1, a + middle, 8);
    std::memcpy(&b1, b + middle, 8);
    std::memcpy(&a2, a + last, 8);
    std::memcpy(&b2, b + last, 8);
    return ((a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2)) == 0;
}

// The texts of every line that shows no reading.
const String& noValue() {
    static const String text(kNoValue);
    return text;
}

} // namespace

bool isGridReferenceName(const String& name) {
    return name == "MGRS" || name == "USNG" || name == "BNG" || name == "GEOREF";
}

String dynamicZoneSystemText(const geokit::CoordSys& display, double longitude, double latitude) {
    // The point is already in the display system: its own engine only
    // hands gridZoneOf the display's geographic target.
    const CtEngine toDisplay(display, display);
    geokit::GridZone zone;
    if (!geokit::gridZoneOf(toDisplay, yanal::Point(longitude, latitude), zone))
        return String();
    return utmSystemText(display, zone.zone, zone.north);
}

String utmSystemText(const geokit::CoordSys& base, int zone, bool north) {
    const String baseText = base.toWkt();
    // GDAL's spatial references are not safe to use from two threads.
    std::lock_guard<std::recursive_mutex> lock(CoordSys::sharedSrsLock());
    OGRSpatialReference srs;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (srs.importFromWkt(baseText.c_str()) != OGRERR_NONE)
        return String();
    const OGRErr set = zone == kUpsZone ? srs.SetPS(north ? 90 : -90, 0, kUpsScale, kUpsFalseOrigin, kUpsFalseOrigin)
                                        : srs.SetUTM(zone, north ? TRUE : FALSE);
    if (set != OGRERR_NONE)
        return String();
    char* text = nullptr;
    String wkt;
    if (srs.exportToWkt(&text) == OGRERR_NONE && text)
        wkt = String(text);
    CPLFree(text);
    return wkt;
}

namespace {

// geokit::formatNumber's text, written with std::to_chars: the readout
// writes numbers on every cursor move, and to_chars gives printf's digits
// ("C" locale) without its parsing and locale switching. Non-finite values
// go to formatNumber itself. Returns the length written into buffer.
size_t writeNumber(char* buffer, size_t size, double value, int decimals, bool trim) {
    const int precision = decimals > 16 ? 6 : decimals < 0 ? 0 : decimals;
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + size, value, std::chars_format::fixed, precision);
    size_t end = size_t(written.ptr - buffer);
    if (trim && precision > 0) {
        const size_t point = end - size_t(precision) - 1;
        while (end > point + 2 && buffer[end - 1] == '0')
            --end;
    }
    return end;
}

// The number as formatReadoutNumber writes it, appended.
void appendReadoutNumber(std::string& out, double value, int decimals, bool trim) {
    if (!std::isfinite(value)) {
        out += geokit::formatNumber(decimals, trim, value).c_str();
        return;
    }
    // 309 integer digits of the largest double, a sign, a point and 16
    // decimals fit.
    char buffer[400];
    out.append(buffer, writeNumber(buffer, sizeof buffer, value, decimals, trim));
}

// The length as formatReadoutLength writes it, appended.
void appendReadoutLength(std::string& out, double value, const String& unitAbbreviation) {
    appendReadoutNumber(out, value, 2, false);
    out += ' ';
    out += unitAbbreviation.c_str();
}

} // namespace

String formatReadoutNumber(double value, int decimals) {
    std::string text;
    appendReadoutNumber(text, value, decimals, decimals != 2);
    return String(text);
}

String formatReadoutLength(double value, const String& unitAbbreviation) {
    std::string text;
    appendReadoutLength(text, value, unitAbbreviation);
    return String(text);
}

CoordinateReadout::CoordinateReadout(int32_t kind, host::PDDoc document)
    : display_(CoordSys::wgs84()), kind_(kind), document_(document) {
    setValues(noValue(), noValue(), noValue());
    setDisplaySystemLabels();
}

void CoordinateReadout::setCoordSysText(const String& text) {
    displayText_ = text;
    if (kind_ == 0)
        UserPreferences::instance().mini1ProjectionWkt = text;
    else if (kind_ == 1)
        UserPreferences::instance().mini2ProjectionWkt = text;
    parseCoordSysText(text);
}

void CoordinateReadout::parseCoordSysText(const String& text) {
    const std::string bytes = text.c_str();
    const size_t colon = bytes.find(':');
    String system = text;
    gridName_ = String();
    gridLabelsSet_ = false;
    gridWriter_.reset();
    if (colon != std::string::npos && colon > 0) {
        const std::string prefix = bytes.substr(0, colon);
        const std::string upper = upperAscii(prefix);
        if (upper != "ESRI" && upper != "EPSG") {
            gridName_ = String(prefix);
            system = String(bytes.substr(colon + 1));
        }
    }
    display_.set(system);
    gridReference_ = isGridReferenceName(gridName_);
    dynamicZone_ = gridName_ == kDynamicZoneUtm;
    setDisplaySystemLabels();
}

// The labels a reading in the display system gets, set before any reading:
// a display shows them from its first paint, and keeps them beside "-- --"
// while the cursor is off the map. A reading may still change them (a map
// frame without a way to WGS 84 reads X and Y).
void CoordinateReadout::setDisplaySystemLabels() {
    setLabel(2, elevationRow_ ? "Ele:" : "");
    if (gridReference_) {
        setGridLabels();
        return;
    }
    const CoordSys::Cs* display = display_.def();
    const String* pageText = display && !display->pageText.isEmpty() ? &display->pageText : nullptr;
    if (pageText && equalsUpper(*pageText, "3D MODEL"))
        setLabels("X:", "Y:", "Z:");
    else if ((pageText && equalsUpper(*pageText, "PDF")) || display_.isLocal())
        setLabels("X:", "Y:", nullptr);
    else if (display_.isGeographic() && gridName_ != kDynamicZoneUtm)
        setLabels("Lon:", "Lat:", nullptr);
    else
        setLabels("E:", "N:", nullptr);
}

String CoordinateReadout::coordSysLabel() const {
    if (gridName_.isEmpty())
        return display_.toWkt();
    String label = gridName_;
    label += ":";
    label += display_.toWkt();
    return label;
}

void CoordinateReadout::update(const CursorLocation& location) {
    if (!updating_)
        return;
    if (!location.mapframe || !location.inMapframe) {
        setValues(noValue(), noValue(), noValue());
        return;
    }
    geographicAvailable_ = location.hasGeographic;
    if (!location.hasGeographic || displayText_.isEmpty())
        followMapframe(location);
    elevationRow_ = location.mapframe->is3D();
    if (gridReference_)
        formatGridReference(location);
    else if (dynamicZone_)
        formatDynamicZoneUtm(location);
    else
        formatCoordinates(location);
}

void CoordinateReadout::followMapframe(const CursorLocation& location) {
    const geokit::Mapframe& mapframe = *location.mapframe;
    if (const CoordSys* display = mapframe.displayCoordSys()) {
        String text = mapframe.gridName();
        if (!text.isEmpty())
            text += ":";
        text += display->toWkt();
        parseCoordSysText(text);
        return;
    }
    const CoordSys& own = mapframe.coordSys();
    if (gridName_.isEmpty() && displaysSystem(own))
        return;
    // A frame text whose parse writes another WKT (an equal system read
    // before under other names) would otherwise be parsed on every move.
    if (own.def() && followed_.system && followed_.system->def() == own.def() &&
        followed_.display == display_.def() && followed_.gridName == gridName_)
        return;
    parseCoordSysText(own.toWkt());
    followed_.system.emplace(own);
    followed_.display = display_.def();
    followed_.gridName = gridName_;
}

String CoordinateReadout::elevationUnit(const CursorLocation& location) const {
    String unit;
    if (const geokit::Mapframe* mapframe = location.mapframe) {
        const CoordSys& own = mapframe->coordSys();
        if (!own.error() && own.def()) {
            if (own.isProjected())
                unit = own.def()->unit.abbreviation();
            else if (own.isGeographic())
                unit = mapframe->worldUnit().abbreviation();
        }
    }
    return unit.isEmpty() ? toolkit::Unit::meter().abbreviation() : unit;
}

void CoordinateReadout::formatCoordinates(const CursorLocation& location) {
    // Only the page systems write "PDF" or "3D Model" as their WKT.
    const CoordSys::Cs* display = display_.def();
    const String* pageText = display && !display->pageText.isEmpty() ? &display->pageText : nullptr;
    std::string* lines = lineTexts_;
    for (int i = 0; i < 3; ++i)
        lines[i].clear();
    if (pageText && equalsUpper(*pageText, "PDF")) {
        setLabels("X:", "Y:", "");
        appendReadoutNumber(lines[0], location.pageX, 17, true);
        appendReadoutNumber(lines[1], location.pageY, 17, true);
        showLine(0, lines[0]);
        showLine(1, lines[1]);
        return;
    }
    if (pageText && equalsUpper(*pageText, "3D MODEL")) {
        setLabels("X:", "Y:", "Z:");
        appendReadoutNumber(lines[0], location.modelPoint.x, 2, false);
        appendReadoutNumber(lines[1], location.modelPoint.y, 2, false);
        appendReadoutLength(lines[2], location.modelPoint.z, elevationUnit(location));
        showLineTexts();
        return;
    }
    setLabel(2, elevationRow_ ? "Ele:" : "");

    if (display_.isLocal() || (location.inMapframe && location.hasWorldCoordinates && !location.hasGeographic)) {
        setLabels("X:", "Y:", nullptr);
        const yanal::Point& p = location.mapframePoint;
        appendReadoutNumber(lines[0], p.x, 2, false);
        appendReadoutNumber(lines[1], p.y, 2, false);
        if (elevationRow_)
            appendReadoutLength(lines[2], p.z, elevationUnit(location));
        showLineTexts();
        return;
    }

    yanal::Point point;
    if (displaysSystem(location.mapframe->coordSys())) {
        point = location.mapframePoint;
    } else if (!location.hasGeographic) {
        // The geographic point belongs to an earlier location.
        setValues(noValue(), noValue(), noValue());
        return;
    } else if (!geographicToDisplay(location.geographic, point)) {
        return;
    }

    if (display_.isGeographic()) {
        setLabels("Lon:", "Lat:", nullptr);
        formatAngles(location, point);
        return;
    }

    setLabels("E:", "N:", nullptr);
    if (std::fabs(point.x) > kProjectedLimit || std::fabs(point.y) > kProjectedLimit)
        point = yanal::Point(0, 0, 0);
    static const String noUnit;
    const String& unit = display_.def() ? display_.def()->unit.abbreviation() : noUnit;
    appendReadoutLength(lines[0], point.x, unit);
    appendReadoutLength(lines[1], point.y, unit);
    if (elevationRow_)
        appendReadoutLength(lines[2], point.z, elevationUnit(location));
    showLineTexts();
}

void CoordinateReadout::formatAngles(const CursorLocation& location, const yanal::Point& point) {
    static const geokit::HemisphereLetters eastWest{"W", "E"};
    static const geokit::HemisphereLetters northSouth{"S", "N"};
    const int32_t format = UserPreferences::instance().displayFormat;
    if (format != angleFormat_.index || !angleFormat_.writer) {
        angleFormat_.index = format;
        const std::string label = UserPreferences::coordinateFormatName(format).utf8_string();
        angleFormat_.writer.emplace(label.c_str(), eastWest, northSouth);
    }
    geokit::LatLonBuffers& texts = angleTexts_;
    if (!angleFormat_.writer->write(texts, point.x, point.y, point.z, elevationRow_)) {
        // No angle format: the letters alone.
        for (std::string* text : {&texts.longitude, &texts.latitude, &texts.elevation})
            text->clear();
        geokit::applyHemisphereLetters(texts.longitude, eastWest);
        geokit::applyHemisphereLetters(texts.latitude, northSouth);
    }
    if (elevationRow_) {
        texts.elevation += ' ';
        texts.elevation += elevationUnit(location).c_str();
    } else {
        texts.elevation.clear();
    }
    showLine(0, texts.longitude);
    showLine(1, texts.latitude);
    showLine(2, texts.elevation);
}

void CoordinateReadout::formatDynamicZoneUtm(const CursorLocation& location) {
    setLabels("E:", "N:", elevationRow_ ? "Ele:" : "");
    if (!location.hasGeographic) {
        // The geographic point belongs to an earlier location.
        setValues(noValue(), noValue(), noValue());
        return;
    }
    // The zone of the MGRS and USNG readouts, on the display system's datum.
    geokit::GridZone zone;
    if (!geokit::gridZoneOf(displayEngine(), location.geographic, zone))
        return;
    const CoordSys& utm = utmSystem(zone.zone, zone.north);
    yanal::Point projected;
    if (!CtEngine::transformPoint(*utm_.engine, location.geographic, projected))
        return;

    const toolkit::Unit& utmUnit = utm.def() ? utm.def()->unit : toolkit::Unit::meter();
    const String* unit = &utmUnit.abbreviation();
    const toolkit::Unit& frameUnit = location.mapframe->displayUnit();
    // A unit that convert would refuse (no factor, another kind) is skipped
    // before the call: the cursor moves too often to throw on every move.
    const bool convertible = frameUnit.factor() != 0 && utmUnit.factor() != 0 && frameUnit.kind() == utmUnit.kind();
    if (!(frameUnit == utmUnit) && convertible) {
        try {
            const double easting = toolkit::Unit::convert(projected.x, utmUnit, frameUnit);
            const double northing = toolkit::Unit::convert(projected.y, utmUnit, frameUnit);
            projected.x = easting;
            projected.y = northing;
            unit = &frameUnit.abbreviation();
        } catch (const toolkit::UnitException&) {
            // The map frame has no valid unit: stay in the UTM system's.
        }
    }
    std::string* lines = lineTexts_;
    for (int i = 0; i < 3; ++i)
        lines[i].clear();
    appendReadoutLength(lines[0], projected.x, *unit);
    appendReadoutLength(lines[1], projected.y, *unit);
    if (elevationRow_)
        appendReadoutLength(lines[2], projected.z, elevationUnit(location));
    showLineTexts();
}

bool CoordinateReadout::displaysSystem(const CoordSys& system) {
    const CoordSys::Cs* display = display_.def();
    if (display && display == system.def())
        return true; // one shared definition writes one text
    if (!sameWkt_.system || sameWkt_.display != display || sameWkt_.system->def() != system.def()) {
        sameWkt_.display = display;
        sameWkt_.system.emplace(system);
        sameWkt_.same = display_.toWkt() == system.toWkt();
    }
    return sameWkt_.same;
}

bool CoordinateReadout::geographicToDisplay(const yanal::Point& geographic, yanal::Point& out) {
    if (display_.def() && display_.def() == CoordSys::wgs84().def()) {
        out = geographic; // already in the display system
        return true;
    }
    return CtEngine::transformPoint(displayEngine(), geographic, out);
}

const CtEngine& CoordinateReadout::displayEngine() {
    if (!displayEngine_.engine || !displayEngine_.display || displayEngine_.display->def() != display_.def()) {
        displayEngine_.engine = std::make_shared<const CtEngine>(CoordSys::wgs84(), display_);
        displayEngine_.display.emplace(display_);
    }
    return *displayEngine_.engine;
}

const geokit::GridReferenceWriter& CoordinateReadout::gridWriter() {
    const CtEngine& engine = displayEngine();
    // The writer holds its engine: no other engine can take its address.
    if (!gridWriter_ || &gridWriter_->engine() != &engine)
        gridWriter_ = std::make_unique<geokit::GridReferenceWriter>(displayEngine_.engine, gridName_.c_str());
    return *gridWriter_;
}

const CoordSys& CoordinateReadout::utmSystem(int zone, bool north) {
    if (utm_.system && utm_.zone == zone && utm_.north == north && utm_.base && utm_.base->def() == display_.def())
        return *utm_.system;
    utm_.base.emplace(display_);
    utm_.zone = zone;
    utm_.north = north;
    utm_.system.emplace(utmSystemText(display_, zone, north));
    utm_.engine = std::make_shared<const CtEngine>(CoordSys::wgs84(), *utm_.system);
    return *utm_.system;
}

void CoordinateReadout::setGridLabels() {
    if (gridLabelsSet_)
        return;
    if (labelKeys_[0] || !isGridLabel(labels_[0])) {
        String gridLabel = gridName_;
        if (!gridLabel.endsWith(":"))
            gridLabel += ":";
        labels_[0] = gridLabel;
        labelKeys_[0] = nullptr; // not a translated literal
    }
    setLabel(1, "");
    gridLabelsSet_ = true;
}

void CoordinateReadout::formatGridReference(const CursorLocation& location) {
    setGridLabels();
    if (!values_[1].isEmpty())
        values_[1] = String();
    setLabel(2, elevationRow_ ? "Ele:" : "");

    std::string* lines = lineTexts_;
    // Without its flag the geographic point belongs to an earlier location.
    const bool found =
        location.hasGeographic && gridWriter().write(location.geographic, lines[0], knownUtmPoint(location));
    if (!found) {
        values_[0] = noValue();
        values_[2] = noValue();
        return;
    }
    showLine(0, lines[0]);
    if (!elevationRow_) {
        values_[2] = noValue();
        return;
    }
    lines[2].clear();
    appendReadoutLength(lines[2], location.mapframePoint.z, elevationUnit(location));
    showLine(2, lines[2]);
}

const geokit::KnownUtmPoint* CoordinateReadout::knownUtmPoint(const CursorLocation& location) {
    const CoordSys& frame = location.mapframe->coordSys();
    const bool asked = frameZone_.frame && frameZone_.frame->def() == frame.def() &&
                       frameZone_.display->def() == display_.def();
    if (!asked) {
        frameZone_.frame.emplace(frame);
        frameZone_.display.emplace(display_);
        frameZone_.usable = geokit::utmZoneOn(frame, display_, frameZone_.zone);
    }
    if (!frameZone_.usable)
        return nullptr;
    knownPoint_.zone = frameZone_.zone;
    knownPoint_.easting = location.mapframePoint.x;
    knownPoint_.northing = location.mapframePoint.y;
    return &knownPoint_;
}

// Whether the label is the grid's name followed by one colon (the name's
// own, or one added): the label formatGridReference writes, compared
// without making it, as the cursor moves far more often than grids change.
bool CoordinateReadout::isGridLabel(const String& label) const {
    const char* name = gridName_.c_str();
    const char* text = label.c_str();
    const size_t nameLength = std::strlen(name);
    if (std::strncmp(text, name, nameLength) != 0)
        return false;
    if (nameLength > 0 && name[nameLength - 1] == ':')
        return text[nameLength] == 0;
    return text[nameLength] == ':' && text[nameLength + 1] == 0;
}

void CoordinateReadout::setValues(const String& text1, const String& text2, const String& text3) {
    values_[0] = text1;
    values_[1] = text2;
    values_[2] = text3;
}

void CoordinateReadout::showLine(int index, const std::string& text) {
    String& line = values_[index];
    const char* shown = line.c_str();
    const size_t length = text.size();
    // The shown text ends at its terminator, which no written text holds.
    // Of the length of the text, as nearly always, it is compared at once:
    // the byte where a new reading first differs moves from one reading
    // to the next, and a loop over the bytes left its branch to chance.
    if (line.byteLength() == length + 1) {
        if (sameBytes(shown, text.data(), length) && shown[length] == 0)
            return;
    } else {
        size_t same = 0;
        while (same < length && shown[same] == text[same])
            ++same;
        if (same == length && shown[same] == 0)
            return;
    }
    if (length == 0)
        line = String();
    else
        line.assignBytes(text.data(), unsigned(length));
}

void CoordinateReadout::showLineTexts() {
    for (int i = 0; i < 3; ++i)
        showLine(i, lineTexts_[i]);
}

// Null leaves a label as it is. A label set again from the same literal
// keeps its translation: the cursor moves far more often than labels change.
void CoordinateReadout::setLabels(const char* label1, const char* label2, const char* label3) {
    const char* labels[3] = {label1, label2, label3};
    for (int i = 0; i < 3; ++i)
        if (labels[i])
            setLabel(i, labels[i]);
}

void CoordinateReadout::setLabel(int index, const char* label) {
    if (labelKeys_[index] == label)
        return;
    labels_[index] = translatedUtf8(label);
    labelKeys_[index] = label;
    gridLabelsSet_ = false;
}

} // namespace vantorel::plugin
