// Registration-point files: read, written back and read again.
#include "fuzz/FuzzTarget.h"
#include "geokit/GeoRegConfig.h"

#include <cstdio>
#include <cstdlib>

VANTOREL_FUZZ_TARGET(GeoRegConfig) {
    using vantorel::geokit::GeoRegConfig;
    const std::string path = vantorel::fuzz::writeScratchFile("georeg.xml", data, size);
    GeoRegConfig config;
    if (!config.read(path.c_str()))
        return 0;
    const std::string copy = vantorel::fuzz::scratchPath("copy.xml");
    if (!config.save(copy.c_str()))
        return 0;
    GeoRegConfig reread;
    if (!reread.read(copy.c_str()) || reread.points().count() != config.points().count()) {
        std::fprintf(stderr, "a saved registration file does not read back: %s\n", reread.errorText().c_str());
        std::abort();
    }
    return 0;
}
