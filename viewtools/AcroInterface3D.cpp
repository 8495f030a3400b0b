/*
 * Forwards requests about a mapframe's 3D view to entry points that are looked up by selector on
 * each call. The public functions choose a selector and go through one of three helpers, one per
 * entry signature; beginMeasurement3D makes its own call because its entry returns an answer.
 * False means that no entry was found, and true from a helper says only that the call was made.
 */
#include "viewtools/AcroInterface3D.h"

#include "geokit/Mapframe.h"
#include "plugin/HostTables.h"

#include <cmath>

namespace vantorel::viewtools {

namespace {

namespace entries = plugin::acrointerface;

bool callModelPoint(std::uint32_t selector, const std::string& mapframeId, double x, double y, double z) {
    const auto entry = plugin::acroInterfaceProc<entries::ModelPointEntryProc>(selector);
    if (!entry)
        return false;
    // The entry gets a pointer into the caller's string, which is valid only while that string
    // lives unchanged.
    entry(mapframeId.c_str(), x, y, z);
    return true;
}

bool callShown(std::uint32_t selector, const std::string& mapframeId, bool shown) {
    const auto entry = plugin::acroInterfaceProc<entries::ShownEntryProc>(selector);
    if (!entry)
        return false;
    // The flag crosses the interface as the number 1 or 0.
    entry(mapframeId.c_str(), shown ? 1 : 0);
    return true;
}

bool callMapframe(std::uint32_t selector, const std::string& mapframeId) {
    const auto entry = plugin::acroInterfaceProc<entries::MapframeEntryProc>(selector);
    if (!entry)
        return false;
    entry(mapframeId.c_str());
    return true;
}

} // namespace

std::string mapframeIdText(const geokit::Mapframe& mapframe) {
    return mapframe.uuid().text(0).toStdString();
}

bool centerView3D(const std::string& mapframeId, double x, double y, double z) {
    // A height that is NaN or infinite becomes 0, while 12.5 stays 12.5. x and y are passed on
    // unchecked, as are the heights in the functions below.
    return callModelPoint(entries::kCenterView, mapframeId, x, y, std::isfinite(z) ? z : 0.0);
}

bool placeGpsFlag3D(const std::string& mapframeId, double x, double y, double z) {
    return callModelPoint(entries::kPlaceGpsFlag, mapframeId, x, y, z);
}

bool showGpsFlag3D(const std::string& mapframeId, bool shown) {
    return callShown(entries::kShowGpsFlag, mapframeId, shown);
}

bool segmentStart3D(const std::string& mapframeId, double x, double y, double z) {
    return callModelPoint(entries::kSegmentStart, mapframeId, x, y, z);
}

bool segmentEnd3D(const std::string& mapframeId, double x, double y, double z) {
    return callModelPoint(entries::kSegmentEnd, mapframeId, x, y, z);
}

bool beginMeasurement3D(const std::string& mapframeId) {
    const auto entry = plugin::acroInterfaceProc<entries::BeginMeasurementProc>(entries::kBeginMeasurement);
    // The && keeps a missing entry from being called. Here true also needs a yes from the entry
    // itself.
    return entry && entry(mapframeId.c_str());
}

bool endMeasurement3D(const std::string& mapframeId) {
    return callMapframe(entries::kEndMeasurement, mapframeId);
}

bool removeLastSegment3D(const std::string& mapframeId) {
    return callMapframe(entries::kRemoveLastSegment, mapframeId);
}

bool removeAllSegments3D(const std::string& mapframeId) {
    return callMapframe(entries::kRemoveAllSegments, mapframeId);
}

} // namespace vantorel::viewtools
