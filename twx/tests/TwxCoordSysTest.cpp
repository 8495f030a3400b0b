// The store's coordinate-system entries: types read from texts, the
// spatial-reference text, and equality of definitions, with the
// definitions written by GDAL's gdalsrsinfo.

#include "twx/TwxCoordSys.h"

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::twx {
namespace {

using toolkit::String;

std::string coordSysStr(const String& s) {
    return s.toStdString();
}

// The WKT 1 text GDAL writes for an EPSG code.
std::string gdalWkt(const std::string& epsg, bool singleLine = false) {
    // The code is shell-quoted because the whole command is passed as one text.
    const std::string command =
        "gdalsrsinfo -o wkt1 " + std::string(singleLine ? "--single-line " : "") + vantorel::testing::shellQuoted(epsg);
    const auto run = vantorel::testing::runCommand(command);
    // A helper that returns a value cannot use the ASSERT macros, which return nothing, so a
    // failed run is recorded here and the function goes on with whatever output there is.
    EXPECT_TRUE(run.ok()) << command << ": " << vantorel::testing::missingTool("gdalsrsinfo");
    // The text is framed by empty lines.
    std::string text = run.output;
    while (!text.empty() && (text.front() == '\n' || text.front() == ' '))
        text.erase(0, 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(text.rfind("GEOGCS[", 0), 0u) << text;
    return text;
}

// Replaces the first occurrence only. If the text is not found, a failure is recorded and the
// input comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A small complete WKT text that needs no GDAL run; the cases use it as a definition, as an entry
// without type and as a valid text.
const char* const kLocalWkt = R"(LOCAL_CS["site",LOCAL_DATUM["d",0],UNIT["m",1]])";

// The prefix is found in any letter case and after leading white space, and all that follows its
// colon is kept, so "Epsg:25832:extra" gives "25832:extra". Where no prefix is found the text is
// kept whole, leading line ends included. An empty or blank text becomes kEpsg, not kNone.
TEST(TwxCoordSys, TypeAndCodeFromText) {
    struct Case {
        const char* text;
        int32_t type;
        const char* code;
    } cases[] = {
        {"EPSG:4326", TwxCoordSys::kEpsg, "4326"},
        {"epsg:4326", TwxCoordSys::kEpsg, "4326"},
        {"Epsg:25832:extra", TwxCoordSys::kEpsg, "25832:extra"},
        {"4326", TwxCoordSys::kEpsg, "4326"},
        {"", TwxCoordSys::kEpsg, ""},
        {"+proj=longlat +datum=WGS84", TwxCoordSys::kEpsg, "+proj=longlat +datum=WGS84"},
        {" \r\nGEOGCS[\"x\"]", TwxCoordSys::kDefinition, " \r\nGEOGCS[\"x\"]"},
        {"\tEPSG:4326", TwxCoordSys::kEpsg, "4326"},
        {"  ", TwxCoordSys::kEpsg, "  "},
        {"EPSG4326", TwxCoordSys::kEpsg, "EPSG4326"},
        {kLocalWkt, TwxCoordSys::kDefinition, kLocalWkt},
        {"any name", TwxCoordSys::kDefinition, "any name"},
    };
    for (const Case& c : cases) {
        const TwxCoordSys system{String(c.text)};
        EXPECT_EQ(system.type, c.type) << c.text;
        EXPECT_EQ(coordSysStr(system.code), c.code) << c.text;
    }
}

TEST(TwxCoordSys, ConstructionCopiesAndIds) {
    // Without arguments the entry has no type and an empty code, yet it still gets an id.
    const TwxCoordSys none;
    EXPECT_EQ(none.type, TwxCoordSys::kNone);
    EXPECT_TRUE(none.code.isEmpty());
    const TwxCoordSys made(TwxCoordSys::kEpsg, "4326");
    EXPECT_EQ(made.type, TwxCoordSys::kEpsg);
    EXPECT_EQ(coordSysStr(made.code), "4326");
    // Every new entry has an id of its own.
    EXPECT_FALSE(none.id.equals(made.id));
    EXPECT_EQ(coordSysStr(made.getIdText()).rfind("TWXUUID-", 0), 0u);

    const TwxCoordSys copy(made);
    const auto clone = made.clone();
    TwxCoordSys assigned;
    assigned.assign(made);
    // A braced list in a range loop needs one element type, hence the casts to a const pointer.
    // All three ways of copying keep the id along with type and code, so a copy cannot be told
    // from its source by id.
    for (const TwxCoordSys* same : {&copy, static_cast<const TwxCoordSys*>(clone.get()), &static_cast<const TwxCoordSys&>(assigned)}) {
        EXPECT_EQ(coordSysStr(same->getIdText()), coordSysStr(made.getIdText()));
        EXPECT_EQ(coordSysStr(same->code), "4326");
        EXPECT_EQ(same->type, TwxCoordSys::kEpsg);
    }
}

TEST(TwxCoordSys, SrsText) {
    // The NUL sits inside the quoted name. The case passes sizeof minus 1 as length, which drops
    // the closing NUL of the literal but keeps the inner one.
    static const char withNul[] = "  LOCAL_CS[\"a\0b\"] ";
    // A kEpsg code is trimmed and prefixed, so " 4326\r\n" becomes "EPSG:4326". A definition loses
    // its line ends, tabs, NULs and outer blanks. Without a type the text gets no prefix; a blank
    // one becomes empty, while the inner space of "x y" stays.
    struct Case {
        int32_t type;
        String code;
        const char* srs;
    } cases[] = {
        {TwxCoordSys::kEpsg, "4326", "EPSG:4326"},
        {TwxCoordSys::kEpsg, " 4326\r\n", "EPSG:4326"},
        {TwxCoordSys::kDefinition, "GEOGCS[\"a\",\n\tDATUM[\"d\"]]\n", "GEOGCS[\"a\",DATUM[\"d\"]]"},
        {TwxCoordSys::kDefinition, String(withNul, sizeof withNul - 1), "LOCAL_CS[\"ab\"]"},
        {TwxCoordSys::kNone, "  ", ""},
        {TwxCoordSys::kNone, "x y", "x y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(coordSysStr(TwxCoordSys(c.type, c.code).toSrsText()), c.srs) << c.srs;
}

// Types must agree before anything else counts. Two WKT definitions are then equal if they
// describe the same system, whatever their names and layout; definitions that are not WKT must
// match letter for letter, and so must EPSG codes, which makes "04326" differ from "4326".
TEST(TwxCoordSys, EqualDefinitionsWhateverTheirWording) {
    const std::string wgs84 = gdalWkt("EPSG:4326");
    // One line and another name: the same system.
    const std::string reworded = replaced(gdalWkt("EPSG:4326", true), "GEOGCS[\"WGS 84\"", "GEOGCS[\"World\"");
    const std::string etrs89 = gdalWkt("EPSG:4258");
    // Stops the test if the rewording changed nothing, as the first case would then only compare a
    // text with itself.
    ASSERT_NE(wgs84, reworded);

    const auto definition = [](const std::string& text) { return TwxCoordSys(TwxCoordSys::kDefinition, text); };
    const auto epsg = [](const char* code) { return TwxCoordSys(TwxCoordSys::kEpsg, code); };
    struct Case {
        const char* what;
        TwxCoordSys a, b;
        bool equal;
    } cases[] = {
        {"a definition and itself reworded", definition(wgs84), definition(reworded), true},
        {"two datums", definition(wgs84), definition(etrs89), false},
        {"equal texts that are no WKT", definition("my grid"), definition("my grid"), true},
        {"other texts that are no WKT", definition("my grid"), definition("my Grid"), false},
        {"WKT and a text that is not", definition(wgs84), definition(wgs84 + " trailing"), false},
        {"equal EPSG codes", epsg("4326"), epsg("4326"), true},
        {"other EPSG codes", epsg("4326"), epsg("4258"), false},
        {"EPSG codes are compared as texts", epsg("4326"), epsg("04326"), false},
        {"a definition and a code of the same text", definition("4326"), epsg("4326"), false},
        {"the same WKT as a definition and as no type", definition(kLocalWkt),
         TwxCoordSys(TwxCoordSys::kNone, kLocalWkt), false},
        {"no type, equal texts", TwxCoordSys(), TwxCoordSys(), true},
    };
    // Each pair is compared both ways, so that equality cannot depend on which side is the WKT or
    // has the type.
    for (const Case& c : cases) {
        // Ids differ and are not compared.
        ASSERT_FALSE(c.a.id.equals(c.b.id));
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.what;
        EXPECT_EQ(c.b.equals(c.a), c.equal) << c.what;
    }
}

// Only a complete WKT text counts as valid here; an EPSG code or a PROJ string does not, though a
// TwxCoordSys can be made from either. The last two cases unbalance the brackets by one. Cutting
// off the final character does so because gdalWkt has already trimmed the end, so that character
// is the closing bracket.
TEST(TwxCoordSys, ValidSrsTexts) {
    const std::string wgs84 = gdalWkt("EPSG:4326");
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {wgs84, true},
        {kLocalWkt, true},
        {"", false},
        {"  \n", false},
        {"EPSG:4326", false},
        {"+proj=longlat +datum=WGS84", false},
        {wgs84.substr(0, wgs84.size() - 1), false},
        {wgs84 + "]", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidSrsText(String(c.text)), c.valid) << c.text;
}

} // namespace
} // namespace vantorel::twx
