#include "viewtools/WorldMagneticModel.h"

#include "toolkit/yanal/Point.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <string_view>

namespace vantorel::viewtools {

namespace {

constexpr int kWmmTableSize = kWmmMaxDegree + 1;
using WmmTable = std::array<std::array<double, kWmmTableSize>, kWmmTableSize>;
using WmmColumn = std::array<double, kWmmTableSize>;

// The model's own constants: its rounded pi keeps our angles those of the
// published model's sample values.
constexpr double kWmmPi = 3.14159265359;
constexpr double kWmmRadiansPerDegree = kWmmPi / 180.0;
// The WGS 84 ellipsoid and the model's reference radius, in kilometres.
constexpr double kWmmSemiMajor = 6378.137;
constexpr double kWmmSemiMinor = 6356.7523142;
constexpr double kWmmReferenceRadius = 6371.2;
// Coefficient lines are read up to this many characters.
constexpr std::size_t kWmmLineLength = 79;
constexpr std::string_view kWmmEndMark = "9999";
constexpr const char* kWmmMissingFileText = "The application cannot find the data file.\n";

// Never equal to an input, so that the first evaluation after loading
// computes every intermediate value.
constexpr double kWmmNoPreviousInput = std::numeric_limits<double>::quiet_NaN();

// Reads blank-separated numbers from one coefficient line in the "C"
// locale, whatever the process locale.
class WmmLineReader {
public:
    explicit WmmLineReader(std::string_view line) : next_(line.data()), end_(line.data() + line.size()) {}

    template <typename Number> bool read(Number& value) {
        while (next_ != end_ && (*next_ == ' ' || *next_ == '\t' || *next_ == '\r')) {
            ++next_;
        }
        const auto [stop, error] = std::from_chars(next_, end_, value);
        if (error != std::errc()) {
            return false;
        }
        next_ = stop;
        return true;
    }

private:
    const char* next_;
    const char* end_;
};

// One "n m g h dg/dt dh/dt" line.
struct WmmCoefficientLine {
    int n = 0;
    int m = 0;
    double g = 0;
    double h = 0;
    double dg = 0;
    double dh = 0;
};

bool readCoefficientLine(std::string_view text, WmmCoefficientLine& line) {
    WmmLineReader reader(text);
    return reader.read(line.n) && reader.read(line.m) && reader.read(line.g) && reader.read(line.h) &&
           reader.read(line.dg) && reader.read(line.dh);
}

// The factor that turns the Schmidt semi-normalised coefficient of (n, m)
// into one for the Gauss-normalised functions the recursions below make.
WmmTable schmidtFactors(int maxDegree) {
    WmmTable factor{};
    factor[0][0] = 1.0;
    for (int n = 1; n <= maxDegree; ++n) {
        factor[n][0] = factor[n - 1][0] * (2 * n - 1) / n;
        for (int m = 1; m <= n; ++m) {
            const double weight = m == 1 ? 2.0 : 1.0;
            factor[n][m] = factor[n][m - 1] * std::sqrt((n - m + 1) * weight / (n + m));
        }
    }
    return factor;
}

} // namespace

struct MagneticModel::State {
    int maxDegree = kWmmMaxDegree;
    double epoch = 0;
    // Coefficients of (n, m) at [n][m], normalised for the recursions, and
    // their yearly rates; h of order 0 stays 0.
    WmmTable g{}, h{}, dg{}, dh{};
    // K(n, m) of the recursion P(n, m) = cos(theta) P(n-1, m) - K P(n-2, m).
    WmmTable recursion{};

    double previousAltitude = kWmmNoPreviousInput;
    double previousLatitude = kWmmNoPreviousInput;
    double previousLongitude = kWmmNoPreviousInput;
    double previousTime = kWmmNoPreviousInput;

    // From altitude and latitude: the geocentric colatitude theta, the
    // radius, the rotation back to the geodetic frame, the Legendre
    // functions P(n, m)(cos theta) and their derivatives by theta.
    double cosTheta = 0, sinTheta = 0, radius = 0;
    double cosRotation = 0, sinRotation = 0;
    WmmTable legendre{}, legendreSlope{};
    // From the longitude: cos(m lambda), sin(m lambda).
    WmmColumn cosOrder{}, sinOrder{};
    // From the time: the coefficients at that time.
    WmmTable gAtTime{}, hAtTime{};

    bool readFile(std::ifstream& file);
    void prepareRecursion();

    void updateSpherical(double altitude, double latitude);
    void updateLegendre();
    void updateLongitude(double longitude);
    void updateTime(double time);

    void synthesise(double& north, double& east, double& down) const;
    double polarEast(double radiusRatio) const;
};

bool MagneticModel::State::readFile(std::ifstream& file) {
    std::string text;
    if (!std::getline(file, text)) {
        return false;
    }
    WmmLineReader header(text);
    if (!header.read(epoch)) {
        return false;
    }
    while (std::getline(file, text)) {
        const std::string_view line = std::string_view(text).substr(0, kWmmLineLength);
        if (line.substr(0, kWmmEndMark.size()) == kWmmEndMark) {
            break;
        }
        WmmCoefficientLine c;
        if (!readCoefficientLine(line, c) || c.n < 1 || c.n > maxDegree || c.m < 0 || c.m > c.n) {
            continue;
        }
        g[c.n][c.m] = c.g;
        dg[c.n][c.m] = c.dg;
        if (c.m != 0) {
            h[c.n][c.m] = c.h;
            dh[c.n][c.m] = c.dh;
        }
    }
    return true;
}

void MagneticModel::State::prepareRecursion() {
    const WmmTable factor = schmidtFactors(maxDegree);
    for (int n = 1; n <= maxDegree; ++n) {
        for (int m = 0; m <= n; ++m) {
            g[n][m] *= factor[n][m];
            h[n][m] *= factor[n][m];
            dg[n][m] *= factor[n][m];
            dh[n][m] *= factor[n][m];
            if (n > 1) {
                recursion[n][m] = double((n - 1) * (n - 1) - m * m) / double((2 * n - 1) * (2 * n - 3));
            }
        }
    }
}

// Geodetic latitude and altitude on the ellipsoid to the geocentric
// colatitude and radius, and the angle between the two frames' verticals.
void MagneticModel::State::updateSpherical(double altitude, double latitude) {
    constexpr double a2 = kWmmSemiMajor * kWmmSemiMajor;
    constexpr double b2 = kWmmSemiMinor * kWmmSemiMinor;
    constexpr double c2 = a2 - b2;
    constexpr double a4 = a2 * a2;
    constexpr double b4 = b2 * b2;
    constexpr double c4 = a4 - b4;
    const double phi = latitude * kWmmRadiansPerDegree;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double sin2 = sinPhi * sinPhi;
    const double cos2 = cosPhi * cosPhi;

    const double q = std::sqrt(a2 - c2 * sin2);
    const double q1 = altitude * q;
    const double q2 = ((q1 + a2) / (q1 + b2)) * ((q1 + a2) / (q1 + b2));
    cosTheta = sinPhi / std::sqrt(q2 * cos2 + sin2);
    sinTheta = std::sqrt(1.0 - cosTheta * cosTheta);
    radius = std::sqrt(altitude * altitude + 2.0 * q1 + (a4 - c4 * sin2) / (q * q));
    const double d = std::sqrt(a2 * cos2 + b2 * sin2);
    cosRotation = (altitude + d) / radius;
    sinRotation = c2 * cosPhi * sinPhi / (radius * d);
    updateLegendre();
}

// The Gauss-normalised associated Legendre functions of cos(theta) and their
// derivatives by theta, degree by degree.
void MagneticModel::State::updateLegendre() {
    legendre[0][0] = 1.0;
    legendreSlope[0][0] = 0.0;
    for (int n = 1; n <= maxDegree; ++n) {
        for (int m = 0; m < n; ++m) {
            const bool twoBelow = m <= n - 2;
            const double p2 = twoBelow ? legendre[n - 2][m] : 0.0;
            const double dp2 = twoBelow ? legendreSlope[n - 2][m] : 0.0;
            legendre[n][m] = cosTheta * legendre[n - 1][m] - recursion[n][m] * p2;
            legendreSlope[n][m] =
                cosTheta * legendreSlope[n - 1][m] - sinTheta * legendre[n - 1][m] - recursion[n][m] * dp2;
        }
        legendre[n][n] = sinTheta * legendre[n - 1][n - 1];
        legendreSlope[n][n] = sinTheta * legendreSlope[n - 1][n - 1] + cosTheta * legendre[n - 1][n - 1];
    }
}

void MagneticModel::State::updateLongitude(double longitude) {
    const double lambda = longitude * kWmmRadiansPerDegree;
    cosOrder[0] = 1.0;
    sinOrder[0] = 0.0;
    cosOrder[1] = std::cos(lambda);
    sinOrder[1] = std::sin(lambda);
    for (int m = 2; m <= maxDegree; ++m) {
        cosOrder[m] = cosOrder[1] * cosOrder[m - 1] - sinOrder[1] * sinOrder[m - 1];
        sinOrder[m] = sinOrder[1] * cosOrder[m - 1] + cosOrder[1] * sinOrder[m - 1];
    }
}

// The coefficients moved along their yearly rates; dates outside the
// model's years are extrapolated like any other.
void MagneticModel::State::updateTime(double time) {
    const double years = time - epoch;
    for (int n = 1; n <= maxDegree; ++n) {
        for (int m = 0; m <= n; ++m) {
            gAtTime[n][m] = g[n][m] + years * dg[n][m];
            hAtTime[n][m] = h[n][m] + years * dh[n][m];
        }
    }
}

// The field's north, east and down components (nT) in the geodetic frame,
// from the gradient of the potential in spherical coordinates.
void MagneticModel::State::synthesise(double& north, double& east, double& down) const {
    const double radiusRatio = kWmmReferenceRadius / radius;
    double scale = radiusRatio * radiusRatio;
    double radial = 0, polar = 0, azimuthal = 0;
    for (int n = 1; n <= maxDegree; ++n) {
        scale *= radiusRatio;
        for (int m = 0; m <= n; ++m) {
            const double inPhase = gAtTime[n][m] * cosOrder[m] + hAtTime[n][m] * sinOrder[m];
            const double quadrature = gAtTime[n][m] * sinOrder[m] - hAtTime[n][m] * cosOrder[m];
            const double p = scale * legendre[n][m];
            polar -= scale * inPhase * legendreSlope[n][m];
            azimuthal += m * quadrature * p;
            radial += (n + 1) * inPhase * p;
        }
    }
    // At a pole P(n, 1) / sin(theta) has a limit of its own.
    azimuthal = sinTheta == 0.0 ? polarEast(radiusRatio) : azimuthal / sinTheta;
    north = -polar * cosRotation - radial * sinRotation;
    east = azimuthal;
    down = polar * sinRotation - radial * cosRotation;
}

// The east component exactly at a pole, where only order 1 contributes:
// the limit of P(n, 1) / sin(theta) follows the order-1 recursion from 1.
double MagneticModel::State::polarEast(double radiusRatio) const {
    double scale = radiusRatio * radiusRatio;
    double limitBefore = 1.0;  // degree n - 2
    double limit = 1.0;        // degree n - 1
    double east = 0;
    for (int n = 1; n <= maxDegree; ++n) {
        scale *= radiusRatio;
        const double next = n == 1 ? limit : cosTheta * limit - recursion[n][1] * limitBefore;
        limitBefore = limit;
        limit = next;
        const double quadrature = gAtTime[n][1] * sinOrder[1] - hAtTime[n][1] * cosOrder[1];
        east += quadrature * scale * limit;
    }
    return east;
}

namespace {

// The angle between grid north of a polar map and true north: the
// declination less the longitude in the north, plus it in the south,
// reduced into -180..180. Undefined below the grid latitude.
double gridVariationOf(double declination, double latitude, double longitude) {
    if (std::fabs(latitude) < kGridVariationLatitude) {
        return kNoGridVariation;
    }
    double variation = latitude > 0 ? declination - longitude : declination + longitude;
    if (variation > 180.0) {
        variation -= 360.0;
    } else if (variation < -180.0) {
        variation += 360.0;
    }
    return variation;
}

} // namespace

MagneticModel::MagneticModel() = default;
MagneticModel::~MagneticModel() = default;

bool MagneticModel::load(const std::string& path, int maxDegree) {
    std::ifstream file(path);
    if (!file) {
        return false;
    }
    auto fresh = std::make_unique<State>();
    fresh->maxDegree = std::clamp(maxDegree, 1, kWmmMaxDegree);
    if (!fresh->readFile(file)) {
        return false;
    }
    fresh->prepareRecursion();
    state_ = std::move(fresh);
    return true;
}

bool MagneticModel::loaded() const { return state_ != nullptr; }

double MagneticModel::epoch() const { return state_ ? state_->epoch : 0.0; }

bool MagneticModel::evaluate(const MagneticQuery& query, MagneticElements& elements) {
    if (!state_) {
        return false;
    }
    State& s = *state_;
    if (query.altitude != s.previousAltitude || query.latitude != s.previousLatitude) {
        s.updateSpherical(query.altitude, query.latitude);
    }
    if (query.longitude != s.previousLongitude) {
        s.updateLongitude(query.longitude);
    }
    if (query.time != s.previousTime) {
        s.updateTime(query.time);
    }
    double north = 0, east = 0, down = 0;
    s.synthesise(north, east, down);
    const double horizontal = std::sqrt(north * north + east * east);
    elements.declination = std::atan2(east, north) / kWmmRadiansPerDegree;
    elements.inclination = std::atan2(down, horizontal) / kWmmRadiansPerDegree;
    elements.totalIntensity = std::sqrt(horizontal * horizontal + down * down);
    elements.gridVariation = gridVariationOf(elements.declination, query.latitude, query.longitude);
    s.previousAltitude = query.altitude;
    s.previousLatitude = query.latitude;
    s.previousLongitude = query.longitude;
    s.previousTime = query.time;
    return true;
}

std::string wmmCoefficientPath() {
    const char* folder = std::getenv(kGeomagDataVariable);
    return folder ? std::string(folder) + "/WMM.COF" : std::string("WMM.COF");
}

namespace {

// The model the measure mode's bearings use, and whether its loading was
// tried: a failed load is reported once and not tried again.
struct ProcessWideWmm {
    MagneticModel model;
    bool loadTried = false;
};

ProcessWideWmm& processWideWmm() {
    static ProcessWideWmm wmm;
    return wmm;
}

} // namespace

bool wmmEvaluate(int entry, int maxDegree, MagneticElements* outputs, const MagneticQuery* inputs) {
    MagneticModel& model = processWideWmm().model;
    if (entry == 0) {
        if (model.load(wmmCoefficientPath(), maxDegree)) {
            return true;
        }
        std::fputs(kWmmMissingFileText, stderr);
        return false;
    }
    if (entry != 1 || !outputs || !inputs) {
        return false;
    }
    return model.evaluate(*inputs, *outputs);
}

int wmmDeclination(double& declination, double& inclination, double& totalIntensity, double& gridVariation,
                   double altitude, double latitude, double longitude, double time) {
    ProcessWideWmm& wmm = processWideWmm();
    if (!wmm.loadTried) {
        wmm.loadTried = true;
        wmmEvaluate(0, kWmmMaxDegree, nullptr, nullptr);
    }
    const MagneticQuery query{altitude, latitude, longitude, time};
    MagneticElements elements;
    if (!wmmEvaluate(1, kWmmMaxDegree, &elements, &query)) {
        return 0;
    }
    declination = elements.declination;
    inclination = elements.inclination;
    totalIntensity = elements.totalIntensity;
    gridVariation = elements.gridVariation;
    return 1;
}

namespace {

std::chrono::system_clock::time_point startOfUtcYear(int year) {
    std::tm start{};
    start.tm_year = year - 1900;
    start.tm_mday = 1;
    return std::chrono::system_clock::from_time_t(timegm(&start));
}

} // namespace

double decimalYearAt(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const std::time_t whole = system_clock::to_time_t(floor<seconds>(when));
    std::tm calendar{};
    gmtime_r(&whole, &calendar);
    const int year = calendar.tm_year + 1900;
    const system_clock::time_point start = startOfUtcYear(year);
    const duration<double> gone = when - start;
    const duration<double> length = startOfUtcYear(year + 1) - start;
    return year + gone / length;
}

double currentDecimalYear(double& year) {
    year = decimalYearAt(std::chrono::system_clock::now());
    return year;
}

std::optional<double> magneticDeclinationAt(const yanal::Point& geographic) {
    double year = 0;
    currentDecimalYear(year);
    double declination = 0, inclination = 0, totalIntensity = 0, gridVariation = 0;
    if (!wmmDeclination(declination, inclination, totalIntensity, gridVariation, 0.0, geographic.y, geographic.x,
                        year)) {
        return std::nullopt;
    }
    return declination;
}

} // namespace vantorel::viewtools
