// What the parse makes of the 199 EPSG codes of the sample
// (testsupport/EpsgSample.h), against GDAL's reading of the same codes:
// ogrinfo, run once over an OGR VRT of one layer per code, prints each
// layer's system as WKT 1. The system's name, kind, datum, ellipsoid,
// projection method, its parameters (in the WKT we write and in the PROJ
// definition we convert by), its unit and the WKT of its geographic part
// are compared with GDAL's. What no tool says, the WGS 84 shift among
// them, is kept in tests/data/sample_codes.txt, whose header says where
// each value came from.

#include "geokit/CoordSys.h"

#include "testsupport/Command.h"
#include "testsupport/EpsgSample.h"
#include "testsupport/KeptText.h"
#include "testsupport/TempFolder.h"

#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using vantorel::geokit::CoordSys;

namespace {

// --- WKT 1 as a tree -----------------------------------------------------------------

// One WKT node: its keyword, its plain values (quoted texts without their
// quotes, numbers and bare words, in order) and its child nodes.
struct WktNode {
    std::string keyword;
    std::vector<std::string> values;
    std::vector<WktNode> children;

    // The first child of that keyword, or null.
    const WktNode* child(const std::string& name) const {
        for (const WktNode& node : children)
            if (node.keyword == name)
                return &node;
        return nullptr;
    }
    std::string value(size_t i) const { return i < values.size() ? values[i] : std::string(); }
    double number(size_t i) const { return std::strtod(value(i).c_str(), nullptr); }
};

// Reads one node at `at`; `ok` turns false on anything but well-formed WKT.
// Depth and length are those of a tool's or our own output, both bounded.
WktNode parseNode(const std::string& text, size_t& at, bool& ok, int depth = 0) {
    WktNode node;
    auto skipSpace = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    };
    skipSpace();
    while (at < text.size() && std::isalnum(static_cast<unsigned char>(text[at])))
        node.keyword += text[at++];
    skipSpace();
    if (node.keyword.empty() || depth > 20 || at >= text.size() || (text[at] != '[' && text[at] != '(')) {
        ok = false;
        return node;
    }
    ++at;
    while (ok) {
        skipSpace();
        if (at >= text.size()) {
            ok = false;
        } else if (text[at] == '"') {
            const size_t end = text.find('"', at + 1);
            ok = end != std::string::npos;
            node.values.push_back(text.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            size_t end = at;
            while (end < text.size() && !std::strchr(",[]()\"", text[end]))
                ++end;
            std::string word = text.substr(at, end - at);
            while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back())))
                word.pop_back();
            if (end < text.size() && (text[end] == '[' || text[end] == '(')) {
                node.children.push_back(parseNode(text, at, ok, depth + 1));
            } else {
                node.values.push_back(word);
                at = end;
            }
        }
        skipSpace();
        if (ok && at < text.size() && text[at] == ',') {
            ++at;
        } else {
            ok = ok && at < text.size() && (text[at] == ']' || text[at] == ')');
            ++at;
            break;
        }
    }
    return node;
}

bool parseWkt(const std::string& text, WktNode& root) {
    size_t at = 0;
    bool ok = true;
    root = parseNode(text, at, ok);
    return ok;
}

// Equal to a few units in the last of the 15 to 17 digits written.
bool sameNumber(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)); }

// --- GDAL's systems ------------------------------------------------------------------

// The WKT 1 GDAL gives each code of the sample, by code; empty when ogrinfo
// failed, with why in `failure`.
struct ToolSystems {
    std::map<int, std::string> wkt;
    std::string failure;
};

// One ogrinfo for every code: an OGR VRT layer per code, over an empty CSV
// file, with the code as its system.
ToolSystems readToolSystems() {
    ToolSystems systems;
    if (!vantorel::testing::toolAvailable("ogrinfo")) {
        systems.failure = vantorel::testing::missingTool("ogrinfo");
        return systems;
    }
    const vantorel::testing::TempFolder folder("sample-codes");
    const std::string csv = folder.write("empty.csv", "x,y\n");
    std::string vrt = "<OGRVRTDataSource>\n";
    for (int code : vantorel::testing::kEpsgSampleCodes)
        vrt += "<OGRVRTLayer name=\"EPSG:" + std::to_string(code) + "\"><SrcDataSource>" + csv +
               "</SrcDataSource><SrcLayer>empty</SrcLayer><LayerSRS>EPSG:" + std::to_string(code) +
               "</LayerSRS><GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\"/></OGRVRTLayer>\n";
    vrt += "</OGRVRTDataSource>\n";
    const std::string path = folder.write("sample.vrt", vrt);
    const vantorel::testing::CommandResult run =
        vantorel::testing::runCommand("ogrinfo -ro -so -al -wkt_format WKT1 " +
                                      vantorel::testing::shellQuoted(path) + " 2>&1");
    // Each layer: "Layer name: EPSG:<code>", then "Layer SRS WKT:", the
    // WKT over several lines, and "Data axis to CRS axis mapping: ...".
    const std::string nameMark = "Layer name: EPSG:", wktMark = "Layer SRS WKT:\n", endMark = "Data axis";
    for (size_t at = run.output.find(nameMark); at != std::string::npos; at = run.output.find(nameMark, at + 1)) {
        const int code = std::atoi(run.output.c_str() + at + nameMark.size());
        const size_t begin = run.output.find(wktMark, at);
        const size_t end = run.output.find(endMark, begin);
        if (begin != std::string::npos && end != std::string::npos)
            systems.wkt[code] = run.output.substr(begin + wktMark.size(), end - begin - wktMark.size());
    }
    if (!run.ok() || systems.wkt.size() != vantorel::testing::kEpsgSampleSize)
        systems.failure = "ogrinfo gave " + std::to_string(systems.wkt.size()) + " systems for " +
                          std::to_string(vantorel::testing::kEpsgSampleSize) + " codes:\n" + run.output;
    return systems;
}

// Read once for the whole program: a run of ogrinfo is the slow part.
const ToolSystems& toolSystems() {
    static const ToolSystems systems = readToolSystems();
    return systems;
}

class CoordSysSampleCodesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(toolSystems().failure.empty()) << toolSystems().failure; }

    // GDAL's WKT of the code as a tree.
    static WktNode toolTree(int code) {
        WktNode root;
        EXPECT_TRUE(parseWkt(toolSystems().wkt.at(code), root)) << toolSystems().wkt.at(code);
        return root;
    }
};

std::string codeText(int code) { return "EPSG:" + std::to_string(code); }

} // namespace

namespace {

// Where the tree we wrote differs from GDAL's: empty when every keyword,
// text and number (to sameNumber) agrees and the children come in the same
// order. Our TOWGS84 is left out: GDAL writes none for a code, and the
// shift is kept (sampleKeptLine). `skipAxes` leaves AXIS nodes out.
std::string treeDifference(const WktNode& ours, const WktNode& tool, bool skipAxes, const std::string& path = "") {
    const std::string here = path + "/" + tool.keyword;
    if (ours.keyword != tool.keyword)
        return here + ": ours is " + ours.keyword;
    if (ours.values.size() != tool.values.size())
        return here + ": " + std::to_string(ours.values.size()) + " values, GDAL's " +
               std::to_string(tool.values.size());
    for (size_t i = 0; i < tool.values.size(); ++i) {
        char* end = nullptr;
        const double number = std::strtod(tool.values[i].c_str(), &end);
        const bool numeric = !tool.values[i].empty() && *end == 0;
        if (numeric ? !sameNumber(ours.number(i), number) : ours.values[i] != tool.values[i])
            return here + ": value " + std::to_string(i) + " is " + ours.values[i] + ", GDAL's " + tool.values[i];
    }
    auto kept = [&](const WktNode& node) {
        return !(skipAxes && node.keyword == "AXIS") && node.keyword != "TOWGS84";
    };
    std::vector<const WktNode*> mine, theirs;
    for (const WktNode& node : ours.children)
        if (kept(node))
            mine.push_back(&node);
    for (const WktNode& node : tool.children)
        if (kept(node))
            theirs.push_back(&node);
    for (size_t i = 0; i < std::max(mine.size(), theirs.size()); ++i) {
        if (i >= mine.size() || i >= theirs.size())
            return here + ": child " + std::to_string(i) + " is " + (i < mine.size() ? mine[i]->keyword : "missing") +
                   ", GDAL's " + (i < theirs.size() ? theirs[i]->keyword : "missing");
        const std::string difference = treeDifference(*mine[i], *theirs[i], skipAxes, here);
        if (!difference.empty())
            return difference;
    }
    return "";
}

// A PROJ definition's "+key=value" words, by key.
std::map<std::string, std::string> projWords(const std::string& definition) {
    std::map<std::string, std::string> words;
    std::istringstream in(definition);
    for (std::string word; in >> word;) {
        const size_t equals = word.find('=');
        words[word.substr(1, equals == std::string::npos ? std::string::npos : equals - 1)] =
            equals == std::string::npos ? "" : word.substr(equals + 1);
    }
    return words;
}

// The projection parameters a PROJ definition states, under the names of
// PROJ's keys, in degrees and metres: UTM's zone spelt out as the
// transverse Mercator's parameters it stands for.
std::map<std::string, double> projParameters(const std::string& definition) {
    std::map<std::string, std::string> words = projWords(definition);
    if (words["proj"] == "utm") {
        const int zone = std::atoi(words["zone"].c_str());
        words["lat_0"] = "0";
        words["lon_0"] = std::to_string(6 * zone - 183);
        words["k"] = "0.9996";
        words["x_0"] = "500000";
        words["y_0"] = words.count("south") ? "10000000" : "0";
    }
    std::map<std::string, double> parameters;
    for (const char* key : {"lat_0", "lon_0", "lat_1", "lat_2", "lat_ts", "k", "x_0", "y_0"})
        if (words.count(key))
            parameters[key] = std::strtod(words[key].c_str(), nullptr);
    if (words.count("k_0"))
        parameters["k"] = std::strtod(words["k_0"].c_str(), nullptr);
    return parameters;
}

// GDAL's WKT 1 parameters of a projected system as PROJ's keys would state
// them: false eastings and northings from the system's unit into metres,
// the parameters each method names otherwise. Parameters PROJ leaves at
// their defaults (a natural origin on the equator, a scale of one) are
// left out where PROJ omits them, and so compared only when either side
// states them.
std::map<std::string, double> toolParameters(const WktNode& projcs) {
    const std::string method = projcs.child("PROJECTION")->value(0);
    const double unit = projcs.child("UNIT")->number(1);
    bool scaled = false;
    for (const WktNode& node : projcs.children)
        scaled |= node.keyword == "PARAMETER" && node.value(0) == "scale_factor";
    std::map<std::string, double> parameters;
    for (const WktNode& node : projcs.children) {
        if (node.keyword != "PARAMETER")
            continue;
        const std::string name = node.value(0);
        const double value = node.number(1);
        if (name == "false_easting")
            parameters["x_0"] = value * unit;
        else if (name == "false_northing")
            parameters["y_0"] = value * unit;
        else if (name == "central_meridian" || name == "longitude_of_center")
            parameters["lon_0"] = value;
        else if (name == "scale_factor")
            parameters["k"] = value;
        else if (name == "standard_parallel_1")
            parameters[method == "Cylindrical_Equal_Area" ? "lat_ts" : "lat_1"] = value;
        else if (name == "standard_parallel_2")
            parameters["lat_2"] = value;
        else if (name == "latitude_of_center")
            parameters["lat_0"] = value;
        else if (name == "latitude_of_origin" && method == "Polar_Stereographic" && !scaled)
            // Without a scale (variant B) it is the latitude of true
            // scale, and the pole the origin.
            parameters["lat_ts"] = value, parameters["lat_0"] = value < 0 ? -90 : 90;
        else if (name == "latitude_of_origin" && method == "Lambert_Conformal_Conic_1SP")
            parameters["lat_0"] = parameters["lat_1"] = value;
        else if (name == "latitude_of_origin")
            parameters["lat_0"] = value;
        else
            parameters["unknown " + name] = value;
    }
    return parameters;
}

std::string parameterDifference(const std::map<std::string, double>& ours, const std::map<std::string, double>& tool) {
    std::map<std::string, double> defaults = {{"lat_0", 0}, {"k", 1}, {"x_0", 0}, {"y_0", 0}};
    auto valueOf = [&](const std::map<std::string, double>& parameters, const std::string& key, bool& stated) {
        const auto found = parameters.find(key);
        stated = found != parameters.end();
        return stated ? found->second : defaults.count(key) ? defaults[key] : NAN;
    };
    std::map<std::string, double> keys = ours;
    keys.insert(tool.begin(), tool.end());
    for (const auto& entry : keys) {
        bool oursStated = false, toolStated = false;
        const double mine = valueOf(ours, entry.first, oursStated);
        const double theirs = valueOf(tool, entry.first, toolStated);
        // Metres to a micrometre; degrees and scales to 1e-12.
        const double tolerance = entry.first[0] == 'x' || entry.first[0] == 'y' ? 1e-6 : 1e-12;
        if (!(std::fabs(mine - theirs) <= tolerance))
            return entry.first + " is " + (oursStated ? std::to_string(mine) : "unstated") + ", GDAL's " +
                   (toolStated ? std::to_string(theirs) : "unstated");
    }
    return "";
}

// PROJ's unit words and what a unit of each is in metres.
double projUnitFactor(const std::string& definition) {
    const std::string units = projWords(definition)["units"];
    return units == "m" ? 1 : units == "ft" ? 0.3048 : units == "us-ft" ? 1200.0 / 3937 : NAN;
}

} // namespace

// The name, kind, datum, ellipsoid, projection method and unit of every
// code as GDAL reads it.
TEST_F(CoordSysSampleCodesTest, DefinitionsNameWhatGdalNames) {
    for (int code : vantorel::testing::kEpsgSampleCodes) {
        SCOPED_TRACE(codeText(code));
        const CoordSys system(codeText(code).c_str());
        ASSERT_EQ(system.error(), nullptr);
        const CoordSys::Cs& def = *system.def();
        const WktNode tool = toolTree(code);
        const WktNode* geogcs = tool.keyword == "GEOGCS" ? &tool : tool.child("GEOGCS");
        ASSERT_NE(geogcs, nullptr);
        const WktNode& spheroid = *geogcs->child("DATUM")->child("SPHEROID");
        EXPECT_EQ(def.name().toStdString(), tool.value(0));
        EXPECT_EQ(def.isGeographic, tool.keyword == "GEOGCS");
        EXPECT_EQ(def.isProjected, tool.keyword == "PROJCS");
        EXPECT_FALSE(def.isLocal);
        EXPECT_EQ(def.datumName.toStdString(), geogcs->child("DATUM")->value(0));
        EXPECT_EQ(def.spheroidName.toStdString(), spheroid.value(0));
        EXPECT_TRUE(sameNumber(def.semiMajor, spheroid.number(1))) << def.semiMajor;
        EXPECT_TRUE(sameNumber(def.flattening, spheroid.number(2) == 0 ? 0 : 1 / spheroid.number(2)))
            << def.flattening;
        const WktNode* projection = tool.child("PROJECTION");
        EXPECT_EQ(def.projectionName.toStdString(), projection ? projection->value(0) : "");
        EXPECT_TRUE(sameNumber(def.unit.factor(), tool.child("UNIT")->number(1))) << def.unit.factor();
        EXPECT_TRUE(def.projError().isEmpty()) << def.projError().toStdString();
    }
}

// The WKT we write for every code and for its geographic part is GDAL's,
// node by node, but for the shift.
TEST_F(CoordSysSampleCodesTest, WrittenWktIsGdals) {
    for (int code : vantorel::testing::kEpsgSampleCodes) {
        SCOPED_TRACE(codeText(code));
        const CoordSys system(codeText(code).c_str());
        const WktNode tool = toolTree(code);
        for (bool pretty : {false, true}) {
            WktNode ours;
            ASSERT_TRUE(parseWkt(system.toWkt(pretty).toStdString(), ours)) << system.toWkt(pretty).toStdString();
            EXPECT_EQ(treeDifference(ours, tool, false), "") << system.toWkt(pretty).toStdString();
        }
        // The geographic part as it stands in GDAL's WKT of the system;
        // written alone, it adds the axes GDAL's has only where it is
        // the system itself.
        const CoordSys geographic = system.geographic();
        ASSERT_EQ(geographic.error(), nullptr);
        WktNode ours;
        ASSERT_TRUE(parseWkt(geographic.toWkt().toStdString(), ours));
        EXPECT_EQ(treeDifference(ours, tool.keyword == "GEOGCS" ? tool : *tool.child("GEOGCS"), true), "")
            << geographic.toWkt().toStdString();
    }
}

// The PROJ definition every code converts by states GDAL's projection
// parameters and unit.
TEST_F(CoordSysSampleCodesTest, ProjDefinitionsStateGdalsParameters) {
    for (int code : vantorel::testing::kEpsgSampleCodes) {
        SCOPED_TRACE(codeText(code));
        const CoordSys system(codeText(code).c_str());
        const std::string proj4 = system.def()->proj4.toStdString();
        const WktNode tool = toolTree(code);
        std::map<std::string, std::string> words = projWords(proj4);
        if (tool.keyword == "PROJCS") {
            EXPECT_EQ(parameterDifference(projParameters(proj4), toolParameters(tool)), "") << proj4;
            EXPECT_TRUE(sameNumber(projUnitFactor(proj4), tool.child("UNIT")->number(1))) << proj4;
        } else {
            EXPECT_EQ(words["proj"], "longlat") << proj4;
        }
    }
}

// A code's shift waits for GDAL to attach it until the system itself is
// read: the shift and PROJ definition made without GDAL are those GDAL
// gives for the system once it carries the shift.
TEST_F(CoordSysSampleCodesTest, ShiftAndProjDefinitionAreGdalsForTheSystemHeld) {
    for (int code : vantorel::testing::kEpsgSampleCodes) {
        SCOPED_TRACE(codeText(code));
        const CoordSys system(codeText(code).c_str());
        ASSERT_EQ(system.error(), nullptr);
        const CoordSys::Cs& def = *system.def();
        std::string gdalProj4;
        double gdalShift[7] = {};
        bool gdalHasShift = false;
        {
            std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
            char* text = nullptr;
            def.srs()->exportToProj4(&text);
            gdalProj4 = text ? text : "";
            CPLFree(text);
            gdalHasShift = def.srs()->GetTOWGS84(gdalShift, 7) == OGRERR_NONE;
        }
        std::string ours = def.proj4.toStdString();
        // Oblique Mercator systems convert without the origin's offset,
        // which GDAL's text leaves to the method's parameters.
        if (def.noUoff && gdalProj4.find("+no_uoff") == std::string::npos)
            ours.replace(ours.find(" +no_uoff"), 9, "");
        EXPECT_EQ(ours, gdalProj4);
        ASSERT_EQ(def.hasTowgs84, gdalHasShift);
        for (int i = 0; def.hasTowgs84 && i < 7; ++i)
            EXPECT_EQ(std::memcmp(&def.towgs84[i], &gdalShift[i], sizeof(double)), 0)
                << "term " << i << ": " << def.towgs84[i] << " against GDAL's " << gdalShift[i];
    }
}

namespace {

std::string sampleNumber(double value) {
    char out[40];
    std::snprintf(out, sizeof out, "%.17g", value);
    return out;
}

const char* const kSampleHeader =
    "# What no tool says of the sample's codes, one line each:\n"
    "#   code | unit's display name | zone kind | conversion | WGS 84 shift\n"
    "# Written by the parse of these codes. The unit's display name is this system's\n"
    "# own word for it; the zone kind (UTM, State Plane) is what the coordinate\n"
    "# dialogs offer; the conversion says whether the system converts through WGS 84\n"
    "# as a pivot, and without the over-origin offset. The shift is the one our\n"
    "# catalogue prefers: GDAL 3.6, asked for one, attaches another for some datums\n"
    "# (Pulkovo 1995, RT90, ...) and none for others, so no tool says it. Everything\n"
    "# else the parse makes of these codes is compared with GDAL's reading in\n"
    "# CoordSysSampleCodesTest.\n";

// The line of what no tool says of the code.
std::string sampleKeptLine(int code) {
    const CoordSys system(codeText(code).c_str());
    const CoordSys::Cs& def = *system.def();
    std::string line = codeText(code) + " | " + def.unit.name().toStdString() + " | " +
                       (def.isUtm ? "UTM" : def.isStatePlane ? "State Plane" : "-") + " | " +
                       (def.pivotViaWgs84 ? "pivot" : "direct") + (def.noUoff ? " no_uoff" : "") + " |";
    if (!def.hasTowgs84)
        line += " none";
    else
        for (double term : def.towgs84)
            line += " " + sampleNumber(term);
    return line + "\n";
}

} // namespace

TEST_F(CoordSysSampleCodesTest, WhatNoToolSaysIsAsKept) {
    std::string table = kSampleHeader;
    for (int code : vantorel::testing::kEpsgSampleCodes) {
        table += sampleKeptLine(code);
        // Made for every code, whatever its kind.
        EXPECT_NE(CoordSys(codeText(code).c_str()).def()->projection(), nullptr) << code;
    }
    EXPECT_EQ(vantorel::testing::keptTextDifference(table, VANTOREL_TEST_DATA_DIR "/sample_codes.txt",
                                                    VANTOREL_TEST_BINARY_DIR "/sample_codes.actual.txt"),
              "");
}
