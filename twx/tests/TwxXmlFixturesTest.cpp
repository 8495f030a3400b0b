// Hand-written TWX documents (tests/data/xml: every version the reader
// takes; tests/data/xml-malformed: documents it must refuse): xmllint says
// which of them are well-formed XML, and reading each one into a store gives
// what the format's rules make of it.

#include "testsupport/Command.h"
#include "toolkit/String.h"
#include "toolkit/VersionNumber.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxUuid.h"
#include "twx/TwxXmlConverter.h"
#include "twx/tests/TwxStoreInspection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace vantorel::twx;
using vantorel::twx::testing::folderNamed;
using vantorel::toolkit::String;
using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::toolAvailable;

namespace {

// VANTOREL_TEST_DATA_DIR has to be defined by the build as a string; the names passed in are
// relative to that folder.
std::string fixturePath(const std::string& name) {
    return std::string(VANTOREL_TEST_DATA_DIR) + "/" + name;
}

// `wellFormed` is the answer expected from xmllint, not whether the reader takes the document:
// `root-kml.twx` is well formed and still refused.
struct Fixture {
    const char* name;
    bool wellFormed;
};

// Only the xmllint test walks this list, so a document added here still needs a test of its own
// for what the reader makes of it.
const std::vector<Fixture> kReadable = {
    {"xml/full-1.2.twx", true},
    {"xml/store-1.1.twx", true},
    {"xml/store-no-version.twx", true},
    {"xml/legacy-1.0.twx", true},
};

// Used by the xmllint test and by the one for unchanged stores, so an entry added here is run
// through both.
const std::vector<Fixture> kRefused = {
    {"xml-malformed/root-kml.twx", true},
    {"xml-malformed/no-document.twx", true},
    {"xml-malformed/cut-in-folder.twx", false},
    {"xml-malformed/bad-tag.twx", false},
};

// The id's text as the store keeps it (ids are parsed and formatted again).
std::string idText(const char* text) {
    // Expected ids take the same way through TwxUuid as those in the store, so a difference in
    // spelling alone cannot fail a comparison. The std::string is copied before the temporary text
    // goes away.
    return TwxUuid::fromText(text).toText().c_str();
}

std::string fixtureStr(const String& text) {
    return text.c_str();
}

// The message is handed out on success as well as on failure. The options end with the call and
// their report with them, so a test that needs the report has to build its own options.
bool importFixture(const std::string& name, TwxStore& store, std::string& message) {
    TwxXmlConverter converter;
    TwxImporter::Opts options{vantorel::toolkit::Path(fixturePath(name).c_str())};
    const bool read = converter.importStore(options, store);
    message = fixtureStr(options.message);
    return read;
}

// Gives the first markup with this id, or null if there is none; callers assert on the result
// before using it.
Twixie* markupWithId(const TwixieCollection& folder, const char* id) {
    for (Twixie* twixie : folder) {
        if (fixtureStr(twixie->getId().toText()) == idText(id))
            return twixie;
    }
    return nullptr;
}

std::string valueOf(const TwxDataContainer& container, const char* schema, const char* field) {
    String out;
    container.getValue(out, schema, field, String());
    return fixtureStr(out);
}

// A set compares which times are present and ignores their order; two revisions of the same time
// would count as one.
std::set<std::string> revisionTimes(const TwxDataContainer& container) {
    std::set<std::string> times;
    for (const TwxRevision* revision : container.revisions())
        times.insert(fixtureStr(revision->timestamp));
    return times;
}

// A markup without geometry gives an empty list, the same as a geometry without coordinates, so
// expectCoords checks the geometry first.
std::vector<TwxCoord> coordsOf(const Twixie& twixie) {
    std::vector<TwxCoord> coords;
    if (const TwxGeometry* geometry = twixie.geometry()) {
        for (const TwxCoord* coord : geometry->coordinates())
            coords.push_back(*coord);
    }
    return coords;
}

// The assertions in here leave only this function, and the calling test goes on. The sizes must be
// found equal before the loop, which uses one index for both lists.
void expectCoords(const Twixie& twixie, int kind, const std::vector<TwxCoord>& expected) {
    ASSERT_NE(twixie.geometry(), nullptr) << twixie.getName().c_str();
    EXPECT_EQ(twixie.geometry()->kind(), kind) << twixie.getName().c_str();
    const std::vector<TwxCoord> coords = coordsOf(twixie);
    ASSERT_EQ(coords.size(), expected.size()) << twixie.getName().c_str();
    for (size_t i = 0; i < coords.size(); ++i) {
        // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, which suits
        // numbers such as 7.1 that were read from decimal text.
        EXPECT_DOUBLE_EQ(coords[i].x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(coords[i].y, expected[i].y) << i;
        EXPECT_DOUBLE_EQ(coords[i].z, expected[i].z) << i;
    }
}

// The content bytes of an attachment's own resource, without the NUL a
// note keeps after its text.
std::string noteText(const TwxAttachment& attachment) {
    const TwxResource* resource = attachment.heldResource();
    if (!resource || !resource->data())
        return "(no bytes)";
    std::string bytes(reinterpret_cast<const char*>(resource->data()), resource->size());
    // Removes every NUL at the end and asks for none, so a passing comparison does not show that
    // the note was terminated.
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    return bytes;
}

// ---------------------------------------------------------------- xmllint

TEST(TwxXmlFixtures, XmllintAgreesWhichFixturesAreWellFormed) {
    // Where xmllint is not installed the test fails; it is not skipped.
    ASSERT_TRUE(toolAvailable("xmllint")) << missingTool("xmllint");
    std::vector<Fixture> all = kReadable;
    all.insert(all.end(), kRefused.begin(), kRefused.end());
    for (const Fixture& fixture : all) {
        // `--noout` drops the printed document and `--nonet` keeps xmllint off the network. The
        // error stream is joined to the output so that the parser's complaint appears in the
        // failure message.
        const auto result = runCommand("xmllint --noout --nonet " + shellQuoted(fixturePath(fixture.name)) + " 2>&1");
        // The comparison works both ways: a malformed document that xmllint accepts fails the test
        // just as a well-formed one that it rejects.
        EXPECT_EQ(result.ok(), fixture.wellFormed) << fixture.name << ": " << result.output;
    }
}

// ---------------------------------------------------------------- reading

TEST(TwxXmlFixtures, FullDocumentOfTheCurrentVersion) {
    TwxStore store;
    std::string message;
    // Ends the test on a refusal, since everything below needs the loaded store, and prints the
    // reader's own reason.
    ASSERT_TRUE(importFixture("xml/full-1.2.twx", store, message)) << message;
    EXPECT_EQ(fixtureStr(vantorel::toolkit::formatVersion(store.version())), "1.2");

    // Schema: flat fields go to the schema or its group by their `group`;
    // a field without a name, or naming no schema, is dropped.
    const TwxSchema* schema = store.getSchema("inspection");
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(fixtureStr(schema->name), "Inspection");
    EXPECT_EQ(schema->displayOrder, 3);
    // `status` and `count` belong to the schema itself; `broken` went to the group
    // `inspection-damage` and is not counted here.
    EXPECT_EQ(schema->fields().count(), 2u);
    ASSERT_TRUE(schema->hasField("status"));
    const TwxSchemaField& status = schema->findField("status");
    EXPECT_EQ(status.type, TwxSchemaField::kString);
    EXPECT_EQ(fixtureStr(status.displayName), "Status");
    EXPECT_EQ(status.control, TwxSchemaField::kComboBox);
    EXPECT_EQ(fixtureStr(status.values), "open,closed");
    EXPECT_FALSE(status.readonly);
    EXPECT_TRUE(status.mandatory);
    EXPECT_EQ(status.displayOrder, 1);
    ASSERT_TRUE(schema->hasField("count"));
    const TwxSchemaField& count = schema->findField("count");
    EXPECT_EQ(count.type, TwxSchemaField::kInt);
    EXPECT_EQ(fixtureStr(count.displayName), "count");
    EXPECT_EQ(count.control, TwxSchemaField::kEntry);
    EXPECT_TRUE(count.readonly);
    EXPECT_FALSE(count.mandatory);
    // The group is found by its id, `inspection-damage`, while `Damage` is only its name.
    const TwxSchema* damage = schema->findGroup("inspection-damage");
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(fixtureStr(damage->name), "Damage");
    EXPECT_EQ(damage->displayOrder, 1);
    EXPECT_EQ(fixtureStr(damage->base), "#inspection") << "a group keeps its base, as written";
    ASSERT_EQ(damage->fields().count(), 1u);
    const TwxSchemaField& broken = *damage->fields().itemAt(0);
    EXPECT_EQ(fixtureStr(broken.name), "broken");
    EXPECT_EQ(broken.type, TwxSchemaField::kBool);
    EXPECT_EQ(broken.control, TwxSchemaField::kCheckBox);
    EXPECT_FALSE(broken.multiple);
    EXPECT_FALSE(broken.readonly);

    // Store values, and its default system taken from its "coordsys" value.
    EXPECT_EQ(fixtureStr(store.getDescription()), "Site survey\n  second line");
    EXPECT_EQ(fixtureStr(store.getTimestamp()), "2023-05-01T12:00:00Z");
    EXPECT_EQ(store.getCoordSys().type, 1);
    // With position 0 rfind can match only at the start, so a result of 0 means that the text
    // begins with this prefix. The rest of the long definition is left open.
    EXPECT_EQ(fixtureStr(store.getCoordSys().code).rfind("PROJCS[\"WGS 84 / UTM zone 32N\"", 0), 0u);
    // The default system above has type 1 and a written definition as its code; this one, found by
    // its id, has type 2 and only a number.
    const TwxCoordSys* epsg = store.findCoordSysById(idText("TWXUUID-c0000000-0000-4000-8000-000000000001").c_str());
    ASSERT_NE(epsg, nullptr);
    EXPECT_EQ(epsg->type, 2);
    EXPECT_EQ(fixtureStr(epsg->code), "4326");

    // Folders, views and frames.
    EXPECT_EQ(store.provider().collectionCount(), 2u);
    TwixieCollection* siteA = folderNamed(store, "Site A");
    TwixieCollection* siteB = folderNamed(store, "Site B");
    ASSERT_NE(siteA, nullptr);
    ASSERT_NE(siteB, nullptr);
    EXPECT_EQ(fixtureStr(siteA->initialView), "Overview");
    ASSERT_EQ(siteA->views().count(), 2u);
    const TwxView& overview = *siteA->views().itemAt(0);
    EXPECT_EQ(fixtureStr(overview.name), "Overview");
    EXPECT_EQ(fixtureStr(overview.filter), "status=open");
    ASSERT_EQ(overview.frames().count(), 2u);
    // The two frames point in different ways: this one by document id with page and map frame
    // index, the second by a frame id.
    const TwxViewFrame& onPage = *overview.frames().itemAt(0);
    EXPECT_EQ(fixtureStr(onPage.docId.toText()), idText("TWXUUID-d0000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(onPage.page, 2);
    EXPECT_EQ(onPage.mapframeIndex, 1);
    EXPECT_EQ(fixtureStr(overview.frames().itemAt(1)->frameId.toText()), idText("TWXUUID-f0000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(fixtureStr(siteA->views().itemAt(1)->name), "view1");
    EXPECT_EQ(siteB->views().count(), 0u);

    // The point markup with all its texts and data.
    ASSERT_EQ(siteA->count(), 1u);
    const Twixie* well = markupWithId(*siteA, "TWXUUID-a0000000-0000-4000-8000-000000000001");
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(fixtureStr(well->getName()), "Well");
    EXPECT_EQ(fixtureStr(well->getSnippet()), "short");
    // Indent, tab and the blank at the very end must all survive, so the reader may neither
    // condense nor trim this text.
    EXPECT_EQ(fixtureStr(well->getDescription()), "first line\n  second line\twith a tab ");
    expectCoords(*well, TwxGeometry::kPoint, {TwxCoord(7.5, 47.25, 12.5)});
    ASSERT_NE(well->getStyle(), nullptr);
    // The kind has to be asserted before the static_cast, which checks nothing at run time. This
    // test pairs 3 with TwxIconStyle, and further down 1 with TwxLineStyle and 2 with
    // TwxPolygonStyle.
    ASSERT_EQ(well->getStyle()->getKind(), 3);
    const auto& icon = static_cast<const TwxIconStyle&>(*well->getStyle());
    EXPECT_DOUBLE_EQ(icon.scale, 1.5);
    EXPECT_DOUBLE_EQ(icon.heading, 90);
    EXPECT_DOUBLE_EQ(icon.hotSpotX, 0.5);
    EXPECT_DOUBLE_EQ(icon.hotSpotY, 1);
    // Both colours are given as pointers, so they are asserted before being dereferenced.
    ASSERT_NE(icon.maskColor(), nullptr);
    ASSERT_NE(icon.iconColor(), nullptr);
    EXPECT_EQ(*icon.maskColor(), TwxColor(255, 255, 0, 0));
    EXPECT_EQ(*icon.iconColor(), TwxColor(255, 0, 255, 0));
    // The markup has a coordinate system of its own, of type 2, and does not show the store's
    // default of type 1.
    EXPECT_EQ(well->getCoordSys().type, 2);
    EXPECT_EQ(fixtureStr(well->getCoordSys().code), "4326");
    EXPECT_EQ(revisionTimes(*well), (std::set<std::string>{"2023-05-01T12:30:00Z", "2023-05-01T13:00:00Z"}));
    EXPECT_EQ(valueOf(*well, schema_ids::kTwixie, "user"), "anna");
    TwxSchemaData* inspection = well->findSchemaDataById(TwxUuid::fromText("TWXUUID-b0000000-0000-4000-8000-000000000001"));
    ASSERT_NE(inspection, nullptr);
    String text;
    inspection->getValue("status", text);
    EXPECT_EQ(fixtureStr(text), "open");
    // `text` still holds `open` from the read before, so `true` shows that the value in the group
    // was really found.
    inspection->getValueOr("inspection-damage", "broken", text);
    EXPECT_EQ(fixtureStr(text), "true");
    ASSERT_EQ(well->attachments().count(), 1u);
    const TwxAttachment& note = *well->attachments().itemAt(0);
    EXPECT_EQ(fixtureStr(note.name), "Note");
    ASSERT_NE(note.heldResource(), nullptr);
    EXPECT_EQ(fixtureStr(note.heldResource()->contentType()), "text/plain") << "the written note type is kept";
    EXPECT_EQ(noteText(note), "Check the pump\ntwice");
    ASSERT_EQ(well->links().count(), 1u);
    EXPECT_EQ(fixtureStr(*well->links().itemAt(0)), "https://example.org/site-a");
    // This value belongs to no form: it is read directly from the markup, and its display name
    // comes from the markup's own schema.
    EXPECT_EQ(fixtureStr(well->findValue("depth")), "12");
    ASSERT_TRUE(well->ownSchema().hasField("depth"));
    EXPECT_EQ(fixtureStr(well->ownSchema().findField("depth").displayName), "Depth (m)");
    ASSERT_EQ(well->tags().count(), 2u);
    EXPECT_EQ(fixtureStr(*well->tags().itemAt(0)), "water");
    EXPECT_EQ(fixtureStr(*well->tags().itemAt(1)), "urgent");

    // A line and an open polygon ring, which reads back closed.
    ASSERT_EQ(siteB->count(), 2u);
    const Twixie* fence = markupWithId(*siteB, "TWXUUID-a0000000-0000-4000-8000-000000000002");
    ASSERT_NE(fence, nullptr);
    expectCoords(*fence, TwxGeometry::kPolyLine, {{7, 47}, {7.1, 47.1}, {7.2, 47}});
    ASSERT_NE(fence->getStyle(), nullptr);
    ASSERT_EQ(fence->getStyle()->getKind(), 1);
    const auto& line = static_cast<const TwxLineStyle&>(*fence->getStyle());
    EXPECT_EQ(line.width, 3);
    EXPECT_EQ(line.color, TwxColor(255, 255, 0, 0));
    EXPECT_EQ(fixtureStr(fence->getTimestamp()), "2023-05-01T12:00:00Z");
    const Twixie* field = markupWithId(*siteB, "TWXUUID-a0000000-0000-4000-8000-000000000003");
    ASSERT_NE(field, nullptr);
    // The ring has three corners and the first one again at the end, so 4 coordinates are
    // expected.
    expectCoords(*field, TwxGeometry::kPolygon, {{7, 47}, {7.1, 47}, {7.1, 47.1}, {7, 47}});
    ASSERT_NE(field->getStyle(), nullptr);
    ASSERT_EQ(field->getStyle()->getKind(), 2);
    const auto& area = static_cast<const TwxPolygonStyle&>(*field->getStyle());
    EXPECT_EQ(area.width, 4);
    EXPECT_TRUE(area.fill);
    EXPECT_FALSE(area.outline);
    EXPECT_EQ(area.fillColor, TwxColor(0x7f, 0, 0, 255));
    // A link to a resource the store lacks still gives an attachment.
    ASSERT_EQ(field->attachments().count(), 1u);
    const TwxAttachment& photo = *field->attachments().itemAt(0);
    EXPECT_EQ(fixtureStr(photo.name), "Photo of the gate");
    // What follows the `#` is not fixed here; only the location before it is compared.
    EXPECT_EQ(fixtureStr(photo.ref.toText()).rfind("Photo/gate.jpg#", 0), 0u);
}

// Version 1.1, named or by a missing attribute: the store's "coordsys"
// value stays a value; coordinates split on tabs and line breaks too; a
// markup's id may come only from its built-in data, and a second markup of
// that id in the folder is dropped.
TEST(TwxXmlFixtures, VersionOnePointOneWithAndWithoutItsAttribute) {
    // Both documents go through the same expectations, which is how a missing version attribute is
    // shown to mean 1.1.
    for (const char* name : {"xml/store-1.1.twx", "xml/store-no-version.twx"}) {
        SCOPED_TRACE(name);
        TwxStore store;
        // Copied before the import, because the same store is changed by it and a reference would
        // then show the new state on both sides.
        const TwxCoordSys before(store.getCoordSys());
        std::string message;
        ASSERT_TRUE(importFixture(name, store, message)) << message;
        EXPECT_EQ(fixtureStr(vantorel::toolkit::formatVersion(store.version())), "1.1");
        EXPECT_EQ(store.getCoordSys().type, before.type);
        EXPECT_EQ(fixtureStr(store.getCoordSys().code), fixtureStr(before.code));
        // The default must equal the one from before and must also differ from `3857`, so the test
        // cannot pass if that code was already the default.
        EXPECT_NE(fixtureStr(store.getCoordSys().code), "3857");
        EXPECT_EQ(fixtureStr(store.getTimestamp()), "2022-01-10T09:00:00Z");
        const TwixieCollection* route = folderNamed(store, "Route");
        ASSERT_NE(route, nullptr);
        // Asserted before itemAt(0) is dereferenced; a count of 1 also shows that the second
        // markup of the same id was dropped.
        ASSERT_EQ(route->count(), 1u);
        const Twixie& track = *route->itemAt(0);
        EXPECT_EQ(fixtureStr(track.getId().toText()), idText("TWXUUID-a0000000-0000-4000-8000-000000000011"));
        EXPECT_EQ(fixtureStr(track.getName()), "Track");
        expectCoords(track, TwxGeometry::kPolyLine, {{8, 46}, {8.5, 46.5}, {9, 47}});
        EXPECT_EQ(revisionTimes(track), (std::set<std::string>{"2022-01-10T10:00:00Z", "2022-01-11T10:00:00Z"}));
    }
}

// Version 1.0: the markup id and the links live in the description, and
// link locations get the folder of their kind.
TEST(TwxXmlFixtures, LegacyDocumentRepairs) {
    TwxStore store;
    std::string message;
    ASSERT_TRUE(importFixture("xml/legacy-1.0.twx", store, message)) << message;
    EXPECT_EQ(fixtureStr(vantorel::toolkit::formatVersion(store.version())), "1.0");
    const TwixieCollection* folder = folderNamed(store, "Old survey");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->count(), 2u);

    const Twixie* gate = markupWithId(*folder, "TWXUUID-a0000000-0000-4000-8000-000000000021");
    ASSERT_NE(gate, nullptr);
    expectCoords(*gate, TwxGeometry::kPoint, {{8, 46}});
    // The photo and the note are expected in this order, as the lines below take them by index.
    ASSERT_EQ(gate->attachments().count(), 2u);
    const TwxAttachment& photo = *gate->attachments().itemAt(0);
    EXPECT_EQ(fixtureStr(photo.name), "Gate photo");
    EXPECT_EQ(fixtureStr(photo.ref.toText()).rfind("Photo/gate.jpg", 0), 0u);
    const TwxAttachment& reminder = *gate->attachments().itemAt(1);
    ASSERT_NE(reminder.heldResource(), nullptr);
    EXPECT_EQ(noteText(reminder), "Remember the key");
    // The note's id belongs to the resource that it holds, not to the attachment or the markup.
    EXPECT_EQ(fixtureStr(reminder.heldResource()->id().toText()), idText("TWXUUID-90000000-0000-4000-8000-000000000022"));

    const Twixie* clips = markupWithId(*folder, "TWXUUID-a0000000-0000-4000-8000-000000000022");
    ASSERT_NE(clips, nullptr);
    ASSERT_EQ(clips->attachments().count(), 2u);
    const TwxAttachment& clip = *clips->attachments().itemAt(0);
    EXPECT_EQ(fixtureStr(clip.name), "Clip");
    // The folder depends on the kind: `Video` is put before this location, and `Photo` before that
    // of the gate picture above.
    EXPECT_EQ(fixtureStr(clip.ref.toText()).rfind("Video/clip.mp4#", 0), 0u);
    // Without a content type the location stays as written.
    const TwxAttachment& untyped = *clips->attachments().itemAt(1);
    EXPECT_EQ(fixtureStr(untyped.name), "Untyped");
    EXPECT_EQ(fixtureStr(untyped.ref.toText()).rfind("notes.txt#", 0), 0u);
}

// A refused document answers false with the failure text and leaves a store
// that already held a folder with one markup exactly as it was.
TEST(TwxXmlFixtures, RefusedDocumentsLeaveTheStoreAsItWas) {
    for (const Fixture& fixture : kRefused) {
        SCOPED_TRACE(fixture.name);
        TwxStore store;
        // The store is filled first, so that an import which empties or changes it before failing
        // is noticed.
        TwixieCollection* kept = store.provider().getOrCreateCollection("Kept");
        auto* keeper = new Twixie(&store, true);
        keeper->setName("Keeper");
        keeper->setDescription("as it was");
        keeper->setGeometry(new TwxPoint(1, 2));
        kept->append(keeper);
        // The old state is copied into plain strings before the import, so the comparisons below
        // do not depend on objects that the import could have changed.
        const std::string keeperId = fixtureStr(keeper->getId().toText());
        const std::string versionBefore = fixtureStr(vantorel::toolkit::formatVersion(store.version()));
        const std::string timestampBefore = fixtureStr(store.getTimestamp());
        // Not a number of schemas but a yes or no, as 1 or 0, on whether the built-in markup
        // schema is there; a refused document must not change the answer.
        const uint32_t schemasBefore = store.getSchema(schema_ids::kTwixie) ? 1u : 0u;

        std::string message;
        EXPECT_FALSE(importFixture(fixture.name, store, message));
        EXPECT_EQ(message.rfind("The application failed to load: ", 0), 0u) << message;
        // The message has to be longer than the fixed opening words, so a refusal without any
        // reason fails here.
        EXPECT_GT(message.size(), std::string("The application failed to load: ").size()) << message;

        // Still one folder: a folder begun before the failure, as can happen in the document cut
        // inside one, must not be left in the store.
        ASSERT_EQ(store.provider().collectionCount(), 1u);
        const TwixieCollection* folder = store.provider().collections().itemAt(0);
        EXPECT_EQ(fixtureStr(folder->name), "Kept");
        ASSERT_EQ(folder->count(), 1u);
        const Twixie& markup = *folder->itemAt(0);
        EXPECT_EQ(fixtureStr(markup.getId().toText()), keeperId);
        EXPECT_EQ(fixtureStr(markup.getName()), "Keeper");
        EXPECT_EQ(fixtureStr(markup.getDescription()), "as it was");
        expectCoords(markup, TwxGeometry::kPoint, {{1, 2}});
        EXPECT_TRUE(folder->views().isEmpty());
        EXPECT_EQ(fixtureStr(vantorel::toolkit::formatVersion(store.version())), versionBefore);
        EXPECT_EQ(fixtureStr(store.getTimestamp()), timestampBefore);
        EXPECT_EQ(store.getSchema(schema_ids::kTwixie) ? 1u : 0u, schemasBefore);
    }
}

// A placemark whose ring holds no coordinate is skipped and counted; the
// document's other markups are read (it once refused the whole document).
TEST(TwxXmlFixtures, APolygonWithoutCoordinatesIsSkippedAndTheRestRead) {
    TwxStore store;
    TwxXmlConverter converter;
    // The options are built here and not by importFixture, which returns only the message, because
    // this test reads the report.
    TwxImporter::Opts options{vantorel::toolkit::Path(fixturePath("xml/polygon-without-coordinates.twx").c_str())};
    ASSERT_TRUE(converter.importStore(options, store)) << fixtureStr(options.message);
    const TwixieCollection* folder = vantorel::twx::testing::folderNamed(store, "Intruder");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->count(), 1u);
    EXPECT_EQ(fixtureStr(folder->itemAt(0)->getName()), "Read first");
    // The skipped placemark does not make the import fail; it is told in a single report line that
    // starts with the number skipped, here 1.
    ASSERT_EQ(options.report.lines().size(), 1u);
    EXPECT_EQ(fixtureStr(options.report.lines()[0]), "1 Placemark with an empty geometry skipped");
}

// The reason names what went wrong where the format says so.
TEST(TwxXmlFixtures, RefusalsGiveTheirReason) {
    struct Case {
        const char* name;
        const char* ending;
    };
    // Only the two well-formed documents are listed, which are refused for what they contain. For
    // the other two the wording of the reason is not fixed by these tests.
    for (const Case& c : {Case{"xml-malformed/root-kml.twx", "Problem loading TWX document."},
                          Case{"xml-malformed/no-document.twx", "Problem loading TWX document."}}) {
        TwxStore store;
        std::string message;
        EXPECT_FALSE(importFixture(c.name, store, message));
        const std::string ending = c.ending;
        // The size is compared first, since the subtraction would wrap around for a message
        // shorter than the ending. Only the end is compared, because the message begins with the
        // general words on the failed load.
        EXPECT_TRUE(message.size() >= ending.size() && message.compare(message.size() - ending.size(), ending.size(), ending) == 0)
            << c.name << ": " << message;
    }
}

} // namespace
