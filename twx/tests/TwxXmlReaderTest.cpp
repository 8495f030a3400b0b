/*
 * Tests that import TWX documents through TwxXmlConverter and then inspect the store they leave
 * behind. Most of them hand a document text to the fixture, which writes it to a temporary file
 * and imports it; folders, markups, styles and coordinate systems are then looked up in the
 * TwxStore. The fixture keeps the options of its latest import, because the converter reports the
 * reason for a refusal there. Where a test imports twice into one store, the second import works
 * on what the first left, so the order of the steps matters. Format recognition and packages go in
 * through canImport and importResource instead.
 */
#include "twx/TwxXmlConverter.h"

#include "testsupport/TempFolder.h"
#include "twx/TwxArchive.h"
#include "twx/tests/TwxLogCapture.h"
#include "twx/tests/TwxStoreInspection.h"
#include "twx/tests/TwxZipFixture.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

using namespace vantorel::twx;
using vantorel::twx::testing::folderNamed;
using vantorel::twx::testing::LogCapture;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

namespace {

// Leaves twx and Document open and kTail closes both, so whatever stands between them is a direct
// child of Document. Both are plain pointers: one side of a + must be a std::string before they
// can be joined.
const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<twx version=\"1.2\"><Document>";
const char* const kTail = "</Document></twx>";

// Gathers the log lines written while it lives.
class TwxXmlReaderTest : public ::testing::Test {
protected:
    // Writes the document to a file and imports it into store.
    bool importText(const std::string& document, TwxStore& store, const std::string& name = "doc.twx") {
        // New options for each import, so a message from an earlier import cannot be taken for
        // this one's. They stay in the fixture because message() reads them after the import has
        // returned.
        options_ = std::make_unique<TwxImporter::Opts>(Path(String(folder_.write(name, document).c_str())));
        return converter_.importStore(*options_, store);
    }
    // The tail is added even when the body is broken on purpose; a document that must end early
    // has to go through importText.
    bool importBody(const std::string& body, TwxStore& store) { return importText(kHead + body + kTail, store); }
    // Valid only once options_ is set, by importText or by the test itself; it is null at the
    // start of each test. Tests that build local options read options.message directly.
    std::string message() const { return options_->message.c_str(); }

    // Uses EXPECT because the ASSERT macros need a function that returns void. A wrong count is
    // therefore reported but does not stop the function, so callers need a store with at least one
    // folder.
    static const TwixieCollection& onlyFolder(TwxStore& store) {
        EXPECT_EQ(store.provider().collections().count(), 1u);
        return *store.provider().collections().itemAt(0);
    }
    // Every coordinate is followed by a space, the last one too, so expected texts end in a space:
    // a point 1.5,2.5 gives "1.500000,2.500000 ". A geometry without coordinates gives an empty
    // text.
    static std::string coordsText(const TwxGeometry& geometry) {
        std::string text;
        for (const TwxCoord* coord : geometry.coordinates())
            text += std::string(formatCoordText(*coord).c_str()) + " ";
        return text;
    }

    TempFolder folder_{"twx-reader"};
    // Shared by all imports of one test, including those that follow a refused one, so state left
    // over from a failed import would show up in the next. Each test gets its own, since gtest
    // builds a new fixture per test.
    TwxXmlConverter converter_;
    std::unique_ptr<TwxImporter::Opts> options_;
};

// Each case first fills a store from a good document, notes its state, imports a bad document into
// it and compares. The last two cases break only after a folder and a markup have begun, so there
// is content that must not reach the store.
TEST_F(TwxXmlReaderTest, refusedDocumentsSayWhyAndLeaveTheStoreAsItWas) {
    struct Case {
        const char* what;
        std::string document;
        // Null where the document is not well formed: then only the common start of the message is
        // checked, not the wording of the parse error.
        const char* messageEnd;
    };
    const Case cases[] = {
        {"kml root", "<kml><Document></Document></kml>", "Problem loading TWX document."},
        {"no Document", "<twx version=\"1.2\"><Folder/></twx>", "Problem loading TWX document."},
        {"cut off in a folder",
         std::string(kHead) + "<Folder><name>f</name><Placemark id=\"a\"><name>x</name></Placemark>",
         nullptr},
        {"broken tag", std::string(kHead) + "<Folder><name>f</name><Placemark id=\"a\"><name>x</nam></Placemark>" +
                           "</Folder>" + kTail,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwxStore store;
        ASSERT_TRUE(importBody("<Folder><name>kept</name><Placemark id=\"k\"><name>old</name></Placemark></Folder>",
                               store));
        // Taken after the good import and before the bad one. The two use different file names,
        // doc.twx and bad.twx, so a source path set by the refused import would differ from this
        // one.
        const String sourcePath = store.getSourcePath();
        const String timestamp = store.getTimestamp();
        const uint32_t revisions = store.revisions().count();

        EXPECT_FALSE(importText(c.document, store, "bad.twx"));
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix: 0 if it is there, npos otherwise.
        EXPECT_EQ(message().rfind("The application failed to load: ", 0), 0u) << message();
        if (c.messageEnd) {
            EXPECT_EQ(message().substr(message().size() - strlen(c.messageEnd)), c.messageEnd) << message();
        }
        EXPECT_EQ(store.provider().collections().count(), 1u);
        EXPECT_EQ(onlyFolder(store).count(), 1u);
        EXPECT_EQ(onlyFolder(store).itemAt(0)->getName(), "old");
        EXPECT_EQ(store.getSourcePath(), sourcePath);
        EXPECT_EQ(store.getTimestamp(), timestamp);
        EXPECT_EQ(store.revisions().count(), revisions);
        EXPECT_EQ(formatVersion(store.version()), "1.2");
    }
}

// A store as made is read into directly; a refused document makes it blank
// again, with its archive, version and coordinate systems as they were.
TEST_F(TwxXmlReaderTest, aRefusedDocumentLeavesABlankStoreBlank) {
    TwxStore store;
    // A version that neither the document (1.2) nor the default for documents without one (1.1)
    // would give, so the check after the import can tell a restored version from one that was
    // read. Setting it must not stop the store from counting as blank.
    store.setVersion(store_versions::v1_0());
    ASSERT_TRUE(store.isBlank());
    // The address is kept, not the content: the store must come out with the very same archive
    // object, not an equal one.
    TwxArchive* archive = &store.archive();
    const uint32_t systems = store.coordSystems().count();
    // A coordinate system, a style, extended data and a complete markup all come before the
    // mismatched end tag, so something of each kind has been met by the time the document is
    // refused.
    EXPECT_FALSE(importBody("<CoordSys id=\"utm\" type=\"epsg\">32632</CoordSys>"
                            "<Style id=\"line\"><LineStyle><width>3</width></LineStyle></Style>"
                            "<ExtendedData><Data name=\"note\"><value>kept?</value></Data></ExtendedData>"
                            "<Folder><name>f</name><Placemark id=\"a\"/><Placemark id=\"b\"><name>x</nam>"
                            "</Placemark></Folder>",
                            store));
    EXPECT_TRUE(store.isBlank());
    EXPECT_EQ(&store.archive(), archive);
    EXPECT_EQ(store.coordSystems().count(), systems);
    // This entry stands well before the error in the document, so finding it here would mean that
    // part of a refused document had stayed.
    EXPECT_EQ(store.findCoordSysById("utm"), nullptr);
    EXPECT_TRUE(store.getTimestamp().isEmpty());
    EXPECT_TRUE(store.getSourcePath().isEmpty());
    EXPECT_EQ(formatVersion(store.version()), "1.0");

    // The same store then reads a good document whole.
    ASSERT_TRUE(importBody("<Folder><name>f</name><Placemark id=\"a\"/></Folder>", store)) << message();
    EXPECT_FALSE(store.isBlank());
    EXPECT_EQ(onlyFolder(store).count(), 1u);
}

TEST_F(TwxXmlReaderTest, aMissingFileIsNamed) {
    TwxStore store;
    // Built by hand because importText would create the file. They go into options_ all the same,
    // so that message() can be used below.
    options_ = std::make_unique<TwxImporter::Opts>(Path(String(folder_.pathOf("absent.twx").c_str())));
    EXPECT_FALSE(converter_.importStore(*options_, store));
    EXPECT_EQ(message(), "The application failed to load: The application cannot find file: " +
                             folder_.pathOf("absent.twx"));
}

TEST_F(TwxXmlReaderTest, foldersAreFoundByNameAndKeepTheFirstMarkupOfAnId) {
    TwxStore store;
    ASSERT_TRUE(importBody("<Folder><name>A</name><Placemark id=\"one\"><name>first</name></Placemark>"
                           "<Placemark id=\"one\"><name>second</name></Placemark></Folder>"
                           "<Folder/>"
                           "<Folder><name>A</name><Placemark id=\"two\"/></Folder>"
                           "<Folder><Placemark id=\"three\"/><name>late</name></Folder>"
                           "<Placemark id=\"four\"/>",
                           store))
        << message();
    // Four Folder elements give two folders. The second A is merged into the first, the empty
    // Folder adds nothing, and the one whose markup comes before its name gets a folder with a
    // generated name.
    ASSERT_EQ(store.provider().collections().count(), 2u);
    TwixieCollection* a = folderNamed(store, "A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->count(), 3u); // one (first), two, and four from under Document
    EXPECT_EQ(a->itemAt(0)->getName(), "first");
    EXPECT_EQ(a->itemAt(1)->getId().toText(), "two");
    EXPECT_EQ(a->itemAt(2)->getId().toText(), "four");
    // The name follows the first markup of its folder, which is too late: the folder has already
    // been given a generated name. The order of elements inside a Folder therefore matters.
    EXPECT_EQ(folderNamed(store, "late"), nullptr);
    const TwixieCollection* generated = store.provider().collections().itemAt(1);
    EXPECT_TRUE(generated->name.startsWith(TwxUuid::kPrefix)) << generated->name.c_str();
    EXPECT_EQ(generated->itemAt(0)->getId().toText(), "three");

    // Read again into the same store: nothing is added twice.
    ASSERT_TRUE(importBody("<Folder><name>A</name><Placemark id=\"one\"><name>again</name></Placemark></Folder>",
                           store));
    // The count stays at three because the id "one" is already in A. The markup held wins over the
    // one read, so its name remains "first" and does not become "again".
    EXPECT_EQ(folderNamed(store, "A")->count(), 3u);
    EXPECT_EQ(folderNamed(store, "A")->itemAt(0)->getName(), "first");
}

// The counterpart of markup "four" in the test above, which went to the first folder: here there
// is none, so one is made with a generated name.
TEST_F(TwxXmlReaderTest, aPlacemarkUnderDocumentWithoutFoldersGetsANewFolder) {
    TwxStore store;
    ASSERT_TRUE(importBody("<Placemark id=\"p\"/>", store)) << message();
    const TwixieCollection& folder = onlyFolder(store);
    EXPECT_TRUE(folder.name.startsWith(TwxUuid::kPrefix));
    EXPECT_EQ(folder.count(), 1u);
}

TEST_F(TwxXmlReaderTest, geometryAndCoordinates) {
    struct Case {
        const char* geometry;
        int32_t kind;
        const char* coordinates;
    };
    // A point keeps its first coordinate and drops the rest. A line keeps them all, with spaces,
    // tabs and line breaks as separators. An open ring is closed by repeating its first
    // coordinate, so three become four. In the last case the ring ends at 0.0000001,0, which is
    // close enough to 0,0 to count as closed: four stay four, where a fifth would appear if the
    // ends were compared exactly.
    const Case cases[] = {
        {"<Point><coordinates>1.5,2.5 3,4,5 6,7</coordinates></Point>", TwxGeometry::kPoint, "1.500000,2.500000 "},
        {"<Point><coordinates>1,2,12.5</coordinates></Point>", TwxGeometry::kPoint, "1.000000,2.000000,12.500000 "},
        {"<LineString><coordinates>\n  1,2\n\t3,4  \n 5,6\n</coordinates></LineString>", TwxGeometry::kPolyLine,
         "1.000000,2.000000 3.000000,4.000000 5.000000,6.000000 "},
        {"<Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 1,0 1,1</coordinates></LinearRing>"
         "</outerBoundaryIs></Polygon>",
         TwxGeometry::kPolygon, "0.000000,0.000000 1.000000,0.000000 1.000000,1.000000 0.000000,0.000000 "},
        {"<Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 1,0 1,1 0.0000001,0</coordinates></LinearRing>"
         "</outerBoundaryIs></Polygon>",
         TwxGeometry::kPolygon, "0.000000,0.000000 1.000000,0.000000 1.000000,1.000000 0.000000,0.000000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        TwxStore store;
        ASSERT_TRUE(importBody(std::string("<Folder><name>f</name><Placemark id=\"g\">") + c.geometry +
                                   "</Placemark></Folder>",
                               store))
            << message();
        const TwxGeometry* geometry = onlyFolder(store).itemAt(0)->geometry();
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->kind(), c.kind);
        EXPECT_EQ(coordsText(*geometry), c.coordinates);
    }
}

TEST_F(TwxXmlReaderTest, unreadGeometryLeavesTheMarkupWithoutOneAndWarns) {
    TwxStore store;
    // Must exist before the import, since it gathers only the lines written during its lifetime.
    LogCapture log({"Twx.Converter.Xml"});
    ASSERT_TRUE(importBody("<Folder><name>f</name><Placemark id=\"m\"><Model/></Placemark>"
                           "<Placemark id=\"n\"><Curve/></Placemark></Folder>",
                           store));
    EXPECT_EQ(onlyFolder(store).itemAt(0)->geometry(), nullptr);
    EXPECT_NE(log.all().find("Unsupported geometry: Model"), std::string::npos) << log.all();
    // The element Curve is not reported by its own name but as Unknown, unlike Model. Neither
    // makes the import fail; the markup is kept with a null geometry.
    EXPECT_NE(log.all().find("Unsupported geometry: Unknown"), std::string::npos) << log.all();
}

TEST_F(TwxXmlReaderTest, textsKeepTheirLineBreaksAndIllFormedBytesBecomeReplacementCharacters) {
    TwxStore store;
    // The byte E2 opens a three-byte UTF-8 sequence, but 28 is a plain "(" and cannot continue it.
    // Only E2 is replaced, by EF BF BD (U+FFFD), and the bracket survives. The well-formed C3 A9
    // passes unchanged.
    ASSERT_TRUE(importBody("<Folder><name>f</name><Placemark id=\"t\"><name>caf\xC3\xA9 \xE2\x28 end</name>"
                           "<Snippet> lead and trail </Snippet>"
                           "<description>line one\n  line two\r\nline three</description>"
                           "<tags><tag>a b</tag><other>c</other></tags></Placemark></Folder>",
                           store))
        << message();
    const Twixie& twixie = *onlyFolder(store).itemAt(0);
    EXPECT_EQ(twixie.getName(), "caf\xC3\xA9 \xEF\xBF\xBD( end");
    // White space at both ends belongs to the text and is not trimmed.
    EXPECT_EQ(twixie.getSnippet(), " lead and trail ");
    // CR LF arrives as a single LF, while the indentation of the second line stays.
    EXPECT_EQ(twixie.getDescription(), "line one\n  line two\nline three");
    ASSERT_EQ(twixie.tags().count(), 2u);
    EXPECT_EQ(*twixie.tags().itemAt(0), "a b");
    // A child of tags counts as a tag even when its element is called "other".
    EXPECT_EQ(*twixie.tags().itemAt(1), "c");
}

TEST_F(TwxXmlReaderTest, stylesAndReferencesToThem) {
    TwxStore store;
    ASSERT_TRUE(importBody(
        "<Style id=\"line\"><LineStyle><color>ff0000ff</color><width>3</width></LineStyle></Style>"
        "<Style id=\"area\"><LineStyle><width>0x2</width></LineStyle><PolyStyle><color>80ff0000</color>"
        "<fill>0</fill><outline>1</outline></PolyStyle></Style>"
        "<Style id=\"icon\"><IconStyle><Icon><href>Icon/pin.png</href></Icon><scale>2.5</scale>"
        "<hotSpot x=\"0.5\" y=\"1\" xunits=\"fraction\" yunits=\"pixels\"/>"
        "<mask><color>ff00ff00</color><color>ffff0000</color></mask></IconStyle></Style>"
        "<Style id=\"ref\"><styleUrl>#line</styleUrl></Style>"
        "<Style><LineStyle/></Style>"
        "<Folder><name>f</name><Placemark id=\"s\"><styleUrl>#area</styleUrl></Placemark>"
        "<Placemark id=\"u\"><Style href=\"#icon\"/></Placemark></Folder>",
        store))
        << message();
    // Five Style elements give three styles: the one that holds just a styleUrl and the one
    // without an id are not added to the store.
    ASSERT_EQ(store.styles().count(), 3u);
    // The cast gives null both when the id is not found and when it names a style of another
    // class, so the ASSERT after it covers both.
    const auto* line = dynamic_cast<const TwxLineStyle*>(store.getStyle(TwxRef(String("#line"))));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getKind(), TwxLineStyle::kKind);
    EXPECT_EQ(line->width, 3);
    EXPECT_EQ(formatKmlColor(line->color), "ff0000ff");
    const auto* area = dynamic_cast<const TwxPolygonStyle*>(store.getStyle(TwxRef(String("#area"))));
    ASSERT_NE(area, nullptr);
    // The width comes from the LineStyle beside the PolyStyle: the two together make one polygon
    // style. The number is written 0x2, so hexadecimal is accepted.
    EXPECT_EQ(area->width, 2);
    EXPECT_FALSE(area->fill);
    EXPECT_TRUE(area->outline);
    EXPECT_EQ(formatKmlColor(area->fillColor), "80ff0000");
    const auto* icon = dynamic_cast<const TwxIconStyle*>(store.getStyle(TwxRef(String("#icon"))));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->href, "Icon/pin.png");
    EXPECT_DOUBLE_EQ(icon->scale, 2.5);
    EXPECT_DOUBLE_EQ(icon->hotSpotX, 0.5);
    EXPECT_EQ(icon->xUnits, "fraction");
    ASSERT_NE(icon->maskColor(), nullptr);
    ASSERT_NE(icon->iconColor(), nullptr);
    // The order inside mask decides the meaning: the first color is the mask color, the second the
    // icon color.
    EXPECT_EQ(formatKmlColor(*icon->maskColor()), "ff00ff00");
    EXPECT_EQ(formatKmlColor(*icon->iconColor()), "ffff0000");

    const TwixieCollection& folder = onlyFolder(store);
    // Compares pointers: a markup must lead to the style object the store itself holds, not to a
    // copy. One refers to it by styleUrl, the other by the href of a Style element.
    EXPECT_EQ(folder.itemAt(0)->getStyle(), area);
    EXPECT_EQ(folder.itemAt(1)->getStyle(), icon);
}

TEST_F(TwxXmlReaderTest, coordinateSystemEntriesAndReferences) {
    TwxStore store;
    // Later checks compare with this count rather than with zero, so entries a new store may
    // already hold do not matter.
    const uint32_t before = store.coordSystems().count();
    ASSERT_TRUE(importBody("<CoordSys id=\"utm\" type=\"epsg\">32632</CoordSys>"
                           "<CoordSys id=\"geo\" type=\"wkt\">EPSG:4326</CoordSys>"
                           "<CoordSys id=\"utm\" type=\"epsg\">3857</CoordSys>"
                           "<CoordSys href=\"#geo\"/>"
                           "<Folder><name>f</name><Placemark id=\"c\"><CoordSys href=\"#utm\"/></Placemark></Folder>",
                           store))
        << message();
    // Four entries add two: the second "utm" repeats an id, and the element with an href is a
    // reference, not a definition.
    EXPECT_EQ(store.coordSystems().count(), before + 2);
    const TwxCoordSys* utm = store.findCoordSysById("utm");
    ASSERT_NE(utm, nullptr);
    EXPECT_EQ(utm->type, TwxCoordSys::kEpsg);
    // The first definition of an id stands; 3857 from the repeated entry must not replace it.
    EXPECT_EQ(utm->code, "32632");
    EXPECT_EQ(store.findCoordSysById("geo")->type, TwxCoordSys::kDefinition);
    EXPECT_EQ(onlyFolder(store).itemAt(0)->getCoordSys().code, "32632");
}

TEST_F(TwxXmlReaderTest, viewsAndTheirFrames) {
    TwxStore store;
    ASSERT_TRUE(importBody("<Folder><name>f</name><views initial=\"main\">"
                           "<view name=\"main\"><frames><frame frameId=\"mf\"/>"
                           "<frame doc=\"d1\" page=\"3\" mapframe=\"2\"/><frame doc=\"d2\" page=\"010\" frame=\"0x4\"/>"
                           "</frames><filter>kind = 'note'</filter></view><view/><view/></views></Folder>",
                           store))
        << message();
    const TwixieCollection& folder = onlyFolder(store);
    EXPECT_EQ(folder.initialView, "main");
    ASSERT_EQ(folder.views().count(), 3u);
    const TwxView& main = *folder.views().itemAt(0);
    EXPECT_EQ(main.filter, "kind = 'note'");
    ASSERT_EQ(main.frames().count(), 3u);
    EXPECT_EQ(main.frames().itemAt(0)->frameId.toText(), "mf");
    EXPECT_EQ(main.frames().itemAt(1)->docId.toText(), "d1");
    EXPECT_EQ(main.frames().itemAt(1)->page, 3);
    // The attributes mapframe and frame both fill this index: the second frame uses mapframe="2",
    // the third frame="0x4".
    EXPECT_EQ(main.frames().itemAt(1)->mapframeIndex, 2);
    EXPECT_EQ(main.frames().itemAt(2)->page, 8); // a leading 0 is octal
    EXPECT_EQ(main.frames().itemAt(2)->mapframeIndex, 4);
    // Views without a name get one with a number: the third view, at index 2, becomes "view2".
    EXPECT_EQ(folder.views().itemAt(2)->name, "view2");
}

TEST_F(TwxXmlReaderTest, theStoreTimeStampComesFromTheFile) {
    // Written directly rather than through importText, because the file's time must be set after
    // the writing and before the import.
    const std::string path = folder_.write("dated.twx", std::string(kHead) + "<Placemark id=\"p\"/>" + kTail);
    struct utimbuf times {};
    times.actime = times.modtime = 1700000000; // 2023-11-14T22:13:20Z
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    TwxStore store;
    TwxImporter::Opts options{Path(String(path.c_str()))};
    ASSERT_TRUE(converter_.importStore(options, store)) << options.message.c_str();
    EXPECT_FALSE(store.getTimestamp().isEmpty());
    // All revisions are searched, so the one with the file's time may stand anywhere among them.
    // It is compared as UTC text in ISO form, so the local time zone must not shift it.
    bool found = false;
    for (const TwxRevision* revision : store.revisions())
        found = found || revision->timestamp == "2023-11-14T22:13:20Z";
    EXPECT_TRUE(found);
    // The markup without a time stamp of its own takes the store's.
    EXPECT_EQ(onlyFolder(store).itemAt(0)->getTimestamp(), store.getTimestamp());
}

TEST_F(TwxXmlReaderTest, recognisesTheFormatFromTheFirstElement) {
    struct Case {
        std::string document;
        // The format the caller already claims. Empty leaves the decision to the content; "TWX" is
        // accepted without it, as the case with text that is not XML shows.
        const char* formatName;
        bool taken;
    };
    const Case cases[] = {
        {std::string(kHead) + kTail, "", true},
        {"<!-- a comment first --><twx/>", "", true},
        {"<kml><Document/></kml>", "", false},
        {"not xml at all", "", false},
        {"not xml at all", "TWX", true},
        // Only the start is read: a broken end does not matter.
        {"<twx><Document><broken", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        TwxImporter::Opts options{Path(String(folder_.write("probe.twx", c.document).c_str())), String(c.formatName)};
        EXPECT_EQ(converter_.canImport(options), c.taken);
        // canImport also answers through the options: an accepted document leaves the name "TWX"
        // there, a refused one must not.
        EXPECT_EQ(options.formatName == "TWX", c.taken);
    }
}

TEST_F(TwxXmlReaderTest, aDocumentWithoutVersionReadsAsVersionOneOne) {
    TwxStore store;
    ASSERT_TRUE(importText("<twx><Document></Document></twx>", store)) << message();
    EXPECT_EQ(formatVersion(store.version()), "1.1");
    // Read into the same store, so this also shows that a later document's version replaces the
    // one before it.
    ASSERT_TRUE(importText("<twx version=\"1.0\"><Document/></twx>", store)) << message();
    EXPECT_EQ(formatVersion(store.version()), "1.0");
}

} // namespace

namespace {

// A store document of version 1.0 read from inside its package: the
// package's resources get the content types and folders of their kinds,
// and the folder a view of the package's PDF document.
TEST_F(TwxXmlReaderTest, oldPackagesAreRepairedAndFoldersSeeTheirDocument) {
    const std::string package = folder_.pathOf("old.twz");
    // The lines are Python code run with an open zip file z, so they need their four-space
    // indentation. The comment set on map.pdf carries the document's id: the part before the @
    // comes back as the docId of the frame checked at the end.
    vantorel::twx::testing::makeZip(package, "    z.writestr('store.twx', b'<twx/>')\n"
                              "    z.writestr('RovUder_1.txt', b'a note')\n"
                              "    z.writestr('form.xml', b'<xfa:data/>')\n"
                              "    z.writestr('map.pdf', b'%PDF-1.4')\n"
                              "    z.getinfo('map.pdf').comment = b'TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF@'\n"
                              "    z.writestr('Photo/Quillon_2.jpg', b'jpg')\n");
    TwxStore store;
    // The archive must be in place before the import, because the resources to repair are found
    // there. The document text comes from a resource of its own; the store.twx inside the package
    // is just a stub.
    store.setArchive(new ZipTwxArchive(String(package.c_str())));
    TwxResource document(String("<twx version=\"1.0\"><Document><Folder><name>f</name><Placemark id=\"p\"/>"
                                "</Folder></Document></twx>"),
                         String("store.twx"));
    ASSERT_TRUE(converter_.importResource(document, store));

    struct Expected {
        const char* name;
        const char* contentType;
    };
    // The resources are looked up under their new names: the note and the form move from the top
    // level into Note and Forms, while the PDF and the photo, which already has a folder, keep
    // their places.
    const Expected expected[] = {{"Note/RovUder_1.txt", "RovUder"},
                                 {"Forms/form.xml", "Ordavel"},
                                 {"map.pdf", "pdf"},
                                 {"Photo/Quillon_2.jpg", "Quillon"}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(store.hasResource(TwxRef(String(e.name), String())));
        EXPECT_EQ(store.getResource(TwxRef(String(e.name), String()))->contentType(), e.contentType);
    }
    const TwixieCollection& folder = onlyFolder(store);
    // The document holds no views at all, so this one was made for the PDF in the package, and it
    // also becomes the folder's initial view.
    ASSERT_EQ(folder.views().count(), 1u);
    EXPECT_EQ(folder.initialView, "Default");
    EXPECT_EQ(folder.views().itemAt(0)->frames().itemAt(0)->docId.toText(),
              "TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF");
}

} // namespace

namespace {

// Reading a file gives the store that file's archive; the notes markups
// already held (owned by the archive they were handed to) stay readable.
TEST_F(TwxXmlReaderTest, attachmentsOfMarkupsAlreadyHeldSurviveTheNewArchive) {
    TwxStore store;
    ASSERT_TRUE(importBody("<Folder><name>f</name><Placemark id=\"p\"/></Folder>", store)) << message();
    // The reference is used across the second import, which adds a folder and leaves this markup
    // in place.
    Twixie& twixie = *onlyFolder(store).itemAt(0);
    TwxAttachment* note = twixie.addAttachmentForResource(new TwxResource(String("remember"), String("note.txt")));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(importBody("<Folder><name>g</name><Placemark id=\"q\"/></Folder>", store)) << message();
    // Asked for only after the second import, so the content has to be reached through the
    // attachment once the store has its new archive.
    const TwxResource* resource = note->getResource();
    ASSERT_NE(resource, nullptr);
    // Compared as a C string, so this relies on the data ending with a zero byte.
    EXPECT_STREQ(reinterpret_cast<const char*>(resource->data()), "remember");
}

} // namespace
