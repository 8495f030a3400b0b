#pragma once
// Plain records of a coordinate system read from its well-known text (WKT,
// the OGC grammar of PROJCS, GEOGCS, COMPD_CS, VERT_CS and LOCAL_CS), so that
// two definitions can be compared without a geodetic engine. Nothing writes
// WKT back from these records; they are not changed after parsing.
//
// Numbers compare within 1e-6. What takes part in a comparison is chosen by
// each class (see equals); names mostly do not.

#include "toolkit/String.h"
#include "toolkit/TypedVec.h"

#include <array>
#include <memory>
#include <optional>

namespace vantorel::toolkit {

struct WktAuthority {
    String name;
    String code;
};

struct WktUnit {
    String name;
    double factor = 0; // as written: metres or radians per unit
    WktAuthority authority;
};

struct WktPrimeMeridian {
    String name;
    WktAuthority authority;
    double longitude = 0;
};

struct WktSpheroid {
    String name;
    WktAuthority authority;
    double semiMajorAxis = 0;
    double inverseFlattening = 0;
};

struct WktDatum {
    String name;
    WktAuthority authority;
    WktSpheroid spheroid;
    // The number of a VERT_DATUM or LOCAL_DATUM, 0 for a geodetic datum.
    double datumType = 0;
    // dx, dy, dz, rx, ry, rz, scale; absent without TOWGS84.
    std::optional<std::array<double, 7>> towgs84;
};

struct WktAxis {
    String name;
    // The direction keyword as written: NORTH, SOUTH, EAST, WEST, UP, DOWN
    // or OTHER.
    String direction;
};

struct WktProjection {
    String name;
    WktAuthority authority;
};

struct WktParameter {
    String name;
    double value = 0;
};

// The tolerance of every numeric comparison between records.
constexpr double kWktTolerance = 1e-6;

class WktCoordSys {
public:
    // Kinds (1 is not used).
    static constexpr int kProjected = 0;
    static constexpr int kGeographic = 2;
    static constexpr int kLocal = 3;
    static constexpr int kCompound = 4;
    static constexpr int kVertical = 5;

    // The record read from text, owned by the caller; null when the text
    // holds no coordinate system (empty, or not starting with one of the five
    // keywords). A definition whose reading failed part-way is returned as far
    // as it was read; WktParser tells whether a text is valid.
    static std::unique_ptr<WktCoordSys> fromWkt(const String& text);

    virtual ~WktCoordSys();

    // A deep copy.
    virtual std::unique_ptr<WktCoordSys> clone() const = 0;
    // This base rule, used as is by compound, local and vertical systems:
    // same kind and same authority code. Names, parts, units and axes are
    // not compared.
    virtual bool equals(const WktCoordSys& other) const;
    bool differs(const WktCoordSys& other) const { return !equals(other); }

    String name;
    int kind;
    WktAuthority authority;

protected:
    explicit WktCoordSys(int kindOfSystem) : kind(kindOfSystem) {}
    WktCoordSys(const WktCoordSys&) = default;
    WktCoordSys& operator=(const WktCoordSys&) = default;
};

class GeographicCoordSys : public WktCoordSys {
public:
    GeographicCoordSys() : WktCoordSys(kGeographic) {}
    GeographicCoordSys(const GeographicCoordSys&) = default;
    GeographicCoordSys& operator=(const GeographicCoordSys&) = default;

    std::unique_ptr<WktCoordSys> clone() const override;
    // The other is geographic with the same kind and authority code, equal
    // axes, equal datums, prime meridians of the same name, longitude and
    // authority code, and the same unit factor.
    bool equals(const WktCoordSys& other) const override;

    WktDatum datum;
    WktPrimeMeridian primeMeridian;
    WktUnit unit; // angular
    WktAxis firstAxis;
    WktAxis secondAxis;
};

class ProjectedCoordSys : public WktCoordSys {
public:
    ProjectedCoordSys() : WktCoordSys(kProjected) {}

    std::unique_ptr<WktCoordSys> clone() const override;
    // The other is projected with the same kind and authority code, equal
    // geographic parts, equal axes, the same last parameter (name and value),
    // a projection of the same name and authority code and the same unit
    // factor.
    bool equals(const WktCoordSys& other) const override;

    WktUnit unit; // linear
    GeographicCoordSys geographic;
    WktProjection projection;
    WktAxis firstAxis;
    WktAxis secondAxis;
    // The last PARAMETER of the definition.
    WktParameter parameter;
};

class LocalCoordSys : public WktCoordSys {
public:
    LocalCoordSys() : WktCoordSys(kLocal) {}
    LocalCoordSys(const LocalCoordSys&) = delete;
    LocalCoordSys& operator=(const LocalCoordSys&) = delete;

    std::unique_ptr<WktCoordSys> clone() const override;

    WktDatum datum; // from LOCAL_DATUM
    WktUnit unit;
    ManagedTypedVec<WktAxis> axes; // owned, in the order read
};

class VerticalCoordSys : public WktCoordSys {
public:
    VerticalCoordSys() : WktCoordSys(kVertical) {}
    VerticalCoordSys(const VerticalCoordSys&) = delete;
    VerticalCoordSys& operator=(const VerticalCoordSys&) = delete;

    std::unique_ptr<WktCoordSys> clone() const override;

    WktDatum datum; // from VERT_DATUM
    WktUnit unit;
    ManagedTypedVec<WktAxis> axes; // owned, in the order read
};

class CompoundCoordSys : public WktCoordSys {
public:
    CompoundCoordSys() : WktCoordSys(kCompound) {}

    std::unique_ptr<WktCoordSys> clone() const override;

    // Absent until read.
    std::unique_ptr<WktCoordSys> head;
    std::unique_ptr<WktCoordSys> tail;
};

} // namespace vantorel::toolkit
