/*
 * Checks how a data container attached to a store reads, writes and replaces schema values, group
 * values, revisions and free properties. The fixture builds a store with a form on top of a base
 * form; each fixture test attaches its own container to it, and that container falls back to the
 * store for values it lacks. Values go in through the container or through one of its schema
 * records, and the tests read them back both ways to show where each is kept. The last two tests
 * need no store: one compares data values, the other sets a conflict resolver that free functions
 * share and must clear it again.
 */
#include "twx/TwxDataContainer.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxTime.h"

#include "testsupport/CommaLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vantorel::twx {
namespace {

using toolkit::String;

std::string containerStr(const String& text) {
    return text.toStdString();
}

// A store holding a form "survey" with a base "place" (and the built-in
// schemas every store holds); fields take any text unless the case gives allowed values.
class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TwxSchema* place = store.createSchema("place", "", true);
        place->addField(new TwxSchemaField(TwxSchemaField::kString, "site"));
        TwxSchema* survey = store.createSchema("survey", "place", true);
        survey->addField(new TwxSchemaField(TwxSchemaField::kString, "note"));
        auto* state = new TwxSchemaField(TwxSchemaField::kString, "state");
        // The allowed values are one comma-separated text, so this permits "open" and "closed",
        // and a write of "lost" is refused.
        state->values = "open,closed";
        survey->addField(state);
        auto* depth = new TwxSchemaField(TwxSchemaField::kDouble, "depth");
        survey->addField(depth);
        // The group's id is the form's id, a slash and the group name; records address it as
        // "survey/crew", without the leading #.
        auto* group = new TwxSchema("#survey/crew", &store, "");
        group->addField(new TwxSchemaField(TwxSchemaField::kString, "lead"));
        survey->setGroup(group);
    }

    // The default fallback is a text no test stores, which tells a value that was not found from
    // one that is empty.
    std::string valueOf(const TwxDataContainer& container, const char* schema, const char* field,
                        const char* fallback = "(default)") {
        String out;
        container.getValue(out, schema, field, fallback);
        return containerStr(out);
    }

    // As a fixture member the store is built anew for each test and outlives the containers in the
    // test body, which hold its address.
    TwxStore store;
};

// The order is the container's own value, then the store's, then the caller's default.
TEST_F(ContainerTest, ValuesFallBackFromRecordToBaseToStoreToDefault) {
    TwxDataContainer markup(&store);
    EXPECT_EQ("(default)", valueOf(markup, "survey", "note"));

    ASSERT_TRUE(store.setValue("survey", "note", "store-wide"));
    // A schema is found by its id with or without the leading #.
    EXPECT_EQ("store-wide", valueOf(markup, "#survey", "note"));
    EXPECT_EQ("store-wide", valueOf(store, "survey", "note"));

    // An own value hides the store's for this container only; the store keeps "store-wide".
    ASSERT_TRUE(markup.setValue("survey", "note", "own"));
    EXPECT_EQ("own", valueOf(markup, "survey", "note"));
    EXPECT_EQ("store-wide", valueOf(store, "survey", "note"));

    // A value kept under the base schema is read through the form.
    ASSERT_TRUE(markup.setValue("place", "site", "ridge"));
    EXPECT_EQ("ridge", valueOf(markup, "survey", "site"));
    // Unknown schemas read the default, never throw.
    EXPECT_EQ("(default)", valueOf(markup, "nope", "site"));

    String out;
    // "ridge" was written under "place", so it lies in another record. The container's read finds
    // it through the base schema, whereas asking the survey record directly does not.
    markup.getOrAddSchemaData("survey")->getValue("site", out);
    EXPECT_EQ("", containerStr(out));  // the record itself has none, nor the store
}

// Refusal takes two forms: a value outside the allowed list returns false and leaves the old one
// in place, while an unknown schema or field throws TwxException. Callers have to handle both.
TEST_F(ContainerTest, WritesCheckSchemaFieldAndAllowedValues) {
    TwxDataContainer markup(&store);
    ASSERT_TRUE(markup.setValue("survey", "state", "open"));
    EXPECT_FALSE(markup.setValue("survey", "state", "lost"));
    EXPECT_EQ("open", valueOf(markup, "survey", "state"));

    // The explicit return type matters: it copies the message into a string while the exception
    // still exists. Deduced from e.what(), it would be a pointer into an exception already
    // destroyed.
    const auto messageOf = [&](const char* schema, const char* field) -> std::string {
        try {
            markup.setValue(schema, field, "x");
        } catch (const TwxException& e) {
            return e.what();
        }
        return "(nothing thrown)";
    };
    EXPECT_EQ("The schema was not found: nope", messageOf("nope", "x"));
    EXPECT_EQ("The field was not found in the schema#survey:x", messageOf("survey", "x"));
}

TEST_F(ContainerTest, GroupValuesAndTheSchemasOwnIdAsGroup) {
    TwxDataContainer markup(&store);
    TwxSchemaData* record = markup.addSchemaData("survey");
    ASSERT_TRUE(record->setGroupValue("survey/crew", "lead", TwxDataValue{0, "Ana"}));
    // Giving the schema's own id as the group writes a plain field of the record, which is why
    // getValue finds "note" without naming a group.
    ASSERT_TRUE(record->setGroupValue("survey", "note", TwxDataValue{0, "plain"}));
    String out;
    record->getValueOr("survey/crew", "lead", out);
    EXPECT_EQ("Ana", containerStr(out));
    record->getValue("note", out);
    EXPECT_EQ("plain", containerStr(out));
    // An unknown group and an unknown field in a known group both throw, as setValue does on a
    // container.
    EXPECT_THROW(record->setGroupValue("survey/none", "lead", TwxDataValue{0, "x"}), TwxException);
    EXPECT_THROW(record->setGroupValue("survey/crew", "none", TwxDataValue{0, "x"}), TwxException);
}

TEST_F(ContainerTest, BuiltInSchemasKeepOneRecordFormsMany) {
    TwxDataContainer markup(&store);
    // Adding a built-in schema again returns the record already there, also when it is named by
    // its # form.
    EXPECT_EQ(markup.addSchemaData(schema_ids::kAuthor), markup.addSchemaData("#twx/author/1.0"));
    TwxSchemaData* first = markup.addSchemaData("survey");
    TwxSchemaData* second = markup.addSchemaData("survey");
    EXPECT_NE(first, second);
    EXPECT_EQ(second, markup.getOrAddSchemaData("survey"));  // the last of them
    // The caller owns the returned collection, so a unique_ptr takes it.
    std::unique_ptr<TwxCollection<TwxSchemaData>> surveys(markup.getSchemaDataFor("#survey"));
    EXPECT_EQ(2u, surveys->count());
    // The form is attached once, and answers for its base too.
    EXPECT_EQ(2u, markup.formSchemas().count());
    // With true, a form counts as using its base as well, so "place" is found through "survey";
    // with false only the attached schemas themselves count.
    EXPECT_TRUE(markup.usesSchema("place", true));
    EXPECT_FALSE(markup.usesSchema("place", false));
    // The id is copied before the removal, so the last lookup need not read through a pointer to a
    // removed record.
    const TwxUuid firstId = first->id;
    EXPECT_EQ(first, markup.findSchemaDataById(firstId));
    markup.removeSchemaData(first);
    EXPECT_EQ(nullptr, markup.findSchemaDataById(firstId));
}

// The entries arrive as b, a, c and are kept in order of time. The fourth falls in the same second
// as b, although its text lacks the Z, and is dropped: the count stays 3 and the earlier entry
// keeps its place.
TEST_F(ContainerTest, RevisionsStaySortedOnePerSecond) {
    TwxDataContainer markup(&store);
    markup.addRevision(TwxRevision(TwxUuid(), "2023-05-02T10:00:00Z", "b"));
    markup.addRevision(TwxRevision(TwxUuid(), "2023-05-01T10:00:00Z", "a"));
    markup.addRevision(TwxRevision(TwxUuid(), "2023-05-03T10:00:00Z", "c"));
    markup.addRevision(TwxRevision(TwxUuid(), "2023-05-02T10:00:00", "someone else, same second"));
    ASSERT_EQ(3u, markup.revisions().count());
    EXPECT_EQ("a", containerStr(markup.revisions().at(0)->getUser()));
    EXPECT_EQ("b", containerStr(markup.revisions().at(1)->getUser()));
    EXPECT_EQ("c", containerStr(markup.revisions().at(2)->getUser()));

    // The start time goes through the same timestamp text as the revision, so both are cut to the
    // same precision and a revision made within the same second still passes.
    const int64_t before = timestampToTime(nowTimestamp());
    markup.addRevisionForUser("now");
    // The three older entries are from 2023, so one made now sorts behind them at index 3.
    const TwxRevision* last = markup.revisions().at(3);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ("now", containerStr(last->getUser()));
    EXPECT_GE(timestampToTime(last->getTimestamp()), before);
    // Clearing keeps the history.
    markup.clear();
    EXPECT_EQ(4u, markup.revisions().count());
}

TEST_F(ContainerTest, RepointingFollowsOnlyAnAttachedForm) {
    TwxDataContainer markup(&store);
    ASSERT_TRUE(markup.setValue("survey", "note", "kept"));
    TwxSchema* survey = store.getSchema("survey");
    TwxSchema renamed(*survey);
    renamed.setId("survey~1");

    // Records of the id are there, but this schema object is not attached.
    const TwxSchema lookalike(*survey);
    // The lookalike has the same id and content, but attachment is decided by the schema object
    // itself, so this call must change nothing.
    markup.repointSchemaData(lookalike, renamed);
    EXPECT_EQ("survey", containerStr(markup.schemaData().itemAt(0)->schemaId));

    // For the attached object the list entry is exchanged and the records follow in both their URL
    // and their id. A negative index means the schema is not in the list.
    markup.repointSchemaData(*survey, renamed);
    EXPECT_LT(markup.formSchemas().indexOf(survey), 0);
    EXPECT_GE(markup.formSchemas().indexOf(&renamed), 0);
    EXPECT_EQ("#survey~1", containerStr(markup.schemaData().itemAt(0)->schemaUrl));
    EXPECT_EQ("survey~1", containerStr(markup.schemaData().itemAt(0)->schemaId));
}

// Adding "colour" twice keeps one field and the later value. setProperty stores "loose" without a
// field, so there are two values but only one field.
TEST_F(ContainerTest, FreePropertiesAndTheirFields) {
    TwxDataContainer markup(&store);
    markup.addProperty(TwxSchemaField(TwxSchemaField::kString, "colour"), "teal");
    markup.addProperty(TwxSchemaField(TwxSchemaField::kString, "colour"), "plum");
    markup.setProperty("loose", "no field");
    EXPECT_EQ(1u, markup.ownSchema().fields().count());
    EXPECT_EQ("plum", containerStr(markup.findValue("colour")));
    EXPECT_EQ("", containerStr(markup.findValue("missing")));
    EXPECT_EQ(2u, markup.values().count());

    // A copy keeps every property, also one without a describing field.
    TwxDataContainer copy(markup);
    EXPECT_EQ("plum", containerStr(copy.findValue("colour")));
    EXPECT_EQ("no field", containerStr(copy.findValue("loose")));
    EXPECT_EQ(1u, copy.ownSchema().fields().count());
}

TEST(TwxDataValue, NumbersCompareByValueTextsByText) {
    // A locale with a decimal comma is active during the comparisons, so a number parser that
    // followed the locale would take "1,0" for 1 and fail the third case.
    const vantorel::testing::CommaLocale comma;
    ASSERT_TRUE(comma.active());
    // Types 1, 5 and 6 compare by number, also across types, so "2.50" and "2.5" do not differ. A
    // numeric text that is empty, malformed or followed by a blank differs even from an identical
    // one. Type 0 compares by text, and a text never equals a number.
    struct Case {
        TwxDataValue a;
        TwxDataValue b;
        bool differ;
    } cases[] = {
        {{1, "1.0"}, {1, "1"}, false},
        {{6, "2.50"}, {5, "2.5"}, false},
        {{1, "1,0"}, {1, "1"}, true},
        {{1, "abc"}, {1, "abc"}, true},
        {{1, ""}, {1, ""}, true},
        {{1, "1 "}, {1, "1"}, true},
        {{0, "1.0"}, {0, "1"}, true},
        {{0, "same"}, {0, "same"}, false},
        {{0, "1"}, {1, "1"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.differ, TwxDataValue::differs(c.a, c.b)) << containerStr(c.a.text) << " / " << containerStr(c.b.text);
    // Two separate values holding "abc" differ in the table above, but one object compared with
    // itself does not.
    const TwxDataValue odd{1, "abc"};
    EXPECT_FALSE(TwxDataValue::differs(odd, odd));
}

TEST(TwxFormFilter, ResolverDecidesAndNoneKeepsTheStoredForm) {
    const TwxSchema form("#survey");
    // With no resolver set the answer is false, which keeps the stored form.
    EXPECT_FALSE(resolveFormNameConflict(form));
    setFormNameConflictResolver([](const TwxSchema& incoming) { return incoming.id == "survey"; });
    EXPECT_TRUE(resolveFormNameConflict(form));
    EXPECT_FALSE(resolveFormNameConflict(TwxSchema("#other")));
    // The resolver stays set beyond this test unless it is cleared, and would then decide
    // conflicts in later ones.
    setFormNameConflictResolver(nullptr);
    EXPECT_FALSE(resolveFormNameConflict(form));
}

} // namespace
} // namespace vantorel::twx
