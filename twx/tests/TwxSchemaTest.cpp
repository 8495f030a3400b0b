/*
 * Checks schemas and their fields: ids and references, allowed values, the walk along base
 * schemas, equality, copying and nested groups. A schema names its base by reference and finds it
 * through its store, so the tests of that walk enter their schemas in a TwxStore with
 * storedSchema. Groups are themselves schemas held inside a schema, so copying, comparing and
 * searching go down into them. A field or group made with new passes to the schema that accepts
 * it, while a refused field stays with the caller. Lists are turned into plain names or ids, so
 * one comparison checks content and order together.
 */
#include "twx/TwxSchema.h"

#include "testsupport/CommaLocale.h"
#include "twx/TwxException.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::String;

// Bytes are copied as they stand up to the first zero, which the cases with ids that are not UTF-8
// rely on.
std::string schemaStr(const String& text) {
    return text.c_str();
}

std::vector<std::string> namesOf(const TwxCollection<TwxSchemaField>& fields) {
    std::vector<std::string> names;
    for (const TwxSchemaField* field : fields)
        names.push_back(schemaStr(field->name));
    return names;
}

std::vector<std::string> idsOf(const TwxCollection<TwxSchema>& schemas) {
    std::vector<std::string> ids;
    for (const TwxSchema* schema : schemas)
        ids.push_back(schemaStr(schema->id));
    return ids;
}

// The caller owns the field until a schema's addField accepts it.
TwxSchemaField* field(const char* name, int32_t displayOrder = 0) {
    auto* made = new TwxSchemaField(TwxSchemaField::kString, name);
    made->displayOrder = displayOrder;
    return made;
}

// A schema of the store, entered in its table, with fields of the given
// names and display orders.
TwxSchema& storedSchema(TwxStore& store, const char* id, const char* base,
                        std::initializer_list<std::pair<const char*, int32_t>> fields = {}) {
    // The schema belongs to the store, so the reference returned below must not be used after the
    // store is gone.
    TwxSchema* schema = store.createSchema(id, base, true);
    for (const auto& [name, order] : fields)
        EXPECT_TRUE(schema->addField(field(name, order)));
    return *schema;
}

// ------------------------------------------------------------ references

TEST(TwxSchema, SchemaIdOfTakesThePartAfterTheFirstHash) {
    // Only the first "#" splits, so "#a#b" gives "a#b" and not "b". Without a "#" the whole text
    // is the id, and "forms.twx#" gives an empty one.
    const struct {
        const char* reference;
        const char* id;
    } cases[] = {
        {"form", "form"},      {"#form", "form"}, {"forms.twx#form", "form"}, {"forms.twx#", ""},
        {"#a#b", "a#b"},       {"", ""},          {"twx/author/1.0", "twx/author/1.0"},
        // Bytes that are not UTF-8 (an id from a document in another
        // encoding) are kept as they are on either side of the "#".
        {"#\x9c\x8d\x9a", "\x9c\x8d\x9a"}, {"\xff\xfe#\x88x", "\x88x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.id, schemaStr(schemaIdOf(c.reference))) << c.reference;
        EXPECT_TRUE(isSchemaIdOf(c.id, c.reference)) << c.reference;
        // One character more than the id must fail, so agreeing on the beginning is not enough.
        // For the empty id this tries "x".
        EXPECT_FALSE(isSchemaIdOf(String(c.id) + "x", c.reference)) << c.reference;
    }
    // The id is what follows the "#", not the whole reference.
    EXPECT_FALSE(isSchemaIdOf("forms.twx#form", "forms.twx#form"));
}

// The version must match to its end: 1.2 is known, while 1.3 and "1.2x" are not. In
// "twx/store/1.0#" the id is what follows the "#", which is empty, so it is refused although the
// part before it looks right.
TEST(TwxSchema, BuiltInIdsAreKnownInEveryReferenceForm) {
    const struct {
        const char* reference;
        bool twixie;
        bool store;
    } cases[] = {
        {"twx/twixie/1.2", true, false},  {"#twx/twixie/1.0", true, false}, {"a.twx#twx/twixie/1.1", true, false},
        {"twx/twixie/1.3", false, false}, {"twx/twixie/1.2x", false, false}, {"twx/store/1.2", false, true},
        {"#twx/store/1.1", false, true},  {"twx/store/1.0#", false, false},  {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.twixie, schema_ids::isTwixieSchemaId(c.reference)) << c.reference;
        EXPECT_EQ(c.store, schema_ids::isStoreSchemaId(c.reference)) << c.reference;
    }
}

// The reference is split at the "#": "forms.twx#form" gives the location "forms.twx" and the id
// "form". The constructor with a reference alone leaves the name empty and the store null; the one
// with a store takes the name from the id and keeps the base as the reference it was given,
// "#base".
TEST(TwxSchema, ConstructorsTakeTheIdAndDefinitionFromTheReference) {
    const TwxSchema bare("form");
    EXPECT_EQ("form", schemaStr(bare.id));
    EXPECT_EQ("", schemaStr(bare.definition.location()));
    EXPECT_EQ("form", schemaStr(bare.definition.id()));
    EXPECT_EQ("", schemaStr(bare.name));
    EXPECT_EQ(nullptr, bare.store);

    const TwxSchema located("forms.twx#form");
    EXPECT_EQ("form", schemaStr(located.id));
    EXPECT_EQ("forms.twx", schemaStr(located.definition.location()));

    TwxStore store;
    const TwxSchema made("#form", &store, "#base");
    EXPECT_EQ("form", schemaStr(made.id));
    EXPECT_EQ("form", schemaStr(made.name));
    EXPECT_EQ("#base", schemaStr(made.base));
    EXPECT_EQ(&store, made.store);
    EXPECT_TRUE(made.fields().isEmpty());
}

// ------------------------------------------------------------ fields

TEST(TwxSchemaField, ConstructorsFillTheDefaults) {
    const TwxSchemaField plain(TwxSchemaField::kInt, "count");
    EXPECT_EQ("count", schemaStr(plain.displayName));
    EXPECT_EQ(TwxSchemaField::kEntry, plain.control);
    EXPECT_FALSE(plain.readonly || plain.multiple || plain.mandatory);
    EXPECT_EQ(0, plain.displayOrder);
    EXPECT_EQ("", schemaStr(plain.values));

    // With the name first, the display name is given separately; with the type first, as above,
    // the name serves for both.
    const TwxSchemaField labelled("count", TwxSchemaField::kInt, "Count");
    EXPECT_EQ("Count", schemaStr(labelled.getDisplayName()));
    EXPECT_EQ(TwxSchemaField::kInt, labelled.type);
}

// Double quotes are escaped along with "<" and "&", so the result can stand in a double-quoted
// attribute as well as in text.
TEST(TwxSchemaField, NameUtf8IsXmlEscaped) {
    const TwxSchemaField named(TwxSchemaField::kString, "a<b & \"c\"");
    EXPECT_EQ("a&lt;b &amp; &quot;c&quot;", schemaStr(named.getNameUtf8()));
}

TEST(TwxSchemaField, EqualityComparesEveryMemberButTheGroup) {
    // Each change below must differ from the value set here, or its case would prove nothing:
    // readonly goes from false to true, multiple and mandatory from true to false, and the display
    // order from 3 to 4.
    const TwxSchemaField reference("a,b", "kind", "Kind", TwxSchemaField::kString, TwxSchemaField::kListBox, true,
                                   false, true, 3, "form");
    const std::vector<std::pair<const char*, std::function<void(TwxSchemaField&)>>> changes = {
        {"type", [](TwxSchemaField& f) { f.type = TwxSchemaField::kInt; }},
        {"name", [](TwxSchemaField& f) { f.name = "other"; }},
        {"displayName", [](TwxSchemaField& f) { f.displayName = "Other"; }},
        {"control", [](TwxSchemaField& f) { f.control = TwxSchemaField::kComboBox; }},
        {"readonly", [](TwxSchemaField& f) { f.readonly = true; }},
        {"multiple", [](TwxSchemaField& f) { f.multiple = false; }},
        {"mandatory", [](TwxSchemaField& f) { f.mandatory = false; }},
        {"displayOrder", [](TwxSchemaField& f) { f.displayOrder = 4; }},
        {"values", [](TwxSchemaField& f) { f.values = "a"; }},
    };
    for (const auto& [member, change] : changes) {
        // A new copy for each change keeps the difference to one member. Comparing both ways
        // catches an equality that looks at one side only.
        TwxSchemaField changed(reference);
        change(changed);
        EXPECT_FALSE(reference.equals(changed)) << member;
        EXPECT_FALSE(changed.equals(reference)) << member;
    }
    // The group holds the id of the schema that took the field in, so the same field in two forms
    // still counts as equal.
    TwxSchemaField otherGroup(reference);
    otherGroup.group = "another-form";
    EXPECT_TRUE(reference.equals(otherGroup));
}

// ------------------------------------------------------------ allowed values

constexpr int32_t kText = 0;
// The kind passed to acceptsValue decides how values compare, not the field's own type, which is
// kString in every case: "2e0" matches 2 as a number.
constexpr int32_t kNumber = 1;

struct AcceptCase {
    const char* values;
    bool multiple;
    int32_t kind;
    const char* text;
    bool accepted;
};

// Quotes of either sort hold a value together and are not part of it: "a,b,'c,d'" allows a, b and
// "c,d". With multiple set, the text is split in the same way and each part must be allowed, so
// "a,x" fails on x. Without it the text is one value, so "a,b" fails although both parts are
// allowed.
const AcceptCase kAcceptCases[] = {
    // A quoted allowed value may hold a comma.
    {"a,b,'c,d'", false, kText, "c,d", true},
    {"a,b,'c,d'", false, kText, "'c,d'", true},
    {"a,b,'c,d'", false, kText, "a", true},
    {"a,b,'c,d'", false, kText, "c", false},
    {"a,b,'c,d'", false, kText, "a,b", false},
    {"a,b,'c,d'", true, kText, "a,b", true},
    {"a,b,'c,d'", true, kText, "b,'c,d'", true},
    {"a,b,'c,d'", true, kText, "a,x", false},
    {"a, b ,\"x y\"", false, kText, "x y", true},
    // Numbers compare by value, texts by their characters.
    {"1.5,2", false, kNumber, "1.50", true},
    {"1.5,2", false, kText, "1.50", false},
    {"1.5,2", false, kNumber, "2e0", true},
    {"1.5,2", false, kNumber, "1.5x", false},
    {"1.5,2", false, kNumber, "abc", false},
    {"1,2,3", true, kNumber, "1.0,3", true},
    {"1,2,3", true, kNumber, "1.0,4", false},
    // An empty value, or an empty list of allowed values, lets all through.
    {"a,b", false, kText, "", true},
    {"a,b", true, kNumber, "", true},
    {"", false, kText, "anything", true},
    {"", true, kNumber, "not,a,number", true},
};

void expectAcceptCases() {
    for (const AcceptCase& c : kAcceptCases) {
        TwxSchemaField allowed(TwxSchemaField::kString, "f");
        allowed.values = c.values;
        allowed.multiple = c.multiple;
        EXPECT_EQ(c.accepted, allowed.acceptsValue(c.kind, c.text))
            << "values [" << c.values << "] multiple " << c.multiple << " kind " << c.kind << " text [" << c.text
            << "]";
    }
}

TEST(TwxSchemaField, AcceptsOnlyAllowedValues) {
    expectAcceptCases();
}

// In such a locale the C library's number parsing stops at the point and reads "1.5" as 1, which
// would let wrong values match. The same table must give the same answers.
TEST(TwxSchemaField, AcceptsNumbersTheSameUnderACommaDecimalLocale) {
    vantorel::testing::CommaLocale comma;
    // Without this check the test would pass without testing anything where the locale could not
    // be set.
    ASSERT_TRUE(comma.active());
    expectAcceptCases();
}

// ------------------------------------------------------------ schemas

TEST(TwxSchema, AddFieldRefusesASecondFieldOfTheSameName) {
    TwxSchema schema("form");
    TwxSchemaField* first = field("a");
    ASSERT_TRUE(schema.addField(first));
    // On accepting a field, the schema writes its own id into the field's group.
    EXPECT_EQ("form", schemaStr(first->group));
    // The name alone decides, so the other display order does not help. The refused field stays
    // the caller's to delete, hence the unique_ptr, and its group is left empty.
    std::unique_ptr<TwxSchemaField> second(field("a", 7));
    EXPECT_FALSE(schema.addField(second.get()));
    EXPECT_EQ("", schemaStr(second->group));
    ASSERT_EQ(1u, schema.fields().count());
    EXPECT_EQ(first, schema.fields().itemAt(0));
}

TEST(TwxSchema, AllFieldsFollowTheBaseChainAndSortStably) {
    TwxStore store;
    storedSchema(store, "base", "", {{"b0", 0}});
    const TwxSchema& form = storedSchema(store, "form", "base", {{"f2", 2}, {"f1a", 1}, {"f1b", 1}});

    std::unique_ptr<TwxCollection<TwxSchemaField>> unsorted(form.getAllFields(false));
    // Without sorting, the schema's own fields come first in the order they were added, then those
    // of the base.
    EXPECT_EQ((std::vector<std::string>{"f2", "f1a", "f1b", "b0"}), namesOf(*unsorted));
    EXPECT_TRUE(unsorted->owns());
    std::unique_ptr<TwxCollection<TwxSchemaField>> sorted(form.getAllFields(true));
    // Sorting goes by display order, so b0 with 0 moves to the front. f1a and f1b share order 1
    // and keep their earlier order.
    EXPECT_EQ((std::vector<std::string>{"b0", "f1a", "f1b", "f2"}), namesOf(*sorted));
    // Index 3 of the sorted list is f2, which is field 0 of the form: the same field by name, so
    // only a copy has another address.
    EXPECT_NE(form.fields().itemAt(0), sorted->itemAt(3)) << "copies, not the schema's own fields";

    std::unique_ptr<TwxCollection<String>> ancestors(form.getAncestorIds());
    // The list starts with the schema itself, so one base makes two ids.
    ASSERT_EQ(2u, ancestors->count());
    EXPECT_EQ("form", schemaStr(*ancestors->itemAt(0)));
    EXPECT_EQ("base", schemaStr(*ancestors->itemAt(1)));

    EXPECT_TRUE(form.hasField("b0"));
    // An inherited field keeps the id of the schema that defines it as its group.
    EXPECT_EQ("base", schemaStr(form.findField("b0").group));
    EXPECT_FALSE(form.hasField("missing"));
    try {
        form.findField("missing");
        // Reached only when findField returns; otherwise a lost exception would go unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const TwxException& e) {
        EXPECT_EQ("unknown field: missing", schemaStr(e.message()));
    }
    // The flag says whether the bases count too. Only the id after the "#" is compared, so the
    // document name before it makes no difference.
    EXPECT_TRUE(form.matches("forms.twx#base", true));
    EXPECT_FALSE(form.matches("#base", false));
    EXPECT_TRUE(form.matches("form", false));
    EXPECT_FALSE(form.matches("#other", true));
}

// No base gives null, and so does a base with no store to look it up in. Only a base that the
// store does not hold is an error.
TEST(TwxSchema, GetBaseNeedsABaseAndAStoreAndThrowsForAMissingOne) {
    TwxStore store;
    EXPECT_EQ(nullptr, storedSchema(store, "plain", "").getBase());
    TwxSchema storeless("#loose", nullptr, "#plain");
    EXPECT_EQ(nullptr, storeless.getBase());
    const TwxSchema& orphan = storedSchema(store, "orphan", "missing");
    try {
        orphan.getBase();
        ADD_FAILURE() << "no exception";
    } catch (const TwxException& e) {
        // The base was given as "missing", but the message shows it as a reference, with the "#"
        // in front.
        EXPECT_EQ("The schema was not found: #missing", schemaStr(e.message()));
    }
}

// A base chain that comes back to itself ends where it loops, so that
// walking it neither hangs nor repeats fields.
TEST(TwxSchema, BaseLoopsEndTheWalk) {
    TwxStore store;
    const TwxSchema& self = storedSchema(store, "self", "self", {{"s", 0}});
    // The base "b" does not exist yet at this point: a base is looked up when the chain is walked,
    // not when the schema is made, which is what makes loops possible.
    const TwxSchema& a = storedSchema(store, "a", "b", {{"fa", 0}});
    storedSchema(store, "b", "a", {{"fb", 0}});

    std::unique_ptr<TwxCollection<TwxSchemaField>> selfFields(self.getAllFields(true));
    EXPECT_EQ((std::vector<std::string>{"s"}), namesOf(*selfFields));
    std::unique_ptr<TwxCollection<TwxSchemaField>> cycleFields(a.getAllFields(false));
    // The walk goes from a to b and stops on meeting a again, so each field comes up once.
    EXPECT_EQ((std::vector<std::string>{"fa", "fb"}), namesOf(*cycleFields));

    // A search for an absent name goes through the whole chain, so it would never return if the
    // loop were not cut.
    EXPECT_FALSE(self.hasField("missing"));
    EXPECT_FALSE(a.hasField("missing"));
    EXPECT_TRUE(a.hasField("fb"));
    EXPECT_THROW(a.findField("missing"), TwxException);
    EXPECT_FALSE(a.matches("#elsewhere", true));
    std::unique_ptr<TwxCollection<String>> ancestors(a.getAncestorIds());
    EXPECT_EQ(2u, ancestors->count());
}

TEST(TwxSchema, EqualityComparesTheRecordFieldsAndGroupsInOrder) {
    TwxStore store;
    TwxSchema reference("#form", &store, "#base");
    reference.addField(field("a", 1));
    reference.addField(field("b", 2));
    auto* group = new TwxSchema("sub");
    group->addField(field("g"));
    reference.setGroup(group);

    // The copy is now made to differ in everything that equality leaves out: the definition, the
    // store and the groups named in its fields.
    TwxSchema sameButDefinitionStoreAndGroups(reference);
    sameButDefinitionStoreAndGroups.definition = TwxRef("elsewhere.twx", "form");
    sameButDefinitionStoreAndGroups.store = nullptr;
    for (TwxSchemaField* f : sameButDefinitionStoreAndGroups.fields())
        f->group = "another";
    EXPECT_TRUE(reference.equals(sameButDefinitionStoreAndGroups));

    const std::vector<std::pair<const char*, std::function<void(TwxSchema&)>>> changes = {
        {"id", [](TwxSchema& s) { s.id = "other"; }},
        {"name", [](TwxSchema& s) { s.name = "Other"; }},
        {"base", [](TwxSchema& s) { s.base = "#other"; }},
        {"displayOrder", [](TwxSchema& s) { s.displayOrder = 9; }},
        {"field content", [](TwxSchema& s) { s.fields().itemAt(1)->values = "x"; }},
        {"field count", [](TwxSchema& s) { s.addField(field("c")); }},
        {"group content", [](TwxSchema& s) { s.groups().itemAt(0)->name = "changed"; }},
        {"group count", [](TwxSchema& s) { s.setGroup(new TwxSchema("sub2")); }},
    };
    // Each change is made to a deep copy, so the reference stays the same for all cases.
    for (const auto& [what, change] : changes) {
        TwxSchema changed(reference);
        change(changed);
        EXPECT_FALSE(reference.equals(changed)) << what;
        EXPECT_FALSE(changed.equals(reference)) << what;
    }
    TwxSchema swapped("#form", &store, "#base");
    swapped.addField(field("b", 2));
    swapped.addField(field("a", 1));
    // The reference already owns this group, so a copy is handed over; with the same pointer, two
    // schemas would own one object.
    swapped.setGroup(new TwxSchema(*group));
    EXPECT_FALSE(reference.equals(swapped)) << "fields are compared by position";
}

TEST(TwxSchema, CopiesAreDeepAndAssignmentKeepsTheDefinition) {
    TwxSchema original("forms.twx#form");
    original.name = "Form";
    original.addField(field("a"));
    auto* inner = new TwxSchema("inner");
    inner->addField(field("i"));
    original.setGroup(inner);

    TwxSchema copy(original);
    EXPECT_TRUE(copy.equals(original));
    EXPECT_EQ("forms.twx", schemaStr(copy.definition.location()));
    EXPECT_NE(original.fields().itemAt(0), copy.fields().itemAt(0));
    EXPECT_NE(original.groups().itemAt(0), copy.groups().itemAt(0));
    // Changed two levels down, so a copy that shared its inner fields would change the original as
    // well.
    copy.groups().itemAt(0)->fields().itemAt(0)->name = "changed";
    EXPECT_EQ("i", schemaStr(inner->fields().itemAt(0)->name));

    // Assignment takes over everything that equality compares but not the definition: the id
    // becomes "form", while the definition still says "kept".
    TwxSchema assigned("#kept");
    assigned = original;
    EXPECT_TRUE(assigned.equals(original));
    EXPECT_EQ("kept", schemaStr(assigned.definition.id()));
    EXPECT_NE(original.groups().itemAt(0), assigned.groups().itemAt(0));

    // Assigning one of the schema's own groups to it: the group is copied
    // before the schema lets go of its groups.
    assigned = *assigned.groups().itemAt(0);
    EXPECT_EQ("inner", schemaStr(assigned.id));
    EXPECT_EQ((std::vector<std::string>{"i"}), namesOf(assigned.fields()));
    // The group had no groups of its own, so none are left, not even the one just assigned from.
    EXPECT_TRUE(assigned.groups().isEmpty());
}

TEST(TwxSchema, SetGroupReplacesTheNamesakeAndMovesItToTheEnd) {
    TwxSchema schema("form");
    for (const char* id : {"g1", "g2", "g3"})
        schema.setGroup(new TwxSchema(id));
    auto* replacement = new TwxSchema("g1");
    replacement->name = "new";
    schema.setGroup(replacement);
    // The old g1 leaves the first place and the new one is added last, so g1, g2, g3 becomes g2,
    // g3, g1.
    EXPECT_EQ((std::vector<std::string>{"g2", "g3", "g1"}), idsOf(schema.groups()));
    EXPECT_EQ(replacement, schema.findGroup("g1"));
    // Only the groups are searched, so the schema's own id is not found.
    EXPECT_EQ(nullptr, schema.findGroup("form"));

    // Setting a group the schema already holds moves it, and keeps it alive.
    TwxSchema* g2 = schema.findGroup("g2");
    schema.setGroup(g2);
    EXPECT_EQ((std::vector<std::string>{"g3", "g1", "g2"}), idsOf(schema.groups()));
    EXPECT_EQ("g2", schemaStr(schema.groups().itemAt(2)->id));

    // The caller frees the list but not the groups in it, which still belong to the schema.
    std::unique_ptr<TwxCollection<TwxSchema>> groups(schema.getGroups());
    EXPECT_FALSE(groups->owns());
    EXPECT_EQ(idsOf(schema.groups()), idsOf(*groups));
}

TEST(TwxSchema, SetIdRenamesTheGroupThatCarriedTheOldId) {
    // The schema, a group inside "other" and a direct group all carry the id "form", so two groups
    // could be renamed.
    TwxSchema schema("form");
    auto* other = new TwxSchema("other");
    other->setGroup(new TwxSchema("form"));
    schema.setGroup(other);
    schema.setGroup(new TwxSchema("form"));

    schema.setId("form~1");
    EXPECT_EQ("form~1", schemaStr(schema.id));
    // Depth first: the group inside "other" comes before the later direct
    // group, and only one namesake is renamed.
    EXPECT_EQ("form~1", schemaStr(other->groups().itemAt(0)->id));
    // Index 1, because "other" was set first.
    EXPECT_EQ("form", schemaStr(schema.groups().itemAt(1)->id));
}

TEST(TwxSchema, SetIdTakesTheOwnFieldsAlong) {
    TwxSchema schema("form");
    schema.addField(new TwxSchemaField(TwxSchemaField::kString, "own"));
    // A field that came with another group's id keeps it.
    auto* foreign = new TwxSchemaField(TwxSchemaField::kString, "foreign");
    schema.addField(foreign);
    // Set after addField, which would otherwise overwrite it with the schema's id.
    foreign->group = "elsewhere";

    // Only fields whose group equals the old id follow the change, so "own" moves from "form" to
    // "form~2".
    schema.setId("form~2");
    EXPECT_EQ("form~2", schemaStr(schema.fields().itemAt(0)->group));
    EXPECT_EQ("elsewhere", schemaStr(schema.fields().itemAt(1)->group));
}

TEST(TwxSchema, FindSchemaSearchesNestedGroupsDepthFirst) {
    TwxSchema root("root");
    TwxSchema* level = &root;
    constexpr int kDepth = 200;
    for (int i = 1; i <= kDepth; ++i) {
        auto* group = new TwxSchema(String::format("level%d", i));
        // The schema takes the group over without moving it, so the pointer stays good and the
        // next level can be added to it.
        level->setGroup(group);
        level = group;
    }
    // Unlike findGroup, findSchema counts the schema it is called on.
    EXPECT_EQ(&root, root.findSchema("root"));
    EXPECT_EQ(level, root.findSchema(String::format("level%d", kDepth)));
    EXPECT_EQ(nullptr, root.findSchema("absent"));
    EXPECT_EQ(nullptr, root.findGroup("level2")) << "only direct groups";

    TwxSchema copy(root);
    EXPECT_TRUE(copy.equals(root));
    // The deepest group is found at another address, so the copy goes down all 200 levels and
    // shares none of this chain's end.
    EXPECT_NE(level, copy.findSchema(String::format("level%d", kDepth)));
}

} // namespace
} // namespace vantorel::twx
