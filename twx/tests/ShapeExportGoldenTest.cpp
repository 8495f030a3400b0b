// Shapefile exports of a small mixed store compared byte for byte with the
// files this converter wrote before (tests/data/shpexport): points, lines
// and polygons (one ring held open, one counter-clockwise), two forms (field
// names cut, numbered, with characters beyond ASCII; groups within groups),
// notes inline and beside the table, a link, a stamp with its icon, a
// resource no markup uses. Three exports: normal in UTF-8 twice into one
// folder (the second numbers on from the lookup table of the first), normal
// in a code page into a folder holding a lookup table of the older layout,
// and flat.

#include "twx/ShapeImpExp.h"

#include "testsupport/TempFolder.h"
#include "twx/TwxConverter.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>

using namespace vantorel::twx;
using vantorel::shpkit::ShapeImpExp;
using vantorel::testing::readFile;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

namespace {

std::string goldenPath(const std::string& name) {
    return std::string(VANTOREL_TEST_DATA_DIR) + "/shpexport/" + name;
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> filesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                files[name] = readFile(folder + "/" + name);
        }
        closedir(dir);
    }
    return files;
}

// A table with the values of its "export_dat" column (the time of the
// export) blanked; other files as they are.
std::string withoutExportTimes(const std::string& name, std::string table) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dbf") != 0 || table.size() < 32)
        return table;
    const auto word = [&](size_t at) { return size_t(uint8_t(table[at])) | size_t(uint8_t(table[at + 1])) << 8; };
    const size_t records = word(4) | word(6) << 16;
    const size_t headerBytes = word(8);
    const size_t recordBytes = word(10);
    if (headerBytes > table.size())
        return table;
    size_t offset = 1; // the deletion mark
    for (size_t field = 32; field + 32 <= headerBytes && table[field] != '\r'; field += 32) {
        const size_t width = uint8_t(table[field + 16]);
        if (std::strncmp(&table[field], "export_dat", 11) == 0) {
            for (size_t record = 0; record < records; ++record) {
                const size_t at = headerBytes + record * recordBytes + offset;
                if (at + width <= table.size())
                    table.replace(at, width, width, '#');
            }
        }
        offset += width;
    }
    return table;
}

class ShapeExportGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        TwxXmlConverter reader;
        TwxImporter::Opts options{Path(String(goldenPath("store/mixed.twx").c_str()))};
        ASSERT_TRUE(reader.importStore(options, store_)) << options.message.c_str();
    }
    void TearDown() override {
        clearExporterRegistry();
        clearImporterRegistry();
    }

    void exportStore(int32_t encoding, const char* options) {
        TwxExporter::Opts opts;
        opts.folder = Path(String(folder_.path().c_str()));
        opts.name = "doc";
        opts.formatKey = "shp";
        opts.encoding = encoding;
        opts.options = options;
        ShapeImpExp converter;
        ASSERT_TRUE(converter.exportStore(opts, store_)) << opts.message.c_str();
    }

    // The folder holds the golden set's files, each with the same bytes
    // (export times aside), and the store's own TWX file, whose times and
    // new ids are its converter's concern.
    void expectGolden(const std::string& set) {
        std::map<std::string, std::string> written = filesOf(folder_.path());
        EXPECT_EQ(written.erase("store.twx"), set == "flat" ? 0u : 1u) << set;
        const std::map<std::string, std::string> golden = filesOf(goldenPath(set));
        ASSERT_FALSE(golden.empty()) << "no golden set " << goldenPath(set);
        for (const auto& [name, bytes] : golden) {
            const auto found = written.find(name);
            if (found == written.end()) {
                ADD_FAILURE() << set << ": " << name << " was not written";
                continue;
            }
            EXPECT_TRUE(withoutExportTimes(name, found->second) == withoutExportTimes(name, bytes))
                << set << ": " << name << " differs";
            written.erase(found);
        }
        for (const auto& extra : written)
            ADD_FAILURE() << set << ": " << extra.first << " is not in the golden set";
    }

    TwxStore store_;
    TempFolder folder_;
};

TEST_F(ShapeExportGoldenTest, NormalExportTwiceIntoOneFolder) {
    exportStore(4, "");
    exportStore(4, "");
    expectGolden("normal");
}

TEST_F(ShapeExportGoldenTest, CodePageExportBesideALookupTableOfTheOlderLayout) {
    for (const auto& [name, bytes] : filesOf(goldenPath("old-lookup")))
        folder_.write(name, bytes);
    exportStore(60, "");
    expectGolden("codepage");
}

TEST_F(ShapeExportGoldenTest, FlatExport) {
    exportStore(4, "-flat");
    expectGolden("flat");
}

} // namespace
