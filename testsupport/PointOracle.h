#pragma once
// Points taken from one coordinate system into another by PROJ's cs2cs and
// GDAL's gdaltransform, and angles written by GeographicLib's GeoConvert: the
// oracles of tests that print conversions. Each runs one process over
// every point, so that a table of hundreds of points stays fast.

#include <string>
#include <vector>

namespace vantorel::testing {

// A point given to or returned by an oracle; ok is false where the oracle
// could not convert it.
struct OraclePoint {
    double x = 0, y = 0, z = 0;
    bool ok = true;
};

// What an oracle returned: one point (or line) per point given, in order.
struct OraclePoints {
    std::vector<OraclePoint> points;
    // Why there are no points: the tool missing (naming its package), or
    // its output not one line per point; empty on success. A test fails
    // on it, it never skips.
    std::string failure;

    bool ok() const { return failure.empty(); }
};

// gdaltransform of the points from source to target, both any text GDAL
// takes as a system (EPSG and ESRI codes, WKT, PROJ strings, names). Axes
// in the traditional GIS order whatever the systems' own: x is the
// easting or longitude, y the northing or latitude. GDAL chooses the
// operation between the two datums (the best one its PROJ holds); 15
// significant digits come back. A point it cannot convert comes back
// with ok false.
OraclePoints gdalTransform(const std::string& source, const std::string& target,
                           const std::vector<OraclePoint>& points);

// cs2cs of the points from source to target, both PROJ definitions
// ("+proj=... +datum=..."), whose axes are always easting or longitude
// first. PROJ converts with the shift or grid the definitions name (none
// between two datums that name nothing: the ellipsoids' positions are
// taken as they are); 17 significant digits come back. A point it cannot
// convert comes back with ok false. A third of gdaltransform's start.
OraclePoints projTransform(const std::string& source, const std::string& target,
                           const std::vector<OraclePoint>& points);

// One oracle run: its systems, its points and the tool that converts them.
struct TransformJob {
    enum class Tool { proj, gdal };
    std::string source, target;
    std::vector<OraclePoint> points;
    Tool tool = Tool::proj;
};

// projTransform or gdalTransform of every job, answers in the jobs' order.
// cs2cs takes one pair of systems a process, so its jobs run a few at a
// time; GDAL's jobs of one target are converted by one ogr2ogr, the same
// conversions as gdaltransform's but for z, which comes back 0.
std::vector<OraclePoints> transformEach(const std::vector<TransformJob>& jobs);

// What an oracle printed for a batch of inputs, one line each.
struct OracleLines {
    std::vector<std::string> lines;
    // As OraclePoints::failure.
    std::string failure;

    bool ok() const { return failure.empty(); }
};

// GeoConvert run once with the options (for example "-: -p 1") over the
// inputs, one line each ("latitude longitude" in decimal degrees, or a
// grid reference); its answer to each, in order. An input it refuses
// gives its "ERROR: ..." line, and GeoConvert goes on with the next.
OracleLines geoConvert(const std::string& options, const std::vector<std::string>& inputs);

} // namespace vantorel::testing
