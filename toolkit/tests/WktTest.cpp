// WKT coordinate-system records: lexing, parsing of texts written by GDAL's
// gdalsrsinfo (tests/data/wkt, made by generate.sh there), error texts, and
// comparison, cross-checked with PROJ's projinfo where its notion of
// equivalence and ours agree.

#include "toolkit/wkt/WktCoordSys.h"
#include "toolkit/wkt/WktLexer.h"
#include "toolkit/wkt/WktParser.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vantorel::toolkit;

namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VANTOREL_TEST_DATA_DIR) + "/wkt/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ParseResult {
    bool ok;
    std::string error;
};

ParseResult parseText(const std::string& text) {
    WktLexer lexer(String(text.c_str()));
    WktParser parser(lexer);
    const bool ok = parser.parse();
    EXPECT_EQ(ok, parser.ok());
    return {ok, parser.errorText().toStdString()};
}

std::unique_ptr<WktCoordSys> read(const std::string& text) {
    return WktCoordSys::fromWkt(String(text.c_str()));
}

template <class T>
const T& as(const std::unique_ptr<WktCoordSys>& system) {
    const T* typed = dynamic_cast<const T*>(system.get());
    if (!typed)
        throw std::runtime_error("unexpected record class");
    return *typed;
}

// Removes every line that contains pattern.
std::string withoutLines(const std::string& text, const std::string& pattern) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.find(pattern) == std::string::npos)
            out += line + "\n";
    }
    return out;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// PROJ's verdict: true when the operation from a to b is a no-op.
bool projinfoSaysEquivalent(const std::string& a, const std::string& b) {
    using vantorel::testing::shellQuoted;
    const std::string command =
        "projinfo -q --single-line -o PROJ -s " + shellQuoted(a) + " -t " + shellQuoted(b) + " 2>/dev/null";
    const vantorel::testing::CommandResult run = vantorel::testing::runCommand(command);
    EXPECT_TRUE(run.ok()) << command;
    const std::string& output = run.output;
    const std::string first = output.substr(0, output.find('\n'));
    EXPECT_FALSE(first.empty()) << command;
    return first == "+proj=noop";
}

const std::string kGeographicBody =
    R"(GEOGCS["a",DATUM["d",SPHEROID["s",1,2]],PRIMEM["p",0],UNIT["u",1])";
const std::string kVertical = R"(VERT_CS["v",VERT_DATUM["d",2005],UNIT["m",1]])";

} // namespace

// ------------------------------------------------------------ lexer

TEST(WktLexer, TokensNamesAndPositions) {
    WktLexer lexer(" GEOGCS[\"x\", 1.5e2 ,\n  UP)( DOWNx[ ?UNIT");
    EXPECT_EQ(lexer.next(), WktToken::Geogcs);
    EXPECT_EQ(lexer.next(), WktToken::Open);
    EXPECT_EQ(lexer.next(), WktToken::String);
    String text;
    EXPECT_TRUE(lexer.readText(text));
    EXPECT_EQ(text, "x");
    EXPECT_EQ(lexer.next(), WktToken::Comma);
    EXPECT_EQ(lexer.next(), WktToken::Number);
    EXPECT_DOUBLE_EQ(lexer.readNumber(), 150);
    EXPECT_EQ(lexer.next(), WktToken::Comma);
    EXPECT_EQ(lexer.next(), WktToken::Direction);
    EXPECT_EQ(lexer.lastDirection(), "UP");
    EXPECT_EQ(lexer.line(), 1u);
    EXPECT_EQ(lexer.column(), 4u);
    EXPECT_EQ(lexer.position(), 25u);
    EXPECT_EQ(lexer.next(), WktToken::Close);
    EXPECT_EQ(lexer.next(), WktToken::Open);
    // Keywords match as prefixes.
    EXPECT_EQ(lexer.next(), WktToken::Direction);
    EXPECT_EQ(lexer.lastDirection(), "DOWN");
    EXPECT_EQ(lexer.next(), WktToken::String); // x, up to the '['
    EXPECT_TRUE(lexer.readText(text));
    EXPECT_EQ(text, "x");
    EXPECT_EQ(lexer.next(), WktToken::Open);
    EXPECT_EQ(lexer.next(), WktToken::Unknown); // '?'
    EXPECT_EQ(lexer.previousToken(), WktToken::Open);
    // A keyword at the very end of the text is no keyword.
    EXPECT_EQ(lexer.next(), WktToken::String);
    EXPECT_TRUE(lexer.readText(text));
    EXPECT_EQ(text, "UNIT");
    EXPECT_EQ(lexer.next(), WktToken::End);

    EXPECT_STREQ(WktLexer::tokenName(WktToken::Direction), "UP");
    EXPECT_STREQ(WktLexer::tokenName(WktToken::String), "STRING");
    EXPECT_STREQ(WktLexer::tokenName(WktToken::Number), "NUMBER");
    EXPECT_STREQ(WktLexer::tokenName(WktToken::Open), "[");
    EXPECT_STREQ(WktLexer::tokenName(WktToken::Close), "]");
    EXPECT_STREQ(WktLexer::tokenName(WktToken::Comma), ",");
    EXPECT_STREQ(WktLexer::tokenName(WktToken::End), "---UNKNOWN---");
    EXPECT_STREQ(WktLexer::tokenName(WktToken::Unknown), "---UNKNOWN---");
    EXPECT_STREQ(WktLexer::tokenName(WktToken::PassthroughMt), "PASSTHROUGH_MT");
    EXPECT_STREQ(WktLexer::tokenName(WktToken::LocalDatum), "LOCAL_DATUM");
}

TEST(WktLexer, TextsAndNumbers) {
    struct Case {
        const char* input;
        const char* text;
    } cases[] = {
        {R"("a \"quoted\" name", rest)", R"(a "quoted" name)"},
        {R"("back\\slash")", R"(back\slash)"},
        {"unquoted, name ]) up to[", "unquoted, name ]) up to"},
        {R"(esc\[aped[)", "esc[aped"},
        {R"("runs to the end)", "runs to the end"},
        {"\"Z\xC3\xBCrich\"", "Z\xC3\xBCrich"},
    };
    for (const Case& c : cases) {
        WktLexer lexer(c.input);
        ASSERT_EQ(lexer.next(), WktToken::String) << c.input;
        String text;
        EXPECT_TRUE(lexer.readText(text));
        EXPECT_EQ(text, c.text) << c.input;
    }

    // An unquoted text that meets a double quote is refused.
    WktLexer quote("abc\"d\"");
    ASSERT_EQ(quote.next(), WktToken::String);
    String text = "old";
    EXPECT_FALSE(quote.readText(text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(quote.lastMessage(), "unexpected double quote");

    struct Number {
        const char* input;
        double value;
    } numbers[] = {{"6.378137e6", 6378137}, {"-0.5]", -0.5}, {"+12", 12}, {".25", 0.25}, {"6.378137E6", 6.378137}};
    for (const Number& n : numbers) {
        WktLexer lexer(n.input);
        ASSERT_EQ(lexer.next(), WktToken::Number);
        EXPECT_DOUBLE_EQ(lexer.readNumber(), n.value) << n.input;
    }
}

// ------------------------------------------------------------ real texts

TEST(WktParser, ReadsGeographicTextsOfGdal) {
    const std::string text = fixture("epsg4326.wkt");
    EXPECT_TRUE(parseText(text).ok) << parseText(text).error;
    const auto system = read(text);
    const auto& geographic = as<GeographicCoordSys>(system);
    EXPECT_EQ(geographic.kind, WktCoordSys::kGeographic);
    EXPECT_EQ(geographic.name, "WGS 84");
    EXPECT_EQ(geographic.authority.name, "EPSG");
    EXPECT_EQ(geographic.authority.code, "4326");
    EXPECT_EQ(geographic.datum.name, "WGS_1984");
    EXPECT_EQ(geographic.datum.authority.code, "6326");
    EXPECT_FALSE(geographic.datum.towgs84);
    EXPECT_EQ(geographic.datum.spheroid.name, "WGS 84");
    EXPECT_DOUBLE_EQ(geographic.datum.spheroid.semiMajorAxis, 6378137);
    EXPECT_DOUBLE_EQ(geographic.datum.spheroid.inverseFlattening, 298.257223563);
    EXPECT_EQ(geographic.datum.spheroid.authority.code, "7030");
    EXPECT_EQ(geographic.primeMeridian.name, "Greenwich");
    EXPECT_EQ(geographic.primeMeridian.authority.code, "8901");
    EXPECT_EQ(geographic.unit.name, "degree");
    EXPECT_DOUBLE_EQ(geographic.unit.factor, 0.0174532925199433);
    EXPECT_EQ(geographic.unit.authority.code, "9122");
    EXPECT_EQ(geographic.firstAxis.name, "Latitude");
    EXPECT_EQ(geographic.firstAxis.direction, "NORTH");
    EXPECT_EQ(geographic.secondAxis.name, "Longitude");
    EXPECT_EQ(geographic.secondAxis.direction, "EAST");

    const auto shifted = read(fixture("airy-towgs84.wkt"));
    const auto& airy = as<GeographicCoordSys>(shifted);
    ASSERT_TRUE(airy.datum.towgs84);
    const double expected[7] = {446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489};
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ((*airy.datum.towgs84)[i], expected[i]);
    EXPECT_EQ(airy.authority.code, "");
    EXPECT_EQ(airy.firstAxis.name, "Longitude");

    // EXTENSION inside DATUM is read and dropped.
    const std::string nadgrids = fixture("clarke-nadgrids.wkt");
    EXPECT_TRUE(parseText(nadgrids).ok) << parseText(nadgrids).error;
    EXPECT_DOUBLE_EQ(as<GeographicCoordSys>(read(nadgrids)).datum.spheroid.semiMajorAxis, 6378206.4);
}

TEST(WktParser, ReadsProjectedTextsOfGdal) {
    for (const char* name : {"epsg32633.wkt", "epsg3857.wkt", "epsg27700.wkt"}) {
        const ParseResult result = parseText(fixture(name));
        EXPECT_TRUE(result.ok) << name << ": " << result.error;
    }
    const auto utm = read(fixture("epsg32633.wkt"));
    const auto& projected = as<ProjectedCoordSys>(utm);
    EXPECT_EQ(projected.kind, WktCoordSys::kProjected);
    EXPECT_EQ(projected.name, "WGS 84 / UTM zone 33N");
    EXPECT_EQ(projected.authority.code, "32633");
    EXPECT_EQ(projected.geographic.authority.code, "4326");
    EXPECT_EQ(projected.geographic.firstAxis.name, ""); // GDAL writes none here
    EXPECT_EQ(projected.projection.name, "Transverse_Mercator");
    EXPECT_EQ(projected.parameter.name, "false_northing"); // the last one
    EXPECT_DOUBLE_EQ(projected.parameter.value, 0);
    EXPECT_EQ(projected.unit.name, "metre");
    EXPECT_DOUBLE_EQ(projected.unit.factor, 1);
    EXPECT_EQ(projected.firstAxis.name, "Easting");
    EXPECT_EQ(projected.secondAxis.direction, "NORTH");

    // EXTENSION inside PROJCS is read and dropped.
    const auto mercator = read(fixture("epsg3857.wkt"));
    EXPECT_EQ(as<ProjectedCoordSys>(mercator).projection.name, "Mercator_1SP");
    EXPECT_EQ(as<ProjectedCoordSys>(mercator).authority.code, "3857");

    const auto grid = read(fixture("epsg27700.wkt"));
    EXPECT_DOUBLE_EQ(as<ProjectedCoordSys>(grid).geographic.datum.spheroid.inverseFlattening, 299.3249646);
    EXPECT_DOUBLE_EQ(as<ProjectedCoordSys>(grid).parameter.value, -100000);
}

TEST(WktParser, ReadsCompoundVerticalAndLocalTexts) {
    for (const char* name : {"epsg7405.wkt", "epsg5701.wkt", "local.wkt"}) {
        const ParseResult result = parseText(fixture(name));
        EXPECT_TRUE(result.ok) << name << ": " << result.error;
    }
    const auto system = read(fixture("epsg7405.wkt"));
    const auto& compound = as<CompoundCoordSys>(system);
    EXPECT_EQ(compound.kind, WktCoordSys::kCompound);
    EXPECT_EQ(compound.authority.code, "7405");
    ASSERT_TRUE(compound.head && compound.tail);
    EXPECT_EQ(compound.head->authority.code, "27700");
    const auto& vertical = dynamic_cast<const VerticalCoordSys&>(*compound.tail);
    EXPECT_EQ(vertical.kind, WktCoordSys::kVertical);
    EXPECT_EQ(vertical.datum.name, "Ordnance Datum Newlyn");
    EXPECT_DOUBLE_EQ(vertical.datum.datumType, 2005);
    EXPECT_EQ(vertical.datum.authority.code, "5101");
    EXPECT_EQ(vertical.unit.name, "metre");
    ASSERT_EQ(vertical.axes.count(), 1u);
    EXPECT_EQ(vertical.axes[0]->name, "Gravity-related height");
    EXPECT_EQ(vertical.axes[0]->direction, "UP");

    const auto site = read(fixture("local.wkt"));
    const auto& local = as<LocalCoordSys>(site);
    EXPECT_EQ(local.kind, WktCoordSys::kLocal);
    EXPECT_EQ(local.datum.name, "Site datum");
    EXPECT_DOUBLE_EQ(local.datum.datumType, 32767);
    ASSERT_EQ(local.axes.count(), 2u);
    EXPECT_EQ(local.axes[0]->name, "Easting");
    EXPECT_EQ(local.axes[1]->direction, "NORTH");
}

TEST(WktParser, CloneCopiesEveryPart) {
    std::unique_ptr<WktCoordSys> copy;
    {
        const auto original = read(fixture("epsg7405.wkt"));
        copy = original->clone();
        EXPECT_NE(as<CompoundCoordSys>(copy).tail.get(), as<CompoundCoordSys>(original).tail.get());
    }
    const auto& compound = as<CompoundCoordSys>(copy);
    ASSERT_TRUE(compound.head && compound.tail);
    EXPECT_EQ(compound.name, "OSGB36 / British National Grid + ODN height");
    EXPECT_EQ(dynamic_cast<const ProjectedCoordSys&>(*compound.head).parameter.name, "false_northing");
    const auto& vertical = dynamic_cast<const VerticalCoordSys&>(*compound.tail);
    ASSERT_EQ(vertical.axes.count(), 1u);
    EXPECT_EQ(vertical.axes[0]->direction, "UP");

    std::unique_ptr<WktCoordSys> localCopy;
    {
        const auto original = read(fixture("local.wkt"));
        localCopy = original->clone();
        EXPECT_NE(as<LocalCoordSys>(localCopy).axes[0], as<LocalCoordSys>(original).axes[0]);
    }
    ASSERT_EQ(as<LocalCoordSys>(localCopy).axes.count(), 2u);
    EXPECT_EQ(as<LocalCoordSys>(localCopy).axes[1]->name, "Northing");

    const auto shifted = read(fixture("airy-towgs84.wkt"))->clone();
    ASSERT_TRUE(as<GeographicCoordSys>(shifted).datum.towgs84);
    EXPECT_DOUBLE_EQ((*as<GeographicCoordSys>(shifted).datum.towgs84)[6], -20.489);
}

// ------------------------------------------------------------ edge cases

TEST(WktParser, EmptyTrailingAndLowerCaseTexts) {
    EXPECT_TRUE(parseText("").ok);
    EXPECT_TRUE(parseText(" \n\t").ok);
    EXPECT_EQ(read(""), nullptr);

    const std::string text = fixture("epsg4326.wkt");
    EXPECT_TRUE(parseText(text + " \r\n").ok);
    const ParseResult trailing = parseText(text + "x");
    EXPECT_FALSE(trailing.ok);
    EXPECT_EQ(trailing.error, "");
    EXPECT_NE(read(text + "x"), nullptr);

    std::string lower = text;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const ParseResult result = parseText(lower);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "unexpected token: STRING at line[0] pos[0]");
    EXPECT_EQ(read(lower), nullptr);
}

TEST(WktParser, NamesDirectionsAndNumbers) {
    const auto escaped = read(R"(LOCAL_CS["say \"hi\"",LOCAL_DATUM["d",0],UNIT["m",1],AXIS["Depth",DOWN]])");
    EXPECT_EQ(escaped->name, R"(say "hi")");
    EXPECT_EQ(as<LocalCoordSys>(escaped).axes[0]->direction, "DOWN");

    const auto lowerExponent =
        read(R"(GEOGCS["a",DATUM["d",SPHEROID["s",6.378137e6,298.257223563]],PRIMEM["p",0],UNIT["u",1]])");
    EXPECT_DOUBLE_EQ(as<GeographicCoordSys>(lowerExponent).datum.spheroid.semiMajorAxis, 6378137);

    // A comma before an optional AUTHORITY may be left out; round brackets
    // do as well as square ones.
    const std::string loose = R"(GEOGCS("a",DATUM("d",SPHEROID("s",1,2)),PRIMEM("p",0 AUTHORITY("EPSG","8901")),)"
                              R"(UNIT("u",1),AUTHORITY("EPSG","1")))";
    EXPECT_TRUE(parseText(loose).ok) << parseText(loose).error;
    EXPECT_EQ(as<GeographicCoordSys>(read(loose)).primeMeridian.authority.code, "8901");

    // A failed parse still hands out what was read.
    const auto partial = read(R"(PROJCS["half",GEOGCS["g")");
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->name, "half");
    EXPECT_EQ(as<ProjectedCoordSys>(partial).geographic.name, "g");
}

TEST(WktParser, ErrorTexts) {
    const std::string g = kGeographicBody;
    const std::string v = kVertical;
    struct Case {
        std::string input;
        std::string error;
    } cases[] = {
        {R"(GEOGCS["a",DATUM["d",SPHEROID["s",1,2]],UNIT["u",1]])",
         "expected token: PRIMEM in element [GEOGCS]"},
        {R"(GEOGCS["a",PRIMEM["p",0],UNIT["u",1]])", "expected token: DATUM in element [GEOGCS]"},
        {R"(GEOGCS["a",PRIMEM["p",0],DATUM["d",SPHEROID["s",1,2]]])", "expected token: UNIT in element [GEOGCS]"},
        {"GEOGCS[]", "expected element <'name'> at line[0] pos[8] in element [GEOGCS]"},
        {R"(GEOGCS[DATUM["d",SPHEROID["s",1,2]],PRIMEM["p",0],UNIT["u",1]])", "expected element <'name'> at line[0] pos[62] in element [GEOGCS]"},
        {g + R"(,AXIS["Lat",NORTH]])", "expected char: , at pos[84]"},
        {g + R"(,AXIS["Lat",LEFT],AXIS["Lon",EAST]])", "expected element <'DIRECTION'> at line[0] pos[77]"},
        {g + ",]", "expected char: ] at pos[67] in element [GEOGCS]"},
        {g, "expected char: ] at pos[65] in element [GEOGCS]"},
        {R"(GEOGCS["a",DATUM["d",SPHEROID["s",6.378137E6,298.257]],PRIMEM["p",0],UNIT["u",1]])",
         "expected char: , at pos[42]"},
        {R"(GEOGCS[WGS 84,DATUM["d",SPHEROID["s",1,2]],PRIMEM["p",0],UNIT["u",1]])",
         "unexpected token: SPHEROID at line[0] pos[24] in element [GEOGCS]"},
        {g + R"(,AUTHORITY["EPSG",4326]])", "expected element <'STRING'> at line[0] pos[83]"},
        {R"(GEOGCS["a",DATUM["d"],PRIMEM["p",0],UNIT["u",1]])", "expected token: SPHEROID"},
        {R"(GEOGCS["a",DATUM["d",SPHEROID["s",1,2],UNIT["u",1]],PRIMEM["p",0],UNIT["u",1]])",
         "unexpected token: UNIT at line[0] pos[39] in element [DATUM]"},
        {R"(GEOGCS["a",DATUM["d",SPHEROID["s",1,2],TOWGS84[1,2,3]],PRIMEM["p",0],UNIT["u",1]])",
         "expected char: , at pos[53]"},
        {R"(GEOGCS["a",DATUM["d",SPHEROID["s",1]],PRIMEM["p",0],UNIT["u",1]])", "expected char: , at pos[36]"},
        {R"(GEOGCS["a",DATUM["d",SPHEROID["s",1,2]],PRIMEM["p"],UNIT["u",1]])", "expected char: , at pos[51]"},
        {R"(GEOGCS["a",DATUM["d",SPHEROID["s",1,2]],PRIMEM["p",0],UNIT["u","x"]])",
         "expected element <'NUMBER'> at line[0] pos[63]"},
        {R"(GEOGCS["a",DATUM["d",SPHEROID["s",1,2]],PRIMEM[0],UNIT["u",1]])",
         "expected element <'name'> at line[0] pos[47]"},
        {R"(GEOGCS["a",DATUM["d",SPHEROID["s",1,2]],PRIMEM["p",0,"x"],UNIT["u",1]])",
         "expected token: AUTHORITY"},
        {R"(PROJCS["p",)" + g + R"(],PROJECTION[1],UNIT["m",1]])", "expected <'name'>"},
        {R"(PROJCS["p",)" + g + R"(],PROJECTION["t"],PARAMETER[,1],UNIT["m",1]])", "expected <'name'>"},
        {R"(PROJCS["p",)" + g + R"(],PROJECTION["t"],PARAMETER["k",1,2],UNIT["m",1]])",
         "expected char: ] at pos[110]"},
        {R"(PROJCS["p",PROJECTION["t"],UNIT["m",1]])", "expected token: GEOGCS in element [PROJCS]"},
        {R"(PROJCS["p",)" + g + R"(],UNIT["m",1]])", "expected token: PROJECTION in element [PROJCS]"},
        {R"(PROJCS["p",)" + g + R"(],PROJECTION["t"]])", "expected token: UNIT in element [PROJCS]"},
        {R"(VERT_CS["v",VERT_DATUM["d"],UNIT["m",1]])",
         "expected element <'NUMBER'> at line[0] pos[27] in element [VERT_DATUM]"},
        {R"(VERT_CS["v",UNIT["m",1]])", "expected token: VERT_DATUM in element [VERT_CS]"},
        {R"(LOCAL_CS["l",LOCAL_DATUM["d",0],UNIT["m",1],AXIS["x"]])", "expected char: , at pos[53]"},
        {R"(LOCAL_CS["l",LOCAL_DATUM["d",0]])", "expected token: UNIT in element [LOCAL_CS]"},
        {R"(COMPD_CS["c",)" + v + "]",
         "expected element <'tail coord sys'> at line[0] pos[59] in element [COMPD_CS]"},
        {R"(COMPD_CS["c"])", "expected element <'head coord sys'> at line[0] pos[13] in element [COMPD_CS]"},
        {R"(COMPD_CS["c",)" + v + "," + v + "," + v + "]",
         "unexpected token: VERT_CS at line[0] pos[105] in element [VERT_CS]"},
        {R"(COMPD_CS["c",GEOCCS["g"]])", "unexpected token: GEOCCS at line[0] pos[13]"},
        {R"(COMPD_CS["c",FITTED_CS["f"],)" + v + "]", "unexpected token: FITTED_CS at line[0] pos[13]"},
        {R"(PARAM_MT["p"])", "unexpected token: PARAM_MT at line[0] pos[0]"},
        {"GEOGCS\n  [\"a\",\n  ?]", "unexpected token: ---UNKNOWN--- at line[1] pos[7] in element [GEOGCS]"},
        {"GEOGCS[abc\"d\"]", "unexpected double quote"},
        {"GEOGCS", "unexpected token: STRING at line[0] pos[0]"},
        {"GEOGCS x", "expected char: [ at pos[7]"},
    };
    for (const Case& c : cases) {
        const ParseResult result = parseText(c.input);
        EXPECT_FALSE(result.ok) << c.input;
        EXPECT_EQ(result.error, c.error) << c.input;
    }
}

// ------------------------------------------------------------ untrusted input

TEST(WktParser, BoundsNestingAndSurvivesTruncation) {
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "COMPD_CS[\"c\",";
    const ParseResult nested = parseText(deep);
    EXPECT_FALSE(nested.ok);
    EXPECT_EQ(nested.error.rfind("coordinate systems nested too deeply at line[0] pos[", 0), 0u) << nested.error;
    EXPECT_NE(read(deep), nullptr);

    // Nesting up to the bound still parses.
    std::string allowed = kVertical;
    for (unsigned i = 0; i + 1 < WktParser::kMaxNesting; ++i)
        allowed = "COMPD_CS[\"c\"," + allowed + "," + kVertical + "]";
    EXPECT_TRUE(parseText(allowed).ok) << parseText(allowed).error;

    // Every cut of a real text fails cleanly; once its first keyword is
    // whole, the record read so far is handed out.
    const std::string text = fixture("epsg7405.wkt");
    const size_t end = text.find_last_of(']');
    for (size_t length = 1; length <= end; ++length) {
        const std::string cut = text.substr(0, length);
        const ParseResult result = parseText(cut);
        EXPECT_FALSE(result.ok) << cut;
        EXPECT_EQ(read(cut) != nullptr, length > std::strlen("COMPD_CS")) << cut;
    }

    // A huge name and a long run of brackets.
    const std::string huge = "LOCAL_CS[\"" + std::string(1 << 20, 'n') + "\",LOCAL_DATUM[\"d\",0],UNIT[\"m\",1]]";
    EXPECT_TRUE(parseText(huge).ok);
    EXPECT_EQ(read(huge)->name.length(), 1u << 20);
    EXPECT_FALSE(parseText(std::string(1 << 20, '[')).ok);
}

// ------------------------------------------------------------ equality

TEST(WktEquality, RealTextsAgreeWithProj) {
    const std::string wgs84 = fixture("epsg4326.wkt");
    const std::string utm = fixture("epsg32633.wkt");
    const std::string mercator = fixture("epsg3857.wkt");
    const std::string grid = fixture("epsg27700.wkt");
    const std::string airy = fixture("airy-towgs84.wkt");
    const std::string compound = fixture("epsg7405.wkt");
    const std::string utmWithGeographicAxes =
        replaced(utm, R"(AUTHORITY["EPSG","4326"]])",
                 R"(AXIS["Latitude",NORTH],AXIS["Longitude",EAST],AUTHORITY["EPSG","4326"]])");
    struct Case {
        const char* what;
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"the same text", utm, utm, true},
        {"geographic axes GDAL adds left out", wgs84, withoutLines(wgs84, "AXIS"), true},
        {"geographic axes added inside a projected system", utm, utmWithGeographicAxes, true},
        {"projected axes GDAL adds left out", grid, withoutLines(grid, "AXIS"), true},
        {"EXTENSION left out", mercator, withoutLines(mercator, "EXTENSION"), true},
        {"northing first", utm,
         replaced(utm, "AXIS[\"Easting\",EAST],\n    AXIS[\"Northing\",NORTH]",
                  "AXIS[\"Northing\",NORTH],\n    AXIS[\"Easting\",EAST]"),
         false},
        {"another projection", utm, mercator, false},
        {"another datum", utm, grid, false},
        {"another zone", utm, replaced(replaced(utm, "central_meridian\",15", "central_meridian\",21"), "32633", "32634"),
         false},
        {"a registry system and an unregistered one", wgs84, fixture("longlat-wgs84.wkt"), false},
        {"another datum shift", airy, replaced(airy, "0.842,-20.489]", "0.843,-20.489]"), false},
        {"the same compound system", compound, compound, true},
    };
    for (const Case& c : cases) {
        const auto a = read(c.a);
        const auto b = read(c.b);
        ASSERT_TRUE(a && b) << c.what;
        EXPECT_EQ(a->equals(*b), c.equal) << c.what;
        EXPECT_EQ(b->equals(*a), c.equal) << c.what;
        EXPECT_EQ(a->differs(*b), !c.equal) << c.what;
        EXPECT_EQ(projinfoSaysEquivalent(c.a, c.b), c.equal) << "projinfo: " << c.what;
    }
}

TEST(WktEquality, ComparedParts) {
    const auto geographic = [](const std::string& datum, const std::string& unit) {
        return read(R"(GEOGCS["g",)" + datum + R"(,PRIMEM["Greenwich",0],UNIT["degree",)" + unit + "]]");
    };
    const std::string wgs = R"(DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563])";
    const std::string other = R"(DATUM["Other",SPHEROID["WGS 84",6378137,298.257223563])";
    const std::string zeros = ",TOWGS84[0,0,0,0,0,0,0]";
    const std::string shift = ",TOWGS84[1,2,3,0,0,0,0]";
    const std::string degree = "0.0174532925199433";
    struct Case {
        const char* what;
        std::unique_ptr<WktCoordSys> a;
        std::unique_ptr<WktCoordSys> b;
        bool equal;
    } cases[] = {
        {"WGS_1984 without and with a zero shift", geographic(wgs + "]", degree), geographic(wgs + zeros + "]", degree),
         true},
        {"WGS_1984 with two zero shifts", geographic(wgs + zeros + "]", degree),
         geographic(wgs + zeros + "]", degree), true},
        {"WGS_1984 without and with a real shift", geographic(wgs + "]", degree),
         geographic(wgs + shift + "]", degree), false},
        {"another datum without and with a zero shift", geographic(other + "]", degree),
         geographic(other + zeros + "]", degree), false},
        {"another datum with equal shifts", geographic(other + shift + "]", degree),
         geographic(other + shift + "]", degree), true},
        {"datum names are not compared", geographic(other + "]", degree), geographic(wgs + "]", degree), true},
        {"datum authority codes are", geographic(wgs + "]", degree),
         geographic(wgs + R"(,AUTHORITY["EPSG","6326"]])", degree), false},
        {"unit factors within 1e-6", geographic(wgs + "]", degree), geographic(wgs + "]", "0.0174532925"), true},
        {"unit factors 2e-6 apart", geographic(wgs + "]", degree), geographic(wgs + "]", "0.0174552925199433"),
         false},
        {"another spheroid", geographic(wgs + "]", degree),
         geographic(R"(DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.26]])", degree), false},
        {"a geographic and a local system", geographic(wgs + "]", degree),
         read(R"(LOCAL_CS["g",LOCAL_DATUM["d",0],UNIT["m",1]])"), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.a && c.b) << c.what;
        EXPECT_EQ(c.a->equals(*c.b), c.equal) << c.what;
        EXPECT_EQ(c.b->equals(*c.a), c.equal) << c.what;
    }

    // Only the last PARAMETER counts.
    const std::string utm = fixture("epsg32633.wkt");
    const auto a = read(utm);
    const auto b = read(replaced(replaced(utm, "scale_factor\",0.9996", "scale_factor\",1"), "false_easting\",500000",
                                 "false_easting\",0"));
    EXPECT_TRUE(a->equals(*b));
    EXPECT_FALSE(a->equals(*read(replaced(utm, "false_northing\",0", "false_northing\",10000000"))));

    // Compound, vertical and local systems compare kind and authority code.
    const std::string compound = fixture("epsg7405.wkt");
    const std::string renamedHead = replaced(compound, "OSGB36 / British National Grid\"", "Other\"");
    EXPECT_TRUE(read(compound)->equals(*read(replaced(renamedHead, "northing\",-100000", "northing\",0"))));
    EXPECT_FALSE(read(compound)->equals(*read(replaced(compound, "\"7405\"", "\"7406\""))));
    const std::string vertical = fixture("epsg5701.wkt");
    EXPECT_TRUE(read(vertical)->equals(*read(replaced(vertical, "2005", "2006"))));
    EXPECT_FALSE(read(vertical)->equals(*read(replaced(vertical, "\"5701\"", "\"5702\""))));
    const std::string local = fixture("local.wkt");
    EXPECT_TRUE(read(local)->equals(*read(replaced(local, "Northing", "Up"))));
    EXPECT_FALSE(read(local)->equals(*read(vertical)));
}
