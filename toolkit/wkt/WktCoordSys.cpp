#include "toolkit/wkt/WktCoordSys.h"

#include "toolkit/NumberText.h"
#include "toolkit/wkt/WktLexer.h"
#include "toolkit/wkt/WktParser.h"

namespace vantorel::toolkit {

namespace {

bool near(double a, double b) {
    return nearlyEqual(a, b, kWktTolerance);
}

bool sameAxis(const WktAxis& a, const WktAxis& b) {
    return a.name == b.name && a.direction == b.direction;
}

struct AxisPair {
    const char* firstName;
    const char* firstDirection;
    const char* secondName;
    const char* secondDirection;
};

// The axis pairs the geodetic engine writes by default: latitude first for
// systems taken from the EPSG registry, longitude first for the others. The
// library reads coordinates longitude first whatever the nodes say.
constexpr AxisPair kDefaultGeographicAxes[] = {
    {"Latitude", "NORTH", "Longitude", "EAST"},
    {"Longitude", "EAST", "Latitude", "NORTH"},
};
constexpr AxisPair kDefaultProjectedAxes[] = {
    {"Easting", "EAST", "Northing", "NORTH"},
};

// True when the pair was left out or is one the engine adds by itself, so
// that a definition written with or without them means the same.
template <size_t N>
bool isDefaultPair(const WktAxis& first, const WktAxis& second, const AxisPair (&defaults)[N]) {
    if (first.name.isEmpty() && first.direction.isEmpty() && second.name.isEmpty() && second.direction.isEmpty())
        return true;
    for (const AxisPair& pair : defaults) {
        if (first.name == pair.firstName && first.direction == pair.firstDirection &&
            second.name == pair.secondName && second.direction == pair.secondDirection)
            return true;
    }
    return false;
}

template <size_t N>
bool sameAxes(const WktAxis& first1, const WktAxis& second1, const WktAxis& first2, const WktAxis& second2,
              const AxisPair (&defaults)[N]) {
    if (isDefaultPair(first1, second1, defaults) && isDefaultPair(first2, second2, defaults))
        return true;
    return sameAxis(first1, first2) && sameAxis(second1, second2);
}

bool isZeroShift(const std::optional<std::array<double, 7>>& shift) {
    if (!shift)
        return true;
    for (double value : *shift) {
        if (!near(value, 0))
            return false;
    }
    return true;
}

bool sameShift(const WktDatum& a, const WktDatum& b) {
    // A WGS 84 datum written with a zero shift means the same as one written
    // without.
    if ((a.name == "WGS_1984" || b.name == "WGS_1984") && isZeroShift(a.towgs84) && isZeroShift(b.towgs84) &&
        !(a.towgs84 && b.towgs84))
        return true;
    if (a.towgs84.has_value() != b.towgs84.has_value())
        return false;
    if (a.towgs84) {
        for (size_t i = 0; i < 7; ++i) {
            if (!near((*a.towgs84)[i], (*b.towgs84)[i]))
                return false;
        }
    }
    return true;
}

bool sameSpheroid(const WktSpheroid& a, const WktSpheroid& b) {
    return near(a.semiMajorAxis, b.semiMajorAxis) && near(a.inverseFlattening, b.inverseFlattening) &&
           a.authority.code == b.authority.code;
}

bool sameDatum(const WktDatum& a, const WktDatum& b) {
    return sameShift(a, b) && a.authority.code == b.authority.code && near(a.datumType, b.datumType) &&
           sameSpheroid(a.spheroid, b.spheroid);
}

bool samePrimeMeridian(const WktPrimeMeridian& a, const WktPrimeMeridian& b) {
    return a.name == b.name && near(a.longitude, b.longitude) && a.authority.code == b.authority.code;
}

void copyAxes(const ManagedTypedVec<WktAxis>& from, ManagedTypedVec<WktAxis>& to) {
    for (const WktAxis* axis : from) {
        auto copy = std::make_unique<WktAxis>(*axis);
        if (to.append(copy.get()))
            copy.release();
    }
}

} // namespace

std::unique_ptr<WktCoordSys> WktCoordSys::fromWkt(const String& text) {
    WktLexer lexer(text);
    WktParser parser(lexer);
    parser.parse();
    return parser.object() ? parser.object()->clone() : nullptr;
}

WktCoordSys::~WktCoordSys() = default;

bool WktCoordSys::equals(const WktCoordSys& other) const {
    return kind == other.kind && authority.code == other.authority.code;
}

std::unique_ptr<WktCoordSys> GeographicCoordSys::clone() const {
    return std::make_unique<GeographicCoordSys>(*this);
}

bool GeographicCoordSys::equals(const WktCoordSys& other) const {
    const auto* geographic = dynamic_cast<const GeographicCoordSys*>(&other);
    return geographic && WktCoordSys::equals(other) &&
           sameAxes(firstAxis, secondAxis, geographic->firstAxis, geographic->secondAxis, kDefaultGeographicAxes) &&
           sameDatum(datum, geographic->datum) && samePrimeMeridian(primeMeridian, geographic->primeMeridian) &&
           near(unit.factor, geographic->unit.factor);
}

std::unique_ptr<WktCoordSys> ProjectedCoordSys::clone() const {
    return std::make_unique<ProjectedCoordSys>(*this);
}

bool ProjectedCoordSys::equals(const WktCoordSys& other) const {
    const auto* projected = dynamic_cast<const ProjectedCoordSys*>(&other);
    return projected && WktCoordSys::equals(other) && geographic.equals(projected->geographic) &&
           sameAxes(firstAxis, secondAxis, projected->firstAxis, projected->secondAxis, kDefaultProjectedAxes) &&
           parameter.name == projected->parameter.name && near(parameter.value, projected->parameter.value) &&
           projection.name == projected->projection.name &&
           projection.authority.code == projected->projection.authority.code &&
           near(unit.factor, projected->unit.factor);
}

std::unique_ptr<WktCoordSys> LocalCoordSys::clone() const {
    auto copy = std::make_unique<LocalCoordSys>();
    copy->name = name;
    copy->authority = authority;
    copy->datum = datum;
    copy->unit = unit;
    copyAxes(axes, copy->axes);
    return copy;
}

std::unique_ptr<WktCoordSys> VerticalCoordSys::clone() const {
    auto copy = std::make_unique<VerticalCoordSys>();
    copy->name = name;
    copy->authority = authority;
    copy->datum = datum;
    copy->unit = unit;
    copyAxes(axes, copy->axes);
    return copy;
}

std::unique_ptr<WktCoordSys> CompoundCoordSys::clone() const {
    auto copy = std::make_unique<CompoundCoordSys>();
    copy->name = name;
    copy->authority = authority;
    if (head)
        copy->head = head->clone();
    if (tail)
        copy->tail = tail->clone();
    return copy;
}

} // namespace vantorel::toolkit
