/*
 * Writes stores as XML, reads them back and compares the two, and also checks the written text,
 * the replaced files and the saved resources. Stores come from fixture documents or from
 * fillStore, which builds one in memory. A round trip exports to the test's temporary folder, lets
 * xmllint judge the file, imports it into a fresh store and hands both stores to expectSameStores.
 * The other tests export directly, because they look at the bytes, the folder contents or the
 * failure message rather than at equality.
 */
#include "twx/TwxXmlConverter.h"

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "toolkit/xml/XmlWriter.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxArchive.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxException.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/tests/TwxLogCapture.h"
#include "twx/tests/TwxStoreInspection.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

using namespace vantorel::twx;
using vantorel::testing::readFile;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

namespace {

// Turns text into a std::string so that EXPECT_EQ compares characters and prints both sides; two
// char pointers would be compared by address. The copy goes through c_str(), so it ends at the
// first NUL.
std::string writtenStr(const String& text) { return text.c_str(); }

// xmllint's verdict on the file: empty when it is well-formed XML.
std::string xmllintErrors(const std::string& path) {
    // Without xmllint the answer is whatever missingTool returns, so that function decides whether
    // the callers' comparison with "" fails.
    if (!vantorel::testing::toolAvailable("xmllint"))
        return vantorel::testing::missingTool("xmllint");
    // The redirection puts xmllint's complaints, which go to stderr, into the captured output, and
    // so into the message of the failed expectation.
    const auto result = vantorel::testing::runCommand("xmllint --noout " + vantorel::testing::shellQuoted(path) +
                                                      " 2>&1");
    return result.ok() ? std::string() : "xmllint: " + result.output;
}

std::string xmlFixturePath(const char* name) { return std::string(VANTOREL_TEST_DATA_DIR) + "/xml/" + name; }

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The file names in a folder, "." and ".." aside.
std::string folderListing(const std::string& folder) {
    // Names come in readdir order, each followed by a space, so a folder holding one file gives
    // "kept.twx ". A folder that cannot be opened gives an empty string, just like an empty
    // folder.
    std::string names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names += std::string(entry->d_name) + " ";
        }
        closedir(dir);
    }
    return names;
}

// Views and frames are compared by position, so their order counts as well. The counts are
// asserted before each loop because the loop indexes both lists; a mismatch leaves this function,
// but the caller goes on.
void expectSameViews(const TwixieCollection& a, const TwixieCollection& b) {
    EXPECT_EQ(writtenStr(a.initialView), writtenStr(b.initialView));
    ASSERT_EQ(a.views().count(), b.views().count());
    for (uint32_t v = 0; v < a.views().count(); ++v) {
        const TwxView& va = *a.views().itemAt(v);
        const TwxView& vb = *b.views().itemAt(v);
        EXPECT_EQ(writtenStr(va.name), writtenStr(vb.name));
        EXPECT_EQ(writtenStr(va.filter), writtenStr(vb.filter));
        ASSERT_EQ(va.frames().count(), vb.frames().count());
        for (uint32_t f = 0; f < va.frames().count(); ++f) {
            const TwxViewFrame& fa = *va.frames().itemAt(f);
            const TwxViewFrame& fb = *vb.frames().itemAt(f);
            EXPECT_TRUE(fa.frameId.equals(fb.frameId));
            // The document id has to match just for frames whose frame id is nil. Where a frame id
            // is set, a differing docId is accepted.
            EXPECT_TRUE(fa.docId.equals(fb.docId) || !fa.frameId.equals(TwxUuid::nil()));
            EXPECT_EQ(fa.page, fb.page);
            EXPECT_EQ(fa.mapframeIndex, fb.mapframeIndex);
        }
    }
}

// The written and read-back stores hold the same things.
void expectSameStores(const TwxStore& a, const TwxStore& b) {
    // Each entry of the first store is looked up by id in the second. Where only this direction is
    // checked, as for styles and coordinate systems, extra entries in the second store go
    // unnoticed; the schemas are counted as well, so there an extra one fails.
    a.schemas().forEach([&](const String& id, const TwxSchema* schema) {
        SCOPED_TRACE("schema " + writtenStr(id));
        const TwxSchema* read = b.schemas().find(id);
        // Inside a forEach lambda a failed ASSERT returns from the lambda alone, so the remaining
        // schemas are still compared, each under its own trace.
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(schema->equals(*read));
    });
    EXPECT_EQ(a.schemas().count(), b.schemas().count());
    a.styles().forEach([&](const String& id, const TwxStyle* style) {
        SCOPED_TRACE("style " + writtenStr(id));
        const TwxStyle* read = b.styles().find(id);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(stylesEqual(style, read));
    });
    a.coordSystems().forEach([&](const String& id, const TwxCoordSys* coordSys) {
        // Systems without a code are not expected in the second store, which is also why no counts
        // are compared here.
        if (coordSys->code.isEmpty())
            return;
        SCOPED_TRACE("coordinate system " + writtenStr(id));
        const TwxCoordSys* read = b.findCoordSysById(id);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(coordSys->equals(*read));
        EXPECT_EQ(coordSys->type, read->type);
    });
    EXPECT_EQ(writtenStr(a.getDescription()), writtenStr(b.getDescription()));
    EXPECT_EQ(writtenStr(a.getTimestamp()), writtenStr(b.getTimestamp()));
    EXPECT_EQ(a.attachments().count(), b.attachments().count());
    EXPECT_EQ(a.links().count(), b.links().count());
    EXPECT_TRUE(a.getCoordSys().equals(b.getCoordSys()));

    // Counts the folders that have markups, views or attachments. Folders with none of these are
    // not expected to come back.
    uint32_t written = 0;
    for (const TwixieCollection* folder : a.provider().collections()) {
        if (folder->count() == 0 && folder->views().count() == 0 && folder->attachments().count() == 0)
            continue;
        ++written;
        SCOPED_TRACE("folder " + writtenStr(folder->name));
        const TwixieCollection* read = vantorel::twx::testing::folderNamed(b, folder->name.c_str());
        ASSERT_NE(read, nullptr);
        expectSameViews(*folder, *read);
        EXPECT_EQ(folder->attachments().count(), read->attachments().count());
        // The loop below reads both folders at the same index, so the sizes must agree first.
        // Markups are paired by position, which makes a changed order a failure.
        ASSERT_EQ(folder->count(), read->count());
        for (uint32_t i = 0; i < folder->count(); ++i) {
            const Twixie& ta = *folder->itemAt(i);
            const Twixie& tb = *read->itemAt(i);
            SCOPED_TRACE("markup " + writtenStr(ta.getName()));
            EXPECT_TRUE(ta.equals(tb));
            // The default style is no entry of the table: each store makes its own.
            if (a.styles().find(ta.getStyle()->getId())) {
                EXPECT_EQ(writtenStr(ta.getStyle()->getId()), writtenStr(tb.getStyle()->getId()));
            }
            EXPECT_EQ(ta.revisions().count(), tb.revisions().count());
            EXPECT_EQ(ta.attachments().count(), tb.attachments().count());
        }
    }
    // Catches what the loop cannot see: a folder that exists in the second store alone, or an
    // empty folder that was written after all.
    EXPECT_EQ(written, b.provider().collections().count());
}

// A converter whose document breaks off halfway, as a full disk would.
class FailingConverter : public TwxXmlConverter {
public:
    // Replaces the whole document with a start tag and an exception. exportStore has to turn that
    // exception into a false result and a message.
    bool writeDocument(TwxStore& store, vantorel::toolkit::XmlWriter& writer) override {
        writer.startDocument("1.0", "UTF-8", String());
        writer.startElement("twx");
        // Pushes the opened element out before the throw, so the failure strikes after output has
        // begun and not before the first byte.
        writer.flush();
        throw TwxException("disk full");
    }
};

// Holds the converter and the temporary folder the tests share. GoogleTest builds a new fixture
// object for each test, so neither carries anything over from one test to the next.
class TwxXmlWriterTest : public ::testing::Test {
protected:
    // A failed reading is reported here with the converter's message, and the result is returned
    // as well so that callers can ASSERT on it and stop.
    bool importFile(const std::string& path, TwxStore& store) {
        TwxImporter::Opts options{Path(String(path.c_str()))};
        const bool read = converter_.importStore(options, store);
        EXPECT_TRUE(read) << options.message.c_str();
        return read;
    }
    // Expects success, so a test of a failing export has to call exportStore itself. Resources
    // stay out unless asked for.
    void exportTo(TwxStore& store, const std::string& target, bool includeResources = false) {
        TwxExporter::Opts options = TwxExporter::Opts::forTarget("twx", String(target.c_str()), Path());
        options.includeResources = includeResources;
        EXPECT_TRUE(converter_.exportStore(options, store));
    }
    // Written, checked by xmllint and read back into the fresh store.
    void writeAndRead(TwxStore& store, TwxStore& readBack, const std::string& target, bool includeResources) {
        exportTo(store, target, includeResources);
        EXPECT_EQ(xmllintErrors(target), "");
        // A failed ASSERT leaves only this method. roundTrip still compares the stores afterwards,
        // so an unreadable document shows up as missing contents too.
        ASSERT_TRUE(importFile(target, readBack));
    }
    void roundTrip(TwxStore& store, bool includeResources = false) {
        TwxStore readBack;
        // The path is the same on each call, so a second round trip within one test replaces the
        // earlier file. The "out" folder is not made here; the export has to create it.
        writeAndRead(store, readBack, folder_.pathOf("out/written.twx"), includeResources);
        expectSameStores(store, readBack);
    }

    TempFolder folder_{"twx-writer"};
    TwxXmlConverter converter_;
};

// A store with every kind of thing the format carries.
void fillStore(TwxStore& store) {
    // The ids and field names chosen here are the ones the markups further down use: "status" in
    // "#inspection", and "broken" in its group.
    auto* schema = new TwxSchema(String("#inspection"));
    schema->name = "Inspection";
    schema->displayOrder = 3;
    schema->store = &store;
    schema->addField(new TwxSchemaField("open,closed", "status", "Status", TwxSchemaField::kString,
                                        TwxSchemaField::kComboBox, false, false, true, 1, String()));
    schema->addField(new TwxSchemaField(TwxSchemaField::kInt, "count"));
    auto* group = new TwxSchema(String("#damage"));
    group->name = "Damage";
    group->store = &store;
    group->addField(new TwxSchemaField(String(), "broken", "Broken", TwxSchemaField::kBool,
                                       TwxSchemaField::kCheckBox, true, false, false, 0, String()));
    schema->setGroup(group);
    ASSERT_TRUE(store.insertSchema(schema));

    TwxLineStyle line;
    line.width = 3;
    TwxPolygonStyle polygon;
    polygon.fill = false;
    polygon.fillColor = TwxColor(127, 0, 0, 255);
    TwxIconStyle icon("Icon/flag.png", "TWXUUID-50000000-0000-4000-8000-000000000003");
    icon.scale = 1.5;
    icon.heading = 90;
    // The two hot spot units differ on purpose: x is switched to fractions while y keeps its
    // default, and the shape test expects xunits="fraction" beside yunits="pixels".
    icon.hotSpotX = 0.5;
    icon.hotSpotY = 1;
    icon.xUnits = kFractionUnits;
    // The written text keeps the first of the four values in front and reverses the other three:
    // (255, 255, 0, 0) is expected as ff0000ff and (255, 0, 255, 0) as ff00ff00.
    icon.setMaskColor(TwxColor(255, 255, 0, 0));
    icon.setColor(TwxColor(255, 0, 255, 0));
    TwxIconStyle plainIcon("Icon/plain.png", "TWXUUID-50000000-0000-4000-8000-000000000004");
    // Mask and color are equal here, the case in which the shape test expects a single color
    // element inside the mask instead of two.
    plainIcon.setMaskColor(TwxColor(255, 0, 0, 255));
    plainIcon.setColor(TwxColor(255, 0, 0, 255));
    const TwxStyle* lineStyle = store.addStyle(line);
    const TwxStyle* polygonStyle = store.addStyle(polygon);
    const TwxStyle* iconStyle = store.addStyle(icon);
    // The result is dropped because no markup uses this style. It still has to be written, being
    // one of the four style elements the shape test counts.
    store.addStyle(plainIcon);

    // The markups get this system while the store's default is another one, so the document has to
    // carry both levels.
    const TwxCoordSys* utm = store.addCoordSys(TwxCoordSys(TwxCoordSys::kEpsg, "32632"));
    store.setDefaultCoordSys(TwxCoordSys(TwxCoordSys::kEpsg, "4326"));
    // The line break, "&" and "<" need care in XML: the last two would make the document
    // ill-formed if they were written unescaped.
    store.setDescription("Site survey\nsecond line & <more>");
    store.setTimestamp("2023-05-01T12:00:00Z");
    appendText(store.links(), "https://example.org/store");
    store.addProperty(TwxSchemaField(TwxSchemaField::kString, String("project")), "Harbour");

    // Five bytes hold "jpeg" and its NUL, but the size passed is 4, so the NUL is no part of the
    // resource and the saved file must read exactly "jpeg".
    TwxResource* photo = new TwxResource("Photo/gate.jpg", resource_kinds::kPhoto,
                                         reinterpret_cast<unsigned char*>(strcpy(new char[5], "jpeg")), 4);
    ASSERT_TRUE(store.addResource(photo));

    TwixieCollection& site = *store.provider().getOrCreateCollection("Site A");
    site.initialView = "Overview";
    auto view = std::make_unique<TwxView>("Overview");
    view->filter = "status=open";
    // One frame is described by page and index, the other by a frame id, so both ways of naming a
    // frame go through the writer.
    auto byIndex = std::make_unique<TwxViewFrame>();
    byIndex->page = 2;
    byIndex->mapframeIndex = 1;
    // release() ends the unique_ptr's ownership at the moment the raw pointer goes to the list, so
    // the pointer will not delete the frame as well.
    view->frames().append(byIndex.release());
    auto byId = std::make_unique<TwxViewFrame>();
    byId->frameId = TwxUuid();
    view->frames().append(byId.release());
    site.views().append(view.release());
    site.attachments().append(new TwxAttachment(TwxRef("Photo/gate.jpg", String()), nullptr));
    site.attachments().itemAt(0)->setResource(photo);
    site.attachments().itemAt(0)->name = "Gate";
    // Stays without contents. expectSameStores skips such a folder, and the shape test expects a
    // single Folder element.
    store.provider().getOrCreateCollection("Empty");

    struct Shape {
        const char* name;
        std::unique_ptr<TwxGeometry> geometry;
        const TwxStyle* style;
    };
    auto lineGeometry = std::make_unique<TwxPolyLine>();
    // The first coordinate is given without a height and the second with one, so a single line
    // mixes both forms.
    appendCoord(lineGeometry->coordinates(), TwxCoord(7, 47));
    appendCoord(lineGeometry->coordinates(), TwxCoord(7.1, 47.1, 3.25));
    auto ring = std::make_unique<TwxPolygon>();
    // The last corner repeats the first, (7, 47), which closes the ring.
    for (const TwxCoord& c : {TwxCoord(7, 47), TwxCoord(7.1, 47), TwxCoord(7.1, 47.1), TwxCoord(7, 47)})
        appendCoord(ring->coordinates(), c);
    Shape shapes[] = {{"Well", std::make_unique<TwxPoint>(7.5, 47.25, 12.5), iconStyle},
                      {"Fence", std::move(lineGeometry), lineStyle},
                      {"Field", std::move(ring), polygonStyle}};
    for (Shape& shape : shapes) {
        Twixie* twixie = Twixie::create(&store, true);
        twixie->setName(shape.name);
        twixie->setSnippet("short");
        // The line break, the indent, the tab and the trailing space are there to be kept; a
        // writer or reader that trimmed or folded white space would change this text.
        twixie->setDescription("first line\n  second\tline ");
        twixie->setGeometry(shape.geometry.release());
        twixie->setStyle(*shape.style);
        twixie->setCoordSys(*utm);
        appendText(twixie->tags(), "water");
        appendText(twixie->tags(), "urgent");
        twixie->addRevision(TwxRevision(TwxUuid(), "2030-01-01T00:00:00Z", "carl"));
        twixie->setValue("#inspection", "status", "open");
        twixie->getOrAddSchemaData("#inspection")->setGroupValue("damage", "broken", TwxDataValue{0, "true"});
        twixie->setTimestamp("2023-05-01T12:30:00Z");
        twixie->addProperty(TwxSchemaField(String("depth"), TwxSchemaField::kString, String("Depth (m)")), "12");
        appendText(twixie->links(), "https://example.org/well");
        // The shape's name goes into the resource name, giving Note/Well, Note/Fence and
        // Note/Field, so the three notes do not collide. The photo, in contrast, is one resource
        // shared by the folder and all the markups.
        twixie->addAttachmentForResource(new TwxResource(String("Check the pump\ntwice"), String("Note/") + shape.name));
        twixie->addAttachment(TwxRef("Photo/gate.jpg", String()))->name = "Photo of the gate";
        ASSERT_TRUE(site.append(twixie));
    }
}

TEST_F(TwxXmlWriterTest, fixturesReadBackEqualAfterWriting) {
    for (const char* name : {"full-1.2.twx", "store-1.1.twx", "store-no-version.twx", "legacy-1.0.twx"}) {
        SCOPED_TRACE(name);
        // What the reader repairs in older documents (first revisions, link
        // locations, default systems) is settled by the first reading of a
        // written document: from then on writing and reading agree.
        TwxStore fixture;
        ASSERT_TRUE(importFile(xmlFixturePath(name), fixture));
        TwxStore firstGeneration;
        writeAndRead(fixture, firstGeneration, folder_.pathOf("first/written.twx"), false);
        // Only from here on are stores compared, the first generation against a second one. The
        // first pass merely had to be well-formed and readable.
        roundTrip(firstGeneration);
    }
}

TEST_F(TwxXmlWriterTest, aStoreWithEveryKindOfThingReadsBackEqual) {
    TwxStore store;
    fillStore(store);
    // An ASSERT that fails in fillStore returns from fillStore alone, so without this check the
    // test would go on with a half-filled store.
    if (HasFatalFailure())
        return;
    // Names the very file roundTrip is about to write, which makes this the case of saving a
    // document in place. The path must stay the same as the one in roundTrip.
    store.setSourcePath(String(folder_.pathOf("out/written.twx").c_str()));
    roundTrip(store, true);
    // The resources were saved beside the document, which links to them.
    EXPECT_EQ(readFile(folder_.pathOf("out/Photo/gate.jpg")), "jpeg");
}

TEST_F(TwxXmlWriterTest, writtenDocumentHasTheShapeReadersExpect) {
    TwxStore store;
    fillStore(store);
    if (HasFatalFailure())
        return;
    TwixieCollection& site = *store.provider().getOrCreateCollection("Site A");
    Twixie* point = Twixie::create(&store, true);
    point->setName("flat");
    point->setGeometry(new TwxPoint(1.5, 2.5, 0));
    point->setValue("#inspection", "status", "");
    // Starting from no revisions makes the number exact: three are added, and the test expects two
    // revision elements in this markup.
    point->clearRevisions();
    point->addRevision(TwxRevision(TwxUuid(), "2023-01-01T00:00:00Z", "a"));
    point->addRevision(TwxRevision(TwxUuid(), "2023-01-02T00:00:00Z", "b"));
    point->addRevision(TwxRevision(TwxUuid(), "2023-01-03T00:00:00Z", "c"));
    point->setStyle(*store.defaultStyle());
    site.append(point);

    // The caller owns the returned resource, so the unique_ptr deletes it. The text is then built
    // from pointer and size and does not depend on a closing NUL.
    std::unique_ptr<TwxResource> resource(converter_.exportToResource(store));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(writtenStr(resource->getName()), "");
    EXPECT_EQ(writtenStr(resource->contentType()), "");
    const std::string text(reinterpret_cast<const char*>(resource->data()), resource->size());
    // rfind with position 0 can match at the very start only, so this is a prefix test that does
    // not search the rest of the document.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<twx version=\"1.2\"><Document><Schema ", 0), 0u)
        << text.substr(0, 200);
    // The expected ending is 17 characters long, 11 for the first tag and 6 for the second.
    // Nothing may follow it, not even a line break.
    EXPECT_EQ(text.substr(text.size() - 17), "</Document></twx>");
    EXPECT_EQ(xmllintErrors(folder_.write("memory.twx", text)), "");

    EXPECT_EQ(countOf(text, "<Folder>"), 1) << "the empty folder is left out";
    // The four are the line, the polygon and the two icon styles from fillStore.
    EXPECT_EQ(countOf(text, "<Style id="), 4) << "the default style is left out";
    EXPECT_NE(text.find("<IconStyle><Icon><href>Icon/plain.png</href></Icon><mask><color>ffff0000</color>"
                        "</mask></IconStyle>"),
              std::string::npos);
    EXPECT_NE(text.find("<hotSpot x=\"0.5\" y=\"1\" xunits=\"fraction\" yunits=\"pixels\" />"), std::string::npos);
    EXPECT_NE(text.find("<mask><color>ff0000ff</color><color>ff00ff00</color></mask>"), std::string::npos);

    const size_t flat = text.find("<name>flat</name>");
    ASSERT_NE(flat, std::string::npos);
    // Cuts out the part from the name to the end of this placemark, so the checks below are not
    // met by other markups. Anything written ahead of the name is not in the slice.
    const std::string placemark = text.substr(flat, text.find("</Placemark>", flat) - flat);
    // A height of 0 is left out, so the point has two numbers. The fence's height of 3.25 is
    // expected as a third number, with six decimals like the others.
    EXPECT_NE(placemark.find("<Point><coordinates>1.500000,2.500000</coordinates></Point>"), std::string::npos);
    EXPECT_EQ(placemark.find("<Style"), std::string::npos) << "the default style is not referred to";
    EXPECT_EQ(countOf(placemark, "<revision "), 2);
    EXPECT_EQ(placemark.find("name=\"status\""), std::string::npos) << "an empty value is left out";
    EXPECT_NE(text.find("7.100000,47.100000,3.250000"), std::string::npos);
}

TEST_F(TwxXmlWriterTest, targetsAreFolderPathsOrFilesReplacedWhole) {
    TwxStore store;
    fillStore(store);
    if (HasFatalFailure())
        return;

    // A folder path gets store.twx, its missing levels made.
    exportTo(store, folder_.pathOf("new/deeper/"));
    EXPECT_EQ(xmllintErrors(folder_.pathOf("new/deeper/store.twx")), "");

    // A read-only file is replaced, and the new one is writable again.
    const std::string readOnly = folder_.write("ro/locked.twx", "old");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    exportTo(store, readOnly);
    EXPECT_EQ(readFile(readOnly).rfind("<?xml", 0), 0u);
    EXPECT_EQ(access(readOnly.c_str(), W_OK), 0);
    // The exact listing also shows that replacing the file left no second file beside it.
    EXPECT_EQ(folderListing(folder_.pathOf("ro")), "locked.twx ");

    // A write that fails halfway leaves the old file as it was, and no
    // temporary file behind.
    const std::string kept = folder_.write("fail/kept.twx", "the user's store");
    FailingConverter failing;
    TwxExporter::Opts options = TwxExporter::Opts::forTarget("twx", String(kept.c_str()), Path());
    options.includeResources = false;
    // The exception must not reach the test: the export answers false and puts the reason in
    // options.message, of which only the beginning is fixed here.
    EXPECT_FALSE(failing.exportStore(options, store));
    EXPECT_EQ(std::string(options.message.c_str()).rfind("The application failed to save: ", 0), 0u)
        << options.message.c_str();
    EXPECT_EQ(readFile(kept), "the user's store");
    EXPECT_EQ(folderListing(folder_.pathOf("fail")), "kept.twx ");
}

TEST_F(TwxXmlWriterTest, charactersXmlForbidsAreNeverWritten) {
    TwxStore store;
    // The control character is to vanish from the name, so the folder is looked up as "f" after
    // reading.
    TwixieCollection& folder = *store.provider().getOrCreateCollection("f\x02");
    Twixie* twixie = Twixie::create(&store, true);
    // The literal is split because a hex escape takes in every hex digit that follows: "\x01b"
    // would be the single character 0x1b. The last three bytes are U+FFFF in UTF-8, which XML 1.0
    // forbids like the two control characters, so "abc" remains.
    twixie->setName("a\x01" "b\x1b" "c\xEF\xBF\xBF");
    // Tab and line feed are allowed and must survive. The final byte starts a two-byte UTF-8
    // sequence that never ends, and is expected back as the replacement character U+FFFD.
    twixie->setDescription(String("tab\tline\nend\xC3"));
    // XML 1.0 allows 0x7f but not the form feed 0x0c, so just the second one is dropped.
    appendText(twixie->tags(), "t\x7f\x0c");
    twixie->addProperty(TwxSchemaField(TwxSchemaField::kString, String("p\x03")), "v\x04");
    // A text note's bytes end with a NUL.
    twixie->addAttachmentForResource(new TwxResource(String("note\x05 text"), String("Note")));
    folder.append(twixie);

    const std::string target = folder_.pathOf("bad-chars.twx");
    exportTo(store, target);
    EXPECT_EQ(xmllintErrors(target), "");
    TwxStore readBack;
    ASSERT_TRUE(importFile(target, readBack));
    const TwixieCollection* read = vantorel::twx::testing::folderNamed(readBack, "f");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->count(), 1u);
    const Twixie& back = *read->itemAt(0);
    EXPECT_EQ(writtenStr(back.getName()), "abc");
    EXPECT_EQ(writtenStr(back.getDescription()), "tab\tline\nend\xEF\xBF\xBD");
    EXPECT_EQ(writtenStr(*back.tags().itemAt(0)), "t\x7f");
    EXPECT_EQ(writtenStr(back.findValue("p")), "v");
    ASSERT_EQ(back.attachments().count(), 1u);
    const TwxResource* note = back.attachments().itemAt(0)->heldResource();
    ASSERT_NE(note, nullptr);
    // Builds the string from the pointer alone, so it relies on the NUL at the end of a text
    // note's bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(note->data())), "note text");
}

TEST_F(TwxXmlWriterTest, dumpResourcesWritesNothingOutsideTheFolder) {
    TwxStore store;
    // Goes to the archive directly. The buffer has room for the NUL, but the size of 3 leaves it
    // out of the data.
    auto addResource = [&](const char* name) {
        char* bytes = strcpy(new char[4], "abc");
        ASSERT_TRUE(store.archive().addResource(
            new TwxResource(name, "text/plain", reinterpret_cast<unsigned char*>(bytes), 3)));
    };
    // Four ways out of the folder: a step up, an absolute path, a drive letter, and a name that
    // first goes down. In the last one "a/.." cancels out and the second ".." leaves the folder.
    const char* const refused[] = {"../escaped.txt", "/tmp/absolute-escape.txt", "C:/drive.txt", "a/../../up.txt"};
    for (const char* name : refused)
        addResource(name);
    addResource("Note/kept.txt");
    const std::string outside = folder_.pathOf("escaped.txt");
    const std::string linkTarget = folder_.pathOf("elsewhere");
    ASSERT_EQ(mkdir(linkTarget.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder_.pathOf("docs").c_str(), 0755), 0);
    // The link lies inside the target folder but leads to a sibling of it, so "link/through.txt"
    // looks harmless as a name and would still land outside.
    ASSERT_EQ(symlink(linkTarget.c_str(), folder_.pathOf("docs/link").c_str()), 0);
    addResource("link/through.txt");

    TwxExporter::Opts options =
        TwxExporter::Opts::forTarget("twx", String(folder_.pathOf("docs/store.twx").c_str()), Path());
    vantorel::twx::testing::LogCapture log({""});
    TwxXmlConverter::dumpResources(store, options);

    EXPECT_EQ(readFile(folder_.pathOf("docs/Note/kept.txt")), "abc");
    EXPECT_NE(access(outside.c_str(), F_OK), 0);
    EXPECT_NE(access("/tmp/absolute-escape.txt", F_OK), 0);
    EXPECT_EQ(folderListing(linkTarget), "");
    // Five complaints for six resources: the four refused names and the one behind the link.
    EXPECT_EQ(countOf(log.all(), "Problem saving: "), 5) << log.all();
    // The test adds no attachment itself; the one expected matches the single resource that was
    // saved.
    EXPECT_EQ(store.attachments().count(), 1u);
}

} // namespace
