// The ISO 32000 reader and the page that files its map frames, on measures
// written by hand through the host: each case starts from one small raw PDF
// (a page painting two form XObjects), adds Cos objects to it, saves it and
// reads it back through PdflGeoDoc.
#include "geokit/CoordSys.h"
#include "geokit/SystemTextReadings.h"
#include "host/Cos.h"
#include "host/Error.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/tests/CosBuilder.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "toolkit/Unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace host;
using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::geokit::GeoPage;
using vantorel::geokit::Mapframe;
using vantorel::toolkit::Unit;
using vantorel::toolkit::Uuid;
using Numbers = std::vector<double>;
using Entries = pdfgeo_test::CosEntries;

// A real registration: the corners of a small area in UTM zone 33N as
// latitude/longitude (GPTS) and their unit-square positions (LPTS).
const Numbers kGpts{40.6512168670042229, 15.0, 40.6508565155715829, 15.0,
                    40.6508565146023457, 15.0004731277829784, 40.6512168660349715, 15.0004731303281531};
// Each pair is x then y, while a GPTS pair is latitude then longitude. Pair i of one list belongs
// to pair i of the other, so the order here runs upper left, lower left, lower right, upper right.
// Reordering one list alone would turn or mirror the registration.
const Numbers kLpts{0, 1, 0, 0, 1, 0, 1, 1};

const char* const kWgs84Wkt =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
// The central meridian is 15 degrees, the longitude of the first two kGpts points, so those points
// must project to an easting of 500000, the false easting.
const char* const kUtm33Wkt =
    "PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
    "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],"
    "UNIT[\"Meter\",1.0]]";

const char* const kUuidA = "11111111-2222-3333-4444-555555555555";
const char* const kUuidB = "66666666-7777-8888-9999-AAAAAAAAAAAA";
const char* const kUuidC = "BBBBBBBB-CCCC-DDDD-EEEE-FFFFFFFFFFFF";

// The page paints GeoA at "2 0 0 2 10 20 cm" and GeoB unscaled; both forms
// are in the page's resources but carry no measure until a case adds one.
std::vector<std::string> basePdfObjects() {
    // The q and Q around each form keep GeoA's matrix from leaking into GeoB's. Without them the
    // 300 300 offset would be scaled too and land at 2 * 300 + 10 = 610 and 2 * 300 + 20 = 620.
    const std::string content = "q 2 0 0 2 10 20 cm /GeoA Do Q q 1 0 0 1 300 300 cm /GeoB Do Q";
    const std::string form = pdfgeo_test::streamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "");
    // The references count objects from 1 in list order: catalog 1, page tree 2, page 3, content
    // 4, GeoA 5, GeoB 6. Inserting an object in the middle means renumbering the references after
    // it. The two forms share one text but stay separate objects, so a measure put on one does not
    // show on the other.
    return {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
            "/Resources << /XObject << /GeoA 5 0 R /GeoB 6 0 R >> >> >>",
            pdfgeo_test::streamObject("", content),
            form,
            form};
}

// Builds Cos objects in the open document for one case.
class Writer : public pdfgeo_test::CosBuilder {
public:
    Writer(CosDoc cos, CosObj page) : CosBuilder(cos), page_(page) {}

    // A GEO measure in WGS 84 with the real registration; extra entries are
    // put over it.
    CosObj measure(const Entries& extra = {}) const {
        // The default measure has no Bounds, so a case that leaves them out tests the fallback to
        // the viewport's box.
        const CosObj result = dict({{"Type", name("Measure")},
                                    {"Subtype", name("GEO")},
                                    {"GCS", dict({{"Type", name("GEOGCS")}, {"WKT", text(kWgs84Wkt)}})},
                                    {"GPTS", numbers(kGpts)},
                                    {"LPTS", numbers(kLpts)}});
        // The extras go in after the defaults, so an entry with a default's key replaces it:
        // {"Subtype", GEOX} leaves a measure whose only Subtype is GEOX. A new key such as Bounds
        // is simply added.
        for (const auto& [key, value] : extra)
            cosDictPut(result, key, value);
        return result;
    }
    // A viewport; uuid empty leaves the reader to store a new one.
    CosObj viewport(const Numbers& box, CosObj measure, const std::string& title = "Viewport",
                    const std::string& uuid = "") const {
        // The measure is taken as any Cos object and not checked, which lets a case hand over a
        // malformed one.
        Entries entries{{"Type", name("Viewport")}, {"BBox", numbers(box)}, {"Measure", measure}, {"Name", text(title)}};
        if (!uuid.empty())
            entries.emplace_back("PXRW:Info", dict({{"UUID", text(uuid)}}));
        return dict(entries);
    }
    void addViewport(CosObj viewport) const {
        CosObj vp = cosDictGet(page_, "VP");
        // The base page has no VP, so the first call makes the array and later calls append to it.
        // The order of the calls is therefore the order of the viewports in the file, which the
        // listing and shared-identifier cases depend on.
        if (cosType(vp) != CosType::Array) {
            vp = cosNewArray(cos(), false);
            cosDictPut(page_, "VP", vp);
        }
        cosArrayAppend(vp, viewport);
    }
    // Gives form GeoA or GeoB a measure, a name and optionally a stored
    // identifier.
    void setForm(const char* form, CosObj measure, const std::string& title = "Form",
                 const std::string& uuid = "") const {
        // The measure goes into the dictionary of the form's stream, not into the page, so the
        // reader has to find it through the painted form and carry it through the painting matrix.
        const CosObj dictionary = formDict(form);
        cosDictPut(dictionary, "Measure", measure);
        cosDictPut(dictionary, "Name", text(title));
        if (!uuid.empty())
            cosDictPut(dictionary, "PXRW:Info", dict({{"UUID", text(uuid)}}));
    }
    CosObj formDict(const char* form) const {
        // The form is looked up by its resource name, so the argument has to be GeoA or GeoB as
        // spelled in basePdfObjects.
        const CosObj stream = cosDictGet(cosDictGet(cosDictGet(page_, "Resources"), "XObject"), form);
        return cosStreamDict(stream);
    }
    CosObj page() const { return page_; }

private:
    CosObj page_;
};

using Write = std::function<void(const Writer&)>;

// Runs a case through real files: open() writes the base PDF, lets the case add its objects, saves
// under a new name and reads that file back. The checks thus see what was stored on disk, not the
// objects still in memory.
class IsoMeasureTest : public ::testing::Test {
protected:
    // The base PDF with the case's objects, saved and reopened as a geo
    // document with the given encodings mask.
    std::unique_ptr<PdflGeoDoc> open(const Write& write, int encodingsMask = 0xffff) {
        IFileSys& fs = defaultFileSys();
        // The base file is written again under the same name on each call, so no case sees the
        // objects of another. The saved file takes the next number instead, case1.pdf first, which
        // lets a test hold several reopened documents at once.
        const std::string raw = pdfgeo_test::writePdf(folder_, "base.pdf", basePdfObjects());
        const std::string saved = folder_.path() + "/case" + std::to_string(++saves_) + ".pdf";
        Path rawPath = pathFromText(fs, raw);
        const PDDoc doc = pdDocOpen(rawPath);
        fs.releasePath(rawPath);
        const PDPage page = pdDocAcquirePage(doc, 0);
        // The case must run while the page is held and before the save. The Writer and the Cos
        // handles it gives out belong to this open document, so a case must not keep them past its
        // call.
        write(Writer(pdDocCosDoc(doc), pdPageCosObj(page)));
        pdPageRelease(page);
        Path savedPath = pathFromText(fs, saved);
        pdDocSave(doc, savedPath);
        fs.releasePath(savedPath);
        // The host document is closed before the file is opened again, so the geo document starts
        // from the saved bytes alone.
        pdDocClose(doc);
        return openFile(saved, encodingsMask);
    }

    static std::unique_ptr<PdflGeoDoc> openFile(const std::string& path, int encodingsMask = 0xffff) {
        PdflGeoDocOpts opts;
        // The options only point at the text of path, which the caller's string keeps alive until
        // the constructor has finished.
        opts.path = path.c_str();
        opts.encodingsMask = encodingsMask;
        return std::make_unique<PdflGeoDoc>(opts);
    }

    // The one map frame the single page shows.
    static const Mapframe& only(const PdflGeoDoc& doc) {
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a reference. The caller has to keep the document alive for as
        // long as it uses the map frame.
        EXPECT_EQ(doc.pageCount(), 1u);
        EXPECT_EQ(doc.page(0)->mapframeCount(), 1u);
        return doc.page(0)->mapframe(0);
    }

    // GoogleTest builds a new fixture for each test, so the folder and the counter start afresh
    // there and file names cannot meet those of another test.
    const vantorel::testing::TempFolder folder_{"iso-measure"};
    int saves_ = 0;
};

// The start point, direction and closing point all count, since points are compared by index. A
// failed count check leaves only this helper, before the loop could index past the ring's end; the
// calling case goes on.
void expectRing(const yanal::Polygon& ring, const std::vector<std::pair<double, double>>& expected) {
    ASSERT_EQ(ring.count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(ring[i].x, expected[i].first) << "point " << i;
        EXPECT_DOUBLE_EQ(ring[i].y, expected[i].second) << "point " << i;
    }
}

// Left, bottom, right, top: a square of 400 units a side, so a unit-square position (u, v) lands
// at (100 + 400u, 200 + 400v).
const Numbers kBox{100, 200, 500, 600};
// The reader's ring starts at the lower left, goes up first and repeats its start, which makes
// five points for four corners.
const std::vector<std::pair<double, double>> kBoxRing{{100, 200}, {100, 600}, {500, 600}, {500, 200}, {100, 200}};

// One table row: write builds the objects before the save and expect examines the single map frame
// read back.
struct MeasureCase {
    const char* what;
    Write write;
    std::function<void(const Mapframe&)> expect;
};

TEST_F(IsoMeasureTest, HandMadeMeasuresReadAsWritten) {
    const std::vector<MeasureCase> cases{
        {"form painted at 2 0 0 2 10 20",
         [](const Writer& w) {
             // Bounds and LPTS are given here in the form's own units, 0 to 100, and not as
             // fractions. The first LPTS pair (0, 100) goes through the painting matrix to 2 * 0 +
             // 10 = 10 and 2 * 100 + 20 = 220, the first page point expected below.
             w.setForm("GeoA", w.measure({{"Bounds", w.numbers({0, 0, 0, 100, 100, 100, 100, 0})},
                                          {"LPTS", w.numbers({0, 100, 0, 0, 100, 0, 100, 100})}}));
         },
         [](const Mapframe& m) {
             expectRing(m.neatline(), {{10, 20}, {10, 220}, {210, 220}, {210, 20}, {10, 20}});
             expectRing(m.pagePoints(), {{10, 220}, {10, 20}, {210, 20}, {210, 220}});
             EXPECT_TRUE(m.coordSys().isGeographic());
         }},
        {"own GPTS beside the standard one",
         [](const Writer& w) {
             Numbers shifted = kGpts;
             // Longitudes sit at the odd indices, so the loop starts at 1 and steps by 2, leaving
             // the latitudes alone.
             for (size_t i = 1; i < shifted.size(); i += 2)
                 shifted[i] += 1.0;  // one degree east
             // The standard GPTS stays in place at 15 degrees, so a longitude of 16 can only come
             // from the pxrw:GPTS entry. The Junk entry checks that an unknown key beside it does
             // no harm.
             w.addViewport(w.viewport(kBox, w.measure({{"pxrw:GPTS", w.numbers(shifted)},
                                                       {"pxrw:Junk", w.numbers({1, 2, 3})}})));
         },
         [](const Mapframe& m) {
             ASSERT_EQ(m.worldPoints().count(), 4u);
             // World points hold longitude in x and latitude in y, the reverse of the order within
             // a GPTS pair.
             EXPECT_DOUBLE_EQ(m.worldPoints()[0].x, 16.0);
             EXPECT_DOUBLE_EQ(m.worldPoints()[0].y, kGpts[0]);
         }},
        {"viewport box without bounds",
         [](const Writer& w) { w.addViewport(w.viewport(kBox, w.measure())); },
         [](const Mapframe& m) {
             expectRing(m.neatline(), kBoxRing);
             // The first LPTS pair (0, 1) becomes 100 + 400 * 0 = 100 and 200 + 400 * 1 = 600. No
             // form matrix takes part, as a viewport's box is already in page units.
             expectRing(m.pagePoints(), {{100, 600}, {100, 200}, {500, 200}, {500, 600}});
             EXPECT_EQ(m.name(), "Viewport");
         }},
        {"closed bounds keep five points",
         [](const Writer& w) {
             // The fifth pair repeats the first, so the ring is closed already and must not gain a
             // sixth point.
             w.addViewport(w.viewport(kBox, w.measure({{"Bounds", w.numbers({0, 0, 0, 1, 1, 1, 1, 0, 0, 0})}})));
         },
         [](const Mapframe& m) { expectRing(m.neatline(), kBoxRing); }},
        {"open bounds are closed",
         [](const Writer& w) {
             w.addViewport(w.viewport(kBox, w.measure({{"Bounds", w.numbers({0, 0, 0, 1, 1, 1, 1, 0})}})));
         },
         [](const Mapframe& m) { expectRing(m.neatline(), kBoxRing); }},
        {"unit box off the origin takes page units",
         [](const Writer& w) {
             // The box is one unit wide and high but does not start at 0 0, and the measure's
             // values run up to 600. Taken as fractions of the box, an x of 100 would land at 50 +
             // 100 * 1 = 150; the reader must keep it as 100.
             w.addViewport(w.viewport({50, 60, 51, 61},
                                      w.measure({{"Bounds", w.numbers({100, 200, 100, 600, 500, 600, 500, 200})},
                                                 {"LPTS", w.numbers({100, 600, 100, 200, 500, 200, 500, 600})}})));
         },
         [](const Mapframe& m) {
             expectRing(m.neatline(), kBoxRing);
             expectRing(m.pagePoints(), {{100, 600}, {100, 200}, {500, 200}, {500, 600}});
         }},
        {"GPTS on the antimeridian and just beyond the pole",
         [](const Writer& w) {
             w.addViewport(w.viewport(kBox, w.measure({{"GPTS", w.numbers({89, 170, 90.15, 170, 90.3, 180, 89, 180})}})));
         },
         [](const Mapframe& m) {
             // The latitude 90.15 is brought back to 90, while 90.3 passes through unchanged.
             // Longitude 180 is drawn in to 179.999999, so the points stay on the eastern side of
             // the antimeridian. The list is open, four points for four pairs.
             expectRing(m.worldPoints(), {{170, 89}, {170, 90}, {179.999999, 90.3}, {179.999999, 89}});
         }},
        {"GCS with WKT and EPSG uses the WKT",
         [](const Writer& w) {
             // The two entries disagree on purpose: EPSG 4326 is geographic and the WKT is
             // projected, so the kind of system read tells which one was used.
             w.addViewport(w.viewport(
                 kBox, w.measure({{"GCS", w.dict({{"WKT", w.text(kUtm33Wkt)}, {"EPSG", w.integer(4326)}})}})));
         },
         [](const Mapframe& m) {
             EXPECT_TRUE(m.coordSys().isProjected());
             ASSERT_EQ(m.worldPoints().count(), 4u);
             EXPECT_NEAR(m.worldPoints()[0].x, 500000.0, 1.0);  // on the central meridian
         }},
        {"GCS by EPSG code",
         [](const Writer& w) {
             // Code 32633 is WGS 84 / UTM zone 33N, the same system as kUtm33Wkt, so the easting
             // expected is again 500000.
             w.addViewport(w.viewport(kBox, w.measure({{"GCS", w.dict({{"EPSG", w.integer(32633)}})}})));
         },
         [](const Mapframe& m) {
             EXPECT_TRUE(m.coordSys().isProjected());
             ASSERT_EQ(m.worldPoints().count(), 4u);
             EXPECT_NEAR(m.worldPoints()[0].x, 500000.0, 1.0);
             // Latitude 40.65 lies about 4500 km north of the equator. The 10 km tolerance is
             // wide, but it still catches swapped axes or points left in degrees.
             EXPECT_NEAR(m.worldPoints()[0].y, 4500000.0, 10000.0);
         }},
        {"MGRS display system over the measure's DCS",
         [](const Writer& w) {
             const CosObj vp = w.viewport(kBox, w.measure({{"DCS", w.dict({{"WKT", w.text(kUtm33Wkt)}})}}));
             // No identifier was passed to viewport(), so there is no PXRW:Info yet that this put
             // would replace. The grid name comes from here, the projected system under it from
             // the measure's DCS.
             cosDictPut(vp, "PXRW:Info", w.dict({{"DCS", w.dict({{"DS", w.text("MGRS")}})}}));
             w.addViewport(vp);
         },
         [](const Mapframe& m) {
             EXPECT_EQ(m.gridName(), "MGRS");
             ASSERT_NE(m.displayCoordSys(), nullptr);
             EXPECT_TRUE(m.displayCoordSys()->isProjected());
             EXPECT_EQ(m.displayCoordSysText(), "MGRS:" + m.displayCoordSys()->toWkt(false));
         }},
        {"PDF display system, units not read",
         [](const Writer& w) {
             const CosObj vp = w.viewport(kBox, w.measure({{"DCS", w.dict({{"WKT", w.text(kUtm33Wkt)}})},
                                                           {"PDU", w.array({w.name("km"), w.name("sqkm"), w.name("deg")})}}));
             // With DS set to PDF, the measure's projected DCS is passed over and the display
             // system is geographic. The kilometre units are passed over too, although the same
             // PDU gives kilometres in the last case of this table.
             cosDictPut(vp, "PXRW:Info", w.dict({{"DCS", w.dict({{"DS", w.name("PDF")}})}}));
             w.addViewport(vp);
         },
         [](const Mapframe& m) {
             ASSERT_NE(m.displayCoordSys(), nullptr);
             EXPECT_FALSE(m.displayCoordSys()->isProjected());
             EXPECT_TRUE(m.gridName().isEmpty());
             EXPECT_TRUE(m.displayUnit() == Unit::none());
         }},
        {"PDU in US survey feet has no display unit",
         [](const Writer& w) {
             w.addViewport(w.viewport(kBox, w.measure({{"PDU", w.array({w.name("usft"), w.name("sqft"), w.name("deg")})}})));
         },
         [](const Mapframe& m) { EXPECT_TRUE(m.displayUnit() == Unit::none()); }},
        {"PDU in kilometres",
         [](const Writer& w) {
             w.addViewport(w.viewport(kBox, w.measure({{"PDU", w.array({w.name("km"), w.name("sqkm"), w.name("deg")})}})));
         },
         [](const Mapframe& m) { EXPECT_TRUE(m.displayUnit() == Unit::kilometer()); }},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = open(c.write);
        ASSERT_EQ(doc->errorText(), nullptr);
        // The count is asserted before frame 0 is touched. An ASSERT here ends the whole test,
        // whereas one inside a case's expect lambda leaves only that lambda and the next case
        // still runs.
        ASSERT_EQ(doc->page(0)->mapframeCount(), 1u);
        const Mapframe& mapframe = doc->page(0)->mapframe(0);
        EXPECT_EQ(mapframe.errorText(), nullptr);
        c.expect(mapframe);
    }
}

TEST_F(IsoMeasureTest, MeasuresThatAreNotGeoMakeNoMapFrame) {
    const std::vector<std::pair<const char*, Write>> cases{
        {"subtype GEOX", [](const Writer& w) { w.addViewport(w.viewport(kBox, w.measure({{"Subtype", w.name("GEOX")}}))); }},
        {"subtype as a string", [](const Writer& w) { w.addViewport(w.viewport(kBox, w.measure({{"Subtype", w.text("GEO")}}))); }},
        {"form with subtype GEOX", [](const Writer& w) { w.setForm("GeoA", w.measure({{"Subtype", w.name("GEOX")}})); }},
    };
    for (const auto& [what, write] : cases) {
        SCOPED_TRACE(what);
        const auto doc = open(write);
        ASSERT_EQ(doc->pageCount(), 1u);
        EXPECT_EQ(doc->page(0)->mapframeCount(), 0u);
        // The identifiers are checked as well because a page can hold map frames it does not list,
        // as with an empty SO array. Here nothing may be filed at all.
        EXPECT_EQ(doc->page(0)->mapframeIds().count(), 0u);
    }
}

// A map's own WKT whose names hold "+proj" is read as WKT; one that GDAL
// would take for a PROJ string (here WKT behind a stray character, which
// made PROJ search its database by name on every reading) is refused
// unread, and the document read again reads it no more.
TEST_F(IsoMeasureTest, MapWktHoldingProjWordsNeverReachesThePROJStringReader) {
    std::string named = kUtm33Wkt;
    // Only the three letters UTM are replaced, so the name becomes WGS_1984_UTM_+proj_Zone_33N and
    // the WKT around it stays well formed.
    named.replace(named.find("UTM_Zone"), 3, "UTM_+proj");
    const auto withWkt = [](const std::string& wkt) {
        // The inner lambda keeps its own copy of the text, because the outer argument may be a
        // temporary such as "x" + named.
        return [wkt](const Writer& w) {
            w.addViewport(w.viewport(kBox, w.measure({{"GCS", w.dict({{"WKT", w.text(wkt)}})}})));
        };
    };
    const auto readings = [] {
        const vantorel::geokit::SystemTextReadings now = vantorel::geokit::systemTextReadings();
        return now.wkt + now.projStrings + now.userInput;
    };

    // The counter is compared with this starting value and not with zero, since other tests in the
    // same run may have raised it.
    const uint64_t handed = vantorel::geokit::projStringsHandedToGdal();
    const auto sound = open(withWkt(named));
    const Mapframe& map = only(*sound);
    ASSERT_EQ(map.errorText(), nullptr) << map.errorText();
    EXPECT_TRUE(map.coordSys().isProjected());
    EXPECT_NE(map.coordSys().name().toStdString().find("UTM_+proj_Zone_33N"), std::string::npos);
    // The altered name must not change the system itself, so it still equals the one made from the
    // EPSG code.
    EXPECT_TRUE(map.coordSys().isSame(vantorel::geokit::CoordSys("EPSG:32633")));

    const auto hostile = open(withWkt("x" + named));
    ASSERT_EQ(hostile->pageCount(), 1u);
    // Two outcomes pass: the page shows no map frame, or the frames it shows are invalid.
    for (uint32_t i = 0; i < hostile->page(0)->mapframeCount(); ++i)
        EXPECT_FALSE(hostile->page(0)->mapframe(i).isValid());
    EXPECT_EQ(vantorel::geokit::projStringsHandedToGdal(), handed);

    // Taken after the refused document was read once, so the comparison below covers the second
    // opening alone.
    const uint64_t before = readings();
    // The counter still holds the number of the last save, so this is the file with the stray
    // character, opened again without being written anew.
    const auto again = openFile(folder_.path() + "/case" + std::to_string(saves_) + ".pdf");
    EXPECT_EQ(readings(), before);
    EXPECT_EQ(vantorel::geokit::projStringsHandedToGdal(), handed);
}

// Forms then viewports, listed in reverse.
void writeFormsAndViewport(const Writer& w) {
    // The three identifiers are fixed so that a stored order can name the frames and lookups can
    // find them.
    w.setForm("GeoA", w.measure(), "Form A", kUuidA);
    w.setForm("GeoB", w.measure(), "Form B", kUuidB);
    w.addViewport(w.viewport(kBox, w.measure(), "Viewport", kUuidC));
}

std::vector<std::string> shownNames(const GeoPage& page) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < page.mapframeCount(); ++i)
        names.push_back(page.mapframe(i).name().c_str());
    return names;
}

TEST_F(IsoMeasureTest, PageListsMapFramesInReverseReadingOrderUnlessStored) {
    {
        const auto doc = open(writeFormsAndViewport);
        EXPECT_EQ(shownNames(*doc->page(0)), (std::vector<std::string>{"Viewport", "Form B", "Form A"}));
    }
    {
        const auto doc = open([](const Writer& w) {
            writeFormsAndViewport(w);
            const CosObj typeData = w.dict({{"Vendor", w.text("Maker")}, {"Creator", w.integer(7)},
                                            {"Producer", w.text("Press")}});
            cosDictPut(w.page(), "PXRW:Info",
                       w.dict({{"SO", w.array({w.text(kUuidA), w.text(kUuidC), w.text(kUuidB)})},
                               {"TypeData", typeData}}));
        });
        EXPECT_EQ(shownNames(*doc->page(0)), (std::vector<std::string>{"Form A", "Viewport", "Form B"}));
        // The page's producer texts come along; a value that is no string is ignored.
        const auto& type = doc->page(0)->type();
        EXPECT_STREQ(type.vendorName.c_str(), "Maker");
        EXPECT_STREQ(type.creatorName.c_str(), "");
        EXPECT_STREQ(type.producerName.c_str(), "Press");
    }
    {
        const auto doc = open([](const Writer& w) {
            writeFormsAndViewport(w);
            // An empty SO is not the same as a missing one: the page lists nothing, yet the three
            // frames were read and can still be found by identifier.
            cosDictPut(w.page(), "PXRW:Info", w.dict({{"SO", w.array({})}}));
        });
        const GeoPage& page = *doc->page(0);
        EXPECT_EQ(page.mapframeCount(), 0u);
        for (const char* id : {kUuidA, kUuidB, kUuidC})
            EXPECT_NE(page.mapframeById(Uuid(id, true)), nullptr) << id;
    }
}

TEST_F(IsoMeasureTest, EncodingsMaskSelectsTheIsoReader) {
    // Mask 1 gives no frames and mask 2 gives all three, two forms and one viewport, so the ISO
    // reader hangs on the bit of value 2. The mask 0xffff contains that bit.
    const std::vector<std::pair<int, uint32_t>> cases{{1, 0u}, {2, 3u}, {0xffff, 3u}};
    for (const auto& [mask, count] : cases) {
        const auto doc = open(writeFormsAndViewport, mask);
        EXPECT_EQ(doc->page(0)->mapframeCount(), count) << "mask " << mask;
    }
}

TEST_F(IsoMeasureTest, ViewportsSharingAnIdentifierAreBothKept) {
    const auto doc = open([](const Writer& w) {
        w.addViewport(w.viewport(kBox, w.measure(), "First", kUuidA));
        w.addViewport(w.viewport({0, 0, 50, 50}, w.measure(), "Second", kUuidA));
    });
    const GeoPage& page = *doc->page(0);
    EXPECT_EQ(page.mapframeCount(), 2u);
    // Both frames stay in the list, but a lookup by the shared identifier returns the one added
    // later.
    const Mapframe* found = page.mapframeById(Uuid(kUuidA, true));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name(), "Second");
}

// --- Hostile input ------------------------------------------------------------------

struct HostileCase {
    const char* what;
    Write write;
    // Map frames the page is expected to show.
    uint32_t mapframes;
};

TEST_F(IsoMeasureTest, HostileMeasuresNeitherCrashNorThrow) {
    const std::vector<HostileCase> cases{
        {"VP not an array", [](const Writer& w) { cosDictPut(w.page(), "VP", w.dict({{"Measure", w.measure()}})); }, 0},
        {"Measure not a dictionary",
         [](const Writer& w) {
             const CosObj vp = w.viewport(kBox, w.measure());
             cosDictPut(vp, "Measure", w.text("GEO"));
             w.addViewport(vp);
         },
         0},
        {"GPTS of odd length",
         [](const Writer& w) { w.addViewport(w.viewport(kBox, w.measure({{"GPTS", w.numbers({40.65, 15, 40.66, 15, 40.66, 15.01, 40.65})}}))); },
         0},
        {"GPTS of texts that are not numbers",
         [](const Writer& w) {
             // There are eight texts, a valid even count matching the four LPTS pairs, so the
             // refusal comes from the texts and not from the length.
             w.addViewport(w.viewport(kBox, w.measure({{"GPTS", w.array({w.text("north"), w.text("east"), w.text("(nan)"),
                                                                         w.text("x"), w.text(""), w.text("1e999"),
                                                                         w.text("-"), w.text("0x10")})}})));
         },
         0},
        {"ten thousand registration pairs",
         [](const Writer& w) {
             Numbers geo;
             Numbers local;
             // The points form a grid of 100 by 100. The remainder gives the column and the
             // integer division the row, and dividing by 99.0 makes 0 to 99 span 0 to 1: i = 250
             // gives u = 50/99 and v = 2/99. So v drives the latitude and u the longitude, as in
             // kLpts.
             for (int i = 0; i < 10000; ++i) {
                 const double u = (i % 100) / 99.0;
                 const double v = (i / 100) / 99.0;
                 geo.insert(geo.end(), {40.65 + 0.001 * v, 15.0 + 0.001 * u});
                 local.insert(local.end(), {u, v});
             }
             w.addViewport(w.viewport(kBox, w.measure({{"GPTS", w.numbers(geo)}, {"LPTS", w.numbers(local)}})));
         },
         1},
        {"unparsable WKT",
         [](const Writer& w) {
             w.addViewport(w.viewport(kBox, w.measure({{"GCS", w.dict({{"WKT", w.text("PROJCS[\"broken\",GEOGCS[")}})}})));
         },
         0},
        {"zero-width box",
         [](const Writer& w) { w.addViewport(w.viewport({100, 200, 100, 600}, w.measure())); }, 0},
        {"zero-width box beside a sound viewport",
         [](const Writer& w) {
             // A viewport that is dropped must not take its neighbour with it, so exactly one
             // frame remains.
             w.addViewport(w.viewport({100, 200, 100, 600}, w.measure()));
             w.addViewport(w.viewport(kBox, w.measure()));
         },
         1},
        {"huge numbers",
         [](const Writer& w) {
             // The values are finite, but 1e308 minus -1e308 passes the largest double, about
             // 1.8e308, and becomes infinite. Bounds also holds only three points here.
             w.addViewport(w.viewport({-1e300, -1e300, 1e300, 1e300},
                                      w.measure({{"GPTS", w.numbers({1e300, -1e300, 1e308, 1e308, -1e308, 1e300, 0, 0})},
                                                 {"Bounds", w.numbers({1e308, 1e308, -1e308, 1e308, 0, 0})}})));
         },
         0},
        {"form with a string for its measure's GCS",
         [](const Writer& w) { w.setForm("GeoA", w.measure({{"GCS", w.text("EPSG:4326")}})); }, 0},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the macro because ASSERT_NO_THROW runs its statement in a block of its
        // own, and the checks after it need the document.
        std::unique_ptr<PdflGeoDoc> doc;
        ASSERT_NO_THROW(doc = open(c.write));
        ASSERT_EQ(doc->pageCount(), 1u);
        EXPECT_EQ(doc->page(0)->mapframeCount(), c.mapframes);
        for (uint32_t i = 0; i < doc->page(0)->mapframeCount(); ++i)
            EXPECT_EQ(doc->page(0)->mapframe(i).errorText(), nullptr);
    }
}

TEST_F(IsoMeasureTest, DocumentWithoutPageTreeCarriesItsError) {
    const std::string path =
        pdfgeo_test::writePdf(folder_, "no-pages.pdf", {"<< /Type /Catalog >>", "<< /Type /Page /MediaBox [0 0 10 10] >>"});
    std::unique_ptr<PdflGeoDoc> doc;
    ASSERT_NO_THROW(doc = openFile(path));
    EXPECT_EQ(doc->pageCount(), 0u);
    // Checked first because building a std::string from a null pointer is undefined behaviour.
    ASSERT_NE(doc->errorText(), nullptr);
    EXPECT_NE(std::string(doc->errorText()), "");
}

} // namespace
