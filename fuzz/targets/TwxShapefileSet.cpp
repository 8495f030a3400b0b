// Plain shapefiles from other programs: the input is split into the bytes
// of a ".shp" (its length in the first four bytes, little-endian) and of
// its ".dbf" (the rest), written to a scratch folder with an index file
// that the harness derives from the ".shp" record headers (shapelib's own
// rebuilding leaks on damaged files), and imported into a fresh store. A refused set
// adds nothing but what it read before the refusal; an accepted one puts
// every markup into the collection "", each standing for at least 8 bytes
// of shapes: a record (a null shape's is 12 bytes, and a table of them
// gives a markup a record), a point of a multipoint or a patch of a
// multipatch.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Exception.h"
#include "twx/ShapeImpExp.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace vantorel::twx;
using vantorel::fuzz::require;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

namespace {

uint32_t bigEndianAt(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

void appendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(value >> shift & 0xff);
}

// The ".shx" of a ".shp": its 100-byte header with the index's length, then
// the offset and length (16-bit words) of each record whose header fits.
std::string indexOf(const std::string& shp) {
    if (shp.size() < 100)
        return shp;
    std::string records;
    for (size_t at = 100; at + 8 <= shp.size() && records.size() < (1u << 20);) {
        const uint32_t words = bigEndianAt(shp, at + 4);
        appendBigEndian(records, uint32_t(at / 2));
        appendBigEndian(records, words);
        at += 8 + size_t(words) * 2;
    }
    std::string index = shp.substr(0, 100);
    std::string length;
    appendBigEndian(length, uint32_t((100 + records.size()) / 2));
    index.replace(24, 4, length);
    return index + records;
}

} // namespace

VANTOREL_FUZZ_TARGET(TwxShapefileSet) {
    if (size < 4)
        return 0;
    const size_t shpSize = std::min<size_t>(size - 4, size_t(data[0]) | size_t(data[1]) << 8 |
                                                          size_t(data[2]) << 16 | size_t(data[3]) << 24);
    const std::string bytes = vantorel::fuzz::asText(data + 4, size - 4);
    const vantorel::testing::TempFolder scratch("vantorel-fuzz");
    const std::string shp = scratch.write("input.shp", bytes.substr(0, shpSize));
    scratch.write("input.shx", indexOf(bytes.substr(0, shpSize)));
    scratch.write("input.dbf", bytes.substr(shpSize));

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
        require(folders.itemAt(0)->count() <= shpSize / 8, "at most one markup per 8 bytes of shapes");
    }
    return 0;
}
