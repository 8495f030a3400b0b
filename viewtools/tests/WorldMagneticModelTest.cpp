// The World Magnetic Model against GeographicLib's MagneticField on the same
// coefficients (the shipped file converted into its model format), the reuse
// of intermediate values against fresh loads, the reading of the coefficient
// file, the process-wide model (in child processes of this program, since it
// is loaded once per process) and the decimal year against Python.
#include "viewtools/WorldMagneticModel.h"

#include "testsupport/CommaLocale.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/yanal/Point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace vt = vantorel::viewtools;
namespace support = vantorel::testing;

const std::string kShippedCof = std::string(VANTOREL_TEST_SOURCE_ROOT) + "/data/WMM2010/WMM.COF";
const std::string kCofConverter =
    std::string(VANTOREL_TEST_SOURCE_ROOT) + "/testsupport/helpers/cof_to_magnetic_model.py";
constexpr const char* kWmmMissingFileDiagnostic = "The application cannot find the data file.\n";

vt::MagneticModel& loadedWmm(vt::MagneticModel& model, const std::string& path = kShippedCof) {
    EXPECT_TRUE(model.load(path)) << path;
    return model;
}

vt::MagneticElements wmmElements(vt::MagneticModel& model, const vt::MagneticQuery& query) {
    vt::MagneticElements elements;
    EXPECT_TRUE(model.evaluate(query, elements));
    return elements;
}

std::string queryText(const vt::MagneticQuery& q) {
    std::ostringstream text;
    text.precision(10);
    text << "altitude " << q.altitude << " km, latitude " << q.latitude << ", longitude " << q.longitude
         << ", year " << q.time;
    return text.str();
}

// Bit for bit: the same doubles, not merely close ones.
void expectSameElements(const vt::MagneticElements& expected, const vt::MagneticElements& actual,
                        const std::string& what) {
    EXPECT_EQ(expected.declination, actual.declination) << what;
    EXPECT_EQ(expected.inclination, actual.inclination) << what;
    EXPECT_EQ(expected.totalIntensity, actual.totalIntensity) << what;
    EXPECT_EQ(expected.gridVariation, actual.gridVariation) << what;
}

// ---------------------------------------------------------------------------
// Against GeographicLib's MagneticField

// What MagneticField printed for one query: declination, inclination,
// total intensity.
struct MagneticFieldLine {
    double declination = 0;
    double inclination = 0;
    double totalIntensity = 0;
};

// The shipped coefficients converted into GeographicLib's model format and
// evaluated at every query in one run of MagneticField.
std::vector<MagneticFieldLine> magneticFieldAt(const std::vector<vt::MagneticQuery>& queries) {
    const support::TempFolder folder("wmm-oracle");
    const support::CommandResult converted = support::runCommand(
        support::systemPython() + " " + support::shellQuoted(kCofConverter) + " " + support::shellQuoted(kShippedCof) + " " +
        support::shellQuoted(folder.path()) + " vtwmm 2>&1");
    if (!converted.ok()) {
        ADD_FAILURE() << "the converter failed: " << converted.output;
        return {};
    }
    if (!support::toolAvailable("MagneticField")) {
        ADD_FAILURE() << support::missingTool("MagneticField");
        return {};
    }
    std::ostringstream input;
    input.precision(17);
    for (const vt::MagneticQuery& q : queries) {
        // MagneticField takes the height in metres.
        input << q.time << ' ' << q.latitude << ' ' << q.longitude << ' ' << q.altitude * 1000.0 << '\n';
    }
    // Dates outside the model's years draw a warning on standard error.
    const support::CommandResult run = support::runCommand(
        "MagneticField -n vtwmm -d " + support::shellQuoted(folder.path()) + " -p 6 2>/dev/null", input.str());
    if (!run.ok()) {
        ADD_FAILURE() << "MagneticField failed (" << run.status << "): " << run.output;
        return {};
    }
    std::vector<MagneticFieldLine> fields;
    for (const std::string& line : support::linesOf(run.output)) {
        const std::vector<double> numbers = support::numbersOf(line);
        if (numbers.size() != 7) {
            ADD_FAILURE() << "MagneticField printed: " << line;
            return {};
        }
        fields.push_back({numbers[0], numbers[1], numbers[6]});
    }
    return fields;
}

// The grid variation the model defines from a declination.
double gridVariationFrom(double declination, double latitude, double longitude, bool& wrapped) {
    wrapped = false;
    if (std::fabs(latitude) < vt::kGridVariationLatitude) {
        return vt::kNoGridVariation;
    }
    double variation = latitude > 0 ? declination - longitude : declination + longitude;
    if (std::fabs(variation) > 180.0) {
        variation -= std::copysign(360.0, variation);
        wrapped = true;
    }
    return variation;
}

// Latitudes at and near both poles, at and just inside the grid variation's
// limit; longitudes round the world, near the date line too; the ground and
// 100 km up; dates in the model's five years and before and after them.
std::vector<vt::MagneticQuery> magneticOracleGrid() {
    const double latitudes[] = {-90, -89.999, -89.9, -75, -60, -55, -54.9, -30, 0,
                                30,  54.9,    55,    60,  80,  89.9, 89.999, 90};
    const double longitudes[] = {-179.5, -100, -30, 0, 45, 120, 179.5};
    const double altitudes[] = {0, 100};
    const double years[] = {2010.0, 2012.5, 2014.99, 2008.25, 2017.8, 2022.0};
    std::vector<vt::MagneticQuery> grid;
    for (double year : years)
        for (double altitude : altitudes)
            for (double latitude : latitudes)
                for (double longitude : longitudes)
                    grid.push_back({altitude, latitude, longitude, year});
    return grid;
}

// Both evaluate the same coefficients: they differ only by rounding (the
// oracle prints angles to 1e-7 degrees) and by their geocentric conversions.
constexpr double kOracleAngleTolerance = 1e-5;  // degrees
constexpr double kOracleIntensityTolerance = 0.01;  // nT

TEST(WmmAgainstMagneticField, ElementsAgreeOverPlacesHeightsAndDates) {
    const std::vector<vt::MagneticQuery> grid = magneticOracleGrid();
    const std::vector<MagneticFieldLine> oracle = magneticFieldAt(grid);
    ASSERT_EQ(grid.size(), oracle.size());
    vt::MagneticModel model;
    loadedWmm(model);
    int wrappedVariations = 0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const vt::MagneticQuery& q = grid[i];
        const vt::MagneticElements ours = wmmElements(model, q);
        EXPECT_NEAR(oracle[i].declination, ours.declination, kOracleAngleTolerance) << queryText(q);
        EXPECT_NEAR(oracle[i].inclination, ours.inclination, kOracleAngleTolerance) << queryText(q);
        EXPECT_NEAR(oracle[i].totalIntensity, ours.totalIntensity, kOracleIntensityTolerance) << queryText(q);
        bool wrapped = false;
        const double variation = gridVariationFrom(oracle[i].declination, q.latitude, q.longitude, wrapped);
        wrappedVariations += wrapped;
        if (variation == vt::kNoGridVariation) {
            EXPECT_EQ(vt::kNoGridVariation, ours.gridVariation) << queryText(q);
        } else {
            EXPECT_NEAR(variation, ours.gridVariation, kOracleAngleTolerance) << queryText(q);
        }
    }
    // The grid keeps places whose variation is brought back into -180..180.
    EXPECT_GT(wrappedVariations, 0);
}

// ---------------------------------------------------------------------------
// The values kept from one evaluation to the next

TEST(WmmReuse, AnySequenceEqualsFreshLoadsBitForBit) {
    const vt::MagneticQuery sequence[] = {
        {0, 45, 10, 2012.0},
        {0, 45, 10, 2013.5},          // the same place at another time
        {0, 45, 10, 2012.0},          // and back
        {0, 45.001, 10, 2012.0},      // a neighbouring latitude
        {0, 45.001, 10.001, 2012.0},  // a neighbouring longitude
        {0, 45.001, 10.001, 2012.0},  // repeated
        {100, 45.001, 10.001, 2012.0},  // only the altitude
        {100, -70, 10.001, 2012.0},     // only the latitude
        {100, -70, -150, 2016.0},       // longitude and time
        {0, 89.999, -150, 2016.0},
        {0, 89.999, 30, 2016.0},
        {0, 60, -100, 2009.0},
        {0, 60, -100, 2009.0},
    };
    vt::MagneticModel kept;
    loadedWmm(kept);
    for (const vt::MagneticQuery& q : sequence) {
        vt::MagneticModel fresh;
        loadedWmm(fresh);
        expectSameElements(wmmElements(fresh, q), wmmElements(kept, q), queryText(q));
    }
}

// ---------------------------------------------------------------------------
// Reading the coefficient file

// The shipped file's lines, changed by `edit` line by line (an empty result
// drops the line).
std::string editedShippedCof(std::string (*edit)(const std::string& line)) {
    std::istringstream shipped(support::readFile(kShippedCof));
    std::string text;
    for (std::string line; std::getline(shipped, line);) {
        const std::string kept = edit(line);
        if (!kept.empty())
            text += kept + "\n";
    }
    return text;
}

// Lines the model skips, before each end line (the shipped file has two; what
// follows the first is never read).
std::string cofWithSkippedLines(const std::string& line) {
    if (line.rfind("9999", 0) == 0)
        return " 13  0   1000.0      0.0       10.0        0.0\n"
               " 13 13    500.0    400.0        1.0        1.0\n"
               "  3  5    777.0    888.0        1.0        1.0\n" +
               line;
    return line;
}

std::string cofWithoutEndLines(const std::string& line) { return line.rfind("9999", 0) == 0 ? "" : line; }

std::string cofWithCrLf(const std::string& line) { return line + "\r"; }

std::string cofUpToDegreeSix(const std::string& line) {
    std::istringstream fields(line);
    int n = 0, m = 0;
    const bool coefficients = static_cast<bool>(fields >> n >> m);
    return coefficients && n > 6 && n <= vt::kWmmMaxDegree ? "" : line;
}

std::string cofUnchanged(const std::string& line) { return line; }

TEST(WmmCoefficientFile, LinesBeyondTheModelAndMissingEndChangeNothing) {
    const struct {
        const char* what;
        std::string (*edit)(const std::string&);
        int maxDegree;
        std::string (*referenceEdit)(const std::string&);
    } cases[] = {
        {"lines of degree 13 and of an order above the degree", cofWithSkippedLines, vt::kWmmMaxDegree, cofUnchanged},
        {"no 9999 lines: the coefficients end with the file", cofWithoutEndLines, vt::kWmmMaxDegree, cofUnchanged},
        {"CR LF line ends", cofWithCrLf, vt::kWmmMaxDegree, cofUnchanged},
        {"degree 6 asked for: the higher lines are skipped", cofUnchanged, 6, cofUpToDegreeSix},
    };
    const vt::MagneticQuery queries[] = {{0, 45, 10, 2012.0}, {100, -70, -150, 2016.0}, {0, 89.999, 30, 2011.0}};
    const support::TempFolder folder("wmm-files");
    for (const auto& c : cases) {
        vt::MagneticModel variant;
        vt::MagneticModel reference;
        ASSERT_TRUE(variant.load(folder.write("variant.cof", editedShippedCof(c.edit)), c.maxDegree)) << c.what;
        ASSERT_TRUE(reference.load(folder.write("reference.cof", editedShippedCof(c.referenceEdit)))) << c.what;
        EXPECT_EQ(2010.0, variant.epoch()) << c.what;
        for (const vt::MagneticQuery& q : queries)
            expectSameElements(wmmElements(reference, q), wmmElements(variant, q),
                               std::string(c.what) + ", " + queryText(q));
    }
}

TEST(WmmCoefficientFile, ACommaDecimalLocaleChangesNothing) {
    vt::MagneticModel plain;
    loadedWmm(plain);
    vt::MagneticModel underComma;
    {
        const support::CommaLocale comma;
        ASSERT_TRUE(comma.active()) << support::missingTool("localedef");
        loadedWmm(underComma);
    }
    EXPECT_EQ(2010.0, underComma.epoch());
    for (const vt::MagneticQuery& q : {vt::MagneticQuery{0, 45, 10, 2012.0}, vt::MagneticQuery{50, -60, 100, 2013.7}})
        expectSameElements(wmmElements(plain, q), wmmElements(underComma, q), queryText(q));
}

TEST(WmmCoefficientFile, AFileThatCannotBeReadLeavesTheModelAsItWas) {
    const support::TempFolder folder("wmm-unreadable");
    const std::string unreadable[] = {
        folder.pathOf("WMM.COF"),  // missing
        folder.path(),             // a folder
        folder.write("empty.cof", ""),
        folder.write("no-epoch.cof", "WMM-2010 2010.0\n  1  0  -29496.6  0.0  11.6  0.0\n"),
    };
    const vt::MagneticQuery q{0, 45, 10, 2012.0};
    vt::MagneticElements untouched;
    untouched.declination = 11;
    untouched.inclination = 22;
    untouched.totalIntensity = 33;
    untouched.gridVariation = 44;
    for (const std::string& path : unreadable) {
        vt::MagneticModel model;
        EXPECT_FALSE(model.load(path)) << path;
        EXPECT_FALSE(model.loaded()) << path;
        EXPECT_EQ(0.0, model.epoch()) << path;
        vt::MagneticElements elements = untouched;
        EXPECT_FALSE(model.evaluate(q, elements)) << path;
        expectSameElements(untouched, elements, path);
    }
    // A loaded model keeps its coefficients when another file fails.
    vt::MagneticModel reference;
    vt::MagneticModel model;
    loadedWmm(model);
    EXPECT_FALSE(model.load(unreadable[0]));
    EXPECT_TRUE(model.loaded());
    expectSameElements(wmmElements(loadedWmm(reference), q), wmmElements(model, q), "after a failed load");
}

TEST(WmmCoefficientFile, PathFollowsTheDataVariable) {
    support::ScopedEnv env;
    env.set(vt::kGeomagDataVariable, std::string("/data/WMM2010"));
    EXPECT_EQ("/data/WMM2010/WMM.COF", vt::wmmCoefficientPath());
    env.set(vt::kGeomagDataVariable, std::nullopt);
    EXPECT_EQ("WMM.COF", vt::wmmCoefficientPath());
}

// ---------------------------------------------------------------------------
// The process-wide model, loaded once per process: each case runs one of the
// probes below in a child process of this program, with GEOMAG_DATA set.

struct WmmProbeRun {
    support::CommandResult result;
    std::string errorOutput;
};

WmmProbeRun runWmmProbe(const std::string& probe, const std::string& dataFolder) {
    const support::TempFolder scratch("wmm-probe");
    const std::string errors = scratch.pathOf("stderr");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    WmmProbeRun run;
    run.result = support::runCommand(std::string(vt::kGeomagDataVariable) + "=" + support::shellQuoted(dataFolder) +
                                     " " + support::shellQuoted(self) +
                                     " --gtest_also_run_disabled_tests --gtest_filter=WmmProcessWide.DISABLED_" +
                                     probe + " 2>" + support::shellQuoted(errors));
    run.errorOutput = support::readFile(errors);
    return run;
}

TEST(WmmProcessWide, WithoutTheFileNoValueOneDiagnosticAndNoRetry) {
    const support::TempFolder empty("wmm-no-data");
    const WmmProbeRun run = runWmmProbe("ProbeWithoutFile", empty.path());
    EXPECT_TRUE(run.result.ok()) << run.result.output;
    EXPECT_NE(std::string::npos, run.result.output.find("[  PASSED  ] 1 test")) << run.result.output;
    EXPECT_EQ(kWmmMissingFileDiagnostic, run.errorOutput);
}

TEST(WmmProcessWide, WithTheShippedFileTheDeclinationIsTheModels) {
    const WmmProbeRun run = runWmmProbe("ProbeWithFile", std::filesystem::path(kShippedCof).parent_path().string());
    EXPECT_TRUE(run.result.ok()) << run.result.output;
    EXPECT_NE(std::string::npos, run.result.output.find("[  PASSED  ] 1 test")) << run.result.output;
    EXPECT_EQ("", run.errorOutput);
}

// Run only as a child by the case above, GEOMAG_DATA naming an empty folder.
TEST(WmmProcessWide, DISABLED_ProbeWithoutFile) {
    double declination = 11, inclination = 22, totalIntensity = 33, gridVariation = 44;
    EXPECT_EQ(0, vt::wmmDeclination(declination, inclination, totalIntensity, gridVariation, 0, 60, -100, 2012.0));
    EXPECT_EQ(11, declination);
    EXPECT_EQ(22, inclination);
    EXPECT_EQ(33, totalIntensity);
    EXPECT_EQ(44, gridVariation);
    EXPECT_FALSE(vt::magneticDeclinationAt(yanal::Point(-100, 60)).has_value());
    // The file turning up later is not read: the failed load is not retried.
    ASSERT_TRUE(support::writeFile(vt::wmmCoefficientPath(), support::readFile(kShippedCof)));
    EXPECT_EQ(0, vt::wmmDeclination(declination, inclination, totalIntensity, gridVariation, 0, 60, -100, 2012.0));
    EXPECT_FALSE(vt::magneticDeclinationAt(yanal::Point(-100, 60)).has_value());
    const vt::MagneticQuery query{0, 60, -100, 2012.0};
    vt::MagneticElements elements;
    EXPECT_FALSE(vt::wmmEvaluate(1, vt::kWmmMaxDegree, &elements, &query));
}

// Run only as a child by the case above, GEOMAG_DATA naming data/WMM2010.
TEST(WmmProcessWide, DISABLED_ProbeWithFile) {
    vt::MagneticModel own;
    loadedWmm(own, vt::wmmCoefficientPath());
    const vt::MagneticQuery query{0.5, 60, -100, 2012.25};
    const vt::MagneticElements expected = wmmElements(own, query);
    double declination = 0, inclination = 0, totalIntensity = 0, gridVariation = 0;
    ASSERT_EQ(1, vt::wmmDeclination(declination, inclination, totalIntensity, gridVariation, query.altitude,
                                    query.latitude, query.longitude, query.time));
    expectSameElements(expected, {declination, inclination, totalIntensity, gridVariation}, "wmmDeclination");

    const vt::MagneticQuery other{0, -20, 30, 2011.0};
    vt::MagneticElements elements;
    EXPECT_TRUE(vt::wmmEvaluate(1, vt::kWmmMaxDegree, &elements, &other));
    expectSameElements(wmmElements(own, other), elements, "wmmEvaluate");
    EXPECT_FALSE(vt::wmmEvaluate(2, vt::kWmmMaxDegree, &elements, &other));
    EXPECT_FALSE(vt::wmmEvaluate(1, vt::kWmmMaxDegree, nullptr, &other));
    EXPECT_FALSE(vt::wmmEvaluate(1, vt::kWmmMaxDegree, &elements, nullptr));

    // Today at the ground: the year read around the call brackets the one used.
    double before = 0, after = 0;
    vt::currentDecimalYear(before);
    const std::optional<double> today = vt::magneticDeclinationAt(yanal::Point(-100, 60));
    vt::currentDecimalYear(after);
    ASSERT_TRUE(today.has_value());
    const double atBefore = wmmElements(own, {0, 60, -100, before}).declination;
    const double atAfter = wmmElements(own, {0, 60, -100, after}).declination;
    EXPECT_LE(std::min(atBefore, atAfter), *today);
    EXPECT_GE(std::max(atBefore, atAfter), *today);
}

// ---------------------------------------------------------------------------
// The decimal year

TEST(WmmDecimalYear, AgreesWithPythonInUtcWhateverTheLocalZone) {
    const char* const instants[] = {
        "2016-07-01 00:00:00",  // 182 of 366 days
        "2015-04-01 12:00:00",
        "2016-12-31 23:59:59",
        "2017-01-01 00:00:00",
        "2000-02-29 06:00:00",
        "2100-03-01 00:00:00",  // not a leap year
        "1969-12-31 18:00:00",  // before the clock's epoch
    };
    std::string script = "from datetime import datetime, timezone\n"
                         "for text in [";
    for (const char* instant : instants)
        script += std::string("'") + instant + "',";
    script += "]:\n"
              "    when = datetime.strptime(text, '%Y-%m-%d %H:%M:%S').replace(tzinfo=timezone.utc)\n"
              "    start = datetime(when.year, 1, 1, tzinfo=timezone.utc)\n"
              "    end = datetime(when.year + 1, 1, 1, tzinfo=timezone.utc)\n"
              "    print(int(when.timestamp()), repr(when.year + (when - start) / (end - start)))\n";
    const support::CommandResult python = support::runCommand(support::systemPython() + " -", script);
    ASSERT_TRUE(python.ok()) << support::missingTool(support::systemPython());
    const std::vector<std::string> lines = support::linesOf(python.output);
    ASSERT_EQ(std::size(instants), lines.size()) << python.output;

    for (const char* zone : {"UTC", "America/New_York"}) {
        support::ScopedEnv env;
        env.set("TZ", std::string(zone));
        tzset();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::vector<double> numbers = support::numbersOf(lines[i]);
            ASSERT_EQ(2u, numbers.size()) << lines[i];
            const auto when = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(numbers[0]));
            EXPECT_NEAR(numbers[1], vt::decimalYearAt(when), 1e-9) << instants[i] << " in " << zone;
        }
        const auto at = [](std::time_t seconds) { return std::chrono::system_clock::from_time_t(seconds); };
        EXPECT_NEAR(2016.4972678, vt::decimalYearAt(at(1467331200)), 5e-8) << zone;
        EXPECT_NEAR(2015.2479452, vt::decimalYearAt(at(1427889600)), 5e-8) << zone;
    }
    tzset();
}

} // namespace
