/*
 * Checks the parameter rows of a projection kind and collects the messages of those that fail. The
 * kind's panel decides which rules apply; each rule names a row, a way to read it and one or two
 * messages. simpleRowErrors runs the rules in order, and failedCheck reads the text with the same
 * geokit parsers that the builder uses for angles and numbers. No state is kept between calls, and
 * the values read are thrown away, since the builder reads the rows again. The row numbers must
 * agree with the order in which the dialog's panels show their rows.
 */
#include "coordsel/SimpleRowValidation.h"

#include "geokit/CoordText.h"

#include <wx/intl.h>

#include <string>
#include <vector>

namespace vantorel::coordsel {

namespace {

// How a row is read; each way but Number has a range.
enum class FieldCheck { Longitude, Latitude, Number, ScaleFactor, Zone };

// One check of one row. Only the scale factor and the zone carry a range message of their own; for
// an angle, one message covers both unreadable text and a value out of range.
struct FieldRule {
    int row; // 0 is the grid's row 3
    FieldCheck check;
    const char* message;      // when the text does not read (or a range check fails)
    const char* rangeMessage; // when a read value lies out of range; null: message
};

// Each message ends in a line feed because the failed ones are simply joined into one text.
constexpr const char* kBadCentralMeridian = "Invalid Central Meridian.  Value must be between -180 and 360.\n";
constexpr const char* kBadOriginLatitude = "Invalid Latitude of Origin.  Value must be between -90 and 90.\n";
constexpr const char* kBadFalseEasting = "Invalid False Easting.  Value must be numeric.\n";
constexpr const char* kBadFalseNorthing = "Invalid False Northing. Value must be numeric.\n";
constexpr const char* kBadParallelOne = "Invalid Standard Parallel One.  Value must be between -90 and 90.\n";
constexpr const char* kBadParallelTwo = "Invalid Standard Parallel Two.  Value must be between -90 and 90.\n";
constexpr const char* kBadScaleNumber = "Invalid Scale Factor.  Value must be numeric.\n";
constexpr const char* kBadScaleRange = "Invalid Scale Factor.  Value must be greater than 0.\n";
constexpr const char* kBadZoneNumber = "Malformed Zone. Zones must be between 1 and 60.\n";
constexpr const char* kBadZoneRange = "Invalid Zone. Zones must be between 1 and 60.\n";

constexpr double kRowLongitudeLow = -180;
// Reaches 360 so that both ways of counting pass: 270 and -90 are each accepted for the same
// meridian.
constexpr double kRowLongitudeHigh = 360;
constexpr double kRowLatitudeLimit = 90;
constexpr long kUtmZoneFirst = 1;
constexpr long kUtmZoneLast = 60;

// The rules repeat the row order of the dialog's Show...Panel methods: row 1 is the false easting
// in the meridian panel but the origin latitude in the other projection panels.
std::vector<FieldRule> fieldRulesOf(SimplePanel panel) {
    using C = FieldCheck;
    switch (panel) {
    case SimplePanel::TwoParallel:
        return {{0, C::Longitude, kBadCentralMeridian, nullptr}, {1, C::Latitude, kBadOriginLatitude, nullptr},
                {2, C::Number, kBadFalseEasting, nullptr},       {3, C::Number, kBadFalseNorthing, nullptr},
                {4, C::Latitude, kBadParallelOne, nullptr},      {5, C::Latitude, kBadParallelTwo, nullptr}};
    case SimplePanel::Origin:
        return {{0, C::Longitude, kBadCentralMeridian, nullptr},
                {1, C::Latitude, kBadOriginLatitude, nullptr},
                {2, C::Number, kBadFalseEasting, nullptr},
                {3, C::Number, kBadFalseNorthing, nullptr}};
    case SimplePanel::Meridian:
        return {{0, C::Longitude, kBadCentralMeridian, nullptr},
                {1, C::Number, kBadFalseEasting, nullptr},
                {2, C::Number, kBadFalseNorthing, nullptr}};
    case SimplePanel::ScaleFactor:
        return {{0, C::Longitude, kBadCentralMeridian, nullptr},
                {1, C::Latitude, kBadOriginLatitude, nullptr},
                {2, C::Number, kBadFalseEasting, nullptr},
                {3, C::Number, kBadFalseNorthing, nullptr},
                {4, C::ScaleFactor, kBadScaleNumber, kBadScaleRange}};
    case SimplePanel::Utm:
        return {{0, C::Zone, kBadZoneNumber, kBadZoneRange}};
    // Panels without a text row to check, such as UPS and State Plane, which offer a list instead.
    default:
        return {};
    }
}

bool readRowNumber(const wxString& text, double& value) {
    return geokit::parseNumber(text.utf8_string().c_str(), value);
}

// The row's angle, read as the longitude or the latitude of a pair whose
// other member is "0.0".
bool readRowAngle(const wxString& text, bool latitude, double& value) {
    const std::string angle = text.utf8_string();
    double longitudeValue = 0;
    double latitudeValue = 0;
    // The parser takes a longitude and a latitude together, so the row goes into its own place and
    // a zero fills the other. The place matters, as the two have different ranges.
    const bool read = latitude ? geokit::parseAngle("0.0", angle.c_str(), longitudeValue, latitudeValue, true)
                               : geokit::parseAngle(angle.c_str(), "0.0", longitudeValue, latitudeValue, true);
    value = latitude ? latitudeValue : longitudeValue;
    return read;
}

// Nothing when the row passes, else the untranslated message.
const char* failedCheck(const FieldRule& rule, const wxString& text) {
    double value = 0;
    switch (rule.check) {
    case FieldCheck::Longitude:
        // The value is compared only after a successful read, and both limits pass: 360 is
        // accepted, 360.5 is not.
        return readRowAngle(text, false, value) && value >= kRowLongitudeLow && value <= kRowLongitudeHigh
                   ? nullptr
                   : rule.message;
    case FieldCheck::Latitude:
        return readRowAngle(text, true, value) && value >= -kRowLatitudeLimit && value <= kRowLatitudeLimit
                   ? nullptr
                   : rule.message;
    case FieldCheck::Number:
        return readRowNumber(text, value) ? nullptr : rule.message;
    case FieldCheck::ScaleFactor:
        // Two failures, two messages: "abc" is not numeric, while 0 or -1 is a number but not
        // above zero. 0.9996 passes.
        if (!readRowNumber(text, value))
            return rule.message;
        return value > 0 ? nullptr : rule.rangeMessage;
    case FieldCheck::Zone: {
        long zone = 0;
        // ToLong needs the whole text to be a number, so "12a" and an empty field are malformed,
        // while "61" reads well and fails the range below. Base 10 makes "010" zone ten, not
        // eight.
        if (!text.ToLong(&zone, 10))
            return rule.message;
        return zone >= kUtmZoneFirst && zone <= kUtmZoneLast ? nullptr : rule.rangeMessage;
    }
    }
    return nullptr;
}

} // namespace

wxString simpleRowErrors(SimpleKind kind, const SimpleRowTexts& rows) {
    wxString errors;
    // Goes on after a failure, so the user sees every bad row at once. Messages stay untranslated
    // in the rules and are looked up only here, in the language in use at the time of the call.
    for (const FieldRule& rule : fieldRulesOf(simpleKindEntry(kind).panel))
        if (const char* message = failedCheck(rule, rows[rule.row]))
            errors += wxGetTranslation(message);
    return errors;
}

} // namespace vantorel::coordsel
