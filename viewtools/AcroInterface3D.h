#pragma once
// The map viewing tools' calls into the 3-D view interface table of the
// component that shows georeferenced 3-D models (plugin/HostTables.h): the
// view centred on a model point, the GPS flag, and the segments of a
// measurement. The location marker (entries 3 and 4) goes through the
// shell's showLocationMarker3D and hideLocationMarker3D, which the page
// drawing also uses.
//
// Every call names the 3-D map frame by its identifier text (mapframeIdText)
// and does nothing, answering false, while the table was not acquired or
// leaves the entry null; the tools then work on as for a 2-D map frame. Host
// errors raised by an entry pass to the caller. Thread: the host's
// user-interface thread only.

#include <string>

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::viewtools {

// The identifier by which the table knows a 3-D map frame: the upper-case
// text of its Uuid with dashes.
std::string mapframeIdText(const geokit::Mapframe& mapframe);

// Entry 2: centres the 3-D view on the model point; a z that is not finite
// is sent as 0.
bool centerView3D(const std::string& mapframeId, double x, double y, double z);
// Entries 5 and 6: the GPS flag placed at the model point; shown or hidden.
bool placeGpsFlag3D(const std::string& mapframeId, double x, double y, double z);
bool showGpsFlag3D(const std::string& mapframeId, bool shown);
// Entries 7 and 8: the start and the end point of a measured segment.
bool segmentStart3D(const std::string& mapframeId, double x, double y, double z);
bool segmentEnd3D(const std::string& mapframeId, double x, double y, double z);
// Entry 9: begins a measurement on the 3-D annotation; true only when the
// entry was called and the annotation accepted it.
bool beginMeasurement3D(const std::string& mapframeId);
// Entries 10, 11 and 12: the measurement ends; the last drawn segment, or
// every drawn segment, is removed.
bool endMeasurement3D(const std::string& mapframeId);
bool removeLastSegment3D(const std::string& mapframeId);
bool removeAllSegments3D(const std::string& mapframeId);

} // namespace vantorel::viewtools
