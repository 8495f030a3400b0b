// The page export over the GDAL-made map with geo's shell in this process:
// the written sets read back by GDAL (ogrinfo), shapelib's tools and
// iconv, coordinates checked against gdaltransform through the GeoTIFF the
// map was made from, the manifest's bytes through cat -A, and the command
// of the "Collaboration" kind through a scripted save dialog.
#include "pinlore/PageShapefileExport.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "host/PDDoc.h"
#include "pinlore/MarkupMenus.h"
#include "pinlore/MarkupToolText.h"
#include "pinlore/tests/InProcessGeoFixture.h"
#include "platform/dialogs/Dialogs.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/RegistrySettings.h"
#include "toolkit/String.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace pl = vantorel::pinlore;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

// Compared byte for byte with each set's .prj, so the spelling, the digits and the closing line
// end all count.
const char kWgs84PrjText[] =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]\n";

// Records message boxes and answers file dialogs with a queued path.
class ExportAnswerer : public platform::DialogAnswerer {
public:
    platform::BoxAnswer messageBox(const platform::MessageBoxRequest& request) override {
        messages.push_back(request.text);
        return platform::BoxAnswer::Ok;
    }
    platform::FileDialogAnswer fileDialog(const platform::FileDialogRequest& request) override {
        requests.push_back(request);
        platform::FileDialogAnswer answer;
        // With no path queued the answer stays as constructed, which the command takes as a
        // cancelled dialog. A queued path is not used up and answers later dialogs too.
        if (chosen) {
            answer.accepted = true;
            answer.paths = {*chosen};
        }
        return answer;
    }
    std::vector<std::string> messages;
    std::vector<platform::FileDialogRequest> requests;
    std::optional<std::string> chosen;
};

// A PDF text string: UTF-16BE with its byte-order mark.
std::string utf16PdfTextString(const std::u16string& text) {
    std::string bytes = "\xFE\xFF";
    for (char16_t unit : text) {
        // The high byte goes first: U+20AC becomes the bytes 20 AC. A character beyond U+FFFF
        // arrives as two surrogate units and is written as such.
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}
std::string utf8Of(const std::u16string& text) { return vantorel::toolkit::String(text).toStdString(); }

std::string exportedFileBytes(const std::string& path) {
    // Binary mode keeps CR LF as it is on disk. A file that cannot be opened reads as an empty
    // string, so a comparison with expected text fails.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
bool exportedFileExists(const std::string& path) {
    struct stat info {};
    // True for a folder as well as for a file, since the kind of entry is not looked at.
    return ::stat(path.c_str(), &info) == 0;
}

// ogrinfo -al -q: per feature its fields by name and its geometry's text.
struct OgrFeature {
    std::map<std::string, std::string> fields;
    std::string geometry;
};
// Reads ogrinfo's listing line by line. Features come back in record order, so a test can address
// them by index, and a failed run is reported here with its output.
std::vector<OgrFeature> ogrFeatures(const std::string& shp) {
    const auto result = runCommand("ogrinfo -al -q " + shellQuoted(shp) + " 2>&1");
    EXPECT_TRUE(result.ok()) << result.output << vantorel::testing::missingTool("ogrinfo");
    std::vector<OgrFeature> features;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        // This line opens a feature, and the lines after it belong to that feature. Whatever
        // ogrinfo prints before the first one, such as the layer's name, is skipped below.
        if (line.rfind("OGRFeature(", 0) == 0) {
            features.emplace_back();
            continue;
        }
        if (features.empty() || line.size() < 3)
            continue;
        // In "  type (String) = Circle" the marker stands at 6: the name is the 4 characters after
        // the two-space indent, and the value starts 12 further on, at 18. Fields are tried before
        // geometry, so a text value that contains "POINT" is not taken for a shape.
        const std::size_t marker = line.find(" (String) = ");
        if (marker != std::string::npos)
            features.back().fields[line.substr(2, marker - 2)] = line.substr(marker + 12);
        else if (line.find("POINT") != std::string::npos || line.find("POLYGON") != std::string::npos ||
                 line.find("LINESTRING") != std::string::npos)
            features.back().geometry = line.substr(line.find_first_not_of(' '));
    }
    return features;
}

// The numbers of a WKT geometry, in order.
std::vector<double> wktNumbersOf(std::string wkt) {
    // Turns brackets, commas and letters into spaces, so "POINT (7.5 46.25)" leaves 7.5 and 46.25.
    // Letters include an exponent's e, so the numbers must be in plain decimal form. The bare
    // output of gdaltransform passes through unchanged.
    for (char& c : wkt)
        if (c == '(' || c == ')' || c == ',' || std::isalpha(static_cast<unsigned char>(c)))
            c = ' ';
    std::istringstream in(wkt);
    std::vector<double> numbers;
    for (double n; in >> n;)
        numbers.push_back(n);
    return numbers;
}

class PageShapefileExportTest : public pinlore_test::InProcessGeoTest {
protected:
    void SetUp() override {
        InProcessGeoTest::SetUp();
        if (HasFatalFailure())
            return;
        // The settings go to the test's own folder, so the encoding preference of one test reaches
        // neither another test nor the person's settings. This is set before the map opens.
        env_.set("VANTOREL_REGISTRY_DIR", out_.pathOf("registry"));
        view_ = openMap();
        page_ = host::avPageViewGetPage(host::avDocGetPageView(view_));
    }

    // An annotation on the page: its subtype, the note-markup key or not,
    // its rectangle and optional text entries (as PDF text strings).
    host::CosObj addAnnot(const char* subtype, bool markupKey, std::vector<double> rect,
                          const std::map<std::string, std::u16string>& texts = {}) {
        const host::CosDoc cos = host::pdDocCosDoc(host::avDocGetPDDoc(view_));
        const host::CosObj annot = host::cosNewDict(cos, true);
        host::cosDictPut(annot, "Type", host::cosNewName(cos, false, host::atomFromString("Annot")));
        host::cosDictPut(annot, "Subtype", host::cosNewName(cos, false, host::atomFromString(subtype)));
        if (markupKey)
            host::cosDictPut(annot, "PXRW:RovUder", host::cosNewBoolean(cos, false, true));
        const host::CosObj array = host::cosNewArray(cos, false);
        for (double n : rect)
            host::cosArrayAppend(array, host::cosNewReal(cos, false, n));
        host::cosDictPut(annot, "Rect", array);
        for (const auto& [key, text] : texts)
            host::cosDictPut(annot, key, host::cosNewString(cos, false, utf16PdfTextString(text)));
        // Added at the end, so the page keeps the annotations in the order of the calls. The tests
        // rely on that when they pick features by index.
        host::pdPageAddAnnot(page_, host::AnnotsEnd, host::pdAnnotFromCosObj(annot));
        return annot;
    }

    // An array of numbers under key in the annotation.
    static void putNumbers(host::CosObj annot, const char* key, const std::vector<double>& numbers) {
        // The document is taken from the annotation itself, which lets this be static and take the
        // result of addAnnot directly.
        const host::CosDoc cos = host::cosDocOf(annot);
        const host::CosObj array = host::cosNewArray(cos, false);
        for (double n : numbers)
            host::cosArrayAppend(array, host::cosNewReal(cos, false, n));
        host::cosDictPut(annot, key, array);
    }

    // gdaltransform's longitude and latitude of a page point: the map's
    // GeoTIFF has one pixel per point, rows counted from the page's top.
    std::vector<double> gdalLonLat(double x, double y) {
        // Asks GDAL instead of the code under test, so the expected values are independent of the
        // export. The y is turned over: a point 100 above the page's bottom is row kPageHeight -
        // 100. With -output_xy no height is printed, which leaves longitude and then latitude.
        const auto result =
            runCommand("gdaltransform -t_srs EPSG:4326 -output_xy " + shellQuoted(mapPath() + ".tif"),
                       std::to_string(x) + " " + std::to_string(kPageHeight - y) + "\n");
        EXPECT_TRUE(result.ok()) << vantorel::testing::missingTool("gdaltransform");
        return wktNumbersOf(result.output);
    }

    void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
        // The size checks guard the indexing below. A failed ASSERT leaves this helper alone, and
        // the calling test runs on.
        ASSERT_GE(actual.size(), 2u);
        ASSERT_GE(expected.size(), 2u);
        // A ten-millionth of a degree is about a centimetre on the ground, which leaves room for
        // the rounding of printed numbers but not for a wrong point.
        EXPECT_NEAR(actual[0], expected[0], 1e-7);
        EXPECT_NEAR(actual[1], expected[1], 1e-7);
    }

    void setEncoding(const char* text) {
        ASSERT_TRUE(vantorel::toolkit::writeRegistryString(text, u"Software\\PLOTWISE\\6.0\\Preferences",
                                                           "host_encoding"));
    }

    // The comment of a table's record as shapelib reads it.
    static std::string dbfText(const std::string& dbf, int record, const char* field) {
        // Opened with shapelib and not ogrinfo, so the stored bytes come back without being
        // converted from the table's code page.
        const DBFHandle table = DBFOpen(dbf.c_str(), "rb");
        if (!table)
            return "<no table>";
        // Copied into a string before the table closes, because shapelib returns a pointer into
        // memory that belongs to the handle.
        const std::string text = DBFReadStringAttribute(table, record, DBFGetFieldIndex(table, field));
        DBFClose(table);
        return text;
    }

    vantorel::testing::TempFolder out_{"pinlore-shpexport"};
    vantorel::testing::ScopedEnv env_;
    ExportAnswerer answerer_;
    // Declared after the answerer it refers to, so it is destroyed first and the answerer is still
    // alive while it is being taken out of use.
    platform::ScopedAnswerer scoped_{answerer_};
    host::AVDoc view_{};
    host::PDPage page_{};
};

TEST_F(PageShapefileExportTest, MarkupsOfThePageAreSetsThatGdalAndShapelibRead) {
    // The keyed annotations go in as polygon, then point, and the stamp follows, so the test also
    // shows how they are sorted into sets by shape. The comma in the category must come through as
    // plain text.
    addAnnot("Text", true, {100, 100, 160, 140}, {{"Contents", u"note text"}, {"Subj", u"Note"}, {"Category", u"a,b"}});
    addAnnot("Circle", true, {300, 200, 320, 220});
    addAnnot("Stamp", false, {400, 300, 440, 340}, {{"Subj", u"Approved"}});
    addAnnot("Square", false, {50, 50, 60, 60});
    // The folder's "." must not cut the base path.
    ASSERT_EQ(runCommand("mkdir -p " + shellQuoted(out_.pathOf("x.y"))).status, 0);
    const std::string base = out_.pathOf("x.y/marks");
    EXPECT_EQ(pl::exportPageMarkups(base + ".shm", page_, view_), 0);
    EXPECT_TRUE(answerer_.messages.empty());

    const std::vector<OgrFeature> points = ogrFeatures(base + "-point.shp");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].fields.at("type"), "Circle");
    // A circle is written as the centre of its rectangle: (300 + 320) / 2 = 310 and (200 + 220) /
    // 2 = 210. The stamp's centre is found the same way, at 420, 320.
    expectNear(wktNumbersOf(points[0].geometry), gdalLonLat(310, 210));
    EXPECT_EQ(points[1].fields.at("type"), "Stamp");
    EXPECT_EQ(points[1].fields.at("subject"), "Approved");
    expectNear(wktNumbersOf(points[1].geometry), gdalLonLat(420, 320));
    const std::vector<OgrFeature> polygons = ogrFeatures(base + "-polygon.shp");
    // One polygon, from the note. The square has neither the key nor a stamp's subtype and must
    // not appear.
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].fields.at("comment"), "note text");
    EXPECT_EQ(polygons[0].fields.at("type"), "Text");
    EXPECT_EQ(polygons[0].fields.at("subject"), "Note");
    EXPECT_EQ(polygons[0].fields.at("category"), "a,b");
    EXPECT_EQ(polygons[0].fields.at("file_name"), "map.pdf");
    // A table's field names hold at most 10 bytes: "export_date" reads back cut.
    EXPECT_EQ(polygons[0].fields.at("export_dat").rfind("D:20", 0), 0u) << polygons[0].fields.at("export_dat");
    // The author columns have to be there even if their values are empty, so presence alone is
    // checked.
    for (const char* field : {"auth_name", "auth_title", "auth_org", "auth_unit", "auth_email"})
        EXPECT_EQ(polygons[0].fields.count(field), 1u) << field;
    const std::vector<double> ring = wktNumbersOf(polygons[0].geometry);
    // Four corners and the first one repeated make 5 points, so 10 numbers. Numbers 4 and 5 are
    // the third point, the corner opposite the start, and 8 and 9 close the ring.
    ASSERT_EQ(ring.size(), 10u) << polygons[0].geometry;
    expectNear({ring[0], ring[1]}, gdalLonLat(100, 100));
    expectNear({ring[4], ring[5]}, gdalLonLat(160, 140));
    expectNear({ring[8], ring[9]}, gdalLonLat(100, 100));
    // No line markup is on the page, so no arc set is begun.
    EXPECT_FALSE(exportedFileExists(base + "-arc.shp"));
    // This is the name that cutting the path at the folder's dot would have given.
    EXPECT_FALSE(exportedFileExists(out_.pathOf("x.shm")));

    for (const char* set : {"-point", "-polygon"}) {
        // The whole contents are compared, so the .cpg must hold the bare name of the code page
        // with no line end.
        EXPECT_EQ(exportedFileBytes(base + set + ".prj"), kWgs84PrjText) << set;
        EXPECT_EQ(exportedFileBytes(base + set + ".cpg"), "UTF-8") << set;
    }
    // Shapelib's own tools read the sets too, so the result does not rest on GDAL alone.
    const auto shpdump = runCommand("shpdump " + shellQuoted(base + "-polygon.shp"));
    EXPECT_NE(shpdump.output.find("Shapefile Type: Polygon   # of Shapes: 1"), std::string::npos) << shpdump.output;
    const auto dbfdump = runCommand("dbfdump " + shellQuoted(base + "-point.dbf"));
    EXPECT_TRUE(dbfdump.ok()) << vantorel::testing::missingTool("dbfdump");
    EXPECT_NE(dbfdump.output.find("Approved"), std::string::npos) << dbfdump.output;

    // The manifest names itself, then four files for each set, without folders. The .cpg file is
    // written beside them but is not listed.
    const auto manifest = runCommand("cat -A " + shellQuoted(base + ".shm"));
    EXPECT_EQ(manifest.output,
              "marks.shm^M$\n"
              "marks-point.shp^M$\nmarks-point.shx^M$\nmarks-point.dbf^M$\nmarks-point.prj^M$\n"
              "marks-polygon.shp^M$\nmarks-polygon.shx^M$\nmarks-polygon.dbf^M$\nmarks-polygon.prj^M$\n");
}

TEST_F(PageShapefileExportTest, LinesAndVertexListsBecomeArcsAndClosedPolygons) {
    // The rectangles in this test are dummies. The shapes must come from "L" and "Vertices", so
    // coordinates near 0 or 1 would show that the rectangle was used.
    putNumbers(addAnnot("Line", true, {0, 0, 1, 1}), "L", {100, 100, 200, 150});
    putNumbers(addAnnot("PolyLine", true, {0, 0, 1, 1}), "Vertices", {10, 20, 30, 40, 50, 60, 70});  // odd: 70 ignored
    putNumbers(addAnnot("Polygon", true, {0, 0, 1, 1}), "Vertices", {300, 100, 400, 100, 350, 200});
    addAnnot("Line", true, {0, 0, 1, 1});  // without "L": no shape
    const std::string base = out_.pathOf("lines");
    pl::exportPageMarkups(base + ".shm", page_, view_);
    const std::vector<OgrFeature> arcs = ogrFeatures(base + "-arc.shp");
    // Four annotations are line-like or polygons, but only two are arcs: the line without "L" adds
    // no record.
    ASSERT_EQ(arcs.size(), 2u);
    const std::vector<double> line = wktNumbersOf(arcs[0].geometry);
    ASSERT_EQ(line.size(), 4u) << arcs[0].geometry;
    expectNear({line[2], line[3]}, gdalLonLat(200, 150));
    const std::vector<double> polyline = wktNumbersOf(arcs[1].geometry);
    // Seven numbers make three pairs, so 6 come back and the last pair is 50, 60.
    ASSERT_EQ(polyline.size(), 6u) << arcs[1].geometry;
    expectNear({polyline[4], polyline[5]}, gdalLonLat(50, 60));
    const std::vector<OgrFeature> polygons = ogrFeatures(base + "-polygon.shp");
    ASSERT_EQ(polygons.size(), 1u);
    const std::vector<double> ring = wktNumbersOf(polygons[0].geometry);
    // Three vertices are given and the export adds the first again at the end: 4 points, 8
    // numbers.
    ASSERT_EQ(ring.size(), 8u) << polygons[0].geometry;
    expectNear({ring[6], ring[7]}, {ring[0], ring[1]});
    EXPECT_EQ(polygons[0].fields.at("type"), "Polygon");
    EXPECT_FALSE(exportedFileExists(base + "-point.shp"));
}

TEST_F(PageShapefileExportTest, LongValuesAreCutAtCharacterBoundaries) {
    std::u16string comment;
    for (int i = 0; i < 100; ++i)
        comment += u"\u20AC";  // 3 bytes each: 300 bytes
    // The subject is 2 + 30 * 3 = 92 bytes long. The two single-byte letters shift the characters,
    // so the cut cannot fall on a boundary merely because a limit divides by 3.
    addAnnot("Circle", true, {10, 10, 20, 20}, {{"Contents", comment}, {"Subj", u"ab" + comment.substr(0, 30)}});
    const std::string base = out_.pathOf("cut");
    pl::exportPageMarkups(base + ".shm", page_, view_);
    const std::string cutComment = dbfText(base + "-point.dbf", 0, "comment");
    EXPECT_EQ(cutComment, utf8Of(comment.substr(0, 84)));  // 252 bytes; a 253rd would split a character
    // 2 + 20 * 3 = 62 bytes are kept. One more character would make 65, more than the column
    // takes.
    EXPECT_EQ(dbfText(base + "-point.dbf", 0, "subject"), "ab" + utf8Of(comment.substr(0, 20)));
    // iconv fails on a character cut in two, and the echo then does not run, so the output is
    // "valid" only for whole characters.
    const auto valid = runCommand("iconv -f UTF-8 -t UTF-8 >/dev/null && echo valid", cutComment);
    EXPECT_EQ(valid.output, "valid\n");
}

TEST_F(PageShapefileExportTest, EncodingPreferenceChoosesTheTablesCodePage) {
    struct Case {
        std::optional<const char*> preference;
        const char* codePage;
        std::string written;
    };
    // The round without a preference has to come first, because each value written stays in the
    // registry for the rounds after it. "true" and "0" both lead to UTF-8, while "17" selects
    // ISO-8859-1, where the accented letter is the single byte E9.
    const Case cases[] = {{std::nullopt, "UTF-8", "caf\xC3\xA9"},
                          {"true", "UTF-8", "caf\xC3\xA9"},
                          {"0", "UTF-8", "caf\xC3\xA9"},
                          {"17", "ISO-8859-1", "caf\xE9"}};
    addAnnot("Circle", true, {10, 10, 20, 20}, {{"Contents", u"caf\u00E9"}});
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference.value_or("<missing>"));
        if (c.preference)
            setEncoding(*c.preference);
        // A new base name for each round keeps a table of an earlier round from being read in
        // place of the new one.
        const std::string base = out_.pathOf("enc" + std::to_string(++round));
        pl::exportPageMarkups(base + ".shm", page_, view_);
        EXPECT_EQ(exportedFileBytes(base + "-point.cpg"), c.codePage);
        EXPECT_EQ(dbfText(base + "-point.dbf", 0, "comment"), c.written);
    }
}

TEST_F(PageShapefileExportTest, UnconvertibleValueStopsWithItsNameAndKeepsWhatWasWritten) {
    setEncoding("17");
    // The order matters: one value that converts, then the euro sign, which ISO-8859-1 lacks, then
    // a stamp that would convert. This shows both what is kept and where the export stops.
    addAnnot("Circle", true, {10, 10, 20, 20}, {{"Contents", u"fine"}});
    addAnnot("Text", true, {30, 30, 40, 40}, {{"Contents", u"costs 5 \u20AC"}});
    addAnnot("Stamp", false, {50, 50, 60, 60}, {{"Contents", u"after"}});
    const std::string base = out_.pathOf("stopped");
    pl::exportPageMarkups(base + ".shm", page_, view_);
    ASSERT_EQ(answerer_.messages.size(), 1u);
    // The message carries the value in UTF-8, not in the table's encoding, which could not hold
    // it.
    EXPECT_NE(answerer_.messages[0].find("costs 5 \xE2\x82\xAC"), std::string::npos) << answerer_.messages[0];
    const std::vector<OgrFeature> points = ogrFeatures(base + "-point.shp");
    ASSERT_EQ(points.size(), 1u);  // the stamp after the failure is not written
    EXPECT_EQ(points[0].fields.at("comment"), "fine");
    const std::string manifest = exportedFileBytes(base + ".shm");
    // The point set was begun before the failure, so the manifest still lists it, with all its
    // parts.
    EXPECT_EQ(manifest.rfind("stopped.shm\r\nstopped-point.shp\r\n", 0), 0u) << manifest;
    for (const std::string line : {"stopped-point.dbf", "stopped-point.prj"})
        EXPECT_NE(manifest.find(line + "\r\n"), std::string::npos) << line;
    // The note's set was not begun: its value failed before anything of it was written.
    EXPECT_EQ(manifest.find("stopped-polygon"), std::string::npos) << manifest;
}

TEST_F(PageShapefileExportTest, SixteenBitEncodingCannotHoldTableTexts) {
    setEncoding("7");  // UTF-16LE: zero bytes would end every text early
    // The circle has no texts of its own, yet the export still fails: the encoding is refused
    // whatever the annotation says.
    addAnnot("Circle", true, {10, 10, 20, 20});
    const std::string base = out_.pathOf("wide");
    pl::exportPageMarkups(base + ".shm", page_, view_);
    EXPECT_EQ(answerer_.messages.size(), 1u);
    // The manifest is written even when no set was begun, and then holds its own name and nothing
    // else.
    EXPECT_EQ(exportedFileBytes(base + ".shm"), "wide.shm\r\n");
    EXPECT_FALSE(exportedFileExists(base + "-point.shp"));
}

TEST_F(PageShapefileExportTest, UnwritableManifestIsShownAndTheSetsStay) {
    addAnnot("Circle", true, {10, 10, 20, 20});
    const std::string base = out_.pathOf("blocked");
    ASSERT_EQ(runCommand("mkdir " + shellQuoted(base + ".shm")).status, 0);  // a folder cannot be opened as text
    // Failing to write the manifest does not undo the sets: one message names the path, and the
    // point set can still be read.
    pl::exportPageMarkups(base + ".shm", page_, view_);
    ASSERT_EQ(answerer_.messages.size(), 1u);
    EXPECT_NE(answerer_.messages[0].find("The application cannot open the shapefile manifest file: " + base + ".shm"),
              std::string::npos)
        << answerer_.messages[0];
    EXPECT_EQ(ogrFeatures(base + "-point.shp").size(), 1u);
}

TEST_F(PageShapefileExportTest, ExportCommandAsksForTheManifestOfAPageWithMarkups) {
    static std::string kind = pl::kPageExportKind;
    // Nothing is on the page yet. The command must say so and stop before it opens a save dialog.
    pl::markupButtonExecute(&kind);
    ASSERT_EQ(answerer_.messages.size(), 1u);
    EXPECT_NE(answerer_.messages[0].find("There are no Pinlores to export on this page."), std::string::npos);
    EXPECT_TRUE(answerer_.requests.empty());

    // Neither of these carries the key, but the stamp counts as a markup and the square does not,
    // so the next call gets as far as the dialog.
    addAnnot("Square", false, {10, 10, 20, 20});  // without the key: still nothing to export
    addAnnot("Stamp", false, {50, 50, 60, 60});
    pl::markupButtonExecute(&kind);  // cancelled: nothing written
    // One request in all: the first call asked for no path, and this one was answered with none.
    ASSERT_EQ(answerer_.requests.size(), 1u);
    EXPECT_EQ(answerer_.requests[0].kind, platform::FileDialogKind::Save);
    // The proposed name is a manifest's, under the dialog's only filter.
    EXPECT_EQ(answerer_.requests[0].fileName, "map.shm");
    EXPECT_EQ(answerer_.requests[0].filter, "Shapefile Manifest (*.shm)|*.shm");
    // From here the dialog accepts. The chosen path names the manifest, and the sets take their
    // names from it without the extension.
    answerer_.chosen = out_.pathOf("chosen.shm");
    pl::markupButtonExecute(&kind);
    EXPECT_EQ(ogrFeatures(out_.pathOf("chosen-point.shp")).size(), 1u);
    EXPECT_EQ(exportedFileBytes(out_.pathOf("chosen.shm")).rfind("chosen.shm\r\n", 0), 0u);
}

TEST(ShapefileBasePathTest, CutsOnlyTheLastComponentsExtension) {
    // "marks.v2.shm" loses its last extension alone, while the two dots in "marks..shm" both go. A
    // dot in a folder's name is left alone, whether the separator is a slash or a backslash. A
    // name that is all extension leaves just the folder, "/out/".
    const std::pair<const char*, const char*> cases[] = {
        {"/out/marks.shm", "/out/marks"},   {"/a.b/marks", "/a.b/marks"}, {"/out/marks.v2.shm", "/out/marks.v2"},
        {"/out/marks..shm", "/out/marks"},  {"marks", "marks"},           {"C:\\a.b\\marks", "C:\\a.b\\marks"},
        {"/out/.shm", "/out/"}};
    for (const auto& [path, base] : cases)
        EXPECT_EQ(pl::shapefileBasePath(path), base) << path;
}

} // namespace
