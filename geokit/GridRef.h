#pragma once
// Grid references of points: MGRS, USNG, the British National Grid and
// GEOREF, chosen by the first letter of a grid name (either case): M, U, B
// or G ("MGRS", "USNG", "BNG", "GEOREF").
//
// Both directions go through a geographic system, so that the grid keeps
// that system's datum: MGRS and USNG points are projected to UTM (standard
// zones, with the Norway and Svalbard exceptions) or, north of 84 degrees
// and south of -80, to UPS on the geographic system's ellipsoid; British
// references go through EPSG:27700; GEOREF needs no projection. Nothing
// here throws: every failure is a false result.

#include "toolkit/String.h"

#include <memory>
#include <string>

namespace yanal {
struct Point;
}

namespace vantorel::geokit {

class CoordSys;
class CtEngine;

// The reference of a point of toGeographic's source system. The point is
// converted into toGeographic's target, which must be geographic.
// Resolution is 1 m (MGRS, USNG, British grid) or 0.001 minute (GEOREF),
// truncated toward the south-west. The names "MGRS" and "USNG" (either
// case) get texts spaced by their parts ("18S UJ 23371 06519",
// "Z AB 96454 52981"); other M and U names get them unspaced. British
// references exist from -10 to 3.5 degrees of longitude and 49.5 to 61.5 of
// latitude. False, text unchanged, when the grid name is unknown, the
// target is not geographic, the point does not convert or the grid has no
// reference for it.
bool toGridReference(const CtEngine& toGeographic, const yanal::Point& point, const char* gridName,
                     toolkit::String& text);
// The same reference written into text (replaced; unchanged on false), for
// callers that write one reference after another into room they keep.
bool writeGridReference(const CtEngine& toGeographic, const yanal::Point& point, const char* gridName,
                        std::string& text);

// The UTM zone (1-60) or UPS (zone 0) of a point, and its hemisphere.
struct GridZone {
    int zone = 0;
    bool north = true;
};

// The easting and northing (metres) of the point a reference is asked for,
// in one UTM zone on toGeographic's target system, known to the caller
// beforehand: a map frame's own coordinates of the point, the frame being
// that zone (utmZoneOn). They must be of the very point given, and lie
// within kKnownUtmTolerance of what projecting it gives.
struct KnownUtmPoint {
    GridZone zone;
    double easting = 0;
    double northing = 0;
};
// Metres. The map frame's projection and the grid's agree to a few
// nanometres within a zone (a double's step at 10,000 km is 2 nm); this
// stands well clear of that, and well inside the micrometre within which a
// coordinate counts as a whole metre.
inline constexpr double kKnownUtmTolerance = 2e-7;

// writeGridReference for MGRS and USNG, sparing the projection of the point
// where known (may be null) is in the zone the reference takes and leaves
// no doubt about the whole metres the reference truncates to; the text is
// the same as without it.
bool writeGridReference(const CtEngine& toGeographic, const yanal::Point& point, const char* gridName,
                        std::string& text, const KnownUtmPoint* known);

class GridProjections;

// writeGridReference with the known point, prepared for one engine and one
// grid name: what a call works out from them (the grid, its spacing, the
// projections on the target's ellipsoid, the target's units) is worked out
// once, and a point goes on as it is, unconverted, through an engine that
// leaves points as they are (CtEngine::leavesPointsAsTheyAre). For a
// readout, which writes a reference of one display on every cursor move.
// The texts are writeGridReference's. Holds the engine; write() is safe
// from any thread.
class GridReferenceWriter {
public:
    GridReferenceWriter(std::shared_ptr<const CtEngine> toGeographic, const char* gridName);
    ~GridReferenceWriter();
    GridReferenceWriter(const GridReferenceWriter&) = delete;
    GridReferenceWriter& operator=(const GridReferenceWriter&) = delete;

    const CtEngine& engine() const { return *engine_; }
    bool write(const yanal::Point& point, std::string& text, const KnownUtmPoint* known) const;

private:
    std::shared_ptr<const CtEngine> engine_;
    std::string gridName_;
    // Set for MGRS and USNG on a geographic target, whose references are
    // written here; any other grid goes to writeGridReference.
    std::shared_ptr<const GridProjections> projections_;
    bool spaced_ = false;
    // Whether the engine leaves points as they are.
    bool unconverted_ = false;
    double degreesPerUnit_ = 1;
};

// Whether projected is exactly a UTM zone as the MGRS references project:
// a Transverse Mercator of latitude of origin 0, the zone's central
// meridian, scale 0.9996, false easting 500000 and false northing 0 (north)
// or 10000000 (south), in metres, from Greenwich; and both it and the
// geographic system are on WGS 84's datum and ellipsoid without a shift
// (or a shift of nothing), so that a point of one goes into the other by
// the projection alone. The zone goes to zone. Reads both definitions:
// meant for once per pair of systems.
bool utmZoneOn(const CoordSys& projected, const CoordSys& geographic, GridZone& zone);

// The zone MGRS and USNG references put a point of toGeographic's source
// in, the point converted into toGeographic's target (which must be
// geographic): GeographicLib's standard zone (the Norway and Svalbard
// exceptions, the meridian 180 in zone 1), UPS from 84 degrees north and
// below 80 south; north from the equator on. For the zone, a longitude or
// latitude within kGridZoneEdgeTolerance of a whole degree counts as that
// degree, so that the rounding of a conversion (units, prime meridians)
// cannot move a point on a zone's edge into the zone beside it. False,
// zone unchanged, when the target is not geographic or the point does not
// convert. Thread-safe.
bool gridZoneOf(const CtEngine& toGeographic, const yanal::Point& point, GridZone& zone);
// Degrees, about 0.1 mm on the ground.
inline constexpr double kGridZoneEdgeTolerance = 1e-9;

// The south-west corner of the square a grid reference names, as a point
// of fromGeographic's target system with height as its z (HUGE_VAL for
// none). The reference is read in fromGeographic's source, which must be
// geographic. MGRS, USNG and British texts may be spaced anywhere; letters
// of any case. False, point unchanged, when the grid name is unknown, the
// source is not geographic, the text is no reference of that grid, or the
// point does not convert.
bool fromGridReference(const char* gridText, const CtEngine& fromGeographic, double height, const char* gridName,
                       yanal::Point& point);

} // namespace vantorel::geokit
