// GPX files from GPS receivers and other programs: the bytes are written to
// a file in a scratch folder and imported into a fresh store. A refused file
// must leave the store blank; an accepted one adds exactly one folder whose
// markups are all in geographic WGS 84.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "testsupport/TempFolder.h"
#include "twx/GpxTwxConverter.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxStore.h"

#include <string>

using namespace vantorel::twx;
using vantorel::fuzz::require;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

VANTOREL_FUZZ_TARGET(TwxGpxDocument) {
    const vantorel::testing::TempFolder scratch("vantorel-fuzz");
    const std::string path = scratch.write("input.gpx", vantorel::fuzz::asText(data, size));
    TwxStore store;
    const uint32_t foldersBefore = store.provider().collectionCount();
    GpxTwxConverter converter;
    TwxImporter::Opts options{Path(String(path.c_str()))};
    require(converter.canImport(options), "a .gpx file is taken");
    if (!converter.importStore(options, store)) {
        require(!options.message.isEmpty(), "a refusal says why");
        require(store.isBlank(), "a refused file leaves the store as it was");
        return 0;
    }
    require(store.provider().collectionCount() == foldersBefore + 1, "an import adds one folder");
    const auto& folders = store.provider().collections();
    for (const Twixie* twixie : *folders.itemAt(folders.count() - 1))
        require(twixie->getCoordSys().toSrsText() == "EPSG:4326", "markups are in geographic WGS 84");
    return 0;
}
