#pragma once
// The vertical near-side perspective projection as the selector holds and
// writes it. GDAL reads that projection from WKT 1 under the name
// "Vertical_Near_Side_Perspective", from WKT 2 and from PROJ strings
// ("+proj=nsper"), but writes it only as WKT 2, and its WKT 1 node
// operations (renaming, TOWGS84, a new geographic part) do not work on such
// a system. The selector therefore takes a perspective system apart into
// its name, its geographic part (which GDAL keeps as WKT 1), the five
// parameters of the Custom page's rows and its linear unit, edits those,
// and writes the WKT 1 itself: a PROJCS with GDAL's GEOGCS of the
// geographic part and that projection name, which GDAL and PROJ read back
// as the same projection. User-interface thread, like the rules; GDAL's
// messages are silenced while a system is read or written.

#include <functional>
#include <memory>
#include <string>

class OGRSpatialReference;

namespace vantorel::coordsel {

// The list entry of the projection, and its PROJECTION name in the WKT 1
// the selector writes.
inline constexpr const char* kPerspectiveEntry = "Vertical Near Side Perspective";
inline constexpr const char* kPerspectiveWktProjection = "Vertical_Near_Side_Perspective";

// The projection's parameters: the centre in degrees; the viewpoint's
// height above the ellipsoid and the false origin in the system's linear
// unit.
struct PerspectiveParameters {
    double latitude = 0;
    double longitude = 0;
    double height = 1;
    double falseEasting = 0;
    double falseNorthing = 0;
};

class PerspectiveSystem {
public:
    PerspectiveSystem();
    ~PerspectiveSystem();
    PerspectiveSystem(const PerspectiveSystem&) = delete;
    PerspectiveSystem& operator=(const PerspectiveSystem&) = delete;

    // Takes srs apart when it is that projection, whatever form GDAL read
    // it from; false (this unchanged) for any other system, none, and a
    // perspective whose geographic part GDAL cannot write as WKT 1.
    bool read(const OGRSpatialReference& srs);

    // A parameter by the key of its parameter row ("latitude_of_center",
    // "longitude_of_center", "Height", "false_easting", "false_northing";
    // any case). An unknown key reads as 0 and sets nothing (false).
    double parameter(const char* key) const;
    bool setParameter(const char* key, double value);

    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    // The linear unit's name, as GDAL gives it ("metre", "Foot").
    const std::string& unitName() const { return unitName_; }
    // The geographic part: datum, prime meridian and TOWGS84.
    OGRSpatialReference& geographicPart() { return *geographic_; }
    const OGRSpatialReference& geographicPart() const { return *geographic_; }

    // The system's WKT 1, on one line or indented; empty when the
    // geographic part cannot be written (never after a successful read).
    std::string wkt(bool pretty) const;
    // Makes srs this system, read by GDAL from wkt(); false when GDAL
    // refuses it (srs then as GDAL left it).
    bool store(OGRSpatialReference& srs) const;

private:
    std::string name_;
    std::unique_ptr<OGRSpatialReference> geographic_;
    std::string unitName_;
    double unitFactor_ = 1;
    PerspectiveParameters parameters_;
};

// Runs `change` on the geographic part of a perspective system and puts
// the system together again with the part as changed; on any other system
// it runs `change` on the system itself. The result is `change`'s (a
// perspective system that cannot be put together again gives false).
bool changeGeographicPart(OGRSpatialReference& srs, const std::function<bool(OGRSpatialReference&)>& change);

// The system whose GEOGCS, DATUM and TOWGS84 nodes stand for srs's: a
// perspective system's geographic part, copied into `part`, since GDAL
// holds the perspective's own nodes as WKT 2; srs itself otherwise.
const OGRSpatialReference& datumNodesOf(const OGRSpatialReference& srs, OGRSpatialReference& part);

} // namespace vantorel::coordsel
