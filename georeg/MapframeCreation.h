#pragma once
// What the georegistration dialog's OK does to the registration page: it
// creates a map frame from the dialog's state, changes the existing one
// through its georegister operation, or replaces an existing HYX map frame
// by an ISO 32000 one when the new system cannot be written as HYX. A 3-D
// registration gets a model-to-world matrix built from one model point, one
// world point, the scales and the axis names.
//
// Nothing here touches windows or the host: the dialog gathers a
// MapframeRequest, runs applyMapframeRequest on the page and then does the
// host's part (caching the document, fitting a new 3-D neatline) from the
// outcome. Host user-interface thread only.

#include "toolkit/String.h"
#include "toolkit/Uuid.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

namespace vantorel::geokit {
class CoordSys;
class Mapframe;
} // namespace vantorel::geokit

namespace vantorel::acrokit {
class PdflGeoPage;
}

namespace vantorel::georeg {

using toolkit::String;

// The dialog's state as OK reads it.
struct MapframeRequest {
    String mapCoordSysText;
    // Empty for no display system.
    String userCoordSysText;
    // A unit name ("Meter", "Survey Foot", ...); empty for none.
    String userUnits;
    // World points and page points (3-D: model points), same order and length.
    yanal::Polygon worldPoints;
    yanal::Polygon pagePoints;
    // Empty means the page bounds.
    yanal::Polygon neatline;
    String description;
    // The compatibility choice's entry: 0 HYX only, 1 HYX when possible,
    // 2 ISO always.
    int compatibilityChoice = 0;
    bool is3D = false;
    String axisNameY = "y";
    String axisNameZ = "z";
    String elevationUnit;
    toolkit::Uuid modelId = toolkit::Uuid::null();
    double scaleX = 1.0;
    double scaleY = 1.0;
    double scaleZ = 1.0;
    // The map frame being modified; null for a new one. Not owned.
    geokit::Mapframe* existing = nullptr;
};

// What applyMapframeRequest did.
enum class MapframeOutcome {
    Created2d,           // a new 2-D map frame is on the page (it may carry an error text)
    Created3d,           // a new 3-D map frame is on the page
    NotCreated,          // the page made no map frame of the kind asked for
    ReplacedHyx,         // the HYX map frame was replaced by an ISO one
    PointsNotConverted,  // a world point did not convert: nothing changed
    Georegistered,       // the existing map frame was georegistered anew
    GeoregisterFailed,   // its georegister failed: it is left as it was
};

struct MapframeResult {
    MapframeOutcome outcome = MapframeOutcome::NotCreated;
    // The map frame created or changed; null when none. Owned by the page.
    geokit::Mapframe* mapframe = nullptr;
};

// The kind of a new 2-D map frame (acrokit::MapframeKind): entry 0 HYX; entry 1 ISO when the map
// system's compatibility code is 4 (ISO only), else HYX; entry 2 ISO.
int newMapframeKind(int compatibilityChoice, int compatibilityCode);

// The model-to-world matrix of a 3-D registration: a translation by minus
// the first model point, the scaling, the axis mapping of the axis names y
// and z (case ignored; only with exactly one world point), and a
// translation by the first world point. Heights that are not finite count
// as 0. Needs at least one page point and one world point; the identity
// otherwise.
yanal::Transform modelToWorldMatrix(const MapframeRequest& request);

// Sets the map frame's unit (its world unit, the one its coordinates are shown in) from a unit name ("METER", "FOOT",
// "SURVEY FOOT", "MILE", "NAUTICAL MILE", "KILOMETER", case ignored); any
// other name changes nothing and answers false.
bool applyUnitName(const String& name, geokit::Mapframe& mapframe);

// Converts every point from one system to the other into out, in order.
// All or nothing: false, with out emptied, when any point does not convert.
bool convertWorldPoints(const geokit::CoordSys& from, const geokit::CoordSys& to, const yanal::Polygon& points,
                        yanal::Polygon& out);

// Creates, changes or replaces the map frame of the request on the page (see
// the file comment). Every log line goes to the logger
// "GeoRegistrationDialog::OnOkButtonClick". Host errors of the page pass
// through.
MapframeResult applyMapframeRequest(acrokit::PdflGeoPage& page, const MapframeRequest& request);

} // namespace vantorel::georeg
