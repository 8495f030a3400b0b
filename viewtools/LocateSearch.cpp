#include "viewtools/LocateSearch.h"

#include "geokit/CoordSys.h"
#include "geokit/GeoDoc.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "libacro/CursorLocation.h"
#include "plugin/CoordinateReadout.h"

#include <optional>

namespace vantorel::viewtools {

using geokit::CoordSys;
using geokit::GeoDocCoordinateList;
using toolkit::String;

namespace {

const char* const kLocateDynamicZoneName = "Dynamic Zone UTM";

// The system the texts are read in: the readout's label when it parses
// (a grid prefix makes it fail), else the readout's own display system;
// none when neither is valid.
std::optional<CoordSys> locateDisplaySystem(const plugin::CoordinateReadout& readout) {
    CoordSys parsed(readout.coordSysLabel());
    if (!parsed.error())
        return parsed;
    if (!readout.displaySystem().error())
        return readout.displaySystem();
    return std::nullopt;
}

// A projected reading shows "500500.00 m": the number alone is searched.
String numberBeforeBlank(const String& text) {
    String trimmed = text;
    trimmed.trim();
    const int blank = trimmed.find(' ');
    return blank < 0 ? trimmed : trimmed.substring(0, unsigned(blank));
}

// The UTM system of the zone the last cursor position lies in, seen
// through the window's map frame; empty when there is no map frame or the
// position has no longitude.
String dynamicZoneSystem(const LocateRequest& request, const CoordSys& display) {
    if (!request.currentMapframe)
        return String();
    const libacro::CursorLocation& cursor = libacro::sharedCursorLocation();
    yanal::Point point(cursor.pageX, cursor.pageY, 0);
    if (!request.currentMapframe->pageToWorldInPlace(display, point))
        return String();
    // Empty when there is no zone or GDAL cannot make the system: the search
    // then stops as refused.
    return plugin::dynamicZoneSystemText(display, point.x, point.y);
}

LocateSearchResult foundPlaces(GeoDocCoordinateList* places) {
    LocateSearchResult result;
    result.places.reset(places ? places : new GeoDocCoordinateList());
    return result;
}

LocateSearchResult stopSearch(LocateOutcome outcome) {
    LocateSearchResult result;
    result.stop = outcome;
    return result;
}

// The typed texts do not enter: the last cursor position in the 3-D model,
// through the window's map frame into its own system, is searched.
LocateSearchResult searchModelPosition(const LocateRequest& request) {
    const geokit::Mapframe* mapframe = request.currentMapframe;
    if (!mapframe)
        return stopSearch(LocateOutcome::Refused);
    yanal::Point point = libacro::sharedCursorLocation().modelPoint;
    mapframe->pageToMapframeInPlace(point);
    return foundPlaces(request.document->findCoordinates(mapframe->coordSys().toWkt(), point));
}

// Easting, northing and height in a world system, the UTM zone of the
// cursor's position for the dynamic-zone reading.
LocateSearchResult searchWorldCoordinates(const LocateRequest& request, const CoordSys& display) {
    String systemText = display.toWkt();
    if (request.readout->gridName() == kLocateDynamicZoneName) {
        systemText = dynamicZoneSystem(request, display);
        if (systemText.isEmpty())
            return stopSearch(LocateOutcome::Refused);
    }
    String x = request.lonText;
    String y = request.latText;
    String z = request.eleText;
    const CoordSys searched(systemText);
    if (!searched.error() && searched.isProjected()) {
        x = numberBeforeBlank(x);
        y = numberBeforeBlank(y);
        z = numberBeforeBlank(z);
    }
    return foundPlaces(request.document->findTextCoordinates(systemText, x, y, z));
}

} // namespace

LocateSearchKind locateSearchKindOf(const plugin::CoordinateReadout& readout) {
    const String& name = readout.gridName();
    if (plugin::isGridReferenceName(name))
        return LocateSearchKind::GridReference;
    if (name.isEmpty() || name == kLocateDynamicZoneName)
        return LocateSearchKind::Coordinates;
    return LocateSearchKind::None;
}

LocateSearchResult searchGridReference(const LocateRequest& request) {
    return foundPlaces(request.document->findGridCoordinates(request.readout->coordSysLabel(), request.lonText,
                                                             request.eleText));
}

LocateSearchResult searchCoordinates(const LocateRequest& request) {
    const std::optional<CoordSys> display = locateDisplaySystem(*request.readout);
    if (!display)
        return stopSearch(LocateOutcome::NothingToSearch);
    const String systemText = display->toWkt();
    if (systemText == "PDF")
        return foundPlaces(
            request.document->findTextCoordinates("PDF", request.lonText, request.latText, request.eleText));
    if (systemText.toUpper() == "3D MODEL")
        return searchModelPosition(request);
    return searchWorldCoordinates(request, *display);
}

} // namespace vantorel::viewtools
