/*
 * Exercises a store's table of schemas: inserting, creating, copying in, renaming and finding them
 * by reference, with the stored values that must follow a renamed form. The helper form builds
 * loose schemas to hand to a store, sortedIds lists what the table then holds, and valueOf reads a
 * value back or answers "(none)". Several tests build loops of bases, directly or through a long
 * chain, to show that the walks end. The last two look schemas up before a change and again after
 * it, because answers are remembered both by the store and in memos that callers pass in.
 */
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxException.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::String;

std::string storeSchemaStr(const String& text) {
    return text.c_str();
}

// The ids of the schemas beside the built-in ones every store holds.
std::vector<std::string> sortedIds(const TwxStore& store) {
    std::vector<std::string> ids;
    // Each listing also checks that every key equals the id of the schema under it, so a rename
    // that changed only one of the two fails in whichever test lists the ids next.
    store.schemas().forEach([&](const String& key, const TwxSchema* schema) {
        EXPECT_EQ(storeSchemaStr(key), storeSchemaStr(schema->id));
        if (!key.startsWith("twx/"))
            ids.push_back(storeSchemaStr(key));
    });
    // Sorted so that the comparisons do not depend on the order in which the table is walked.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A loose form of the given id with one text field per name.
std::unique_ptr<TwxSchema> form(const char* id, std::initializer_list<const char*> fieldNames,
                                const char* base = "") {
    auto schema = std::make_unique<TwxSchema>(String("#") + id, nullptr, base);
    for (const char* name : fieldNames)
        EXPECT_TRUE(schema->addField(new TwxSchemaField(TwxSchemaField::kString, name)));
    return schema;
}

std::string valueOf(const TwxStore& store, const char* schemaRef, const char* fieldName) {
    String out;
    // The fallback text sets "no value found" apart from a value that was stored empty.
    store.getValue(out, schemaRef, fieldName, "(none)");
    return storeSchemaStr(out);
}

TEST(TwxStoreSchemas, InsertSchemaNumbersTheSchemasAndRefusesATakenId) {
    TwxStore store;
    // Built-in schemas are counted first, because automatic numbers go on from the size of the
    // table.
    const int32_t builtins = int32_t(store.schemas().count());
    auto first = form("first", {});
    auto second = form("second", {});
    // Zero counts as not numbered. With n built-ins, "first" gets n and "second" gets n + 1, while
    // the 42 given to "ordered" is kept.
    second->displayOrder = 0;
    auto ordered = form("ordered", {});
    ordered->displayOrder = 42;
    // On success the store takes the schema over, hence release().
    ASSERT_TRUE(store.insertSchema(first.release()));
    ASSERT_TRUE(store.insertSchema(second.release()));
    ASSERT_TRUE(store.insertSchema(ordered.release()));
    EXPECT_EQ(builtins, store.getSchema("first")->displayOrder);
    EXPECT_EQ(builtins + 1, store.getSchema("second")->displayOrder);
    EXPECT_EQ(42, store.getSchema("ordered")->displayOrder);

    auto again = form("first", {"x"});
    // A refused schema stays with the caller, so get() is used here and the unique_ptr still frees
    // it.
    EXPECT_FALSE(store.insertSchema(again.get()));
    // The refused form had a field "x"; none of it may reach the stored schema of the same id.
    EXPECT_TRUE(store.getSchema("first")->fields().isEmpty());
    EXPECT_FALSE(store.insertSchema(nullptr));
}

TEST(TwxStoreSchemas, GetSchemaFindsNestedGroupsAndNamesTheReferenceWhenMissing) {
    TwxStore store;
    auto outer = form("outer", {});
    auto* middle = new TwxSchema("middle");
    auto* inner = new TwxSchema("inner");
    // Groups nest two deep, outer > middle > inner, so finding "inner" takes a search that goes
    // below the first level.
    middle->setGroup(inner);
    outer->setGroup(middle);
    ASSERT_TRUE(store.insertSchema(outer.release()));

    // Only the part after "#" selects the schema; the location before it plays no part in the
    // search.
    EXPECT_EQ(inner, store.getSchema("forms.twx#inner"));
    EXPECT_EQ(middle, store.getSchema("middle"));
    EXPECT_TRUE(store.hasSchema("#outer"));
    EXPECT_FALSE(store.hasSchema("inner")) << "only the table's own entries";
    // Written out instead of EXPECT_THROW because the message matters too: it must repeat the
    // reference as the caller wrote it, location included.
    try {
        store.getSchema("forms.twx#nowhere");
        ADD_FAILURE() << "no exception";
    } catch (const TwxException& e) {
        EXPECT_EQ("The schema was not found: forms.twx#nowhere", storeSchemaStr(e.message()));
    }
}

TEST(TwxStoreSchemas, CreateSchemaPrefixesHashesAndAnswersTheStoredSchemaForATakenId) {
    TwxStore store;
    const uint32_t builtins = store.schemas().count();
    TwxSchema* base = store.createSchema("base", "", true);
    ASSERT_NE(nullptr, base);
    TwxSchema* derived = store.createSchema("derived", "base", true);
    // The base was given as "base" and is kept as a reference with "#", while the name is taken
    // from the id.
    EXPECT_EQ("#base", storeSchemaStr(derived->base));
    EXPECT_EQ("derived", storeSchemaStr(derived->name));
    EXPECT_EQ(&store, derived->store);
    EXPECT_EQ(base, derived->getBase());

    // With false the schema is made but not entered in the table, so the caller owns it and must
    // free it.
    std::unique_ptr<TwxSchema> loose(store.createSchema("#loose", "#base", false));
    EXPECT_EQ("loose", storeSchemaStr(loose->id));
    EXPECT_FALSE(store.hasSchema("loose"));

    // A taken id gives the stored schema, whether the reference was written
    // with "#" or without.
    EXPECT_EQ(base, store.createSchema("base", "", true));
    EXPECT_EQ(base, store.createSchema("#base", "", true));
    // Only "base" and "derived" were entered: the loose schema stayed out and the two repeated
    // calls created nothing.
    EXPECT_EQ(builtins + 2, store.schemas().count());

    // A reference with a location names the id after its "#", for the
    // schema and its base alike.
    TwxSchema* located = store.createSchema("forms.twx#located", "forms.twx#base", true);
    EXPECT_EQ("located", storeSchemaStr(located->id));
    EXPECT_EQ(located, store.getSchema("located"));
    EXPECT_EQ(base, located->getBase());
    EXPECT_EQ(located, store.createSchema("other.twx#located", "", true));
    EXPECT_EQ(builtins + 3, store.schemas().count());
}

TEST(TwxStoreSchemas, AddSchemaReturnsTheStoredSchemaUnlessReplacingAConflict) {
    TwxStore store;
    // The loose form is gone at the end of this statement, so the stored schema must be a copy.
    TwxSchema* stored = store.addSchema(*form("form", {"a"}), false);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(&store, stored->store);

    auto equal = form("form", {"a"});
    // The store numbers its copy when adding it, so the number is carried over to leave no
    // difference between the two forms.
    equal->displayOrder = stored->displayOrder;
    EXPECT_FALSE(store.hasConflictingSchema(*equal));
    EXPECT_EQ(stored, store.addSchema(*equal, true));
    EXPECT_EQ(stored, store.addSchema(*equal, false));

    auto different = form("form", {"a", "b"});
    EXPECT_TRUE(store.hasConflictingSchema(*different));
    // An id the store does not hold cannot conflict.
    EXPECT_FALSE(store.hasConflictingSchema(*form("unknown", {})));
    // Without replacing, the stored form wins: the caller gets it back, and the field "b" is not
    // merged into it.
    EXPECT_EQ(stored, store.addSchema(*different, false));
    EXPECT_EQ(1u, stored->fields().count());
    EXPECT_EQ((std::vector<std::string>{"form"}), sortedIds(store));
}

TEST(TwxStoreSchemas, AddSchemaWithReplaceRenamesTheConflictingFormAndItsData) {
    TwxStore store;
    store.addSchema(*form("form", {"a"}), false);
    ASSERT_TRUE(store.setValue("#form", "a", "kept"));

    auto incoming = form("form", {"a", "b"});
    TwxSchema* added = store.addSchema(*incoming, true);
    EXPECT_NE(incoming.get(), added);
    // Levels the number the store gave its copy, so that equals compares the rest of the form.
    incoming->displayOrder = added->displayOrder;
    EXPECT_TRUE(added->equals(*incoming)) << "a copy, numbered by the store";
    EXPECT_EQ(&store, added->store);
    EXPECT_EQ(added, store.getSchema("form"));
    EXPECT_EQ((std::vector<std::string>{"form", "form~1"}), sortedIds(store));
    // The old form is kept under a new id, because the values written with it still need its
    // fields.
    const TwxSchema* renamed = store.getSchema("form~1");
    EXPECT_EQ("form~1", storeSchemaStr(renamed->name));
    EXPECT_EQ(1u, renamed->fields().count());

    // The store's own data followed the old form.
    EXPECT_EQ("kept", valueOf(store, "#form~1", "a"));
    EXPECT_EQ("(none)", valueOf(store, "#form", "a"));
    std::unique_ptr<TwxCollection<TwxSchemaData>> followed(store.getSchemaDataFor("form~1"));
    ASSERT_EQ(1u, followed->count());
    // A data record refers to its form by reference, so the rename has to rewrite that reference
    // as well as the table's key.
    EXPECT_EQ("#form~1", storeSchemaStr(followed->itemAt(0)->schemaUrl));
    std::unique_ptr<TwxCollection<TwxSchemaData>> left(store.getSchemaDataFor("form"));
    EXPECT_TRUE(left->isEmpty());
    EXPECT_TRUE(store.usesSchema("form~1", false));
    EXPECT_FALSE(store.usesSchema("form", false));

    // A further different form takes the next free number.
    store.addSchema(*form("form", {"c"}), true);
    // "form~1" is still taken, so the form with "a" and "b" moves to "form~2" and the newcomer
    // with "c" becomes "form".
    EXPECT_EQ((std::vector<std::string>{"form", "form~1", "form~2"}), sortedIds(store));
    EXPECT_EQ("c", storeSchemaStr(store.getSchema("form")->fields().itemAt(0)->name));
}

// The incoming form may live inside the stored form it replaces: it is
// copied before the stored one is renamed away and deleted.
TEST(TwxStoreSchemas, AddSchemaWithReplaceTakesAFormFromInsideTheReplacedOne) {
    TwxStore store;
    TwxSchema* stored = store.createSchema("form", "", true);
    // The group has the same id as the schema around it, so adding it to the same store conflicts
    // with its own parent.
    auto* inner = new TwxSchema("form");
    inner->addField(new TwxSchemaField(TwxSchemaField::kString, "inner"));
    stored->setGroup(inner);

    // From here on only the returned schema is used, since the replacement may leave the pointers
    // stored and inner without a target.
    TwxSchema* added = store.addSchema(*inner, true);
    EXPECT_EQ((std::vector<std::string>{"form", "form~1"}), sortedIds(store));
    ASSERT_EQ(1u, added->fields().count());
    EXPECT_EQ("inner", storeSchemaStr(added->fields().itemAt(0)->name));
}

TEST(TwxStoreSchemas, AddSchemaBringsTheBasesAlongEvenWhenTheyLoop) {
    TwxStore source;
    source.createSchema("root", "", true)->addField(new TwxSchemaField(TwxSchemaField::kString, "r"));
    source.createSchema("middle", "root", true);
    TwxSchema* leaf = source.createSchema("leaf", "middle", true);
    // A base is held as a reference and may name a schema that does not exist yet; the next line
    // supplies "loopB" and closes the loop.
    source.createSchema("loopA", "loopB", true);
    TwxSchema* loopB = source.createSchema("loopB", "loopA", true);

    TwxStore target;
    TwxSchema* added = target.addSchema(*leaf, false);
    // Only "leaf" was passed in; "middle" and "root" came along because its chain of bases names
    // them.
    EXPECT_EQ((std::vector<std::string>{"leaf", "middle", "root"}), sortedIds(target));
    for (const TwxSchema* schema : {added, target.getSchema("middle"), target.getSchema("root")})
        EXPECT_EQ(&target, schema->store) << storeSchemaStr(schema->id);
    // The field sits on "root", two bases up, so this holds only if the copied chain resolves
    // inside the target.
    EXPECT_TRUE(added->hasField("r"));

    // Adding "loopB" brings its base "loopA", whose base is "loopB" again; the walk has to stop
    // there, leaving one entry of each.
    target.addSchema(*loopB, false);
    EXPECT_EQ((std::vector<std::string>{"leaf", "loopA", "loopB", "middle", "root"}), sortedIds(target));
}

TEST(TwxStoreSchemas, RenameSchemaRefusesATakenOrMissingIdAndChangesNothing) {
    TwxStore store;
    store.addSchema(*form("form", {"a"}), false);
    store.addSchema(*form("taken", {"t"}), false);
    ASSERT_TRUE(store.setValue("form", "a", "value"));

    // The new id comes first and the old one second. An empty answer means that nothing was
    // renamed, here because the new id is taken and on the next line because the old one is
    // missing.
    EXPECT_EQ("", storeSchemaStr(store.renameSchema("taken", "form")));
    EXPECT_EQ("", storeSchemaStr(store.renameSchema("fresh", "missing")));
    EXPECT_EQ((std::vector<std::string>{"form", "taken"}), sortedIds(store));
    EXPECT_EQ("a", storeSchemaStr(store.getSchema("form")->fields().itemAt(0)->name));
    EXPECT_EQ("value", valueOf(store, "form", "a"));

    EXPECT_EQ("fresh", storeSchemaStr(store.renameSchema("fresh", "form")));
    EXPECT_EQ((std::vector<std::string>{"fresh", "taken"}), sortedIds(store));
    // The value was written under "form" and is now read under "fresh", so a successful rename
    // carries the store's data along.
    EXPECT_EQ("value", valueOf(store, "fresh", "a"));
}

TEST(TwxStoreSchemas, RenameSchemaRenamesTheGroupOfTheOldIdAndKeepsThePosition) {
    TwxStore store;
    store.createSchema("first", "", true);
    TwxSchema* form = store.createSchema("form", "", true);
    form->setGroup(new TwxSchema("form"));
    form->setGroup(new TwxSchema("other"));
    const int32_t order = form->displayOrder;

    // An empty new id lets the store choose a free one, here "form~1".
    ASSERT_EQ("form~1", storeSchemaStr(store.renameSchema(String(), "form")));
    const TwxSchema* renamed = store.getSchema("form~1");
    EXPECT_EQ(order, renamed->displayOrder);
    // The group that shared the schema's old id takes the new id with it, while the group "other"
    // keeps its own.
    EXPECT_EQ("form~1", storeSchemaStr(renamed->groups().itemAt(0)->id));
    EXPECT_EQ("other", storeSchemaStr(renamed->groups().itemAt(1)->id));
    EXPECT_FALSE(store.hasSchema("form"));
    EXPECT_THROW(store.getSchema("form"), TwxException);
}

TEST(TwxStoreSchemas, UniqueSchemaIdCountsUpFromTheDepth) {
    TwxStore store;
    EXPECT_EQ("form~1", storeSchemaStr(store.uniqueSchemaId("form", 1)));
    store.createSchema("form~1", "", true);
    store.createSchema("form~2", "", true);
    // Counting starts at the number passed in and skips taken ids: 1 and 2 are in use, so the
    // answer is 3. Starting from 5 finds "form~5" free at once, even though 3 is free too.
    EXPECT_EQ("form~3", storeSchemaStr(store.uniqueSchemaId("form", 1)));
    EXPECT_EQ("form~5", storeSchemaStr(store.uniqueSchemaId("form", 5)));
}

// Reading a value walks the schema's bases; a loop of bases ends the walk.
TEST(TwxStoreSchemas, ReadingAValueEndsAtALoopOfBases) {
    TwxStore store;
    // "a" is based on "b" before "b" exists; once it does, the walk goes a, b and back to a.
    store.createSchema("a", "b", true)->addField(new TwxSchemaField(TwxSchemaField::kString, "x"));
    store.createSchema("b", "a", true);
    store.createSchema("self", "self", true);
    EXPECT_EQ("(none)", valueOf(store, "a", "x"));
    EXPECT_EQ("(none)", valueOf(store, "self", "x"));
    // "b" has no field "x" of its own and accepts the value through its base "a". Reading from "a"
    // then finds it one base further on, at "b".
    ASSERT_TRUE(store.setValue("b", "x", "from b"));
    EXPECT_EQ("from b", valueOf(store, "a", "x"));
}

// A chain longer than the ids a walk holds in place, looping back past
// them: field look-ups, value reads and added bases end at the loop.
TEST(TwxStoreSchemas, LongChainsOfBasesEndAtALoopPastTheirFirstIds) {
    constexpr int kChain = 12;
    TwxStore store;
    const auto idOf = [](int i) { return std::string("s") + std::to_string(i); };
    for (int i = 0; i < kChain; ++i) {
        // Each schema is based on the next, except the last, which points back: with 12 schemas,
        // s11 is based on s9, so the loop is s9, s10, s11.
        const int base = i + 1 < kChain ? i + 1 : kChain - 3;
        store.createSchema(idOf(i).c_str(), idOf(base).c_str(), true);
    }
    store.getSchema(idOf(kChain - 1).c_str())->addField(new TwxSchemaField(TwxSchemaField::kString, "x"));
    const TwxSchema* first = store.getSchema("s0");
    // The field is on s11 alone, so the walk from s0 must pass every schema in the chain to find
    // it.
    EXPECT_TRUE(first->hasField("x"));
    // A field that exists nowhere forces the walk into the loop; it must notice the repeat at s9
    // and give up.
    EXPECT_FALSE(first->hasField("y"));
    EXPECT_EQ(nullptr, first->fieldNamed("y"));
    // Set on s10, which gets the field from its base s11, so the read from s0 has to climb ten
    // bases to reach the value.
    ASSERT_TRUE(store.setValue(idOf(kChain - 2).c_str(), "x", "far"));
    EXPECT_EQ("far", valueOf(store, "s0", "x"));
    EXPECT_EQ("(none)", valueOf(store, "s0", "y"));

    TwxStore target;
    target.addSchema(*first, false);
    // All twelve schemas arrive, each once, although s11 leads back to s9.
    EXPECT_EQ(size_t(kChain), sortedIds(target).size());
}

// What a store finds by reference follows every change of its schema
// table, whatever it found before: each reference below is looked up
// before the change and must then answer what the table holds.
TEST(TwxStoreSchemas, AMemoAnswersOnlyForTheStoreThatFilledIt) {
    TwxStore first;
    TwxStore second;
    TwxSchema* inFirst = first.createSchema("form", "", true);
    TwxSchema* inSecond = second.createSchema("form", "", true);
    TwxSchemaMemo memo;
    EXPECT_EQ(inFirst, first.getSchema("form", memo));
    // The memo was just filled by the other store with the same reference text, so matching on the
    // text alone would answer inFirst.
    EXPECT_EQ(inSecond, second.getSchema("form", memo));
    EXPECT_EQ(inSecond, second.getSchema("#form", memo));
    // A filled memo must not hide a missing schema: a reference to another id still throws.
    EXPECT_THROW(second.getSchema("other", memo), TwxException);
}

TEST(TwxStoreSchemas, LookUpsFollowEveryChangeOfTheTable) {
    // One id in many spellings, more than a store remembers at once, then
    // the references a reader uses: looked up last, they stay remembered.
    std::vector<String> refs;
    for (int i = 0; i < 300; ++i)
        refs.push_back(String(("f" + std::to_string(i) + ".twx#form").c_str()));
    for (const char* ref : {"form", "#form", "forms.twx#form", "#child", "#twx/twixie/1.2", "inner", "#moved"})
        refs.push_back(ref);

    const auto lookUpAll = [&](const TwxStore& store) {
        for (const String& ref : refs) {
            // The answer is dropped on purpose; the call is made only so that the store has
            // something to remember.
            store.hasSchema(ref);
            try {
                store.getSchema(ref);
            } catch (const TwxException&) {
                // No schema of that id yet.
            }
        }
    };
    // What the table holds now: the entry of the id, else a group of that
    // id inside a stored schema; null for none.
    const auto heldNow = [](const TwxStore& store, const String& ref) {
        // Works from the table itself and never calls getSchema, so the expected answer cannot
        // come from a remembered look-up. The table's own entry goes before a group of the same
        // id.
        const String id = schemaIdOf(ref);
        TwxSchema* held = store.schemas().find(id);
        store.schemas().forEach([&](const String&, TwxSchema* schema) {
            if (!held)
                held = schema->findSchema(id);
        });
        return held;
    };
    const auto formWith = [](const char* field) {
        auto schema = form("form", {field});
        schema->displayOrder = 99;
        return schema;
    };

    const struct Case {
        const char* change;
        std::function<void(TwxStore&)> apply;
    } cases[] = {
        {"renamed", [](TwxStore& store) { EXPECT_EQ("moved", storeSchemaStr(store.renameSchema("moved", "form"))); }},
        {"replaced by a different form", [&](TwxStore& store) { store.addSchema(*formWith("b"), true); }},
        {"a group shadowed by a new entry", [](TwxStore& store) { store.createSchema("inner", "", true); }},
        {"a group replaced by its schema",
         [](TwxStore& store) { store.getSchema("outer")->setGroup(new TwxSchema("inner")); }},
        {"cleared", [](TwxStore& store) { store.clear(); }},
        {"merged markups bringing a different form",
         [&](TwxStore& store) {
             TwxStore source;
             source.addSchema(*formWith("c"), false);
             TwixieCollection incoming(&source, true);
             auto* twixie = new Twixie(&source, true);
             incoming.append(twixie);
             ASSERT_TRUE(twixie->setValue("form", "c", "merged"));
             setFormNameConflictResolver(+[](const TwxSchema&) { return true; });
             EXPECT_EQ(1u, store.addTwixies(incoming, &resolveFormNameConflict));
             setFormNameConflictResolver(nullptr);
         }},
        {"read into a checkpoint and restored",
         [&](TwxStore& store) {
             store.clear();
             // The checkpoint is made on the cleared store; what is added and looked up after it
             // is what restore has to undo.
             TwxStore::BlankCheckpoint checkpoint(store);
             store.addSchema(*formWith("d"), false);
             // Looks everything up between the change and its undoing, so that there are
             // remembered answers which restore must make invalid.
             lookUpAll(store);
             checkpoint.restore();
         }},
    };
    for (const Case& c : cases) {
        TwxStore store;
        // Starting point for each change: a plain form, a child based on it, and a group that can
        // be found only inside "outer".
        store.addSchema(*form("form", {"a"}), false);
        store.createSchema("child", "form", true);
        TwxSchema* outer = store.createSchema("outer", "", true);
        outer->setGroup(new TwxSchema("inner"));
        lookUpAll(store);
        // Look-ups that remember their answer, one memo per reference.
        std::vector<TwxSchemaMemo> memos(refs.size());
        for (size_t i = 0; i < refs.size(); ++i) {
            try {
                // References such as "#moved" have no schema yet and throw here; their memos are
                // still used after the change, when the schema may exist.
                store.getSchema(refs[i], memos[i]);
            } catch (const TwxException&) {
            }
        }

        c.apply(store);
        // From the last reference looked up back to the first: a look-up
        // made while checking must not start the store's memory afresh
        // before every reference it remembered was checked.
        for (auto ref = refs.rbegin(); ref != refs.rend(); ++ref) {
            const TwxSchema* held = heldNow(store, *ref);
            const std::string label = std::string(c.change) + ": " + storeSchemaStr(*ref);
            // hasSchema sees only the table's own entries, so for a group such as "inner" it
            // answers false although getSchema finds it.
            EXPECT_EQ(held && store.schemas().find(schemaIdOf(*ref)), store.hasSchema(*ref)) << label;
            // Turns the reverse position back into an index: with 307 references the first step
            // gives 307 - 1 = 306, the last memo.
            TwxSchemaMemo& memo = memos[size_t(refs.rend() - ref) - 1];
            if (held) {
                EXPECT_EQ(held, store.getSchema(*ref)) << label;
                EXPECT_EQ(held, store.getSchema(*ref, memo)) << label;
            } else {
                // Once the schema is gone, a remembered pointer must not be handed out, either by
                // the store or through the memo.
                EXPECT_THROW(store.getSchema(*ref), TwxException) << label;
                EXPECT_THROW(store.getSchema(*ref, memo), TwxException) << label;
            }
        }
    }
}

} // namespace
} // namespace vantorel::twx
