/*
 * Checks how TwxXmlConverter turns extended data, notes, links, forms, schema data and the
 * descriptions of old markups into values, schemas, attachments and archive resources. Each test
 * parses a short XML text with the fixture's parse, or sets a description, and hands it straight
 * to one converter method instead of importing a whole document. The outcome is then read back
 * from the shared store, the markup or the attachment list, and warnings are looked up in the log
 * writer which the fixture installs. Steps within a test build on each other, since resources, ids
 * and log lines left by one are still there for the next, so their order matters.
 */
#include "twx/TwxXmlConverter.h"

#include "testsupport/TempFolder.h"
#include "toolkit/logging/LogManager.h"
#include "toolkit/logging/Logger.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxArchive.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxException.h"
#include "twx/TwxLogWriter.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>

namespace vantorel::twx {
namespace {

using toolkit::String;
using vantorel::testing::TempFolder;

// With std::string on both sides gtest compares by content and prints both texts when they differ.
std::string extendedDataStr(const String& text) {
    return text.toStdString();
}

// Copies exactly size() bytes, so NULs inside or at the end stay in the result. Null data gives an
// empty string, as std::string must not be built from a null pointer.
std::string bytesOf(const TwxResource& resource) {
    return resource.data() ? std::string(reinterpret_cast<const char*>(resource.data()), resource.size())
                           : std::string();
}

// The text of a text-note resource, which holds its terminating NUL.
std::string noteText(const TwxResource& resource) {
    const std::string bytes = bytesOf(resource);
    // Recorded but not fatal: the ASSERT_ macros work only in functions returning void, so the
    // next line must still cope with empty bytes.
    EXPECT_TRUE(!bytes.empty() && bytes.back() == '\0');
    // Empty bytes are returned as they are because size() - 1 would wrap around. Otherwise the
    // last byte goes, so "first", held as six bytes, comes back as five.
    return bytes.empty() ? bytes : bytes.substr(0, bytes.size() - 1);
}

// A store whose archive lives in a fresh folder (nothing on disk to find),
// a markup of it, the converter under test, and the log lines of the test.
class ExtendedDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.setArchive(new FileTwxArchive(String(folder.pathOf("store.twx"))));
        twixie.reset(Twixie::create(&store, false));
        // The root logger is shared by the whole process, so its level is kept here and put back
        // in TearDown. Warning level is needed for the messages that the tests look up with
        // logged().
        rootLevel = toolkit::Logger::root()->level();
        toolkit::Logger::root()->setLevel(toolkit::kLogWarning);
        toolkit::LogManager::instance()->addWriter(&log);
    }
    void TearDown() override {
        // The writer is a member of the fixture and dies with it, so the log manager must let go
        // of its address first.
        toolkit::LogManager::instance()->removeWriter(&log);
        toolkit::Logger::root()->setLevel(rootLevel);
    }

    // The root element of the text, kept alive with the test.
    const TiXmlElement& parse(const std::string& text) {
        // The returned element lives inside its document, so every document is kept until the
        // fixture is destroyed. The unique_ptr keeps a document's address stable when the vector
        // grows.
        documents.push_back(std::make_unique<TiXmlDocument>());
        // The text must contain a root element, because the pointer is dereferenced below as it
        // comes.
        EXPECT_TRUE(parseXmlKeepingSpace(*documents.back(), text)) << text;
        return *documents.back()->RootElement();
    }

    // The bytes go in without a terminating NUL, so such a resource has to be read back with
    // bytesOf and not with noteText.
    void addResource(const char* name, const char* contentType, const std::string& bytes) {
        auto* data = new unsigned char[bytes.size()];
        std::memcpy(data, bytes.data(), bytes.size());
        // The buffer is handed to the resource together with its size and is not freed here. A
        // failed assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(store.addResource(new TwxResource(String(name), String(contentType), data, uint32_t(bytes.size()))));
    }

    // Matches part of a line among all lines since SetUp or the last clearLines(). A line from an
    // earlier step of the same test counts too, so look for text which that step cannot have
    // logged.
    bool logged(const std::string& part) const {
        const toolkit::StringVec lines = log.lines();
        for (uint32_t i = 0; i < lines.count(); ++i) {
            if (extendedDataStr(lines[i]).find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    // Members are destroyed in reverse order: the markup goes before the store it was created for,
    // and the folder with the archive's path goes last.
    TempFolder folder;
    TwxStore store;
    std::unique_ptr<Twixie> twixie;
    TwxXmlConverter converter;
    TwxLogWriter log;
    int32_t rootLevel = 0;
    std::vector<std::unique_ptr<TiXmlDocument>> documents;
};

// All kinds of children stand in one element, so the expectations also show that a skipped child,
// such as the Data without a name, does not stop the reading of those after it.
TEST_F(ExtendedDataTest, PropertiesRevisionsAndWebLinksAreReadChildByChild) {
    converter.readExtendedData(parse("<ExtendedData>"
                                     "<Data><value>no name</value></Data>"
                                     "<Data name='depth'><displayName>Depth (m)</displayName><value>12\n5</value></Data>"
                                     "<Data name='bare'/>"
                                     "<revisions><note/><revision id='r1' user='ann' timestamp='2020-01-01T10:00:00Z'/>"
                                     "<other user='bob' timestamp='2021-01-01T10:00:00Z'/></revisions>"
                                     "<revisions><other user='eve' timestamp='2022-01-01T10:00:00Z'/></revisions>"
                                     "<href url='http://example.test/a'/><twx:href/>"
                                     "<xfa:data><form><a>1</a></form></xfa:data>"
                                     "</ExtendedData>"),
                               store, *twixie);

    // Three Data elements give two fields: the unnamed one is dropped, while `bare` gets a field
    // although it has no value, which then reads as empty.
    EXPECT_EQ(2u, twixie->ownSchema().fields().count());
    EXPECT_EQ("Depth (m)", extendedDataStr(twixie->ownSchema().findField("depth").displayName));
    // The line break must come through unchanged, so white space inside a value is not condensed.
    EXPECT_EQ("12\n5", extendedDataStr(twixie->findValue("depth")));
    EXPECT_EQ("", extendedDataStr(twixie->findValue("bare")));

    // From the first `revision` on every sibling counts; a list without one
    // gives nothing.
    ASSERT_EQ(2u, twixie->revisions().count());
    EXPECT_EQ("ann", extendedDataStr(twixie->revisions().at(0)->user));
    EXPECT_EQ("r1", extendedDataStr(twixie->revisions().at(0)->id.toText()));
    EXPECT_EQ("bob", extendedDataStr(twixie->revisions().at(1)->user));

    // An href without a url still adds an entry, an empty one, and the `twx:` prefix does not keep
    // it from being recognised.
    ASSERT_EQ(2u, twixie->links().count());
    EXPECT_EQ("http://example.test/a", extendedDataStr(*twixie->links().itemAt(0)));
    EXPECT_EQ("", extendedDataStr(*twixie->links().itemAt(1)));
    // `xfa:data` inside extended data is not read.
    EXPECT_FALSE(store.hasSchema("form"));
}

TEST_F(ExtendedDataTest, SchemaDataCases) {
    TwxSchema* survey = store.createSchema("survey", "", true);
    survey->addField(new TwxSchemaField(TwxSchemaField::kString, "id"));
    survey->addField(new TwxSchemaField(TwxSchemaField::kString, "note"));
    // The group is created with `#crew`, while the XML row and the lookup below both say `crew`;
    // the row for ann passes only if the two forms are matched.
    auto* crew = new TwxSchema("#crew", &store, "");
    crew->addField(new TwxSchemaField(TwxSchemaField::kString, "lead"));
    survey->setGroup(crew);

    // A row with a schema must also give field, group and value, since these are passed on
    // unchecked. A null warning is a strict demand: the log has to be empty for that row.
    struct Case {
        const char* xml;
        const char* schema;    // expected schema id; null: no record
        const char* field;     // a field to check, with its group
        const char* group;
        const char* value;
        const char* markupId;  // expected markup id text afterwards; null: unchanged
        const char* warning;   // a warning expected in the log; null: none
    } cases[] = {
        {"<SchemaData><SimpleData name='note'>x</SimpleData></SchemaData>", nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr},
        {"<SchemaData schemaUrl='#survey'><SimpleData name='note'>with hash</SimpleData></SchemaData>", "survey",
         "note", "", "with hash", nullptr, nullptr},
        {"<SchemaData schemaUrl='survey'><SimpleData name='note'>without</SimpleData></SchemaData>", "survey", "note",
         "", "without", nullptr, nullptr},
        {"<SchemaData schemaUrl='#survey'><SimpleData name='lead' group='crew'>ann</SimpleData></SchemaData>",
         "survey", "lead", "crew", "ann", nullptr, nullptr},
        {"<SchemaData schemaUrl='#survey'><SimpleData name='ghost'>?</SimpleData><SimpleData>no name</SimpleData>"
         "<SimpleData name='note'>still read</SimpleData></SchemaData>",
         "survey", "note", "", "still read", nullptr, "Cannot add schema data for field 'ghost'. ("},
        {"<SchemaData schemaUrl='#survey'><SimpleData name='lead' group='nobody'>x</SimpleData></SchemaData>",
         "survey", "note", "", "", nullptr, "Cannot add schema data for field 'lead'. ("},
        {"<SchemaData schemaUrl='twx/twixie/1.2'><SimpleData name='id'>TWXUUID-11111111-2222-3333-4444-555555555555"
         "</SimpleData></SchemaData>",
         "twx/twixie/1.2", "id", "", "TWXUUID-11111111-2222-3333-4444-555555555555",
         "TWXUUID-11111111-2222-3333-4444-555555555555", nullptr},
        // A user form's field named "id" is form data, not the markup's id.
        {"<SchemaData schemaUrl='#survey'><SimpleData name='id'>TWXUUID-99999999-2222-3333-4444-555555555555"
         "</SimpleData></SchemaData>",
         "survey", "id", "", "TWXUUID-99999999-2222-3333-4444-555555555555", nullptr, nullptr},
        {"<Other schemaUrl='#survey'/>", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Every row gets a new markup, so that a record or an id taken over in one row cannot show
        // up in the next. The store and its survey schema are shared by all rows.
        twixie.reset(Twixie::create(&store, false));
        // Has to be read before the call, because the new markup already has an id and the row
        // with the built-in schema replaces it.
        const std::string idBefore = extendedDataStr(twixie->getId().toText());
        // Without this the warning about `ghost` would still be in the log when a later row
        // expects no lines.
        log.clearLines();
        TwxSchemaData* record = TwxXmlConverter::initSchemaData(parse(c.xml), *twixie);
        // These are the rows without a schemaUrl or with another element name. They end here, so
        // neither the markup id nor the log is checked for them.
        if (!c.schema) {
            EXPECT_EQ(nullptr, record);
            continue;
        }
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(c.schema, extendedDataStr(record->schemaId));
        String value;
        // An empty group addresses the schema's own fields. In the `nobody` row the only field
        // could not be set, yet a record exists and its `note` reads as empty.
        record->getValueOr(c.group, c.field, value);
        EXPECT_EQ(c.value, extendedDataStr(value));
        EXPECT_EQ(c.markupId ? c.markupId : idBefore, extendedDataStr(twixie->getId().toText()));
        if (c.warning)
            EXPECT_TRUE(logged(c.warning));
        else
            EXPECT_EQ(0u, log.lineCount());
    }
}

TEST_F(ExtendedDataTest, ContentElementsBecomeNotesOwnedByTheArchive) {
    TwxAttachmentCollection attachments;
    // A content element without text gives no attachment and no archive entry; the four
    // attachments and three names at the end confirm that it left nothing behind.
    EXPECT_EQ(nullptr, converter.readLink(parse("<content name='empty'/>"), store, attachments, nullptr));

    TwxAttachment* note = converter.readLink(
        parse("<content name='n.txt' id='note-1' content-type='RovUder'>line one\nline two</content>"), store,
        attachments, nullptr);
    ASSERT_NE(nullptr, note);
    EXPECT_EQ("n.txt", extendedDataStr(note->name));
    ASSERT_NE(nullptr, note->getResource());
    EXPECT_EQ("RovUder", extendedDataStr(note->getResource()->contentType())) << "a written note type is kept";
    EXPECT_EQ("note-1", extendedDataStr(note->getResource()->id().toText()));
    EXPECT_EQ("line one\nline two", noteText(*note->getResource()));
    // The pointers are compared, so the attachment must refer to the very resource that the
    // archive holds and not to a copy.
    EXPECT_EQ(note->getResource(), store.archive().getResource("n.txt"));

    // Unnamed notes, and a second note of a taken name, are kept under
    // their ids; the same note read again is the one already kept.
    TwxAttachment* unnamed = converter.readLink(parse("<twx:content id='u1'>first</twx:content>"), store,
                                                attachments, nullptr);
    TwxAttachment* clash = converter.readLink(parse("<content name='n.txt' id='u2'>second</content>"), store,
                                              attachments, nullptr);
    // Name and id both match the first note, so the resource already kept is returned although the
    // text here is shorter.
    TwxAttachment* again = converter.readLink(parse("<content name='n.txt' id='note-1'>line one</content>"), store,
                                              attachments, nullptr);
    ASSERT_TRUE(unnamed && clash && again);
    EXPECT_EQ("first", noteText(*unnamed->getResource()));
    EXPECT_EQ("second", noteText(*clash->getResource()));
    // Only the archive name gives way in a clash: the resource is kept as `u2`, while the
    // attachment goes on showing the name written in the element.
    EXPECT_EQ("n.txt", extendedDataStr(clash->name));
    EXPECT_EQ(note->getResource(), again->getResource());
    // The names are joined in the order in which the archive lists them, so that order is fixed
    // here as well.
    EXPECT_EQ("n.txt|u1|u2", [&] {
        std::string names;
        for (const String* name : store.archive().names())
            names += (names.empty() ? "" : "|") + extendedDataStr(*name);
        return names;
    }());
    // Each call that returned an attachment also added it to the list, the repeated note included:
    // four attachments share three resources.
    EXPECT_EQ(4u, attachments.count());
}

TEST_F(ExtendedDataTest, LinksResolveStoredResourcesOrLeavePlaceholdersInTheArchive) {
    addResource("Photo/gate.jpg", "image/jpeg", "JPEG");
    TwxAttachmentCollection attachments;

    // An id is required even if the url names a stored resource. The `no id` in the logged text is
    // simply this element's name attribute.
    EXPECT_EQ(nullptr, converter.readLink(parse("<link name='no id' url='Photo/gate.jpg'/>"), store, attachments,
                                          nullptr));
    EXPECT_TRUE(logged("Cannot construct link because id attribute is missing. (no id)"));

    TwxAttachment* stored = converter.readLink(
        parse("<twx:link id='photo-1' content-type='Quillon' url='Photo/gate.jpg'>Gate</twx:link>"), store,
        attachments, nullptr);
    ASSERT_NE(nullptr, stored);
    // The element has no name attribute, so its text becomes the name of the attachment.
    EXPECT_EQ("Gate", extendedDataStr(stored->name));
    EXPECT_EQ("Photo/gate.jpg", extendedDataStr(stored->refText()));
    // Reading a link also marks the resource it finds: this one was added as image/jpeg and now
    // carries the link's id and content type. The search for `photo-1` further down depends on
    // this.
    EXPECT_EQ("photo-1", extendedDataStr(stored->getResource()->id().toText()));
    EXPECT_EQ("Quillon", extendedDataStr(stored->getResource()->contentType()));

    TwxAttachment* missing = converter.readLink(
        parse("<link name='lost' id='photo-2' content-type='Quillon' url='Photo/lost.jpg#x'/>"), store, attachments,
        nullptr);
    ASSERT_NE(nullptr, missing);
    EXPECT_TRUE(logged("Requested link not found in store: Photo/lost.jpg#x"));
    EXPECT_EQ("Photo/lost.jpg#x", extendedDataStr(missing->refText()));
    TwxResource* placeholder = missing->getResource();
    ASSERT_NE(nullptr, placeholder);
    EXPECT_EQ("photo-2", extendedDataStr(placeholder->id().toText()));
    EXPECT_EQ("Quillon", extendedDataStr(placeholder->contentType()));
    // The part from `#` on stays in the reference text but is not part of the archive name, so
    // `Photo/lost.jpg#x` is held as `Photo/lost.jpg`.
    EXPECT_EQ(placeholder, store.archive().getResource("Photo/lost.jpg"));

    // Without url: the store's own attachments are searched by resource id.
    store.addAttachment(TwxRef(String("Photo/gate.jpg"), String()));
    TwxAttachment* byId = converter.readLink(parse("<link id='photo-1'>By id</link>"), store, attachments, nullptr);
    ASSERT_NE(nullptr, byId);
    EXPECT_EQ("Photo/gate.jpg", extendedDataStr(byId->refText()));
    EXPECT_EQ("By id", extendedDataStr(byId->name));
    EXPECT_EQ(nullptr, converter.readLink(parse("<link id='nowhere'/>"), store, attachments, nullptr));
    EXPECT_TRUE(logged("Requested link not found in store: nowhere"));
    // An element that is neither a link nor a content is turned down even with a usable id and
    // url.
    EXPECT_EQ(nullptr, converter.readLink(parse("<img id='x' url='Photo/gate.jpg'/>"), store, attachments, nullptr));
    // These are `stored`, `missing` and `byId`; the calls that returned null added nothing.
    EXPECT_EQ(3u, attachments.count());
}

TEST_F(ExtendedDataTest, OldStoresPutTheKindsFolderBeforeLinkLocations) {
    // Must be set before the first link is read, because the store's version decides whether a
    // folder is put before the url.
    store.setVersion(store_versions::v1_0());
    addResource("Note/RovUder_1.txt", "RovUder", "hello");
    TwxAttachmentCollection attachments;
    // For this kind the folder is `Note`, so the url `RovUder_1.txt` is looked up as
    // `Note/RovUder_1.txt`, the name under which the resource was added.
    TwxAttachment* note =
        converter.readLink(parse("<link id='n1' content-type='RovUder' url='RovUder_1.txt'/>"), store, attachments,
                           nullptr);
    ASSERT_NE(nullptr, note);
    EXPECT_EQ("Note/RovUder_1.txt", extendedDataStr(note->refText()));
    EXPECT_EQ("hello", bytesOf(*note->getResource()));
    // Has to stand before the next link, which logs this very text; the log is not cleared in
    // between.
    EXPECT_FALSE(logged("content-type is missing"));

    // The folder follows from the content type, so a link without one is reported, even though its
    // url already starts with a folder.
    converter.readLink(parse("<link id='n2' url='Photo/x.jpg'/>"), store, attachments, nullptr);
    EXPECT_TRUE(logged("Cannot construct link from v1.0 Store because content-type is missing [id=n2]"));
}

const char* const kFormData = "<xfa:data><editable/><survey><site>North gate</site><depth>4</depth></survey>"
                              "</xfa:data>";

TEST_F(ExtendedDataTest, FormLinksAreReadAsDataOnlyWhenTheImportAsksForIt) {
    addResource("Forms/survey.xml", "Ordavel", kFormData);
    const std::string extendedData =
        "<ExtendedData><link id='f1' content-type='Ordavel' url='Forms/survey.xml'/></ExtendedData>";

    converter.readExtendedData(parse(extendedData), store, *twixie);
    // Without the option the link gives an ordinary attachment, and no schema is made from the
    // form behind it.
    EXPECT_EQ(1u, twixie->attachments().count());
    EXPECT_FALSE(store.hasSchema("survey"));

    store.setFormsAsData(true);
    // A new markup makes sure that the values below come from this second read.
    twixie.reset(Twixie::create(&store, false));
    converter.readExtendedData(parse(extendedData), store, *twixie);
    ASSERT_TRUE(store.hasSchema("survey"));
    EXPECT_EQ(2u, store.getSchema("survey")->fields().count());
    String site;
    twixie->getValue(site, "survey", "site", "");
    EXPECT_EQ("North gate", extendedDataStr(site));

    // Never for the store itself.
    converter.readExtendedData(parse(extendedData), store, store);
    for (const TwxSchemaData* record : store.schemaData())
        EXPECT_NE("survey", extendedDataStr(record->schemaId));

    // Bytes that are no XML end the load; a link to a missing form does not.
    addResource("Forms/broken.xml", "Ordavel", "<xfa:data><survey>");
    twixie.reset(Twixie::create(&store, false));
    // Caught by hand instead of with EXPECT_THROW, so that the message can be compared too.
    try {
        converter.readExtendedData(
            parse("<ExtendedData><link id='f2' content-type='Ordavel' url='Forms/broken.xml'/></ExtendedData>"), store,
            *twixie);
        ADD_FAILURE() << "no exception";
    } catch (const TwxException& error) {
        EXPECT_STREQ("Invalid Form Def", error.what());
    }
    // Nothing catches an exception here, so one thrown for the missing form would fail the test.
    converter.readExtendedData(
        parse("<ExtendedData><link id='f3' content-type='Ordavel' url='Forms/gone.xml'/></ExtendedData>"), store,
        *twixie);
    EXPECT_TRUE(logged("Requested link not found in store: Forms/gone.xml"));
}

TEST_F(ExtendedDataTest, FormsFromResourcesDataAndXdp) {
    addResource("Forms/survey.xml", "Ordavel", kFormData);
    addResource("Forms/inspection.xdp", "Ordavel",
                "<?xml version='1.0'?><xdp:xdp xmlns:xdp='http://ns.adobe.com/xdp/'><template>"
                "<subform name='inspection'>"
                "<subform name='page1'>"
                "<field name='done'><ui><checkButton/></ui><caption><value><text>Done?</text></value></caption></field>"
                "<field name='remarks'><ui><textEdit/></ui></field>"
                "<field><ui><textEdit/></ui></field>"
                "<draw name='logo'/>"
                "</subform>"
                "<subform name='page2'><field name='grade'><ui><choiceList/></ui></field></subform>"
                "</subform></template></xdp:xdp>");
    addResource("Forms/empty.xml", "Ordavel", "<xfa:data><editable/></xfa:data>");
    // This form's url leads back to itself; reading it must come to an end and give null instead
    // of following the url for ever.
    addResource("Forms/loop.xml", "Ordavel", "<form url='Forms/loop.xml'/>");

    TwxSchema* survey = converter.readForm(store, parse("<Form url='Forms/survey.xml'/>"));
    ASSERT_NE(nullptr, survey);
    EXPECT_EQ("survey", extendedDataStr(survey->id));
    EXPECT_EQ("survey", extendedDataStr(survey->name));
    EXPECT_TRUE(survey->base.isEmpty());
    ASSERT_EQ(2u, survey->fields().count());
    EXPECT_EQ("site", extendedDataStr(survey->fields().itemAt(0)->name));
    // Form data carries no types, so `depth` becomes a string field although its value is 4.
    EXPECT_EQ(TwxSchemaField::kString, survey->fields().itemAt(1)->type);
    // A second read returns the schema made by the first one, not another of the same id.
    EXPECT_EQ(survey, converter.readForm(store, parse("<Form url='Forms/survey.xml'/>")));

    TwxSchema* inspection = converter.readForm(store, parse("<Form url='Forms/inspection.xdp'/>"));
    ASSERT_NE(nullptr, inspection);
    EXPECT_EQ("inspection", extendedDataStr(inspection->id));
    // `done`, `remarks` and `grade` make 3: the fields of both pages land in one list in document
    // order, while the unnamed field and the `draw` add none.
    ASSERT_EQ(3u, inspection->fields().count());
    const TwxSchemaField& done = *inspection->fields().itemAt(0);
    EXPECT_EQ("done", extendedDataStr(done.name));
    // A checkButton makes the field a bool and the caption's text becomes its display name; the
    // textEdit of the next field gives a string.
    EXPECT_EQ(TwxSchemaField::kBool, done.type);
    EXPECT_EQ("Done?", extendedDataStr(done.displayName));
    EXPECT_EQ(TwxSchemaField::kString, inspection->fields().itemAt(1)->type);
    EXPECT_EQ("grade", extendedDataStr(inspection->fields().itemAt(2)->name));

    // Taken after the two good forms, so that the three failing reads can be shown to add no
    // schema.
    const size_t schemaCount = store.schemas().count();
    EXPECT_EQ(nullptr, converter.readForm(store, parse("<Form url='Forms/empty.xml'/>")));
    EXPECT_EQ(nullptr, converter.readForm(store, parse("<Form/>")));
    EXPECT_EQ(nullptr, converter.readForm(store, parse("<Form url='Forms/loop.xml'/>")));
    EXPECT_EQ(schemaCount, store.schemas().count());

    try {
        // A missing resource throws, unlike the forms above that merely hold nothing, and the
        // message repeats the url with its `#f9`.
        converter.readForm(store, parse("<Form url='Forms/absent.xml#f9'/>"));
        ADD_FAILURE() << "no exception";
    } catch (const TwxException& error) {
        EXPECT_STREQ("Resource Not Found: Forms/absent.xml#f9", error.what());
    }
}

TEST_F(ExtendedDataTest, OldDescriptionsYieldTheirLinks) {
    // Added with an empty content type, so the `Quillon` found at the end can only come from the
    // scan of the description.
    addResource("Photo/Quillon_2.jpg", "", "JPEG");
    // Two entries are complete. The other two must be dropped: an icon with no kind before `.png`,
    // and a link cut off before its closing quote.
    twixie->setDescription(
        "<p>Cartelle Markup</p>"
        "<img src=\"icons/RovUder.png?id=note-7\"><font size=3>Check the gate</font>"
        "<img src=\"icons/Quillon.png?id=photo-8\"><a href=\"Quillon_2.jpg\"> Gate photo </a>"
        "<img src=\"icons/.png?id=x\">"
        "<img src=\"icons/Quillon.png?id=cut\"><a href=\"Quillon_3.jpg");
    converter.readDescriptionLinks(*twixie, store);

    ASSERT_EQ(2u, twixie->attachments().count());
    TwxAttachment* note = twixie->attachments().itemAt(0);
    EXPECT_EQ("Check the gate", noteText(*note->getResource()));
    EXPECT_EQ("note-7", extendedDataStr(note->getResource()->id().toText()));
    TwxAttachment* photo = twixie->attachments().itemAt(1);
    // The href is only `Quillon_2.jpg`; the folder `Photo` is added for the kind named by the
    // icon.
    EXPECT_EQ("Photo/Quillon_2.jpg", extendedDataStr(photo->refText()));
    EXPECT_EQ("Gate photo", extendedDataStr(photo->name));
    EXPECT_EQ("photo-8", extendedDataStr(photo->getResource()->id().toText()));
    EXPECT_EQ("Quillon", extendedDataStr(photo->getResource()->contentType()));

    // A markup that has attachments already is left alone.
    converter.readDescriptionLinks(*twixie, store);
    EXPECT_EQ(2u, twixie->attachments().count());
}

// Each text but the last stops at a later point of the scan: after the marker words, the icon
// folder, the kind, the id, the size or the href. The last one has a complete note but lacks
// `Cartelle Markup`, without which nothing is scanned.
TEST_F(ExtendedDataTest, CutDescriptionsEndTheScanWithoutReadingPastTheText) {
    const char* const descriptions[] = {
        "Cartelle Markup",
        "Cartelle Markup icons/",
        "Cartelle Markup icons/RovUder",
        "Cartelle Markup icons/RovUder.?id=",
        "Cartelle Markup icons/RovUder.?id=\"size=3>",
        "Cartelle Markup icons/Quillon.?id=\"href=",
        "Cartelle Markup icons/Quillon.?id=\"href=\"a",
        "Cartelle Markup icons/Quillon.?id=\"href=\"a\">b",
        "icons/RovUder.?id=\"size=3>no marker</font>",
    };
    for (const char* description : descriptions) {
        SCOPED_TRACE(description);
        // A new markup is needed each time, because one that already has attachments is left alone
        // and would hide what the scan does.
        twixie.reset(Twixie::create(&store, false));
        twixie->setDescription(description);
        converter.readDescriptionLinks(*twixie, store);
        EXPECT_TRUE(twixie->attachments().isEmpty());
    }
}

} // namespace
} // namespace vantorel::twx
