/*
 * Supplies the translated labels of the preference choices and prints angles in the format such a
 * label names. A preference index goes through a table to a label; the label is matched against
 * the translated format list, the value is split as that format's layout asks, printed, and given
 * the label's decimal separator. The tables are built and translated on first use and then kept,
 * while the format list is translated again at each lookup. The language must therefore be settled
 * before the first table is used, or labels and formats no longer match.
 */
#include "plugin/ChoiceTable.h"

#include "guikit/WxText.h"
#include "plugin/UserPreferences.h"

#include <wx/intl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vantorel::plugin {

namespace {

using guikit::translatedText;

// ---- Splitting an absolute angle, rounded once at the smallest unit -------

struct Split {
    double degrees = 0, minutes = 0, seconds = 0;
};

// Whole degrees and minutes to a hundredth.
Split degreesMinutes(double v) {
    // Adding a half before truncating rounds to the nearest only for values that are not negative,
    // so callers pass the absolute value. Rounding the whole angle at once carries properly:
    // 12.9999999 becomes 78000 hundredths of a minute, hence 13 degrees 0 minutes and not 12
    // degrees 60.
    const int64_t n = int64_t(v * 60 * 100 + 0.5);
    return {double(n / 6000), double(n % 6000) / 100, 0};
}

// Whole degrees, minutes and seconds.
Split degreesMinutesSeconds(double v) {
    // For 10.5125 this is 37845 seconds: 45 seconds are left over, 37800 / 60 = 630 gives 30
    // minutes, and the remaining 36000 make 10 degrees.
    const int64_t n = int64_t(v * 3600 + 0.5);
    const int64_t seconds = n % 60;
    const int64_t minutes = ((n - seconds) / 60) % 60;
    return {double((n - 60 * minutes - seconds) / 3600), double(minutes), double(seconds)};
}

// Whole degrees and minutes, seconds to a tenth.
Split degreesMinutesTenths(double v) {
    // One degree has 36000 tenths of a second and one minute 600. For 1.5001 the count is 54004,
    // giving 1 degree, 30 minutes and 0.4 seconds.
    const int64_t n = int64_t(v * 36000 + 0.5);
    const int64_t tenths = n % 600;
    const int64_t minutes = ((n - tenths) / 600) % 60;
    return {double((n - 600 * minutes - tenths) / 36000), double(minutes), double(tenths) / 10};
}

// Tells how a value is divided before printing; Value hands it over whole, with its sign.
enum class Layout { DegreesMinutes, DegreesMinutesSeconds, DegreesMinutesTenths, Value };

struct AngleFormat {
    // The untranslated label, which must be spelled as in the choice tables: a table label without
    // an entry here formats to an empty string.
    const char* label;
    Layout layout;
    const char* printf;
    // The same with the degree, minute and second marks, for a degree
    // format written without them; null for the others.
    const char* marked = nullptr;
};

// Matched in this order; the first whose translation equals the label wins.
const AngleFormat kAngleFormats[] = {
    {"DD MM.MMM", Layout::DegreesMinutes, "%.0f %06.3f", "%.0f\u00b0 %06.3f'"},
    {"DD MM SS", Layout::DegreesMinutesSeconds, "%.0f %02.0f %02.0f", "%.0f\u00b0 %02.0f' %02.0f\""},
    {"DD MM SS.S", Layout::DegreesMinutesTenths, "%.0f %02.0f %04.1f", "%.0f\u00b0 %02.0f' %04.1f\""},
    {"DDD MM SS", Layout::DegreesMinutesSeconds, "%03.0f %02.0f %02.0f", "%03.0f\u00b0 %02.0f' %02.0f\""},
    {"DDD.DD\u00b0", Layout::Value, "%.2f\u00b0"},
    {"DDD.DDDDD\u00b0", Layout::Value, "%.5f\u00b0"},
    {"DD\u00b0 MM.MMM'", Layout::DegreesMinutes, "%.0f\u00b0 %06.3f'"},
    {"DD\u00b0 MM' SS\"", Layout::DegreesMinutesSeconds, "%.0f\u00b0 %02.0f' %02.0f\""},
    {"DD\u00b0 MM' SS.S\"", Layout::DegreesMinutesTenths, "%.0f\u00b0 %02.0f' %04.1f\""},
    {"DDD", Layout::Value, "%.0f", "%.0f\u00b0"},
    {"DDD.D", Layout::Value, "%.1f", "%.1f\u00b0"},
    {"DDD.DD", Layout::Value, "%.2f", "%.2f\u00b0"},
    {"DDD.DDD", Layout::Value, "%.3f", "%.3f\u00b0"},
    {"DDD.DDDD", Layout::Value, "%.4f", "%.4f\u00b0"},
    {"DDD.DDDDD", Layout::Value, "%.5f", "%.5f\u00b0"},
    {"DDDD", Layout::Value, "%04.0lf"},
    {"DDDD.D", Layout::Value, "%04.1lf"},
    {"DDDD.DD", Layout::Value, "%04.2lf"},
    {"DDDD.DDD", Layout::Value, "%04.3lf"},
    {"DDDD.DDDD", Layout::Value, "%04.4lf"},
    {"DDDD.DDDDD", Layout::Value, "%04.5lf"},
};

// The value in the format's layout by printf (the format's own or its
// marked form).
std::string printed(const AngleFormat& format, const char* printf, double value) {
    Split split;
    // The split layouts print the magnitude only, so -12.5 as "DD MM SS" gives "12 30 00"; Value
    // keeps the minus sign.
    switch (format.layout) {
    case Layout::DegreesMinutes:
        split = degreesMinutes(std::fabs(value));
        break;
    case Layout::DegreesMinutesSeconds:
        split = degreesMinutesSeconds(std::fabs(value));
        break;
    case Layout::DegreesMinutesTenths:
        split = degreesMinutesTenths(std::fabs(value));
        break;
    case Layout::Value:
        split.degrees = value;
        break;
    }
    // Ample even for the largest double, which has 309 digits before the decimal point.
    char text[400];
    // The formats take as many values as they print; the rest are ignored.
    std::snprintf(text, sizeof text, printf, split.degrees, split.minutes, split.seconds);
    return text;
}

// The label's separator decides the result's, whatever the number locale.
void applySeparator(std::string& text, const wxString& label) {
    // Zero means the label has no separator, as in "DDD", and the text is left alone.
    char from = 0, to = 0;
    // snprintf follows the C locale setting, so "12,34" may arrive for the label "DDD.DD" and
    // becomes "12.34". A translated label written with a comma works the other way round.
    // Replacing single bytes cannot damage the degree mark, since UTF-8 uses no ASCII bytes inside
    // longer characters.
    if (label.Find('.') != wxNOT_FOUND)
        from = ',', to = '.';
    else if (label.Find(',') != wxNOT_FOUND)
        from = '.', to = ',';
    if (!from)
        return;
    for (char& c : text)
        if (c == from)
            c = to;
}

} // namespace

ChoiceTable::ChoiceTable(const std::vector<const char*>& labels) {
    labels_.reserve(labels.size());
    for (const char* label : labels)
        labels_.push_back(translatedText(label));
}

wxString ChoiceTable::label(int index) const {
    // An index outside the table, such as -1, gives an empty label instead of an access outside
    // the vector.
    if (index < 0 || index >= count())
        return wxString();
    return labels_[size_t(index)];
}

const ChoiceTable& initCoordinateFormatLabels() {
    // A label's position is the index callers ask by, so reordering or inserting entries changes
    // what an index already held means.
    static const ChoiceTable table({"DDD.DDDDD", "DD MM.MMM", "DD MM SS.S", "DD MM SS", "DDD MM SS",
                                    "DDD.DDDDD\u00b0", "DD\u00b0 MM.MMM'", "DD\u00b0 MM' SS.S\"",
                                    "DD\u00b0 MM' SS\""});
    return table;
}

const ChoiceTable& initDegreeFormatLabels() {
    // The order differs from the coordinate table: "DDD MM SS" is 8 here and 4 there, so an index
    // is valid for its own table only.
    static const ChoiceTable table({"DDD.DDDDD", "DD MM.MMM", "DD MM SS.S", "DD MM SS", "DDD.DDDDD\u00b0",
                                    "DD\u00b0 MM.MMM'", "DD\u00b0 MM' SS.S\"", "DD\u00b0 MM' SS\"", "DDD MM SS",
                                    "DDD", "DDD.D", "DDD.DD", "DDD.DDD", "DDD.DDDD"});
    return table;
}

const ChoiceTable& initMilFormatLabels() {
    static const ChoiceTable table({"DDDD", "DDDD.D", "DDDD.DD", "DDDD.DDD", "DDDD.DDDD", "DDDD.DDDDD"});
    return table;
}

const ChoiceTable& initComPortLabels() {
    static const ChoiceTable table({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"});
    return table;
}

const ChoiceTable& initMeasureUnitLabels() {
    static const ChoiceTable table({"Feet (ft)", "Miles (mi)", "Nautical Miles (nm)", "Meters (m)",
                                    "Kilometers (km)", "Survey Feet (ussf)", "Statute Miles (smi)"});
    return table;
}

const ChoiceTable& initAreaUnitLabels() {
    static const ChoiceTable table({"Display Units Squared", "Acres", "Hectares"});
    return table;
}

const ChoiceTable& initMapframeSelectionLabels() {
    static const ChoiceTable table({"Bottom", "Top", "Largest", "View", "Selected"});
    return table;
}

namespace {

// The value in the format the label names, with its marks when asked and the
// format has a marked form; empty when the label names no format.
wxString formatAngle(double value, const wxString& formatLabel, bool withMarks) {
    for (const AngleFormat& format : kAngleFormats) {
        if (translatedText(format.label) != formatLabel)
            continue;
        std::string text = printed(format, withMarks && format.marked ? format.marked : format.printf, value);
        applySeparator(text, formatLabel);
        return wxString::FromUTF8(text);
    }
    return wxString();
}

} // namespace

wxString formatAngleValue(double value, const wxString& formatLabel) {
    return formatAngle(value, formatLabel, false);
}

wxString formatDegreesMarked(double value, const wxString& formatLabel) {
    return formatAngle(value, formatLabel, true);
}

} // namespace vantorel::plugin

namespace vantorel::plugin {

wxString formatAzimuth(const UserPreferences& preferences, double bearing) {
    // Turns are taken off until the bearing is at most 360, so 370 becomes 10 while 360 itself
    // stays 360. For a negative bearing one turn is added: -30 becomes 330.
    while (bearing > 360)
        bearing -= 360;
    if (bearing < 0)
        bearing += 360;
    if (preferences.displayType == "DEGS")
        return formatDegreesMarked(bearing, UserPreferences::degreeFormatName(preferences.displayFormatD));
    // A full circle is 6400 mils, so 90 degrees print as "1600 mils" in the format "DDDD".
    if (preferences.displayType == "MILS")
        return formatAngleValue(std::fabs(bearing) * 6400 / 360,
                                UserPreferences::milFormatName(preferences.displayFormatM)) +
               " " + translatedText("mils");
    // Any other display type gives an empty string.
    return wxString();
}

// These lookups share the tables' bounds check, so a bad index yields an empty name.
wxString UserPreferences::coordinateFormatName(int index) { return initCoordinateFormatLabels().label(index); }
wxString UserPreferences::degreeFormatName(int index) { return initDegreeFormatLabels().label(index); }
wxString UserPreferences::milFormatName(int index) { return initMilFormatLabels().label(index); }
wxString UserPreferences::comPortName(int index) { return initComPortLabels().label(index); }
wxString UserPreferences::measureUnitName(int index) { return initMeasureUnitLabels().label(index); }
wxString UserPreferences::areaUnitName(int index) { return initAreaUnitLabels().label(index); }

} // namespace vantorel::plugin
