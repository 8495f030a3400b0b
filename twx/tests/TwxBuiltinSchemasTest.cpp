/*
 * Checks the schemas that a fresh TwxStore carries and the reader that turns Schema XML into
 * TwxSchema objects. A helper parses text with TinyXML and hands the root element and a store to
 * readSchemaElement; the tests then look the result up in the store by id and compare names,
 * fields and groups. One static table states what the built-in schemas must look like, and the
 * tests of new, cleared and reinstalled stores all compare against it. Stores are local to a test,
 * or to a single case where an id is reused, because a store refuses an id it already holds.
 */
#include "twx/TwxBuiltinSchemas.h"

#include "toolkit/xml/TiXmlLoad.h"
#include "twx/Twixie.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::String;

// Goes through c_str(), so the text ends at the first zero byte. The std::string result lets gtest
// compare the text by content and print it on failure.
std::string builtinStr(const String& text) {
    return text.c_str();
}

// Lists the schema's own fields in collection order, without those of its bases. Comparing the
// vector therefore checks the order as well as the names.
std::vector<std::string> fieldNames(const TwxSchema& schema) {
    std::vector<std::string> names;
    for (const TwxSchemaField* field : schema.fields())
        names.push_back(builtinStr(field->name));
    return names;
}

// Covers direct groups only. For a schema holding groups a and c, with b inside a, it gives a and
// c; b shows up when the function is called on a.
std::vector<std::string> groupIds(const TwxSchema& schema) {
    std::vector<std::string> ids;
    for (const TwxSchema* group : schema.groups())
        ids.push_back(builtinStr(group->id));
    return ids;
}

// Parses the text as the TWX reader does and reads its root element.
TwxSchema* readSchemaText(const char* xml, TwxStore& store) {
    // The document dies when this function returns, while callers go on using the schema, so the
    // schema must not point into the XML nodes.
    TiXmlDocument document;
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function returning void.
    // Execution goes on after a failure, which is why the root is tested again before it is
    // dereferenced.
    EXPECT_TRUE(toolkit::TiXmlLoad::fromBytes(document, xml)) << xml << ": " << document.ErrorDesc();
    const TiXmlElement* root = document.RootElement();
    EXPECT_NE(nullptr, root) << xml;
    // Null also comes back when the reader refuses the schema, as it does for an id already in the
    // store. Callers never delete the result: it is the same object that the store hands out by
    // id.
    return root ? readSchemaElement(*root, store) : nullptr;
}

// The fields member names only what the schema declares itself, not what it inherits. The base is
// written as the schema keeps it, with its leading "#", or is empty at the end of a chain.
struct BuiltinCase {
    const char* id;
    const char* name;
    const char* base;
    std::vector<std::string> fields;
};

const std::vector<BuiltinCase>& builtinTable() {
    // Each base leads to the next older entry, and twx/store/1.0 joins the twixie chain at 1.0.
    // Some names recur along a chain: timestamp is declared by both twx/twixie/1.0 and
    // twx/store/1.1, so a lookup has to choose between them.
    static const std::vector<BuiltinCase> table{
        {"twx/twixie/1.0", "Pinlore", "", {"id", "device", "timestamp", "producer", "user"}},
        {"twx/twixie/1.1", "Pinlore", "#twx/twixie/1.0", {"modified"}},
        {"twx/twixie/1.2", "Pinlore", "#twx/twixie/1.1", {"coordsys", "iid"}},
        {"twx/store/1.0", "twx/store/1.0", "#twx/twixie/1.0", {"url"}},
        {"twx/store/1.1", "Vantorel Collaboration", "#twx/store/1.0", {"url", "exported-timestamp", "timestamp"}},
        {"twx/store/1.2", "Vantorel Collaboration", "#twx/store/1.1", {"description"}},
        {"twx/author/1.0", "Author", "", {"name", "title", "org-name", "org-unit", "email", "phone", "address"}},
    };
    return table;
}

// Which records the store carries about itself, by schema id.
std::vector<std::string> attachedSchemaIds(const TwxStore& store) {
    std::vector<std::string> ids;
    for (const TwxSchemaData* record : store.schemaData())
        ids.push_back(builtinStr(record->schemaId));
    return ids;
}

// The equal count together with a successful lookup of each id proves that nothing else is in the
// store. A failed ASSERT leaves only this helper; the calling test carries on.
void expectOnlyBuiltins(const TwxStore& store) {
    EXPECT_EQ(builtinTable().size(), store.schemas().count());
    for (const BuiltinCase& expected : builtinTable()) {
        SCOPED_TRACE(expected.id);
        // Must come before the dereference below, which has no null check of its own.
        ASSERT_TRUE(store.hasSchema(expected.id));
        const TwxSchema& schema = *store.getSchema(expected.id);
        EXPECT_EQ(expected.name, builtinStr(schema.name));
        EXPECT_EQ(expected.base, builtinStr(schema.base));
        EXPECT_EQ(expected.fields, fieldNames(schema));
        EXPECT_TRUE(schema.groups().isEmpty());
        for (const TwxSchemaField* field : schema.fields()) {
            SCOPED_TRACE(builtinStr(field->name));
            EXPECT_EQ(TwxSchemaField::kString, field->type);
            EXPECT_TRUE(field->readonly);
            EXPECT_FALSE(field->multiple);
            EXPECT_FALSE(field->mandatory);
            EXPECT_EQ(TwxSchemaField::kEntry, field->control);
            EXPECT_EQ(builtinStr(field->name), builtinStr(field->displayName));
            // The group of a field is the id of the schema that declares it. This is how a field
            // found through a base chain can be traced to its origin.
            EXPECT_EQ(expected.id, builtinStr(field->group));
        }
    }
    // Only the newest twixie and store versions and the author schema have a record. The other
    // four schemas take part only as bases.
    EXPECT_EQ((std::vector<std::string>{"twx/twixie/1.2", "twx/author/1.0", "twx/store/1.2"}),
              attachedSchemaIds(store));
}

TEST(TwxBuiltinSchemas, ANewStoreHoldsTheBuiltinSchemasAndIsAttachedToItsOwnRecords) {
    TwxStore store;
    expectOnlyBuiltins(store);
}

TEST(TwxBuiltinSchemas, TheTemplatesAreKmlDocumentsAndOnlyTheMarkupOnesDeclareTheNamespace) {
    struct Case {
        const String& text;
        const char* xmlns;
    };
    // A null xmlns in a case means that the attribute must be absent, not merely empty.
    for (const Case& c : {Case{twixieSchemaTemplate(), "http://www.opengis.net/kml/2.2"},
                          Case{authorSchemaTemplate(), "http://www.opengis.net/kml/2.2"},
                          Case{storeSchemaTemplate(), nullptr}}) {
        TiXmlDocument document;
        ASSERT_TRUE(toolkit::TiXmlLoad::fromBytes(document, c.text.c_str())) << document.ErrorDesc();
        ASSERT_STREQ("kml", document.RootElement()->Value());
        const char* xmlns = document.RootElement()->Attribute("xmlns");
        // Null is mapped to a marker first, since building a std::string from a null pointer is
        // undefined. The marker also keeps a missing attribute apart from an empty one.
        EXPECT_EQ(c.xmlns ? std::string(c.xmlns) : "(none)", xmlns ? std::string(xmlns) : "(none)");
        ASSERT_NE(nullptr, document.RootElement()->FirstChildElement("Document"));
    }
    // Compares addresses, not text: both calls must return the same string object.
    EXPECT_EQ(&twixieSchemaTemplate(), &twixieSchemaTemplate()) << "made once";
}

TEST(TwxBuiltinSchemas, ValuesAreFoundThroughTheBaseChain) {
    TwxStore store;
    const TwxSchema& twixie = *store.getSchema("twx/twixie/1.2");
    // The field is declared two steps down, 1.2 to 1.1 to 1.0, and its group still names 1.0, not
    // the schema that was asked.
    EXPECT_EQ("twx/twixie/1.0", builtinStr(twixie.findField("id").group));
    // The caller owns the returned collection, hence the unique_ptr.
    std::unique_ptr<TwxCollection<TwxSchemaField>> all(twixie.getAllFields(false));
    // Two fields from 1.2, one from 1.1 and five from 1.0 make eight. No name repeats in this
    // chain.
    EXPECT_EQ(8u, all->count());

    // Both twx/store/1.1 and twx/twixie/1.0 declare timestamp. The search starts at 1.2 and stops
    // at the nearest declaration, so 1.1 wins.
    EXPECT_EQ("twx/store/1.1", builtinStr(store.getSchema("twx/store/1.2")->findField("timestamp").group));
    // Values are addressed by the derived schema's id even though the field is declared in a base.
    // The id below works the same way, from two levels down.
    ASSERT_TRUE(store.setValue("twx/store/1.2", "timestamp", "2021-03-04T05:06:07Z"));
    ASSERT_TRUE(store.setValue("twx/twixie/1.2", "id", "markup-7"));
    String out;
    store.getValue(out, "twx/store/1.2", "timestamp", "(none)");
    EXPECT_EQ("2021-03-04T05:06:07Z", builtinStr(out));
    store.getValue(out, "twx/twixie/1.2", "id", "(none)");
    EXPECT_EQ("markup-7", builtinStr(out));
    // The url field exists in the chain but was never given a value, so the caller's default comes
    // back.
    store.getValue(out, "twx/store/1.2", "url", "(none)");
    EXPECT_EQ("(none)", builtinStr(out));
    // The values went into the store's own records, not new ones.
    EXPECT_EQ((std::vector<std::string>{"twx/twixie/1.2", "twx/author/1.0", "twx/store/1.2"}),
              attachedSchemaIds(store));
}

TEST(TwxBuiltinSchemas, ClearingTwiceLeavesOneOfEachAndNothingElse) {
    TwxStore store;
    // Three kinds of leftovers are made before clearing: a value in a built-in record, a foreign
    // schema, and a record attached for that schema.
    ASSERT_TRUE(store.setValue("twx/store/1.2", "description", "old"));
    ASSERT_NE(nullptr, readSchemaText("<Schema id='form'><SimpleField name='f'/></Schema>", store));
    store.addSchemaData("form");
    store.clear();
    // The second call starts from a store that already holds fresh built-ins. If clearing only
    // added them again, the counts of schemas or records would grow here.
    store.clear();
    expectOnlyBuiltins(store);
    String out;
    store.getValue(out, "twx/store/1.2", "description", "(none)");
    EXPECT_EQ("(none)", builtinStr(out));
}

TEST(TwxBuiltinSchemas, InstallingAgainAddsNothingAndKeepsAReplacedBuiltin) {
    TwxStore store;
    // Kept to tell the very same object from an equal one made anew, which the comparison by
    // content cannot do.
    const TwxSchema* before = store.getSchema("twx/store/1.1");
    installTwixieSchemas(store);
    installStoreSchemas(store);
    expectOnlyBuiltins(store);
    EXPECT_EQ(before, store.getSchema("twx/store/1.1"));
}

TEST(TwxBuiltinSchemas, ReadingGroupsAtAnyDepthAssignsEveryFieldByItsGroup) {
    TwxStore store;
    // The group attribute decides where a field goes, not the element it is written in: b1 stands
    // at the top and belongs to b, while fromDeep stands inside b, names no group and belongs to
    // form. The field with only a type has no name and is dropped. The second c comes from a
    // separate groups element, so both such elements must be read.
    TwxSchema* schema = readSchemaText(
        "<Schema id='form' name='Form' displayOrder='12' base='#twx/twixie/1.0'>"
        "  <SimpleField name='top'/>"
        "  <SimpleField name='own' group='form'/>"
        "  <SimpleField name='a1' group='a'/>"
        "  <SimpleField name='b1' group='b'/>"
        "  <SimpleField name='lost' group='nowhere'/>"
        "  <SimpleField type='xsd:int' group='a'/>"
        "  <SimpleField name='top' displayName='second of the name'/>"
        "  <groups>"
        "    <Schema id='a' name='Group A' displayOrder='3' base='#twx/twixie/1.0'>"
        "      <SimpleField name='a2' group='a'/>"
        "      <groups><Schema id='b'>"
        "        <SimpleField name='b2' group='b'/><SimpleField name='fromDeep'/>"
        "      </Schema></groups>"
        "    </Schema>"
        "    <Other id='c' name='first c'><SimpleField name='c1' group='c'/></Other>"
        "  </groups>"
        "  <groups><Schema id='c' name='second c'/></groups>"
        "</Schema>",
        store);
    ASSERT_NE(nullptr, schema);
    EXPECT_EQ(schema, store.getSchema("form"));
    EXPECT_EQ("Form", builtinStr(schema->name));
    EXPECT_EQ(12, schema->displayOrder);
    EXPECT_EQ("#twx/twixie/1.0", builtinStr(schema->base));
    // Document order across all depths: fromDeep is written last and comes last. Naming the
    // schema's own id as group, as own does, equals naming none.
    EXPECT_EQ((std::vector<std::string>{"top", "own", "fromDeep"}), fieldNames(*schema));
    // The first top has no displayName and takes its name instead. Had the second one replaced it,
    // the text would be "second of the name".
    EXPECT_EQ("top", builtinStr(schema->fields().itemAt(0)->displayName)) << "the first of a name stays";
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), groupIds(*schema));

    const TwxSchema& a = *schema->findGroup("a");
    EXPECT_EQ("Group A", builtinStr(a.name));
    EXPECT_EQ(3, a.displayOrder);
    EXPECT_EQ("#twx/twixie/1.0", builtinStr(a.base)) << "a group keeps its base, as written";
    // a1 is written outside the group and a2 inside it. Both arrive, in document order.
    EXPECT_EQ((std::vector<std::string>{"a1", "a2"}), fieldNames(a));
    EXPECT_EQ((std::vector<std::string>{"b"}), groupIds(a));
    const TwxSchema& b = *a.findGroup("b");
    EXPECT_EQ("b", builtinStr(b.name)) << "a group without name is named by its id";
    EXPECT_EQ(0, b.displayOrder);
    EXPECT_EQ((std::vector<std::string>{"b1", "b2"}), fieldNames(b));
    // The same object, not a copy, is reachable by its id alone, although b lies two levels below
    // form.
    EXPECT_EQ(&b, store.getSchema("b")) << "groups are found through the store";

    const TwxSchema& c = *schema->findGroup("c");
    EXPECT_EQ("second c", builtinStr(c.name)) << "the later group of an id replaces the earlier";
    // c1 is written inside the first c, which was replaced, and still reaches the second one.
    EXPECT_EQ((std::vector<std::string>{"c1"}), fieldNames(c)) << "fields go to every group of their id";
    // No group has the id nowhere, so the field is dropped rather than moved up to the outer
    // schema.
    EXPECT_FALSE(schema->hasField("lost"));
}

TEST(TwxBuiltinSchemas, ASchemaElementReadsItsDefaults) {
    TwxStore store;
    const TwxSchema* schema = readSchemaText("<Schema id='bare'/>", store);
    ASSERT_NE(nullptr, schema);
    EXPECT_EQ("bare", builtinStr(schema->name));
    EXPECT_EQ("", builtinStr(schema->base));
    EXPECT_TRUE(schema->fields().isEmpty());
    EXPECT_TRUE(schema->groups().isEmpty());

    // A missing id is no reason to refuse the schema: it is stored and its fields are read.
    const TwxSchema* anonymous = readSchemaText("<Schema><SimpleField name='f'/></Schema>", store);
    ASSERT_NE(nullptr, anonymous);
    EXPECT_EQ(anonymous, store.getSchema(""));
    EXPECT_EQ((std::vector<std::string>{"f"}), fieldNames(*anonymous));

    // 99999999999 does not fit in 32 bits. The value stops at the largest int32_t instead of
    // wrapping round.
    const TwxSchema* huge = readSchemaText("<Schema id='huge' displayOrder='99999999999'/>", store);
    ASSERT_NE(nullptr, huge);
    EXPECT_EQ(INT32_MAX, huge->displayOrder);
}

TEST(TwxBuiltinSchemas, ASchemaWhoseIdTheStoreHoldsIsIgnoredWhole) {
    TwxStore store;
    // Both spellings name the same schema, because a leading "#" is not part of the id.
    for (const char* xml : {"<Schema id='twx/twixie/1.0' name='Other'><SimpleField name='extra'/>"
                            "<groups><Schema id='g'/></groups></Schema>",
                            "<Schema id='#twx/twixie/1.0' name='Other'><SimpleField name='extra'/></Schema>"}) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(nullptr, readSchemaText(xml, store));
    }
    ASSERT_NE(nullptr, readSchemaText("<Schema id='form'><SimpleField name='f'/></Schema>", store));
    // The first schema read under an id stays. The second gives null and changes neither name nor
    // fields, as the next two checks show.
    EXPECT_EQ(nullptr, readSchemaText("<Schema id='form' name='again'><SimpleField name='g'/></Schema>", store));
    EXPECT_EQ("form", builtinStr(store.getSchema("form")->name));
    EXPECT_EQ((std::vector<std::string>{"f"}), fieldNames(*store.getSchema("form")));
    // Looks through the whole store, so a refused field that landed in a different schema would be
    // noticed too.
    store.schemas().forEach([&](const String&, const TwxSchema* schema) { EXPECT_FALSE(schema->hasField("extra")); });
    // An id with a location names the schema after its "#".
    ASSERT_NE(nullptr, readSchemaText("<Schema id='forms.twx#located'/>", store));
    // "forms.twx#located" was stored as "located", which makes this plain id a duplicate.
    EXPECT_EQ(nullptr, readSchemaText("<Schema id='located'><SimpleField name='g'/></Schema>", store));
    EXPECT_TRUE(store.getSchema("located")->fields().isEmpty());
    // The two additions are form and located; the refused elements count for nothing.
    EXPECT_EQ(builtinTable().size() + 2, store.schemas().count());

    // The same for an id whose bytes are not UTF-8 (a lead byte before the
    // "#"), as a document in another encoding gives them.
    const char* const kLatin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>";
    // 0xC5 starts a two-byte sequence in UTF-8, so a search by characters could swallow the "#"
    // after it. The split has to work on bytes: what follows the "#" is 0xC5 and then x. In the
    // literal the escape ends before x, which is not a hex digit.
    ASSERT_NE(nullptr, readSchemaText((std::string(kLatin1) + "<Schema id='\xc5\xc5#\xc5x'/>").c_str(), store));
    EXPECT_EQ(nullptr, readSchemaText((std::string(kLatin1) + "<Schema id='\xc5x'/>").c_str(), store));
    EXPECT_EQ("\xc5x", builtinStr(store.getSchema("\xc5x")->id));
}

// The defaults are what the reader gives a field that has only the name f, so a case states just
// what its attributes change. The case with no attributes checks the defaults themselves.
struct FieldCase {
    const char* attributes;
    int32_t type = TwxSchemaField::kString;
    int32_t control = TwxSchemaField::kEntry;
    bool readonly = true;
    bool multiple = false;
    bool mandatory = false;
    const char* displayName = "f";
    const char* values = "";
    int32_t displayOrder = 0;
};

// Like the helpers after it, starts from the defaults and sets only its own members, so that a
// case need not spell out the members in between.
FieldCase withType(const char* attributes, int32_t type) {
    FieldCase c{attributes};
    c.type = type;
    return c;
}
FieldCase withControl(const char* attributes, int32_t control) {
    FieldCase c{attributes};
    c.control = control;
    return c;
}
// Takes all three flags together, so a case about one of them also states that the other two stay
// as they were.
FieldCase withFlags(const char* attributes, bool readonly, bool multiple, bool mandatory) {
    FieldCase c{attributes};
    c.readonly = readonly;
    c.multiple = multiple;
    c.mandatory = mandatory;
    return c;
}
FieldCase withText(const char* attributes, const char* displayName, const char* values) {
    FieldCase c{attributes};
    c.displayName = displayName;
    c.values = values;
    return c;
}
FieldCase withOrder(const char* attributes, int32_t displayOrder) {
    FieldCase c{attributes};
    c.displayOrder = displayOrder;
    return c;
}

TEST(TwxBuiltinSchemas, SimpleFieldAttributesMapToTheField) {
    // One "xsd:" prefix is optional and removed once: "xsd:xsd:int" leaves "xsd:int", which is no
    // known type and reads as a string. Type and control names are case-sensitive, and unknown
    // ones fall back to string and entry.
    const FieldCase cases[] = {
        FieldCase{""},
        withType("type='xsd:string'", TwxSchemaField::kString),
        withType("type='xsd:int'", TwxSchemaField::kInt),
        withType("type='uint'", TwxSchemaField::kUInt),
        withType("type='xsd:short'", TwxSchemaField::kShort),
        withType("type='ushort'", TwxSchemaField::kUShort),
        withType("type='xsd:float'", TwxSchemaField::kFloat),
        withType("type='double'", TwxSchemaField::kDouble),
        withType("type='xsd:bool'", TwxSchemaField::kBool),
        withType("type='xsd:Bool'", TwxSchemaField::kString),
        withType("type='xs:int'", TwxSchemaField::kString),
        withType("type='xsd:'", TwxSchemaField::kString),
        withType("type='xsd:xsd:int'", TwxSchemaField::kString),
        withControl("control='checkbox'", TwxSchemaField::kCheckBox),
        withControl("control='radiobutton'", TwxSchemaField::kRadioButtons),
        withControl("control='textbox'", TwxSchemaField::kEntry),
        withControl("control='listbox'", TwxSchemaField::kListBox),
        withControl("control='combobox'", TwxSchemaField::kComboBox),
        withControl("control='ComboBox'", TwxSchemaField::kEntry),
        withControl("control='slider'", TwxSchemaField::kEntry),
        withFlags("readonly='false'", false, false, false),
        withFlags("readonly='true'", true, false, false),
        withFlags("readonly='FALSE'", true, false, false),
        withFlags("readonly=''", true, false, false),
        withFlags("multiple='true'", true, true, false),
        withFlags("multiple='TRUE'", true, false, false),
        withFlags("multiple='1'", true, false, false),
        withFlags("mandatory='true'", true, false, true),
        withFlags("mandatory='TRUE'", true, false, true),
        withFlags("mandatory='tRuE'", true, false, true),
        withFlags("mandatory='true '", true, false, false),
        withFlags("mandatory='yes'", true, false, false),
        withFlags("mandatory=''", true, false, false),
        withFlags("readonly='false' multiple='true' mandatory='true'", false, true, true),
        withText("displayName='Label'", "Label", ""),
        withText("displayName=''", "f", ""),
        withText("values='a,\"b,c\",d'", "f", "a,\"b,c\",d"),
        withText("values=''", "f", ""),
        withOrder("displayOrder='7'", 7),
        withOrder("displayOrder='-2'", -2),
        withOrder("displayOrder=' 15th'", 15),
        withOrder("displayOrder='x'", 0),
        withOrder("displayOrder='-99999999999'", INT32_MIN),
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        // A new store for each case, since they all use the schema id s and a shared store would
        // refuse the second one.
        TwxStore store;
        const std::string xml = std::string("<Schema id='s'><SimpleField name='f' ") + c.attributes + "/></Schema>";
        const TwxSchema* schema = readSchemaText(xml.c_str(), store);
        ASSERT_NE(nullptr, schema);
        ASSERT_EQ(1u, schema->fields().count());
        const TwxSchemaField& field = *schema->fields().itemAt(0);
        EXPECT_EQ("f", builtinStr(field.name));
        EXPECT_EQ("s", builtinStr(field.group));
        EXPECT_EQ(c.type, field.type);
        EXPECT_EQ(c.control, field.control);
        // Only the exact text "false" turns readonly off; "FALSE" and an empty value leave it on.
        EXPECT_EQ(c.readonly, field.readonly);
        // Multiple needs the exact lower-case "true", so "TRUE" and "1" do not set it.
        EXPECT_EQ(c.multiple, field.multiple);
        // Mandatory, unlike the other two flags, ignores case: "tRuE" sets it. The match is still
        // on the whole value, so "true " with a trailing blank does not.
        EXPECT_EQ(c.mandatory, field.mandatory);
        // An empty displayName counts as missing and gives the field's name.
        EXPECT_EQ(c.displayName, builtinStr(field.displayName));
        // The list is kept as written, quotes included; the reader does not split it.
        EXPECT_EQ(c.values, builtinStr(field.values));
        // Leading blanks are skipped and reading stops at the first character that is no digit: "
        // 15th" gives 15 and "x" gives 0. Values below the 32-bit range stop at INT32_MIN.
        EXPECT_EQ(c.displayOrder, field.displayOrder);
    }
}

TEST(TwxBuiltinSchemas, ASimpleFieldWithoutANameIsSkipped) {
    TwxStore store;
    const TwxSchema* schema = readSchemaText(
        "<Schema id='s'><SimpleField type='xsd:int'/><SimpleField name='' type='xsd:int'/>"
        "<SimpleField name='kept'/></Schema>",
        store);
    ASSERT_NE(nullptr, schema);
    // A missing name and an empty one are treated alike, and skipping them does not stop the
    // fields after them from being read.
    EXPECT_EQ((std::vector<std::string>{"kept"}), fieldNames(*schema));
}

} // namespace
} // namespace vantorel::twx
