/*
 * Merges collections of markups from one store into another with addTwixies and checks what is
 * stored afterwards and what count comes back. An Incoming pairs a source store with a folder, and
 * markupAt makes markups whose id and time decide whether the target adds, updates or skips them.
 * Later tests give the incoming markups a form that differs from the target's form of the same id,
 * so the outcome depends on the filter passed to the merge. The last two run merges on two threads
 * and then check that the store's lock has all its units back.
 */
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::String;

std::string mergeStr(const String& text) {
    return text.toStdString();
}

// A markup of store with one revision at the time given.
Twixie* markupAt(TwxStore& store, const char* time, const char* name, const TwxUuid& id = TwxUuid()) {
    // The tests append the result to a collection straight away.
    auto* twixie = new Twixie(&store, false);
    // Tests rely on a default-made TwxUuid being a new id: markups made without one never match in
    // a merge, and a match needs the same id passed twice.
    twixie->setId(id);
    twixie->setName(name);
    twixie->setValue(schema_ids::kTwixie, "user", "author");
    twixie->addRevision(TwxRevision(TwxUuid(), time, "author"));
    return twixie;
}

// An incoming collection of its own store.
struct Incoming {
    explicit Incoming(const char* name) : folder(&store, true) { folder.name = name; }
    Twixie* add(const char* time, const char* label, const TwxUuid& id = TwxUuid()) {
        Twixie* twixie = markupAt(store, time, label, id);
        folder.append(twixie);
        return twixie;
    }
    // Members are built in order of declaration and destroyed in reverse, so the store exists
    // before folder is given its address and outlives it.
    TwxStore store;
    TwixieCollection folder;
};

const char* const kNoon = "2023-05-01T12:00:00Z";
// One second either side of noon, the smallest step this time format can show.
const char* const kEarlier = "2023-05-01T11:59:59Z";
const char* const kLater = "2023-05-01T12:00:01Z";

TEST(TwxStoreMerge, NewerOlderEqualAndNew) {
    struct Case {
        const char* incomingTime;
        uint32_t counted;
        const char* nameAfter;
    } cases[] = {
        {kLater, 1, "incoming"},
        {kEarlier, 0, "stored"},
        {kNoon, 0, "stored"},
    };
    // A new store for each case, so that no count or revision carries over from the case before.
    for (const Case& c : cases) {
        TwxStore store;
        TwixieCollection* folder = store.provider().getOrCreateCollection("site");
        const TwxUuid id;
        Twixie* stored = markupAt(store, kNoon, "stored", id);
        folder->append(stored);
        Incoming incoming("site");
        incoming.add(c.incomingTime, "incoming", id);

        EXPECT_EQ(c.counted, store.addTwixies(incoming.folder, nullptr)) << c.incomingTime;
        ASSERT_EQ(1u, folder->count());
        // An update changes the stored markup in place: pointers to it stay valid and the
        // collection keeps its item.
        EXPECT_EQ(stored, folder->itemAt(0));
        EXPECT_EQ(c.nameAfter, mergeStr(stored->getName())) << c.incomingTime;
        if (c.counted) {
            // The incoming revisions plus the merge's own (now: the store
            // has no time stamp).
            ASSERT_EQ(2u, stored->revisions().count());
            // Position 0 keeps the incoming revision's own time. The one at position 1 is checked
            // by its user alone, because its time is the moment of the merge.
            EXPECT_EQ(kLater, mergeStr(stored->revisions().at(0)->getTimestamp()));
            EXPECT_EQ("author", mergeStr(stored->revisions().at(1)->getUser()));
        } else {
            // A skipped markup is left wholly alone: the merge adds no revision of its own.
            EXPECT_EQ(1u, stored->revisions().count());
        }
    }
}

TEST(TwxStoreMerge, NewMarkupsGoToTheCollectionOfTheIncomingName) {
    TwxStore store;
    Incoming named("field notes");
    Twixie* source = named.add(kNoon, "gate");
    EXPECT_EQ(1u, store.addTwixies(named.folder, nullptr));
    TwixieCollection* target = store.provider().getOrCreateCollection("field notes");
    ASSERT_EQ(1u, target->count());
    Twixie* copy = target->itemAt(0);
    // The store keeps a copy, so the incoming collection still has its own markup, while id, name
    // and modified time carry over.
    EXPECT_NE(source, copy);
    EXPECT_TRUE(copy->getId() == source->getId());
    EXPECT_EQ("gate", mergeStr(copy->getName()));
    EXPECT_EQ(kNoon, mergeStr(copy->getModifiedTimestamp()));

    Incoming unnamed("");
    unnamed.add(kNoon, "other");
    EXPECT_EQ(1u, store.addTwixies(unnamed.folder, nullptr));
    // An empty name never matches "field notes", so the second markup lands in a new collection at
    // position 1, for which the merge makes up a name of 36 characters.
    ASSERT_EQ(2u, store.provider().collectionCount());
    const String generated = store.provider().collections().itemAt(1)->name;
    EXPECT_EQ(36u, generated.length()) << mergeStr(generated);
}

TEST(TwxStoreMerge, SameIdTwiceInOneMergeCountsOnce) {
    TwxStore store;
    Incoming incoming("site");
    const TwxUuid id;
    incoming.add(kNoon, "first", id);
    incoming.add(kNoon, "same second", id);
    incoming.add(kLater, "later", id);
    // Counts adds and updates, not distinct markups. "first" is added (1), "same second" has an
    // equal time and is skipped, and "later" updates the stored one (2), though only one markup
    // remains.
    EXPECT_EQ(2u, store.addTwixies(incoming.folder, nullptr));
    // The collection returned belongs to the caller, hence the unique_ptr.
    std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
    ASSERT_EQ(1u, all->count());
    EXPECT_EQ("later", mergeStr(all->itemAt(0)->getName()));
}

TEST(TwxStoreMerge, FormConflictsOfNewMarkupsGoThroughTheFilter) {
    for (const bool replace : {false, true}) {
        TwxStore store;
        TwxSchema* stored = store.createSchema("survey", "", true);
        stored->addField(new TwxSchemaField(TwxSchemaField::kString, "note"));
        Twixie* old = markupAt(store, kNoon, "old");
        store.provider().getOrCreateCollection("site")->append(old);
        ASSERT_TRUE(old->setValue("survey", "note", "kept"));

        Incoming incoming("site");
        TwxSchema* form = incoming.store.createSchema("survey", "", true);
        form->addField(new TwxSchemaField(TwxSchemaField::kString, "note"));
        // The additional field makes the two "survey" forms differ, which is what turns the shared
        // id into a conflict.
        form->addField(new TwxSchemaField(TwxSchemaField::kString, "extra"));
        ASSERT_TRUE(incoming.add(kNoon, "new")->setValue("survey", "extra", "x"));

        // The resolver is set for the whole program, not for one store, so it is cleared after the
        // merge to keep it from reaching later tests. The plus sign turns the lambda into a plain
        // function pointer.
        setFormNameConflictResolver(+[](const TwxSchema&) { return true; });
        EXPECT_EQ(1u, store.addTwixies(incoming.folder, replace ? &resolveFormNameConflict : nullptr));
        setFormNameConflictResolver(nullptr);

        // With no filter the stored form stays, with its one field "note". When the filter agrees
        // to replace, the stored form moves to "survey~1" and the incoming one, with two fields,
        // takes over "survey".
        EXPECT_EQ(replace ? 2u : 1u, store.getSchema("survey")->fields().count()) << replace;
        EXPECT_EQ(replace, store.hasSchema("survey~1")) << replace;
        // The older markup's data follows its form, renamed or not.
        EXPECT_EQ(replace ? "survey~1" : "survey", mergeStr(old->schemaData().itemAt(1)->schemaId)) << replace;
        String note;
        // The fallback is an empty string, so "kept" can only come from the stored value.
        old->getValue(note, replace ? "survey~1" : "survey", "note", String());
        EXPECT_EQ("kept", mergeStr(note));
    }
}

TEST(TwxStoreMerge, RenewedIdsAreNewAndDistinct) {
    TwxStore store;
    TwixieCollection* folder = store.provider().getOrCreateCollection("site");
    std::vector<std::string> before;
    for (int i = 0; i < 20; ++i) {
        folder->append(markupAt(store, kNoon, "m"));
        before.push_back(mergeStr(folder->itemAt(uint32_t(i))->getId().toText()));
    }
    store.renewTwixieIds();
    std::vector<std::string> after;
    for (const Twixie* twixie : *folder) {
        const std::string id = mergeStr(twixie->getId().toText());
        String value;
        // The id is held both by the markup and as the "id" value of its kTwixie schema, and
        // renewing must change the two together.
        twixie->getValue(value, schema_ids::kTwixie, "id", String());
        EXPECT_EQ(id, mergeStr(value));
        EXPECT_EQ(std::find(before.begin(), before.end(), id), before.end());
        EXPECT_EQ(std::find(after.begin(), after.end(), id), after.end());
        after.push_back(id);
    }
}

TEST(TwxStoreMerge, TwoMergesIntoOneStoreTakeTurns) {
    constexpr int kRounds = 20;
    constexpr int kPerRound = 10;
    TwxStore store;
    // Both threads merge the same markups, each in its own newer copy.
    Incoming first("shared");
    Incoming second("shared");
    for (int i = 0; i < kPerRound; ++i) {
        const TwxUuid id;
        // Both sides share the id but not the time, so whichever thread comes first, the copy from
        // kLater must win in the end.
        first.add(kNoon, "first", id);
        second.add(kLater, "second", id);
    }
    // Each thread adds to its own element, and both are read only after the joins, so the counts
    // need no lock.
    uint32_t counted[2] = {0, 0};
    std::thread a([&] {
        for (int round = 0; round < kRounds; ++round)
            counted[0] += store.addTwixies(first.folder, nullptr);
    });
    std::thread b([&] {
        for (int round = 0; round < kRounds; ++round)
            counted[1] += store.addTwixies(second.folder, nullptr);
    });
    a.join();
    b.join();
    std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
    ASSERT_EQ(uint32_t(kPerRound), all->count());
    for (const Twixie* twixie : *all)
        EXPECT_EQ("second", mergeStr(twixie->getName()));
    // Each markup was added once and updated at most once by the later copy.
    EXPECT_GE(counted[0] + counted[1], uint32_t(kPerRound));
    // Per markup, if b merges first, a's older copy is skipped and the count is 1; if a merges
    // first, b's copy updates it and the count is 2. Ten markups therefore give 10 to 20, and the
    // repeated rounds add nothing.
    EXPECT_LE(counted[0] + counted[1], uint32_t(2 * kPerRound));
    EXPECT_EQ(TwxStore::kLockUnits, store.lock().available());
}

// Merges that bring forms change the store's schema table, which look-ups
// remember: both take turns on the lock, and every markup reads its values
// through the form the store holds for it afterwards.
TEST(TwxStoreMerge, TwoMergesBringingFormsTakeTurns) {
    constexpr int kRounds = 20;
    constexpr int kPerRound = 10;
    TwxStore store;
    Incoming first("first");
    Incoming second("second");
    std::vector<std::pair<Incoming*, const char*>> sides = {{&first, "a"}, {&second, "b"}};
    for (auto& [incoming, field] : sides) {
        // Both stores name their form "survey" but give it a different field, "a" or "b", so the
        // second form to arrive conflicts with the first.
        incoming->store.createSchema("survey", "", true)->addField(new TwxSchemaField(TwxSchemaField::kString, field));
        for (int i = 0; i < kPerRound; ++i)
            ASSERT_TRUE(incoming->add(kNoon, field)->setValue("survey", field, field));
    }
    // Set before the threads start and cleared after they are joined, because both merges use the
    // same resolver.
    setFormNameConflictResolver(+[](const TwxSchema&) { return true; });
    std::vector<std::thread> threads;
    for (auto& [incoming, field] : sides) {
        // Copies the folder's address, so the thread does not hold on to the loop's own variables.
        threads.emplace_back([&store, folder = &incoming->folder] {
            for (int round = 0; round < kRounds; ++round)
                store.addTwixies(*folder, &resolveFormNameConflict);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    setFormNameConflictResolver(nullptr);

    std::unique_ptr<TwixieCollection> all(store.getAllTwixies());
    ASSERT_EQ(uint32_t(2 * kPerRound), all->count());
    for (const Twixie* twixie : *all) {
        // The setup used one text as the markup's name, field and value, so the name tells both
        // which field to read and what to expect.
        const String field = twixie->getName();
        // Position 1 is the form's record: markupAt writes to the kTwixie schema first, which
        // takes position 0.
        const TwxSchemaData* record = twixie->schemaData().itemAt(1);
        // Compares the table's own entry with the answer to a reference, so a look-up remembered
        // from before a rename would show up here.
        EXPECT_EQ(store.schemas().find(record->schemaId), store.getSchema("#" + record->schemaId));
        String value;
        twixie->getValue(value, record->schemaId, field, String());
        EXPECT_EQ(mergeStr(field), mergeStr(value));
    }
    EXPECT_EQ(TwxStore::kLockUnits, store.lock().available());
}

} // namespace
} // namespace vantorel::twx
