#pragma once
// The World Magnetic Model: the spherical-harmonic model of the Earth's main
// magnetic field to degree and order 12, read from a coefficient file in the
// model's published text format ("WMM.COF": the epoch and the model's name
// on the first line, then "n m g h dg/dt dh/dt" lines up to one starting
// with "9999" or the end of the file). Evaluating it at a place and a
// decimal year gives the declination, the inclination, the total intensity
// and the grid variation. Dates outside the model's five years are
// extrapolated with the coefficients' yearly rates, silently.
//
// MagneticModel is one loaded model with the values kept from its previous
// evaluation (the spherical conversion while altitude and latitude repeat,
// the longitude terms while the longitude repeats, the time-adjusted
// coefficients while the time repeats): results never depend on what was
// evaluated before. The free functions work on one process-wide model,
// loaded at the first declination asked for and kept until the process
// ends; the measure mode's bearings use them.
//
// Failure: a coefficient file that cannot be opened, or whose first line
// does not begin with the epoch, leaves the model unloaded; the process-wide model then writes "The application cannot find
// the data file.\n" to standard error once, never tries again, and every
// evaluation reports that it has no value. Coefficient lines are read in the
// "C" locale whatever the process locale. Nothing throws.
// Thread: none of this is locked; the process-wide model is used on the
// host's user-interface thread only.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace yanal {
struct Point;
}

namespace vantorel::viewtools {

// The model's highest degree and order.
constexpr int kWmmMaxDegree = 12;
// The grid variation where it is not defined (below 55 degrees of latitude).
constexpr double kNoGridVariation = -999.0;
// The grid variation is defined from this latitude (degrees) polewards.
constexpr double kGridVariationLatitude = 55.0;
// The years after its epoch for which a model is published.
constexpr double kWmmLifeSpanYears = 5.0;
// The environment variable naming the folder of "WMM.COF".
constexpr const char* kGeomagDataVariable = "GEOMAG_DATA";

// Where and when the field is asked for.
struct MagneticQuery {
    double altitude = 0;   // kilometres above the WGS 84 ellipsoid
    double latitude = 0;   // geodetic degrees, north positive
    double longitude = 0;  // degrees, east positive
    double time = 0;       // decimal year
};

// The field's elements there.
struct MagneticElements {
    double declination = 0;     // degrees, east positive
    double inclination = 0;     // degrees, downward positive
    double totalIntensity = 0;  // nanotesla
    double gridVariation = kNoGridVariation;  // degrees, or kNoGridVariation
};

class MagneticModel {
public:
    MagneticModel();
    ~MagneticModel();
    MagneticModel(const MagneticModel&) = delete;
    MagneticModel& operator=(const MagneticModel&) = delete;

    // Reads the coefficient file at path up to maxDegree (at most
    // kWmmMaxDegree); lines of a higher degree, or with an order above their
    // degree, or that are not six numbers, are skipped. False when the file
    // cannot be opened or its first line does not begin with the epoch: the
    // model is then as it was.
    bool load(const std::string& path, int maxDegree = kWmmMaxDegree);
    bool loaded() const;
    // The coefficients' decimal year; 0 while unloaded.
    double epoch() const;
    // The field at the query's place and time. False, and elements
    // untouched, while the model is unloaded.
    bool evaluate(const MagneticQuery& query, MagneticElements& elements);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The coefficient file: GEOMAG_DATA's value, "/" and "WMM.COF"; "WMM.COF"
// (in the current folder) when the variable is not set.
std::string wmmCoefficientPath();

// The process-wide model's routine. Entry 0 loads wmmCoefficientPath() up
// to maxDegree (outputs and inputs ignored); entry 1 evaluates the inputs
// into the outputs (maxDegree ignored). True when the entry did its work:
// false for a file that cannot be opened, for evaluating an unloaded model,
// for a null output or input, or for another entry.
bool wmmEvaluate(int entry, int maxDegree, MagneticElements* outputs, const MagneticQuery* inputs);

// Loads the process-wide model at its first call (a failed load is not
// tried again), then evaluates: altitude in kilometres, latitude and
// longitude in degrees, time as a decimal year. 1 when evaluated; 0 without
// a model, the outputs then untouched.
int wmmDeclination(double& declination, double& inclination, double& totalIntensity, double& gridVariation,
                   double altitude, double latitude, double longitude, double time);

// An instant as a decimal year in UTC: its calendar year plus the fraction
// of that year gone (a leap year divides by 366 days).
double decimalYearAt(std::chrono::system_clock::time_point when);
// Now as a decimal year, written to year and returned.
double currentDecimalYear(double& year);

// The magnetic declination in degrees (east positive) at a geographic point
// (x longitude, y latitude), altitude 0, today, from the World Magnetic
// Model. No value when the model could not be loaded. A magnetic bearing is
// an azimuth minus this value.
std::optional<double> magneticDeclinationAt(const yanal::Point& geographic);

} // namespace vantorel::viewtools
