#include "geokit/GeoRegConfig.h"

#include "toolkit/files/TempDir.h"
#include "testsupport/Command.h"
#include "toolkit/tests/PythonOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using vantorel::geokit::GeoRegConfig;
using vantorel::toolkit::String;
using vantorel::toolkit::TempDir;
using RegCoord = GeoRegConfig::RegCoord;

namespace {

class GeoRegConfigTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder_ = new TempDir(); }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    static std::string at(const std::string& name) { return std::string(folder_->path().c_str()) + name; }

    static std::string write(const std::string& name, const std::string& text) {
        const std::string path = at(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static std::string slurp(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static TempDir* folder_;
};

TempDir* GeoRegConfigTest::folder_ = nullptr;

enum class Kind { Projected, Geographic, Cartesian };

struct RoundTripCase {
    const char* name;
    Kind kind;
    bool model;
    const char* axes[3];
    const char* unit;
    double scales[3];
};

void fill(GeoRegConfig& config, const RoundTripCase& c) {
    if (c.kind == Kind::Projected)
        config.setProjected();
    else if (c.kind == Kind::Geographic)
        config.setGeographic();
    else
        config.setCartesian();
    config.setModel(c.model);
    config.setAxisNames(c.axes[0], c.axes[1], c.axes[2]);
    config.setElevationUnit(c.unit);
    config.setScales(c.scales[0], c.scales[1], c.scales[2]);
    const double z = c.model ? 4.25 : HUGE_VAL;
    config.addPoint(RegCoord{10.5, -20.125, z, 512345.678901234, 4123456.75, 101.5});
    config.addPoint(RegCoord{0.1, 1e-17, c.model ? -3.0 : HUGE_VAL, -179.99999999, 0.3333333333333333, HUGE_VAL});
}

void expectSameSet(const GeoRegConfig& a, const GeoRegConfig& b) {
    EXPECT_EQ(a.isProjected(), b.isProjected());
    EXPECT_EQ(a.isGeographic(), b.isGeographic());
    EXPECT_EQ(a.isCartesian(), b.isCartesian());
    EXPECT_EQ(a.isModel(), b.isModel());
    EXPECT_EQ(a.axisX(), b.axisX());
    EXPECT_EQ(a.axisY(), b.axisY());
    EXPECT_EQ(a.axisZ(), b.axisZ());
    EXPECT_EQ(a.elevationUnit(), b.elevationUnit());
    EXPECT_EQ(a.scaleX(), b.scaleX());
    EXPECT_EQ(a.scaleY(), b.scaleY());
    EXPECT_EQ(a.scaleZ(), b.scaleZ());
    ASSERT_EQ(a.points().count(), b.points().count());
    for (uint32_t i = 0; i < a.points().count(); ++i) {
        const RegCoord& p = *a.points()[i];
        const RegCoord& q = *b.points()[i];
        // Exact: the values have at most 16 significant digits, which "%.16g"
        // keeps.
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
        EXPECT_EQ(p.z, q.z);
        EXPECT_EQ(p.east, q.east);
        EXPECT_EQ(p.north, q.north);
        EXPECT_EQ(p.elevation, q.elevation);
    }
}

} // namespace

TEST_F(GeoRegConfigTest, WrittenSetsReadBackWhole) {
    const RoundTripCase cases[] = {
        {"projected-defaults", Kind::Projected, false, {"x", "y", "z"}, "", {1, 1, 1}},
        {"projected-named", Kind::Projected, true, {"Easting", "Northing", "Height"}, "ft", {1, 1, 1}},
        {"geographic-scaled", Kind::Geographic, true, {"x", "y", "z"}, "", {0.5, 1, 2.5}},
        {"geographic-all", Kind::Geographic, false, {"Länge", "Breite \"N\"", "<h> & m"}, "m", {1, 1.5, 1}},
        {"cartesian-unit", Kind::Cartesian, true, {"x", "y", "z"}, "mm", {1, 1, 1}},
        {"cartesian-names", Kind::Cartesian, false, {"u", "v", "w"}, "", {3, 3, 3}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        GeoRegConfig written;
        fill(written, c);
        const std::string path = at(std::string(c.name) + ".xml");
        ASSERT_TRUE(written.save(path.c_str()));
        EXPECT_TRUE(written.errorText().isEmpty());

        EXPECT_TRUE(vantorel::testing::runCommand("xmllint --noout " + vantorel::testing::shellQuoted(path) + " 2>&1").ok())
            << slurp(path);

        GeoRegConfig read(path.c_str());
        EXPECT_TRUE(read.errorText().isEmpty()) << read.errorText().c_str();
        EXPECT_EQ(read.path(), String(path.c_str()));
        expectSameSet(read, written);
    }
}

TEST_F(GeoRegConfigTest, DefaultsWriteNoAxesAndKindElementsAsChosen) {
    GeoRegConfig config;
    fill(config, {"plain", Kind::Projected, false, {"x", "y", "z"}, "", {1, 1, 1.00000001}});
    const std::string path = at("plain.xml");
    ASSERT_TRUE(config.save(path.c_str()));
    const std::string text = slurp(path);
    EXPECT_EQ(text.find("<axes"), std::string::npos) << text;
    EXPECT_NE(text.find("<georeg version=\"1.0\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<projected east=\"512345.678901234\""), std::string::npos) << text;
    EXPECT_NE(text.find("<document x=\"10.5\" y=\"-20.125\" />"), std::string::npos) << text;

    // Saving again without a path goes to the path last read.
    GeoRegConfig reread(path.c_str());
    reread.setCartesian();
    ASSERT_TRUE(reread.save());
    EXPECT_NE(slurp(path).find("<cartesian "), std::string::npos);
    GeoRegConfig cartesian(path.c_str());
    EXPECT_TRUE(cartesian.isCartesian());
    EXPECT_FALSE(cartesian.isProjected());
}

TEST_F(GeoRegConfigTest, ReadsNamesFromTheAxesElementItself) {
    // The layout earlier writers produced: names and unit on <axes>, with a
    // scale.
    const std::string path = write("attributes.xml", R"(<?xml version="1.0" ?>
<georeg version="1.0">
  <points><point><geographic lon="1" lat="2" elev="3"/><document x="4" y="5"/></point></points>
  <axes lon="Lon" lat="Lat" elev-unit="ft"><scale y="2"/></axes>
</georeg>)");
    GeoRegConfig config(path.c_str());
    EXPECT_TRUE(config.errorText().isEmpty()) << config.errorText().c_str();
    EXPECT_EQ(config.axisX(), "Lon");
    EXPECT_EQ(config.axisY(), "Lat");
    EXPECT_EQ(config.axisZ(), "z");
    EXPECT_EQ(config.elevationUnit(), "ft");
    EXPECT_EQ(config.scaleX(), 1.0);
    EXPECT_EQ(config.scaleY(), 2.0);

    // The kind's own child wins; a missing unit there means metres.
    const std::string child = write("child.xml", R"(<georeg>
  <axes lon="ignored"><geographic lat="North"/><scale x="abc" z="0.25"/></axes>
  <points><point><geographic lon="1" lat="2"/><document x="4" y="5"/></point></points>
</georeg>)");
    ASSERT_TRUE(config.read(child.c_str())) << config.errorText().c_str();
    EXPECT_EQ(config.axisX(), "x");
    EXPECT_EQ(config.axisY(), "North");
    EXPECT_EQ(config.elevationUnit(), "m");
    EXPECT_EQ(config.scaleX(), 0.0);
    EXPECT_EQ(config.scaleZ(), 0.25);
    EXPECT_FALSE(config.isModel());
    EXPECT_EQ(config.points()[0]->elevation, HUGE_VAL);
    EXPECT_EQ(config.points()[0]->z, HUGE_VAL);
}

TEST_F(GeoRegConfigTest, MalformedFilesReportTheirFaults) {
    struct Case {
        const char* name;
        const char* points;
        const char* errors;
        uint32_t kept;
    };
    const Case cases[] = {
        {"mix",
         "<point><projected east='1' north='2'/><document x='1' y='2'/></point>"
         "<point><geographic lon='1' lat='2'/><document x='1' y='2'/></point>",
         "You cannot have a mix of projected, geographic, and/or local points.\n", 0},
        {"no-world", "<point><document x='1' y='2'/></point>",
         "You cannot have a mix of projected, geographic, and/or local points.\n", 0},
        {"projected-elevation", "<point><projected east='1' north='2'/><model x='1' y='2' z='3'/></point>",
         "The elevation, line is invalid. : 1\n", 1},
        {"geographic-values",
         "<point><geographic lon='1' lat='2' elev='0'/><model x='1' y='2' z='3'/></point>"
         "<point><geographic elev='1'/><model/></point>",
         "The model x coordinate, line is invalid. : 2\nThe model y coordinate, line is invalid. : 2\n"
         "The model z coordinate, line is invalid. : 2\nThe longitude, line is invalid. : 2\n"
         "The latitude, line is invalid.: 2\n",
         2},
        {"geographic-elevation", "<point><geographic lon='1' lat='2'/><model x='1' y='2' z='3'/></point>",
         "Th elevation, line is invalid. : 1\n", 1},
        {"projected-missing",
         "<point><projected north='2'/><document y='2'/></point>"
         "<point><document x='1' y='2'/></point>",
         "The document x coordinate, line is invalid. : 1\nThe easting, line is invalid.: 1\n"
         "The point node, line is missing. : 2\n",
         2},
        {"projected-northing", "<point><projected east='2'/><document x='1' y='2'/></point>",
         "The northing, line  is invalid.: 1\n", 1},
        {"cartesian-z", "<point><cartesian/><document x='1'/></point><point><document x='1' y='2'/></point>",
         "The document y coordinate, line is invalid. : 1\nThe x, line is invalid. : 1\n"
         "The y, line is invalid. : 1\nThe z, line is invalid. : 1\nThe point node, line is missing.: 2\n",
         2},
        {"model-and-document",
         "<point><cartesian x='1' y='2' z='3'/><model x='1' y='2' z='3'/></point>"
         "<point><cartesian x='1' y='2' z='3'/><model x='1' y='2' z='3'/><document x='1' y='2'/></point>"
         "<point><cartesian x='1' y='2' z='3'/><model x='1' y='2' z='3'/></point>",
         "The XML file is invalid. The model and document were found.: 2\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            write(std::string(c.name) + ".xml", std::string("<georeg><points>") + c.points + "</points></georeg>");
        GeoRegConfig config;
        EXPECT_FALSE(config.read(path.c_str()));
        EXPECT_STREQ(config.errorText().c_str(), c.errors);
        EXPECT_EQ(config.points().count(), c.kept);
    }
}

TEST_F(GeoRegConfigTest, UnreadableFilesGiveTheParserMessage) {
    const std::string paths[] = {write("broken.xml", "<georeg><points>"), write("empty.xml", ""),
                                 at("absent.xml")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        GeoRegConfig config;
        EXPECT_FALSE(config.read(path.c_str()));
        EXPECT_FALSE(config.errorText().isEmpty());
        EXPECT_EQ(config.points().count(), 0u);
    }
    GeoRegConfig config;
    EXPECT_FALSE(config.read(at("absent.xml").c_str()));
    EXPECT_EQ(config.errorText(), "Failed to open file");
    // An empty path resets and succeeds.
    EXPECT_TRUE(config.read(""));
    EXPECT_TRUE(config.errorText().isEmpty());
    EXPECT_EQ(config.axisZ(), "z");
}

TEST_F(GeoRegConfigTest, SaveReportsMissingKindAndUnwritableFiles) {
    GeoRegConfig config;
    EXPECT_FALSE(config.save());
    EXPECT_TRUE(config.errorText().isEmpty());
    EXPECT_FALSE(config.save(at("kindless.xml").c_str()));
    EXPECT_EQ(config.errorText(), "You must specify a coordinate system type");

    config.setGeographic();
    const std::string blocked = at("no-such-folder/set.xml");
    EXPECT_FALSE(config.save(blocked.c_str()));
    EXPECT_EQ(config.errorText(), String(("The application cannot write file: " + blocked).c_str()));
    // A successful save replaces an existing file.
    const std::string existing = write("kept.xml", "old");
    EXPECT_TRUE(config.save(existing.c_str()));
    EXPECT_TRUE(config.errorText().isEmpty());
    EXPECT_NE(slurp(existing).find("<georeg"), std::string::npos);
}

// Endings that begin a multi-byte sequence, or are no UTF-8 at all; the
// first makes the six-byte file "<r>ab\xD0".
const std::string kBadEndings[] = {"\xD0", "\xE2\x82", "\xF0\x9F\x98", "\xF4", "\xED\xA0", "\xC1", "\xFF"};

// A file cut inside a sequence fails with the parser's message for a file
// cut just before it, and is read within its bytes (which only a memory
// checker sees: the parser reading past them is no crash).
TEST_F(GeoRegConfigTest, FileEndingInsideASequenceGivesTheParserMessage) {
    const std::string heads[] = {
        "<r>ab",
        "<georeg><points><point><projected east='1' north='2'/><document x='1' y='2'/></point>"
        "</points><axes><projected east='Ost",
    };
    for (const std::string& head : heads) {
        GeoRegConfig shorter;
        EXPECT_FALSE(shorter.read(write("head.xml", head).c_str()));
        ASSERT_FALSE(shorter.errorText().isEmpty());
        for (const std::string& ending : kBadEndings) {
            SCOPED_TRACE(head + oracle::hexOf(ending));
            GeoRegConfig cut;
            EXPECT_FALSE(cut.read(write("cut.xml", head + ending).c_str()));
            EXPECT_EQ(cut.errorText(), shorter.errorText());
            EXPECT_EQ(cut.points().count(), 0u);
        }
    }
}

// Bytes that are not UTF-8 in a name read as U+FFFD, as Python's decoder
// replaces them, and swallow none of the markup after them.
TEST_F(GeoRegConfigTest, NamesWithBytesThatAreNotUtf8ReadWithReplacementCharacters) {
    std::vector<std::string> expressions;
    for (const std::string& ending : kBadEndings)
        expressions.push_back("bytes.fromhex(\"" + oracle::hexOf("Ost" + ending) +
                              "\").decode(\"utf-8\", \"replace\").encode(\"utf-8\")");
    const std::vector<std::string> repaired = oracle::pythonBytesList(expressions);
    for (size_t i = 0; i < repaired.size(); ++i) {
        SCOPED_TRACE(oracle::hexOf(kBadEndings[i]));
        const std::string path =
            write("names.xml", "<georeg><points><point><projected east='1' north='2'/><document x='1' y='2'/></point>"
                               "</points><axes><projected east='Ost" +
                                   kBadEndings[i] + "' north='Nord' elev-unit='m" + kBadEndings[i] +
                                   "'/><scale x='2'/></axes></georeg>");
        GeoRegConfig config;
        ASSERT_TRUE(config.read(path.c_str())) << config.errorText().c_str();
        EXPECT_EQ(config.axisX().toStdString(), repaired[i]);
        EXPECT_EQ(config.axisY(), "Nord");
        EXPECT_EQ(config.elevationUnit().toStdString(), "m" + repaired[i].substr(3));
        EXPECT_EQ(config.scaleX(), 2.0);
        EXPECT_EQ(config.points().count(), 1u);
    }
}
