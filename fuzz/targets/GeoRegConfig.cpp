// Registration-point files: read, written back and read again.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "testsupport/TempFolder.h"
#include "geokit/GeoRegConfig.h"

// Puts the input through a round trip on disk: what the first config accepts is saved to a second
// file, which must read back with as many points.
VANTOREL_FUZZ_TARGET(GeoRegConfig) {
    using vantorel::geokit::GeoRegConfig;
    using vantorel::fuzz::require;
    const vantorel::testing::TempFolder folder("vantorel-fuzz");
    const std::string path = folder.write("georeg.xml", vantorel::fuzz::asText(data, size));
    GeoRegConfig config;
    // Refused input is an ordinary outcome, not a fault.
    if (!config.read(path.c_str()))
        return 0;
    const std::string copy = folder.pathOf("copy.xml");
    if (!config.save(copy.c_str()))
        return 0;
    // A fresh object, so that no points left from the first read can enter the count.
    GeoRegConfig reread;
    require(reread.read(copy.c_str()), "a saved registration file reads back");
    // Compares only the number of points; a changed value within a point passes.
    require(reread.points().count() == config.points().count(), "a saved registration file keeps its points");
    return 0;
}
