/*
 * Runs TwxKmlConverter in both directions and compares the results with stores built in memory and
 * with the output of ogr2ogr, ogrinfo, xmllint and cs2cs. Import tests write a KML text into the
 * fixture's folder, read it through importStore and look into the store. Export tests build
 * markups with addKmlMarkup, turn them into HTML or KML, and search that text or have a tool read
 * it. The fixture keeps the options of the latest import, so message() needs an import to have run
 * before it. A test that depends on one of the checked tools asserts its presence first and so
 * fails, rather than skips, without it.
 */
#include "twx/TwxKmlConverter.h"

#include "geokit/CoordSys.h"
#include "geokit/tests/PointOracles.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "toolkit/VersionNumber.h"
#include "toolkit/xml/XmlWriter.h"
#include "toolkit/yanal/Point.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxReprojection.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/tests/TwxStoreInspection.h"

#include "twx/tests/TwxLogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace vantorel::twx;
using vantorel::twx::testing::LogCapture;
using vantorel::geokit::CoordSys;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

namespace {

// Target system for cs2cs. Its longlat order puts the longitude in x, which is the order the KML
// coordinates are compared in.
const char* const kWgs84Proj = "+proj=longlat +datum=WGS84";
// A page system in metres with no tie to the earth, so its coordinates cannot be turned into
// degrees.
const char* const kLocalWkt = "LOCAL_CS[\"Page\",LOCAL_DATUM[\"Page\",0],UNIT[\"metre\",1]]";

// The body goes in unescaped, so it must be well-formed XML itself. The default namespace on the
// root covers the elements in it.
std::string kmlDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>" +
           body + "</Document></kml>\n";
}

std::string printed(const TiXmlElement& element) {
    TiXmlPrinter printer;
    // Stream printing leaves out indentation and line breaks, so no white space is added around
    // the texts that are read back later. The returned string copies the printer's buffer before
    // the printer goes away.
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.CStr();
}

// Copies the values rather than the pointers, so the result can serve as a snapshot to compare
// with after a conversion.
std::vector<TwxCoord> coordsOf(const Twixie& twixie) {
    std::vector<TwxCoord> coords;
    for (const TwxCoord* coord : twixie.getGeometry().coordinates())
        coords.push_back(*coord);
    return coords;
}

// The markup goes into the collection of the given name, which is created on first use, so
// repeated calls with one name fill one folder. The geometry may be null. The returned pointer is
// for further setup and comparison; callers do not delete it.
Twixie* addKmlMarkup(TwxStore& store, const char* folder, const char* name, TwxGeometry* geometry,
                  const String& srs = String()) {
    Twixie* twixie = Twixie::create(&store, true);
    twixie->setName(name);
    twixie->setGeometry(geometry);
    // With no srs the markup gets no coordinate-system text of its own. The export test relies on
    // this: its point at 15.25, 45.5 is written with those same numbers, as degrees.
    if (!srs.isEmpty())
        twixie->setCoordSysText(srs);
    store.provider().getOrCreateCollection(folder)->append(twixie);
    return twixie;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Each search resumes behind the last match, so overlapping matches count once: "aa" in "aaaa"
    // gives 2. The part must not be empty, or the position would never advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class TwxKmlConverterTest : public ::testing::Test {
protected:
    // Each import gets new options, so the message of an earlier case cannot be taken for that of
    // the current one.
    bool importFile(const std::string& path, TwxStore& store) {
        options_ = std::make_unique<TwxImporter::Opts>(Path(String(path.c_str())));
        return converter_.importStore(*options_, store);
    }
    // Every text goes to the same name, in.kml, so cases in a loop are written and imported one
    // after the other.
    bool importText(const std::string& text, TwxStore& store) {
        return importFile(folder_.write("in.kml", text), store);
    }
    // Dereferences options_, which is null until importFile or importText has been called.
    std::string message() const { return options_->message.c_str(); }

    // The store written as KML into a file of the folder; its path.
    std::string exportToFile(TwxStore& store) {
        vantorel::toolkit::XmlWriter writer;
        EXPECT_TRUE(converter_.writeDocument(store, writer));
        // Flushed before bytes() and length() are read, so that the file gets the complete
        // document.
        writer.flush();
        return folder_.write("out.kml", std::string(writer.bytes(), writer.length()));
    }

    TempFolder folder_{"twx-kml"};
    TwxKmlConverter converter_;
    // Outlives the import call because message() reads what the converter left in it.
    std::unique_ptr<TwxImporter::Opts> options_;
};

// ------------------------------------------------------------ reading

TEST_F(TwxKmlConverterTest, KmlWrittenByGdalImportsItsFeatures) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("ogr2ogr")) << vantorel::testing::missingTool("ogr2ogr");
    const std::string geojson = folder_.write(
        "in.geojson",
        R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Well","description":"Water here","depth":"12"},
 "geometry":{"type":"Point","coordinates":[-1.5,52.25]}},
{"type":"Feature","properties":{"name":"Track","description":"a road"},
 "geometry":{"type":"LineString","coordinates":[[-1.0,52.0],[-1.25,52.5]]}},
{"type":"Feature","properties":{"name":"Field","description":"grass"},
 "geometry":{"type":"Polygon","coordinates":[[[0,51],[0.5,51],[0.5,51.5],[0,51]]]}}]})");
    const std::string kml = folder_.pathOf("gdal.kml");
    ASSERT_TRUE(runCommand("ogr2ogr -f KML " + shellQuoted(kml) + " " + shellQuoted(geojson)).ok());

    // Recognising the file is tested apart from reading it: canImport also fills in formatName, so
    // the probe has its own options.
    TwxImporter::Opts probe{Path(String(kml.c_str()))};
    EXPECT_TRUE(converter_.canImport(probe));
    EXPECT_EQ(probe.formatName, "KML");

    TwxStore store;
    ASSERT_TRUE(importFile(kml, store)) << message();
    // GDAL writes one folder per layer, named after it.
    const TwixieCollection* layer = vantorel::twx::testing::folderNamed(store, "in");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->count(), 3u);
    struct Expected {
        const char* name;
        const char* description;
        int32_t kind;
        std::vector<std::pair<double, double>> coords;
    };
    // Listed in the order of the features in the GeoJSON, since the loop compares by index. The
    // polygon keeps its closing coordinate: four entries, the last equal to the first.
    const Expected expected[] = {
        {"Well", "Water here", TwxGeometry::kPoint, {{-1.5, 52.25}}},
        {"Track", "a road", TwxGeometry::kPolyLine, {{-1.0, 52.0}, {-1.25, 52.5}}},
        {"Field", "grass", TwxGeometry::kPolygon, {{0, 51}, {0.5, 51}, {0.5, 51.5}, {0, 51}}},
    };
    for (uint32_t i = 0; i < 3; ++i) {
        const Twixie& twixie = *layer->itemAt(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(twixie.getName(), expected[i].name);
        EXPECT_EQ(twixie.getDescription(), expected[i].description);
        ASSERT_NE(twixie.geometry(), nullptr);
        EXPECT_EQ(twixie.geometry()->kind(), expected[i].kind);
        const std::vector<TwxCoord> coords = coordsOf(twixie);
        // Must stop the test on a mismatch, because the loop below indexes the expected list by
        // the position in coords.
        ASSERT_EQ(coords.size(), expected[i].coords.size());
        for (size_t c = 0; c < coords.size(); ++c) {
            // The inputs are multiples of a quarter, which a double holds exactly, so going
            // through GDAL's text leaves no rounding to allow for.
            EXPECT_DOUBLE_EQ(coords[c].x, expected[i].coords[c].first);
            EXPECT_DOUBLE_EQ(coords[c].y, expected[i].coords[c].second);
        }
    }
}

// Nested folders come out as separate collections under their own names: the markup in outer and
// inner is found as "inner/deep", without the outer name. The placemark "near" has no geometry and
// must still be read.
TEST_F(TwxKmlConverterTest, PlacemarksUnderDocumentAndInNestedFoldersAreRead) {
    TwxStore store;
    ASSERT_TRUE(importText(kmlDocument("<Placemark><name>top</name><Point><coordinates>1,2</coordinates></Point>"
                                       "</Placemark><Folder><name>outer</name><Folder><name>inner</name>"
                                       "<Placemark><name>deep</name><Point><coordinates>3,4</coordinates></Point>"
                                       "</Placemark></Folder><Placemark><name>near</name></Placemark></Folder>"),
                           store))
        << message();
    std::vector<std::string> names;
    for (const TwixieCollection* folder : store.provider().collections()) {
        for (const Twixie* twixie : *folder)
            names.push_back(folder->name.toStdString() + "/" + twixie->getName().toStdString());
    }
    ASSERT_EQ(names.size(), 3u);
    EXPECT_NE(std::find(names.begin(), names.end(), "inner/deep"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "outer/near"), names.end());
    // The name of the collection that takes placemarks directly under Document is left open here;
    // the markup just has to be in exactly one.
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.find("/top") != n.npos; }),
              1);
}

TEST_F(TwxKmlConverterTest, VersionHintsAndRefusedDocuments) {
    struct Case {
        const char* label;
        std::string document;
        bool read;
        const char* version;
    };
    // The version comes from hints in the content. A Schema with the id twx/twixie/1.0 gives 1.0,
    // a LatLonAltBox in a folder gives 0.1, and a document with neither gives 0.0, even with a
    // Schema of another id. A missing Document is accepted. The last case has the right element
    // names but is refused, because its prefix stands for a foreign namespace.
    const Case cases[] = {
        {"plain", kmlDocument("<Placemark><name>a</name></Placemark>"), true, "0.0"},
        {"markup schema", kmlDocument("<Schema id=\"twx/twixie/1.0\" name=\"twixie\"/>"), true, "1.0"},
        {"other schema", kmlDocument("<Schema id=\"layer\" name=\"layer\"/>"), true, "0.0"},
        {"folder box", kmlDocument("<Folder><name>f</name><LatLonAltBox/></Folder>"), true, "0.1"},
        {"no Document", "<kml><Folder/></kml>", true, "0.0"},
        {"empty root", "<kml/>", true, "0.0"},
        {"twx root", "<twx version=\"1.2\"><Document/></twx>", false, ""},
        {"kml: prefix bound to another namespace", "<kml:kml xmlns:kml=\"urn:other\"><kml:Document/></kml:kml>",
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TwxStore store;
        ASSERT_EQ(importText(c.document, store), c.read) << message();
        // Compared for documents that were read; the empty version in the refused cases is a
        // filler. A refusal is checked by its message instead.
        if (c.read)
            EXPECT_EQ(vantorel::toolkit::formatVersion(store.version()).toStdString(), c.version);
        else
            EXPECT_NE(message().find("Problem loading TWX document."), std::string::npos) << message();
    }
}

TEST_F(TwxKmlConverterTest, IconStylesFollowTheKmlHotSpotRule) {
    struct Case {
        const char* hotSpot;
        double x, y;
        const char* xUnits;
        const char* yUnits;
    };
    // With no hotSpot at all the result is 0.5, 0.5 in fractions, the middle of the icon. In the
    // last case y is absent and takes the default 0.5 beside the given x of 3, and the units keep
    // their spelling, capital F included.
    const Case cases[] = {
        {"", 0.5, 0.5, "fraction", "fraction"},
        {"<hotSpot x=\"0.5\" y=\"0.5\" xunits=\"fraction\" yunits=\"pixels\"/>", 1.0, 0.5, "fraction", "pixels"},
        {"<hotSpot x=\"3\" xunits=\"pixels\" yunits=\"Fraction\"/>", 3.0, 0.5, "pixels", "Fraction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hotSpot);
        TwxStore store;
        const char* const id = "TWXUUID-11111111-2222-3333-4444-555555555555";
        // One id is used three times: by the style, by the document's styleUrl and by the
        // placemark's, so both references have to resolve to the same style.
        ASSERT_TRUE(importText(kmlDocument(std::string("<Style id=\"") + id + "\"><IconStyle>" + c.hotSpot +
                                           "<Icon><href>pin.png</href></Icon></IconStyle></Style><styleUrl>#" + id +
                                           "</styleUrl><Folder><name>f</name><Placemark><name>p</name><styleUrl>#" +
                                           id + "</styleUrl></Placemark></Folder>"),
                               store))
            << message();
        // The document's styleUrl names the style: nothing more is added.
        ASSERT_EQ(store.styles().count(), 1u);
        // The lookup takes the id in its reference form, with a leading #. The cast gives null
        // both for a missing style and for one of another kind, and the assertion below catches
        // either.
        const auto* icon = dynamic_cast<const TwxIconStyle*>(store.getStyle(TwxRef(String("#") + id)));
        ASSERT_NE(icon, nullptr);
        EXPECT_DOUBLE_EQ(icon->hotSpotX, c.x);
        EXPECT_DOUBLE_EQ(icon->hotSpotY, c.y);
        EXPECT_EQ(icon->xUnits, c.xUnits);
        EXPECT_EQ(icon->yUnits, c.yUnits);
        const TwixieCollection* folder = vantorel::twx::testing::folderNamed(store, "f");
        ASSERT_NE(folder, nullptr);
        ASSERT_EQ(folder->count(), 1u);
        // Compares pointers: the placemark must refer to the style held by the store, not to an
        // equal copy.
        EXPECT_EQ(folder->itemAt(0)->getStyle(), icon);
    }
}

// ------------------------------------------------------------ balloons and placemarks

TEST_F(TwxKmlConverterTest, BalloonRowsShowTitleTextsAndAttachments) {
    TwxStore store;
    // The empty name matters: the title row with "Pinlore" is expected for this markup and must be
    // absent for the named one below.
    Twixie* unnamed = addKmlMarkup(store, "f", "", nullptr);
    unnamed->setSnippet("Gate");
    unnamed->setDescription("Broken <i>hinge</i>");
    unnamed->addProperty(TwxSchemaField(TwxSchemaField::kString, "Owner"), "Farm");
    TwxResource* note = new TwxResource(String("Call the farmer"), String("Notes/call.txt"));
    unnamed->addAttachmentForResource(note);
    TwxResource* photo = new TwxResource(String("Photo/gate.front.jpg"), String("Quillon"), TwxUuid());
    unnamed->addAttachmentForResource(photo);
    Twixie* named = addKmlMarkup(store, "f", "Well", nullptr);

    const std::string html = converter_.balloonHtml(*unnamed).toStdString();
    const std::string id = unnamed->getId().toText().toStdString();
    // rfind with position 0 can match only at the start, so this checks that the balloon begins
    // with the image and the title row.
    EXPECT_EQ(html.rfind("<br /><img src='http://icons.vantorel.invalid/kml_icons/kvx.jpg?id=" + id +
                             "'/><br /><hr /><table><tr><td colspan='2' align='center'><font size='3'><strong>"
                             "Pinlore</strong></font></td></tr>",
                         0),
              0u)
        << html;
    // The three rows come from the snippet, the description and the added property, in that order.
    // The description goes in as HTML: its <i> tags must arrive unescaped.
    EXPECT_NE(html.find("<tr><td align='right' nowrap='true'><strong>Subject:</strong></td><td>Gate</td></tr>"
                        "<tr><td align='right' nowrap='true'><strong>Comment:</strong></td><td>Broken <i>hinge</i>"
                        "</td></tr><tr><td align='right' nowrap='true'><strong>Owner:</strong></td><td>Farm</td></tr>"
                        "</table>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<br /><hr /><img src='http://icons.vantorel.invalid/kml_icons/RovUder.jpg?id=" +
                        note->id().toText().toStdString() + "'><font size='3'>Call the farmer</font>"),
              std::string::npos)
        << html;
    // The link keeps the full path, while its label drops the folder and the last extension only:
    // Photo/gate.front.jpg is shown as gate.front. The image is named by the resource's second
    // argument, Quillon.
    EXPECT_NE(html.find("<br /><hr /><img src='http://icons.vantorel.invalid/kml_icons/Quillon.jpg?id=" +
                        photo->id().toText().toStdString() +
                        "'><font size='3'><a href='Photo/gate.front.jpg'> gate.front</a> </font><hr />"),
              std::string::npos)
        << html;
    // std::string searches by length, so this finds a zero byte in the middle of the text, where a
    // C string would simply seem to end.
    EXPECT_EQ(html.find('\0'), std::string::npos);

    const std::string namedHtml = converter_.balloonHtml(*named).toStdString();
    EXPECT_EQ(namedHtml.find("Pinlore"), std::string::npos);
    // With no name row, texts or attachments to show, the table is still closed and followed by
    // the rule.
    EXPECT_NE(namedHtml.find("</table><hr />"), std::string::npos) << namedHtml;
}

// A "]]>" in a description ended the balloon's single CDATA section early
// and broke the document; GDAL must read the text back whole.
TEST_F(TwxKmlConverterTest, BalloonTextWithCdataEndReadsBackWhole) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("ogrinfo")) << vantorel::testing::missingTool("ogrinfo");
    TwxStore store;
    Twixie* twixie = addKmlMarkup(store, "f", "Tricky", nullptr);
    // Holds the CDATA end mark once between letters and twice in direct succession, so splitting
    // at the first one alone would not be enough.
    twixie->setDescription("a]]>b ]]>]]> c");
    twixie->addAttachmentForResource(new TwxResource(String("note"), String("n.txt")));

    const std::unique_ptr<TiXmlElement> placemark = converter_.placemarkElement(*twixie);
    EXPECT_EQ(std::string(placemark->FirstChildElement("snippet")->GetText()), "Exported by Vantorel Technologies");
    const std::string path = folder_.write("cdata.kml", kmlDocument(printed(*placemark)));
    // Well-formedness is checked before the content, so a broken document is told apart from a
    // text that was read back changed.
    ASSERT_TRUE(runCommand("xmllint --noout " + shellQuoted(path)).ok());
    const std::string listing = runCommand("ogrinfo -ro -al " + shellQuoted(path)).output;
    // A parser joins neighbouring CDATA sections, so the marks must come back as typed, with no
    // trace of any split.
    EXPECT_NE(listing.find("Comment:</strong></td><td>a]]>b ]]>]]> c</td>"), std::string::npos) << listing;
    // The attachment stands behind the description, so finding it shows that the balloon was not
    // cut off at an end mark.
    EXPECT_NE(listing.find("<font size='3'>note</font>"), std::string::npos) << listing;
}

// ------------------------------------------------------------ WGS 84

TEST_F(TwxKmlConverterTest, ReprojectToWgs84MatchesCs2csAndSkipsLocalSystems) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("cs2cs")) << vantorel::testing::missingTool("cs2cs");
    TwxStore store;
    const String utm = CoordSys("EPSG:32633").toWkt();
    // An easting of 500000 lies on the central meridian of UTM zone 33, so the expected longitude
    // is 15 degrees. The height of 12 is there to show that z passes through unchanged.
    Twixie* projected = addKmlMarkup(store, "f", "utm", new TwxPoint(500000, 5000000, 12), utm);
    Twixie* local = addKmlMarkup(store, "f", "page", new TwxPoint(100, 200, 0), kLocalWkt);
    // Has to exist before the conversion starts, since it is to record the message about the
    // skipped markup.
    LogCapture log({"Twx.Conversion"});
    // Converts the store in place, unlike the export, which has to leave the markups as they were.
    converter_.reprojectToWgs84(nullptr, store);

    const std::vector<yanal::Point> expected = vantorel::testing::cs2cs("EPSG:32633", kWgs84Proj, {{500000, 5000000}});
    ASSERT_EQ(expected.size(), 1u);
    const TwxCoord point = coordsOf(*projected).at(0);
    // The tolerance is in degrees: 1e-9 is about a tenth of a millimetre on the ground.
    EXPECT_NEAR(point.x, expected[0].x, 1e-9);
    EXPECT_NEAR(point.y, expected[0].y, 1e-9);
    EXPECT_EQ(point.z, 12);
    // Coordinates and system have to change together. If the markup kept its UTM system, its
    // degrees would later be read as metres.
    EXPECT_TRUE(CoordSys(projected->getCoordSys().toSrsText()).isSame(CoordSys::wgs84()));
    EXPECT_TRUE(CoordSys(store.getCoordSys().toSrsText()).isSame(CoordSys::wgs84()));
    // Page coordinates are no degrees: the local markup stays and is logged.
    EXPECT_EQ(coordsOf(*local).at(0).x, 100);
    EXPECT_TRUE(CoordSys(local->getCoordSys().toSrsText()).isLocal());
    EXPECT_NE(log.all().find(local->getId().toText().toStdString()), std::string::npos) << log.all();
}

// Needs the writer's element builders (styleElement, geometryElement,
// writeElement).
TEST_F(TwxKmlConverterTest, ExportIsReadByGdalInLonLatAndLeavesTheStoreAlone) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("ogrinfo")) << vantorel::testing::missingTool("ogrinfo");
    ASSERT_TRUE(vantorel::testing::toolAvailable("cs2cs")) << vantorel::testing::missingTool("cs2cs");
    TwxStore store;
    const String utm = CoordSys("EPSG:32633").toWkt();
    Twixie* projected = addKmlMarkup(store, "one", "Projected", new TwxPoint(500000, 5000000, 0), utm);
    addKmlMarkup(store, "two", "Geographic", new TwxPoint(15.25, 45.5, 0));
    Twixie* local = addKmlMarkup(store, "two", "Page", new TwxPoint(100, 200, 0), kLocalWkt);
    // The first coordinate is valid and the second is far outside what the projection can convert.
    // One such coordinate must keep the whole line out of the file, rather than shorten it.
    auto* broken = new TwxPolyLine();
    appendCoord(broken->coordinates(), TwxCoord{500000, 5000000, 0});
    appendCoord(broken->coordinates(), TwxCoord{1e300, 5000000, 0});
    Twixie* unconvertible = addKmlMarkup(store, "two", "Broken", broken, utm);
    // Taken before the export, for the comparison at the end of the test.
    const std::vector<TwxCoord> before = coordsOf(*projected);

    LogCapture log({"Twx.Converter.Kml", "Twx.Conversion"});
    const std::string path = exportToFile(store);
    const std::string text = runCommand("cat " + shellQuoted(path)).output;
    // The markups are in collections "one" and "two", yet the export writes no folders.
    EXPECT_EQ(text.find("<Folder"), std::string::npos) << text;
    // Each written placemark carries this snippet once, so 2 means that two of the four markups
    // were written.
    EXPECT_EQ(countOf(text, "<snippet>Exported by Vantorel Technologies</snippet>"), 2u) << text;
    for (const Twixie* skipped : {local, unconvertible})
        EXPECT_NE(log.all().find("The markup " + skipped->getId().toText().toStdString() + " is not written"),
                  std::string::npos)
            << log.all();

    const std::string listing = runCommand("ogrinfo -ro -al " + shellQuoted(path)).output;
    EXPECT_NE(listing.find("Feature Count: 2"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Name (String) = Projected"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Name (String) = Geographic"), std::string::npos) << listing;
    // Left open after the latitude because a height may follow. The order shows that longitude is
    // written first.
    EXPECT_NE(listing.find("POINT (15.25 45.5"), std::string::npos) << listing;
    const std::vector<yanal::Point> expected = vantorel::testing::cs2cs("EPSG:32633", kWgs84Proj, {{500000, 5000000}});
    ASSERT_EQ(expected.size(), 1u);
    // The sed pattern accepts POINT with or without a Z, and head keeps the first match. That is
    // the projected markup, whose collection was created first.
    const std::vector<yanal::Point> written =
        vantorel::testing::pointsOf(runCommand("ogrinfo -ro -al -geom=YES " + shellQuoted(path) +
                                               " | sed -n 's/.*POINT Z* *(\\([^)]*\\)).*/\\1/p' | head -1")
                                        .output,
                                    2);
    ASSERT_EQ(written.size(), 1u) << listing;
    // 1e-6 degrees is about a tenth of a metre; these values have been through the printed KML and
    // ogrinfo's listing, unlike those compared directly in the reprojection test.
    EXPECT_NEAR(written[0].x, expected[0].x, 1e-6);
    EXPECT_NEAR(written[0].y, expected[0].y, 1e-6);

    // The store's markups keep their system and coordinates.
    EXPECT_EQ(std::memcmp(coordsOf(*projected).data(), before.data(), sizeof(TwxCoord) * before.size()), 0);
    // Together with the byte comparison above this shows that the conversion to degrees took place
    // outside the store's own markup.
    EXPECT_TRUE(CoordSys(projected->getCoordSys().toSrsText()).isSame(CoordSys(utm)));
}

// Needs the writer's element builders.
TEST_F(TwxKmlConverterTest, OwnOutputImportsWithNewIdsAndItsSnippet) {
    TwxStore store;
    Twixie* original = addKmlMarkup(store, "f", "Well", new TwxPoint(1.5, 2.5, 0));
    const std::string path = exportToFile(store);
    // A second store, so that what is found in it can have come only from the file.
    TwxStore back;
    ASSERT_TRUE(importFile(path, back)) << message();
    const std::unique_ptr<TwixieCollection> all(back.getAllTwixies());
    ASSERT_EQ(all->count(), 1u);
    const Twixie& read = *all->itemAt(0);
    EXPECT_EQ(read.getName(), "Well");
    // The original was given no snippet, so this text comes from the export and is read back as
    // ordinary content.
    EXPECT_EQ(read.getSnippet(), "Exported by Vantorel Technologies");
    // The import gives the markup a new identity, so reading an exported file does not yield a
    // second markup with the original's id.
    EXPECT_NE(read.getId().toText(), original->getId().toText());
    EXPECT_DOUBLE_EQ(coordsOf(read).at(0).x, 1.5);
}

} // namespace
