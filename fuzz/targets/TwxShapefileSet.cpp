// Plain shapefiles from other programs: the input is split into the bytes
// of a ".shp" (its length in the first four bytes, little-endian) and of
// its ".dbf" (the rest), written to a scratch folder with the index file
// rebuilt from the ".shp", and imported into a fresh store. A refused set
// adds nothing but what it read before the refusal; an accepted one puts
// every markup into the collection "" with at most one markup per shape.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Exception.h"
#include "twx/ShapeImpExp.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"

#include <shapefil.h>

#include <algorithm>
#include <string>

using namespace vantorel::twx;
using vantorel::fuzz::require;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

VANTOREL_FUZZ_TARGET(TwxShapefileSet) {
    if (size < 4)
        return 0;
    const size_t shpSize = std::min<size_t>(size - 4, size_t(data[0]) | size_t(data[1]) << 8 |
                                                          size_t(data[2]) << 16 | size_t(data[3]) << 24);
    const std::string bytes = vantorel::fuzz::asText(data + 4, size - 4);
    const vantorel::testing::TempFolder scratch("vantorel-fuzz");
    const std::string shp = scratch.write("input.shp", bytes.substr(0, shpSize));
    scratch.write("input.dbf", bytes.substr(shpSize));
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    SHPRestoreSHX(shp.c_str(), "rb", &hooks);

    TwxStore store;
    vantorel::shpkit::ShapeImpExp converter;
    TwxImporter::Opts options{Path(String(shp.c_str()))};
    options.encoding = 4;
    try {
        if (!converter.importStore(options, store))
            return 0;
    } catch (const vantorel::common::AdHocException&) {
        return 0; // undecodable texts: the markups read before stay
    }
    const auto& folders = store.provider().collections();
    require(folders.count() <= 1, "a plain shapefile fills at most the collection \"\"");
    if (folders.count() == 1) {
        require(folders.itemAt(0)->name.isEmpty(), "the markups go to the collection \"\"");
        require(folders.itemAt(0)->count() <= shpSize / 8, "at most one markup per shape record");
    }
    return 0;
}
