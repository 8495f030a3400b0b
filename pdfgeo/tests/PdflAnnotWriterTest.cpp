// Markups written as annotations onto a page of a GDAL-made ISO 32000 PDF,
// saved through the host and read back by qpdf, pdfimages and pdftoppm;
// the JPEG size reader over hand-made segment lists.
#include "pdfgeo/PdflAnnotWriter.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/Notify.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "testsupport/CommaLocale.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/QpdfJson.h"
#include "testsupport/TempFolder.h"
#include "twx/Twixie.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vantorel::acrokit::PdflAnnotWriter;
using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::geokit::Mapframe;
using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::testing::TempFolder;
namespace twx = vantorel::twx;
using vantorel::toolkit::String;

// The test page: 400 x 400 points of UTM 33 at one metre a point, so that
// page point (x, y) is easting 500000 + x, northing 5000000 + y. White, so
// that pdftoppm shows what the annotations draw.
constexpr double kEastOrigin = 500000;
// With kEastOrigin this is the lower left corner of the extent that SetUp passes to GDAL. markup()
// adds the pair to page points, so if the extent moves, both constants have to move with it.
constexpr double kNorthOrigin = 5000000;

// A failed ASSERT_TRUE returns from this helper, not from its caller: the test is marked as
// failed, but the calling SetUp or test body runs on.
void expectTools(std::initializer_list<std::string> tools) {
    for (const std::string& tool : tools)
        ASSERT_TRUE(vantorel::testing::toolAvailable(tool)) << vantorel::testing::missingTool(tool);
}

// An RGB image of 8 bits made by GDAL's tools: format "JPEG" or "PNG", plus
// creation options.
// A picture of one colour: red, or dark grey when grey is asked.
std::string makeImage(const TempFolder& folder, const std::string& name, int width, int height,
                      const std::string& format, const std::string& options = std::string(), bool grey = false) {
    // The full image name stays in the GeoTIFF's name, so "baseline.jpg" is made from
    // "baseline.jpg.tif" and the two lie side by side in the folder.
    const std::string tif = folder.pathOf(name + ".tif");
    const std::string out = folder.pathOf(name);
    // One -burn value per band. The pixel checks further down rest on these values: red 200 has to
    // stay above 150 and green 30 below 80 after lossy JPEG coding, and grey 60 may drift by 12.
    const std::string bands = grey ? " -bands 1 -burn 60 " : " -bands 3 -burn 200 -burn 30 -burn 30 ";
    // GDAL's JPEG and PNG drivers write by copying a finished dataset, so the raster is created as
    // a GeoTIFF first and then translated. Both commands send their errors to the captured output,
    // which the expectation prints.
    const CommandResult made =
        runCommand("gdal_create -q -of GTiff -ot Byte -outsize " + std::to_string(width) + " " +
                   std::to_string(height) + bands + shellQuoted(tif) +
                   " 2>&1 && gdal_translate -q -of " + format + " " + options + " " + shellQuoted(tif) + " " +
                   shellQuoted(out) + " 2>&1");
    EXPECT_TRUE(made.ok()) << made.output;
    return out;
}

// One line per dictionary in the saved file's first page's "Annots", in order,
// from qpdf's JSON: subtype, flags, the geometry and colour arrays (three
// decimals), opacity, border width, icon name and the info record's values
// as qpdf shows them (names with their '/').
std::vector<std::string> qpdfAnnotations(const std::string& pdf) {
    // Adding 0.0 in num() turns a negative zero into plain zero. Zeros are stripped before the
    // dot, so "0.400" gives "0.4" and "100.000" gives "100", not "1". The geometry, colour and
    // style keys are printed when present, while "F", "TWX" and "MF" show "None" when missing; an
    // info entry that is no dictionary counts as an empty one.
    static const char* script =
        "def num(v):\n"
        "    t = '%.3f' % (round(float(v), 3) + 0.0)\n"
        "    return t.rstrip('0').rstrip('.')\n"
        "for a in deref(page.get('/Annots', [])):\n"
        "    a = deref(a)\n"
        "    if not isinstance(a, dict): continue\n"
        "    parts = [str(a.get('/Subtype')), 'F=%s' % a.get('/F')]\n"
        "    for key in ('/Rect', '/Vertices', '/IC', '/C'):\n"
        "        if key in a:\n"
        "            parts.append(key[1:] + '=' + ' '.join(num(deref(x)) for x in deref(a[key])))\n"
        "    if '/CA' in a: parts.append('CA=' + num(a['/CA']))\n"
        "    if '/BS' in a: parts.append('W=%s' % deref(a['/BS']).get('/W'))\n"
        "    if '/Name' in a: parts.append('Name=' + a['/Name'])\n"
        "    if '/Category' in a: parts.append('Category=' + a['/Category'])\n"
        "    info = deref(a.get('/PXRW:Info', {}))\n"
        "    info = info if isinstance(info, dict) else {}\n"
        "    parts.append('TWX=%s MF=%s' % (info.get('/TWX'), info.get('/MF')))\n"
        "    print(' '.join(parts))\n";
    const CommandResult result = vantorel::testing::qpdfJson(pdf, script);
    EXPECT_TRUE(result.ok()) << result.output;
    std::vector<std::string> lines;
    std::istringstream text(result.output);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// The normal appearance of the first annotation: its form's content and the
// names of its XObject resources with their Subtype, Filter, Width and
// Height, from qpdf's JSON.
std::string qpdfAppearance(const std::string& pdf) {
    // "/N" holds a reference such as "12 0 R", which behind "obj:" is the key of that object in
    // qpdf's JSON. The content is printed without an added line end, so the expected text has to
    // carry its own.
    static const char* script =
        "import base64\n"
        "a = deref(deref(page['/Annots'])[0])\n"
        "form = objs['obj:' + deref(a['/AP'])['/N']]['stream']\n"
        "print(base64.b64decode(form['data']).decode('ascii'), end='')\n"
        "for k, v in deref(form['dict']['/Resources'])['/XObject'].items():\n"
        "    d = deref(v)\n"
        "    print(k, d['/Subtype'], d['/Filter'], d['/Width'], d['/Height'], d['/ColorSpace'])\n";
    // The script needs the stream data inline to read form['data']. The generalized level undoes
    // filters such as Flate but leaves DCT alone, so a JPEG still shows "/DCTDecode" as its
    // filter.
    const CommandResult result =
        vantorel::testing::qpdfJson(pdf, script, "--json-stream-data=inline --decode-level=generalized");
    EXPECT_TRUE(result.ok()) << result.output;
    return result.output;
}

// The colour of one pixel of page 1 drawn by pdftoppm at 72 dpi; (x, y) in
// page units, y upwards.
struct Raster {
    int width = 0;
    int height = 0;
    // Three bytes a pixel, the top row first, with no padding between rows.
    std::string pixels;

    // The rows run downwards while y runs upwards: on a 400 x 400 raster, (320, 235) is row 400 -
    // 1 - 235 = 164 and starts at byte (164 * 400 + 320) * 3 = 197760. The casts keep values above
    // 127 from turning negative where char is signed. Nothing is checked here, so x and y must lie
    // inside the page.
    std::array<int, 3> at(double x, double y) const {
        const int column = int(x);
        const int row = height - 1 - int(y);
        const std::size_t offset = (std::size_t(row) * width + column) * 3;
        return {(unsigned char)pixels[offset], (unsigned char)pixels[offset + 1], (unsigned char)pixels[offset + 2]};
    }
    // An exact comparison, without tolerance: a pixel of 254 already counts as drawn on.
    bool isWhite(double x, double y) const { return at(x, y) == std::array<int, 3>{255, 255, 255}; }
};

// At 72 dpi one pixel is one point, so page coordinates serve as pixel coordinates. With
// -singlefile the output is named "render.ppm" without a page number, and a second call in the
// same folder overwrites it.
Raster render(const TempFolder& folder, const std::string& pdf) {
    const std::string base = folder.pathOf("render");
    const CommandResult result =
        runCommand("pdftoppm -r 72 -singlefile " + shellQuoted(pdf) + " " + shellQuoted(base) + " 2>&1");
    EXPECT_TRUE(result.ok()) << result.output;
    std::istringstream ppm(vantorel::testing::readFile(base + ".ppm"));
    std::string magic;
    int maximum = 0;
    Raster raster;
    ppm >> magic >> raster.width >> raster.height >> maximum;
    // Takes the single white-space byte that ends the PPM header. Left in the stream, it would
    // become the first pixel byte and shift all the colours by one; the size check below would
    // then find one byte too many.
    ppm.get();
    EXPECT_EQ(magic, "P6");
    // A stream buffer iterator reads raw bytes; formatted reading would skip pixel values that
    // happen to be white space.
    raster.pixels.assign(std::istreambuf_iterator<char>(ppm), {});
    EXPECT_EQ(raster.pixels.size(), std::size_t(raster.width) * raster.height * 3);
    return raster;
}

// The text form that ids() expects, behind a '/', in the info record of a saved annotation.
std::string hex32(const vantorel::toolkit::Uuid& id) { return vantorel::toolkit::Uuid(id).text(1).toStdString(); }

// Counts the host's annotation-changed notifications for "Rect".
struct RectChanges {
    static void count(const host::Notification& note, void* data) {
        if (note.key == host::atomFromString("Rect"))
            ++*static_cast<int*>(data);
    }
    // The host gets the address of the counter and keeps it until the destructor unregisters with
    // the same four arguments, so the object has to stay where it was built for that long.
    RectChanges() { host::notifyRegister(host::notify::AnnotChanged, host::ExtensionId(), &count, &changes); }
    ~RectChanges() { host::notifyUnregister(host::notify::AnnotChanged, host::ExtensionId(), &count, &changes); }
    // Counts from construction on and is not reset, so the tests compare running totals.
    int changes = 0;
};

// Gives each test its own one-page PDF, opened by the host and wrapped as a geo document, plus an
// empty store. A test builds markups at page points with markup() or iconMarkup(), exports them
// with write(), which changes the open document, and then calls save() to get a file the outside
// tools can read.
class PdflAnnotWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        expectTools({"gdal_create", "gdal_translate", "qpdf", systemPython()});
        // The extent is 400 m wide and high for 400 pixels, and DPI=72 makes each pixel one point.
        // That gives the one metre a point on which the expected rectangles rest.
        pdf_ = folder_.pathOf("map.pdf");
        const CommandResult made = vantorel::testing::makeGeoPdf(
            pdf_, "-outsize 400 400 -bands 1 -burn 255 -a_srs EPSG:32633 -a_ullr 500000 5000400 500400 5000000",
            "-co DPI=72");
        ASSERT_TRUE(made.ok()) << made.output;
        host::Path path = host::pathFromText(host::defaultFileSys(), pdf_);
        hostDoc_ = host::pdDocOpen(path);
        host::defaultFileSys().releasePath(path);
        doc_ = std::make_unique<PdflGeoDoc>(PdflGeoDocOpts(hostDoc_));
        ASSERT_EQ(doc_->pageCount(), 1u);
        ASSERT_EQ(doc_->page(0)->mapframeCount(), 1u);
        // A borrowed pointer into doc_, valid until TearDown resets it.
        mapframe_ = &doc_->page(0)->mapframe(0);
        ASSERT_TRUE(mapframe_->isValid()) << mapframe_->errorText();
    }
    void TearDown() override {
        // The wrapper was built over the host's document, so it goes first and the document is
        // closed after it.
        doc_.reset();
        host::pdDocClose(hostDoc_);
    }

    // A markup of the store in the map frame's system at the page points.
    twx::Twixie* markup(twx::TwxGeometry::Kind kind, std::initializer_list<std::pair<double, double>> pagePoints) {
        twx::Twixie* made = twx::Twixie::create(&store_, true);
        // The fixture owns the markup from here on; the raw pointer that is returned stays good to
        // the end of the test.
        owned_.emplace_back(made);
        std::unique_ptr<twx::TwxGeometry> geometry;
        if (kind == twx::TwxGeometry::kPolygon)
            geometry = std::make_unique<twx::TwxPolygon>();
        else if (kind == twx::TwxGeometry::kPolyLine)
            geometry = std::make_unique<twx::TwxPolyLine>();
        else
            geometry = std::make_unique<twx::TwxPoint>(0, 0);
        // Drops what the constructor put in, such as the (0, 0) of the point, so that the geometry
        // holds the given points and nothing else.
        geometry->coordinates().clear();
        for (const auto& [x, y] : pagePoints)
            twx::appendCoord(geometry->coordinates(), twx::TwxCoord(kEastOrigin + x, kNorthOrigin + y));
        made->setGeometry(geometry.release());
        // The coordinates are eastings and northings of the map frame's own system, and the markup
        // has to name that system for the export to bring them back to the same page points.
        made->setCoordSysText(mapframe_->coordSys().toWkt());
        return made;
    }
    // The href decides what the export makes of the point: the name of a JPEG resource gives an
    // image stamp, a path such as "GeoStamps/SurveyMarks.pdf/Bench Mark" a stamp page. The point
    // becomes the upper left corner of the annotation's rectangle, not its centre.
    twx::Twixie* iconMarkup(double x, double y, const String& href, double scale = 1.0) {
        twx::Twixie* made = markup(twx::TwxGeometry::kPoint, {{x, y}});
        twx::TwxIconStyle icon(href, href);  // the store keeps one style per id
        icon.scale = scale;
        made->setStyle(icon);
        return made;
    }
    // The name has to equal the href of the icon style, since that is how the export finds the
    // file.
    void addResource(const String& name, const std::string& file) {
        store_.addResource(new twx::TwxResource(name, String(file), String(twx::resource_kinds::kIcon)));
    }
    bool write(twx::Twixie& markup) { return PdflAnnotWriter::exportToPage(*doc_, &store_, *mapframe_, markup); }
    // Each call writes a new numbered file, so a test can save, change the document and save
    // again. The file also has to pass qpdf's syntax check before its annotations are looked at.
    std::string save() {
        const std::string saved = folder_.pathOf("saved" + std::to_string(++saves_) + ".pdf");
        host::Path path = host::pathFromText(host::defaultFileSys(), saved);
        host::pdDocSave(hostDoc_, path);
        host::defaultFileSys().releasePath(path);
        const CommandResult check = runCommand("qpdf --check " + shellQuoted(saved) + " 2>&1");
        EXPECT_TRUE(check.ok()) << check.output;
        return saved;
    }
    // The info record's values as the qpdf lines show them.
    std::string ids(const twx::Twixie& markup) const {
        return "TWX=/" + hex32(markup.getId()) + " MF=/" + hex32(mapframe_->uuid());
    }

    TempFolder folder_;
    std::string pdf_;
    host::PDDoc hostDoc_;
    std::unique_ptr<PdflGeoDoc> doc_;
    const Mapframe* mapframe_ = nullptr;
    twx::TwxStore store_;
    // Declared after store_ and therefore destroyed before it, so the markups go while the store
    // they were created with still exists.
    std::vector<std::unique_ptr<twx::Twixie>> owned_;
    int saves_ = 0;
};

TEST_F(PdflAnnotWriterTest, ShapesAreWrittenWithTheirStylesAndASecondExportReplacesTheFirst) {
    RectChanges notes;
    // The ring repeats its first point and "Vertices" keeps the repeat. The hollow polygon below
    // is given open, with three points, and is written with three: the export neither closes nor
    // trims a ring.
    twx::Twixie* filled = markup(twx::TwxGeometry::kPolygon, {{10, 20}, {110, 20}, {60, 120}, {10, 20}});
    twx::TwxPolygonStyle fillStyle;
    fillStyle.color = twx::TwxColor(255, 0, 0, 255);
    // The arguments run alpha, red, green, blue. Alpha 51 gives the opacity 51 / 255 = 0.2, and
    // 255, 0, 102 give the interior colour 1 0 0.4. In the same order the line colour above is
    // opaque blue, "C=0 0 1".
    fillStyle.fillColor = twx::TwxColor(51, 255, 0, 102);
    fillStyle.width = 3;
    filled->setStyle(fillStyle);
    filled->setSnippet("Pond");
    filled->tags().append(new String("water"));
    filled->tags().append(new String("survey"));

    twx::Twixie* hollow = markup(twx::TwxGeometry::kPolygon, {{200, 200}, {250, 200}, {250, 260}});
    twx::TwxPolygonStyle hollowStyle;
    // Without a fill neither "IC" nor "CA" is written. The red line of width 1 in the expected
    // text comes from the style's defaults.
    hollowStyle.fill = false;
    hollow->setStyle(hollowStyle);

    twx::Twixie* line = markup(twx::TwxGeometry::kPolyLine, {{10, 5}, {30, 40}, {20, 0}});
    twx::TwxLineStyle lineStyle;
    lineStyle.width = 2;
    line->setStyle(lineStyle);

    twx::Twixie* plain = markup(twx::TwxGeometry::kPolyLine, {{300, 300}, {310, 320}});  // no style

    for (twx::Twixie* m : {filled, hollow, line, plain})
        ASSERT_TRUE(write(*m));
    EXPECT_EQ(notes.changes, 4);
    const std::vector<std::string> first = qpdfAnnotations(save());
    // "F" 132 is 4 for printing plus 128 for locked. "Rect" is the plain bounding box of the
    // points, not widened by the line: the polygon of width 3 still has 10 20 110 120. The markup
    // without a style gets no colour or width keys.
    const std::vector<std::string> expected = {
        "/Polygon F=132 Rect=10 20 110 120 Vertices=10 20 110 20 60 120 10 20 IC=1 0 0.4 C=0 0 1 CA=0.2 W=3 "
        "Category=/water,survey " + ids(*filled),
        "/Polygon F=132 Rect=200 200 250 260 Vertices=200 200 250 200 250 260 C=1 0 0 W=1 " + ids(*hollow),
        "/PolyLine F=132 Rect=10 0 30 40 Vertices=10 5 30 40 20 0 C=1 0 0 W=2 " + ids(*line),
        "/PolyLine F=132 Rect=300 300 310 320 Vertices=300 300 310 320 " + ids(*plain),
    };
    EXPECT_EQ(first, expected);

    // The same markup again: its old annotation leaves "Annots", the new one
    // comes last with "F" 4.
    ASSERT_TRUE(write(*filled));
    // One more than before: taking the old annotation out does not count as a change of "Rect",
    // putting in the new one does.
    EXPECT_EQ(notes.changes, 5);
    const std::vector<std::string> second = qpdfAnnotations(save());
    ASSERT_EQ(second.size(), 4u);
    // With the filled polygon gone from the front, the hollow one moves up to the first place. The
    // last line is compared from behind the flags on, so style, tags and ids must come out as in
    // the first export.
    EXPECT_EQ(second[0], expected[1]);
    EXPECT_EQ(second[3], "/Polygon F=4" + expected[0].substr(std::string("/Polygon F=132").size()));
}

// Entries of "Annots" that are no annotation of a markup, or whose record
// is malformed, stay where they are while the markup's own is replaced; a
// style reference the store cannot resolve writes no style keys.
TEST_F(PdflAnnotWriterTest, ReplacementPassesOverForeignAndMalformedEntries) {
    twx::Twixie* shape = markup(twx::TwxGeometry::kPolyLine, {{50, 50}, {80, 90}});
    shape->setStyleRef("#no-such-style");
    host::PDPage page = host::pdDocAcquirePage(hostDoc_, 0);
    const host::CosDoc cos = host::pdDocCosDoc(hostDoc_);
    const host::CosObj annots = host::cosNewArray(cos, false);
    host::cosArrayAppend(annots, host::cosNewInteger(cos, false, 42));
    host::cosArrayAppend(annots, host::cosNewString(cos, false, "not a dictionary"));
    // These become entries 2, 3 and 4 of the array, behind the number and the string. The first
    // record is no dictionary at all; the two empty ones are filled through their index below, so
    // the order here matters.
    for (const host::CosObj info :
         {host::cosNewInteger(cos, false, 5), host::cosNewDict(cos, false), host::cosNewDict(cos, false)}) {
        const host::CosObj annot = host::cosNewDict(cos, true);
        host::cosDictPut(annot, "Type", host::cosNewName(cos, false, host::atomFromString("Annot")));
        host::cosDictPut(annot, "Subtype", host::cosNewName(cos, false, host::atomFromString("Square")));
        host::cosDictPut(annot, "PXRW:Info", info);
        host::cosArrayAppend(annots, annot);
    }
    // A "TWX" that is a number, and one that names another markup.
    host::cosDictPut(host::cosDictGet(host::cosArrayGet(annots, 3), "PXRW:Info"), "TWX",
                     host::cosNewInteger(cos, false, 7));
    // A string, where the export writes a name. qpdf shows strings with "u:" in front and names
    // with '/', which is how the expected lines tell them apart.
    host::cosDictPut(host::cosDictGet(host::cosArrayGet(annots, 4), "PXRW:Info"), "TWX",
                     host::cosNewString(cos, false, "TWXUUID-00000000-0000-0000-0000-000000000001"));
    host::cosDictPut(host::pdPageCosObj(page), "Annots", annots);
    host::pdPageRelease(page);

    // The first write adds the markup's annotation behind the foreign entries. The second has to
    // walk past all of these to find it and replace it, which shows as "F" 4 in the last line.
    ASSERT_TRUE(write(*shape));
    ASSERT_TRUE(write(*shape));
    const std::vector<std::string> lines = qpdfAnnotations(save());
    ASSERT_EQ(lines.size(), 4u);  // the two non-dictionaries are left out by the script
    EXPECT_EQ(lines[0], "/Square F=None TWX=None MF=None");
    EXPECT_EQ(lines[1], "/Square F=None TWX=7 MF=None");
    EXPECT_EQ(lines[2], "/Square F=None TWX=u:TWXUUID-00000000-0000-0000-0000-000000000001 MF=None");
    EXPECT_EQ(lines[3], "/PolyLine F=4 Rect=50 50 80 90 Vertices=50 50 80 90 " + ids(*shape));
}

// Written beside the annotations that already show the markup: they stay in
// their places around another markup's, and each new one comes last as a new
// annotation; a write that finds no page points puts them all back as well.
TEST_F(PdflAnnotWriterTest, WritingBesideShownAnnotationsKeepsThemInPlace) {
    twx::Twixie* shape = markup(twx::TwxGeometry::kPolyLine, {{50, 50}, {80, 90}});
    twx::Twixie* other = markup(twx::TwxGeometry::kPolyLine, {{10, 10}, {20, 20}});
    ASSERT_TRUE(write(*shape));
    ASSERT_TRUE(write(*other));
    // Unlike write(), this entry point leaves the markup's earlier annotations alone, so each call
    // adds one, and with "F" 132 as for a first export.
    const auto beside = [&] { return PdflAnnotWriter::exportBesideShown(*doc_, &store_, *mapframe_, *shape); };
    ASSERT_TRUE(beside());
    ASSERT_TRUE(beside());
    const std::string shown = "/PolyLine F=132 Rect=50 50 80 90 Vertices=50 50 80 90 " + ids(*shape);
    const std::vector<std::string> expected = {
        shown, "/PolyLine F=132 Rect=10 10 20 20 Vertices=10 10 20 20 " + ids(*other), shown, shown};
    EXPECT_EQ(qpdfAnnotations(save()), expected);

    // A single point 50 km off in both directions, put into the same markup. Its id stays, so the
    // annotations already on the page still belong to it when the export fails.
    auto far = std::make_unique<twx::TwxPolyLine>();
    far->coordinates().clear();
    twx::appendCoord(far->coordinates(), twx::TwxCoord(kEastOrigin + 50000, kNorthOrigin + 50000));
    shape->setGeometry(far.release());
    EXPECT_FALSE(beside());
    // The failed call must not disturb the order either: the other markup's annotation is still
    // second, between those of this one.
    EXPECT_EQ(qpdfAnnotations(save()), expected);
}

TEST_F(PdflAnnotWriterTest, MarkupOutsideThePageSquareLeavesThePageUntouched) {
    twx::Twixie* far = markup(twx::TwxGeometry::kPoint, {{50000, 50000}});
    // Cleared right before the export, so that a flag found afterwards can only have been set by
    // it.
    host::pdDocClearFlags(hostDoc_, host::DocNeedsSave);
    EXPECT_FALSE(write(*far));
    host::PDPage page = host::pdDocAcquirePage(hostDoc_, 0);
    EXPECT_EQ(host::pdPageAnnotCount(page), 0);
    host::pdPageRelease(page);
    EXPECT_EQ(host::pdDocFlags(hostDoc_) & host::DocNeedsSave, 0u);
}

// JPEG resources drawn as image stamps (100 x 50 at scale 0.5 first); a JPEG
// whose size cannot be read, and an image of another kind, become "Text".
TEST_F(PdflAnnotWriterTest, ImageStampsAndTheirTextFallback) {
    expectTools({"pdfimages", "pdftoppm"});
    const std::string baseline = makeImage(folder_, "baseline.jpg", 100, 50, "JPEG");
    // Progressive files carry the frame marker 0xC2 where baseline ones have 0xC0, so the two
    // images take the size reader through different markers.
    const std::string progressive = makeImage(folder_, "progressive.jpg", 120, 60, "JPEG", "-co PROGRESSIVE=ON");
    const std::string png = makeImage(folder_, "image.png", 100, 50, "PNG");
    const std::string grey = makeImage(folder_, "grey.jpg", 40, 30, "JPEG", "", true);
    const std::string jpegBytes = vantorel::testing::readFile(baseline);
    // Makes sure that the cut to 25 bytes below really shortens the file. The signature and the
    // JFIF segment take 20 of them, and the five left over cannot hold a frame header, so no size
    // is found.
    ASSERT_GT(jpegBytes.size(), 200u);
    const std::string truncated = folder_.write("truncated.jpg", jpegBytes.substr(0, 25));

    struct Case {
        const char* href;
        std::string file;
        double scale;
        double x, y;
        const char* line;  // the expected qpdf line, the ids aside
    };
    // The given point is the upper left corner: 100 x 50 at scale 0.5 is 50 x 25, so (200, 300)
    // gives 200 275 250 300. The text fallback ignores the image's size and is 20 x 20, hence
    // (300, 100) gives 300 80 320 100.
    const Case cases[] = {
        {"baseline.jpg", baseline, 0.5, 200, 300, "/Stamp F=4 Rect=200 275 250 300 C=0 0 0"},
        {"progressive.jpg", progressive, 1.0, 20, 380, "/Stamp F=4 Rect=20 320 140 380 C=0 0 0"},
        {"image.png", png, 1.0, 300, 100, "/Text F=132 Rect=300 80 320 100 C=1 0 0 Name=/UpLeftArrow"},
        {"truncated.jpg", truncated, 1.0, 300, 50, "/Text F=132 Rect=300 30 320 50 C=1 0 0 Name=/UpLeftArrow"},
        {"grey.jpg", grey, 1.0, 300, 250, "/Stamp F=4 Rect=300 220 340 250 C=0 0 0"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        addResource(c.href, c.file);
        twx::Twixie* stamp = iconMarkup(c.x, c.y, c.href, c.scale);
        ASSERT_TRUE(write(*stamp)) << c.href;
        expected.push_back(std::string(c.line) + " " + ids(*stamp));
    }
    const std::string saved = save();
    EXPECT_EQ(qpdfAnnotations(saved), expected);

    // The baseline stamp was written first, and the helper reads the first annotation. An image
    // fills the unit square, so the inner matrix stretches it to 100 x 50 and the outer one halves
    // that and moves it to the lower left corner (200, 275).
    EXPECT_EQ(qpdfAppearance(saved),
              "q\n0.500000 0 0 0.500000 200.000000 275.000000 cm\n100 0 0 50 0 0 cm\n/stampImage Do\nQ\n"
              "/stampImage /Image ['/DCTDecode'] 100 50 /DeviceRGB\n");

    // pdfimages finds both JPEGs (besides the page's raster), DCT-encoded, at
    // their own sizes.
    const CommandResult images =
        runCommand("pdfimages -list " + shellQuoted(saved) + " | awk 'NR > 2 && $4 != 400 {print $4, $5, $9}'");
    ASSERT_TRUE(images.ok()) << images.output;
    // Past the two heading lines, awk prints width, height and encoding and leaves out the page's
    // raster by its width of 400. Three lines mean that neither the PNG nor the truncated file was
    // embedded.
    EXPECT_EQ(images.output, "100 50 jpeg\n120 60 jpeg\n40 30 jpeg\n");
    // A grey JPEG is described as grey: read as RGB, its one component would
    // be taken for three.
    const CommandResult colours =
        runCommand("pdfimages -list " + shellQuoted(saved) + " | awk 'NR > 2 && $4 == 40 {print $6, $7}'");
    EXPECT_EQ(colours.output, "gray 1\n");

    // Drawn inside their rectangles, white shown as transparent around them.
    const Raster raster = render(folder_, saved);
    // The two red stamps. The grey one is left to the checks after the loop, as these colour
    // limits would not fit it.
    for (const auto& [left, bottom, right, top] :
         std::vector<std::array<double, 4>>{{200, 275, 250, 300}, {20, 320, 140, 380}}) {
        SCOPED_TRACE(left);
        // Two points in from opposite corners and the centre: an image drawn too small, or
        // shifted, would leave at least one of them white.
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{
                 {left + 2, bottom + 2}, {right - 2, top - 2}, {(left + right) / 2, (bottom + top) / 2}}) {
            const std::array<int, 3> colour = raster.at(x, y);
            EXPECT_GT(colour[0], 150) << x << ", " << y;
            EXPECT_LT(colour[1], 80) << x << ", " << y;
        }
        EXPECT_TRUE(raster.isWhite(left - 3, (bottom + top) / 2));
        EXPECT_TRUE(raster.isWhite(right + 3, (bottom + top) / 2));
        EXPECT_TRUE(raster.isWhite((left + right) / 2, top + 3));
        EXPECT_TRUE(raster.isWhite((left + right) / 2, bottom - 3));
    }
    // The centre of the grey stamp's rectangle, 300 220 340 250. The level may drift with the JPEG
    // coding, but the three channels have to stay equal.
    const std::array<int, 3> greyPixel = raster.at(320, 235);
    EXPECT_NEAR(greyPixel[0], 60, 12);
    EXPECT_EQ(greyPixel[1], greyPixel[0]);
    EXPECT_EQ(greyPixel[2], greyPixel[0]);
}

// The stamp's page drawn as its appearance, the annotation named after the
// stamp as the stamp tool names it.
TEST_F(PdflAnnotWriterTest, CatalogueStampIsDrawnFromTheStagedStampPage) {
    expectTools({"pdftoppm"});
    // The staged "Bench Mark" page is 200 x 80 points.
    twx::Twixie* stamp = iconMarkup(100, 250, "GeoStamps/SurveyMarks.pdf/Bench Mark");
    ASSERT_TRUE(write(*stamp));
    const std::string saved = save();
    // The point (100, 250) is the upper left corner and the page keeps its size: 100 + 200 = 300
    // and 250 - 80 = 170.
    EXPECT_EQ(qpdfAnnotations(saved),
              std::vector<std::string>{"/Stamp F=132 Rect=100 170 300 250 C=1 0 0 Name=/Benchmark " + ids(*stamp)});
    const Raster raster = render(folder_, saved);
    // Every second pixel each way makes 4000 samples. More than 50 must be drawn on, which an
    // empty appearance would fail without the test depending on the exact artwork.
    int marked = 0;
    for (int x = 100; x < 300; x += 2)
        for (int y = 170; y < 250; y += 2)
            marked += raster.isWhite(x, y) ? 0 : 1;
    EXPECT_GT(marked, 50);
    // The bounds are half open like the pixels: column 299 is the last inside the rectangle and
    // 300 the first outside. The assertion stops at the first stray pixel rather than reporting
    // thousands.
    for (int x = 0; x < 400; x += 4)
        for (int y = 0; y < 400; y += 4)
            if (x < 100 || x >= 300 || y < 170 || y >= 250) {
                ASSERT_TRUE(raster.isWhite(x, y)) << x << ", " << y;
            }
}

TEST_F(PdflAnnotWriterTest, TextAnnotationsTakeTheStickyNoteIcon) {
    struct Case {
        const char* snippet;
        const char* name;
    };
    std::vector<std::string> expected;
    // Both notes have the same icon style and position, so the snippet alone decides the icon
    // name. As before, (40, 60) is the upper left corner of a 20 x 20 rectangle.
    for (const Case& c : {Case{"Sticky Note", "/Comment"}, Case{"Another note", "/UpLeftArrow"}}) {
        twx::Twixie* note = markup(twx::TwxGeometry::kPoint, {{40, 60}});
        twx::TwxIconStyle icon("__defaulticon.png", "Comment");
        note->setStyle(icon);
        note->setSnippet(c.snippet);
        ASSERT_TRUE(write(*note));
        expected.push_back(std::string("/Text F=132 Rect=40 40 60 60 C=1 0 0 Name=") + c.name + " " + ids(*note));
    }
    EXPECT_EQ(qpdfAnnotations(save()), expected);
}

// --- The JPEG size reader --------------------------------------------------------------

std::string segment(unsigned char marker, const std::string& body) {
    // A segment's length counts its own two bytes but not the marker: the 15 bytes of a frame body
    // give 17.
    const std::size_t length = body.size() + 2;
    return std::string{char(0xFF), char(marker), char(length >> 8), char(length & 0xFF)} + body;
}

// A frame header: precision, height, width, three components.
std::string frame(unsigned char marker, int width, int height) {
    // Height comes before width, high byte first: 640 x 480 is written as 1, 224, 2, 128. The nine
    // closing bytes stand for three bytes for each of the three components.
    return segment(marker, std::string{8, char(height >> 8), char(height & 0xFF), char(width >> 8),
                                       char(width & 0xFF), 3} +
                               std::string(9, '\1'));
}

TEST(PdflAnnotWriterJpeg, SizeComesFromAnyFrameMarkerAndEveryReadStaysInsideTheData) {
    const std::string start{char(0xFF), char(0xD8)};
    const std::string app0 = segment(0xE0, "JFIF" + std::string(10, '\0'));
    // 0xC4 lies among the frame markers but holds Huffman tables. A reader that took it for a
    // frame would get 0x0202 = 514 for both sides from this filler, instead of the real size
    // behind it.
    const std::string tables = segment(0xC4, std::string(20, '\2')) + segment(0xDB, std::string(65, '\3'));
    const std::string scan = segment(0xDA, std::string(10, '\4')) + "\x12\x34";

    struct Case {
        const char* name;
        std::string bytes;
        bool found;
        int width, height;
    };
    std::vector<Case> cases;
    // 0xC4, 0xC8 and 0xCC are missing from the range because they do not start a frame.
    for (unsigned char marker : {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF})
        cases.push_back({"frame marker", start + app0 + tables + frame(marker, 640, 480) + scan, true, 640, 480});
    const std::string full = start + app0 + frame(0xC2, 300, 200);
    cases.push_back({"fill bytes before a marker", start + std::string(3, char(0xFF)) + app0.substr(1) +
                                                     frame(0xC0, 7, 9), true, 7, 9});
    // A restart marker has no length field. Reading one would take the 0xFF 0xC0 of the frame
    // behind it for a length and jump out of the data.
    cases.push_back({"restart marker between segments", start + "\xFF\xD0" + frame(0xC0, 7, 9), true, 7, 9});
    // The frame segment is 19 bytes long. Ten off leaves nine, which end after the width, and that
    // is not enough; nine off, in the next case, also leaves the component count, and the size is
    // accepted although the stated length runs past the data.
    cases.push_back({"frame header cut short", full.substr(0, full.size() - 10), false, 0, 0});
    cases.push_back({"frame header up to its component count", full.substr(0, full.size() - 9), true, 300, 200});
    cases.push_back({"segment longer than the data", start + segment(0xE1, std::string(40, 'x')).substr(0, 20),
                     false, 0, 0});
    // The search ends at the scan: the complete frame behind it must not be used.
    cases.push_back({"no frame before the scan", start + app0 + scan + frame(0xC0, 5, 5), false, 0, 0});
    cases.push_back({"end of image without a frame", start + app0 + "\xFF\xD9", false, 0, 0});
    cases.push_back({"garbage where a marker belongs", start + app0 + "xyz" + frame(0xC0, 5, 5), false, 0, 0});
    // A length below 2 cannot even cover its own field, so the reader gives up here although a
    // good frame follows.
    cases.push_back({"zero length", start + std::string{char(0xFF), char(0xE0), 0, 0} + frame(0xC0, 5, 5), false,
                     0, 0});
    cases.push_back({"zero height", start + frame(0xC0, 5, 0), false, 0, 0});
    cases.push_back({"no JPEG signature", "\x89PNG\r\n\x1a\n" + frame(0xC0, 5, 5), false, 0, 0});
    cases.push_back({"signature only", std::string{char(0xFF), char(0xD8), char(0xFF)}, false, 0, 0});
    cases.push_back({"only fill bytes", start + std::string(8, char(0xFF)), false, 0, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of exactly the case's size, so that AddressSanitizer sees
        // any read beyond it.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[c.bytes.size()]);
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.get());
        // Start values that no case expects, so a size reported as found but not written would
        // show. When nothing is found, the two are not looked at.
        int width = -1;
        int height = -1;
        EXPECT_EQ(PdflAnnotWriter::readJpegSize(bytes.get(), c.bytes.size(), width, height), c.found);
        if (c.found) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
}

TEST(PdflAnnotWriterJpeg, StampContentIsWrittenInTheCLocale) {
    vantorel::testing::CommaLocale comma;
    // Without an active comma locale the test would pass and prove nothing, so its absence is a
    // failure.
    ASSERT_TRUE(comma.active()) << vantorel::testing::missingTool("localedef");
    // Formatting that followed the locale would give "0,250000", which is no number in PDF
    // content. Scale and position have six decimals, the image's pixel size none.
    EXPECT_EQ(PdflAnnotWriter::imageStampContent(0.25, 12.5, -3.75, 640, 480).toStdString(),
              "q\n0.250000 0 0 0.250000 12.500000 -3.750000 cm\n640 0 0 480 0 0 cm\n/stampImage Do\nQ\n");
}

} // namespace
