/*
 * Exercises the pointer collection TwxCollection and the two maps, with the weight on who deletes
 * an item and when. Tracked objects write their id into a shared vector as they are destroyed, so
 * a test can read off which deletions happened and in what order. Refused operations are checked
 * by the text of the TwxException they throw. The last test drives TwxMap and TwxValueMap through
 * the same steps and requires the same visiting order.
 */
#include "twx/TwxCollection.h"
#include "twx/TwxMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::String;

// Records the order in which items die.
struct Tracked {
    // Keeps a reference to the vector, so the vector has to outlive the object. The tests declare
    // it first for that reason.
    Tracked(int id, std::vector<int>& deaths) : id(id), deaths(deaths) {}
    ~Tracked() { deaths.push_back(id); }
    int id;
    std::vector<int>& deaths;
};

// Gives the message of the TwxException thrown by the action and checks its code on the way. Other
// exception types pass through to gtest. The text for no exception matches no real message, so a
// missing throw fails the comparison.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TwxException& e) {
        EXPECT_EQ(TwxException::kLayerCode, e.code());
        return e.message().toStdString();
    }
    return "(nothing thrown)";
}

TEST(TwxCollection, InsertsAtAnIndexOrAppends) {
    int a = 1, b = 2, c = 3, d = 4;
    // Collections made without arguments do not own their items. The tests rely on it, as these
    // are locals that must not be deleted.
    TwxCollection<int> items;
    items.append(&a);
    items.insert(&b, 0);
    // An index past the end appends: 2, 1 becomes 2, 1, 3. Inserting 4 at index 1 then gives 2, 4,
    // 1, 3.
    items.insert(&c, 99);
    items.insert(&d, 1);
    std::vector<int> seen;
    for (int* item : items)
        seen.push_back(*item);
    EXPECT_EQ((std::vector<int>{2, 4, 1, 3}), seen);
    EXPECT_EQ("OutOfRange", messageOf([&] { items.itemAt(4); }));
    EXPECT_EQ(&d, items.itemAt(1));
}

TEST(TwxCollection, AddRangeAppendsTheRangeOrNothing) {
    int a = 1, b = 2, c = 3;
    TwxCollection<int> source;
    for (int* p : {&a, &b, &c})
        source.append(p);

    TwxCollection<int> all;
    EXPECT_EQ(3u, all.addRange(source, 0, TwxCollection<int>::kEnd));
    EXPECT_EQ(3u, all.count());

    TwxCollection<int> middle;
    // Both bounds are inclusive, so 1 to 2 takes two items, b and c.
    EXPECT_EQ(2u, middle.addRange(source, 1, 2));
    EXPECT_EQ(&b, middle.itemAt(0));

    TwxCollection<int> target;
    // Here the start lies after the end. In the next check the end is 3, while the last index is
    // 2.
    EXPECT_EQ("OutOfRange", messageOf([&] { target.addRange(source, 2, 1); }));
    EXPECT_EQ("OutOfRange", messageOf([&] { target.addRange(source, 0, 3); }));
    // The bounds are checked before anything is added, so a refused range leaves no partial
    // result.
    EXPECT_EQ(0u, target.count());

    TwxCollection<int> empty;
    target.seal();
    // Adding nothing is not a change, so an empty source is accepted even by a sealed collection.
    EXPECT_EQ(0u, target.addRange(empty, 0, TwxCollection<int>::kEnd));
    EXPECT_EQ("CollectionIsSealed", messageOf([&] { target.addRange(source); }));
}

TEST(TwxCollection, SealedCollectionsRefuseChangesButClear) {
    std::vector<int> deaths;
    TwxCollection<Tracked> items(true);
    auto* first = new Tracked(1, deaths);
    items.append(first);
    items.seal();
    // Lives on the stack, so the owning collection must refuse it without keeping it; otherwise
    // clear() would delete it.
    Tracked stranger(9, deaths);
    EXPECT_EQ("CollectionIsSealed", messageOf([&] { items.append(&stranger); }));
    // Removing and detaching report the seal by returning false, whereas append throws.
    EXPECT_FALSE(items.remove(first));
    EXPECT_FALSE(items.detach(first));
    EXPECT_EQ(1u, items.count());
    items.clear();
    EXPECT_EQ(0u, items.count());
    // The braces make a vector holding the single value 1, not a vector of one zero. The stranger
    // is still alive here and so is not in the list.
    EXPECT_EQ(std::vector<int>{1}, deaths);
}

TEST(TwxCollection, OwningCollectionsDeleteFromTheLastAndRemoveByIdentity) {
    std::vector<int> deaths;
    {
        TwxCollection<Tracked> items(true);
        for (int id = 1; id <= 4; ++id)
            items.append(new Tracked(id, deaths));
        // Has the same id as the second item but another address, so a removal that compared
        // contents would wrongly succeed.
        Tracked lookalike(2, deaths);
        EXPECT_FALSE(items.remove(&lookalike));
        EXPECT_TRUE(items.remove(items.itemAt(1)));
        EXPECT_EQ(std::vector<int>{2}, deaths);
        Tracked* kept = items.itemAt(0);
        // Detaching hands ownership back to the caller, who then has to delete the item.
        EXPECT_TRUE(items.detach(kept));
        delete kept;
        items.clear();
        // 2 was removed and 1 detached and deleted by hand. Clearing then takes the remaining 3
        // and 4 from the back.
        EXPECT_EQ((std::vector<int>{2, 1, 4, 3}), deaths);
        deaths.clear();
    }
    EXPECT_EQ(std::vector<int>{2}, deaths);  // the lookalike on the stack

    deaths.clear();
    Tracked alive(7, deaths);
    {
        TwxCollection<Tracked> borrowed(false);
        borrowed.append(&alive);
    }
    EXPECT_TRUE(deaths.empty());
}

TEST(TwxCollection, IndexOfUsesCompareWhenGiven) {
    // With a compare function, indexOf matches by text, so a separate String holding "beta" is
    // found at 1.
    TwxCollection<String> keys(true, &compareStringItems);
    for (const char* text : {"alpha", "beta", "gamma"})
        ASSERT_TRUE(appendText(keys, text));
    const String beta("beta");
    const String delta("delta");
    EXPECT_EQ(1, keys.indexOf(&beta));
    EXPECT_EQ(-1, keys.indexOf(&delta));

    TwxCollection<String> byIdentity(true);
    appendText(byIdentity, "beta");
    // Without a compare function only the stored pointer itself matches, and equal text is not
    // enough.
    EXPECT_EQ(-1, byIdentity.indexOf(&beta));
    EXPECT_EQ(0, byIdentity.indexOf(byIdentity.itemAt(0)));
}

TEST(TwxCollection, EnumeratorWalksOnceAndRefusesPositionsOutside) {
    int a = 1, b = 2;
    TwxCollection<int> items;
    items.append(&a);
    items.append(&b);
    TwxCollection<int>::Enumerator walk(items);
    // An enumerator starts before the first item, so moveNext() has to succeed before current()
    // may be called.
    EXPECT_EQ("InvalidPositionInEnumerator", messageOf([&] { walk.current(); }));
    std::vector<int> seen;
    while (walk.moveNext())
        seen.push_back(*walk.current());
    EXPECT_EQ((std::vector<int>{1, 2}), seen);
    // Once past the end it stays there, and current() throws again until reset() puts it back
    // before the first item.
    EXPECT_FALSE(walk.moveNext());
    EXPECT_EQ("InvalidPositionInEnumerator", messageOf([&] { walk.current(); }));
    walk.reset();
    ASSERT_TRUE(walk.moveNext());
    EXPECT_EQ(&a, walk.current());
}

TEST(TwxMap, PutShadowsAndRemoveUncovers) {
    TwxMap<String> values;
    values.put("k", toolkit::newStringCell("first"));
    // put() does not overwrite. It adds a second entry that hides the first, so the count is 2 and
    // remove() brings the older value back.
    values.put("k", toolkit::newStringCell("second"));
    EXPECT_EQ(2u, values.count());
    EXPECT_EQ(String("second"), *values.find("k"));
    EXPECT_TRUE(values.remove("k"));
    EXPECT_EQ(String("first"), *values.find("k"));
    // Unlike put(), replace() takes over the visible entry, so the count stays at 1.
    values.replace("k", toolkit::newStringCell("only"));
    EXPECT_EQ(1u, values.count());
    EXPECT_EQ(String("only"), *values.find("k"));
    EXPECT_FALSE(values.contains("K"));
    EXPECT_EQ(nullptr, values.find("missing"));
}

TEST(TwxMap, OwningMapsDeleteValuesAndKeysAreCopies) {
    std::vector<int> deaths;
    TwxCollection<String>* keys = nullptr;
    {
        TwxMap<Tracked> table;
        table.put("a", new Tracked(1, deaths));
        table.put("b", new Tracked(2, deaths));
        // take() removes the entry without deleting its value, so the test has to delete it.
        Tracked* taken = table.take("b");
        ASSERT_NE(nullptr, taken);
        EXPECT_TRUE(deaths.empty());
        delete taken;
        // The caller owns this collection. It is read after the map is gone, so its keys must be
        // copies. It was filled before "a" was removed and after "b" was taken, hence the single
        // key.
        keys = table.keys();
        EXPECT_TRUE(table.remove("a"));
        EXPECT_EQ((std::vector<int>{2, 1}), deaths);
    }
    ASSERT_EQ(1u, keys->count());
    const String a("a");
    EXPECT_EQ(0, keys->indexOf(&a));
    delete keys;

    deaths.clear();
    Tracked alive(5, deaths);
    {
        TwxMap<Tracked> borrowed(false);
        borrowed.put("x", &alive);
    }
    EXPECT_TRUE(deaths.empty());
}

// Values held in the entries: shadowing, removal and replacement as in a
// TwxMap, copies independent of what was put, and the entries visited in the
// very order a TwxMap of the same keys visits its own, through the growth of
// the table and after removals (writers walk records' values in that order).
TEST(TwxValueMap, ActsAsATwxMapAndVisitsItsEntriesInTheSameOrder) {
    TwxValueMap<String> values;
    String put("first");
    values.put("k", put);
    // Changes the source after it was put. The map must still give "first" once the second entry
    // is removed.
    put += "!";
    values.put("k", String("second"));
    EXPECT_EQ(2u, values.count());
    EXPECT_EQ(String("second"), *values.find("k"));
    EXPECT_TRUE(values.remove("k"));
    EXPECT_EQ(String("first"), *values.find("k"));
    EXPECT_TRUE(values.replace("k", String("only")));
    EXPECT_EQ(1u, values.count());
    EXPECT_EQ(String("only"), *values.find("k"));
    EXPECT_FALSE(values.contains("K"));
    EXPECT_EQ(nullptr, values.find("missing"));

    // Small maps keep their entries in one list until the ninth: every
    // count around that, shadowed keys and removals included.
    for (const int keyCount : {1, 2, 3, 5, 7, 8, 9, 10, 18, 19, 60, 500}) {
        SCOPED_TRACE(keyCount);
        TwxMap<String> pointers;
        TwxValueMap<String> held;
        for (int i = 0; i < keyCount; ++i) {
            // Gives keys of two shapes: multiples of 3 become "f0_x" or "f3_x", the others
            // "field1" or "field2".
            const String key = String::format(i % 3 ? "field%d" : "f%d_x", i);
            pointers.replace(key, toolkit::newStringCell(String::fromUnsigned(uint32_t(i))));
            EXPECT_TRUE(held.replace(key, String::fromUnsigned(uint32_t(i))));
            if (i % 5 == 4) {
                // At i = 4 this removes field2, which exists. At i = 14 it names field12, which
                // was never added because 12 is a multiple of 3, so both maps must report the same
                // failure. At i = 19 it takes the second entry of field17 and uncovers the first.
                const String gone = String::format("field%d", i - 2);
                EXPECT_EQ(pointers.remove(gone), held.remove(gone));
            }
            if (i % 4 == 1) {
                // A second entry under the key shadows the first.
                pointers.put(key, toolkit::newStringCell(String("again")));
                EXPECT_TRUE(held.put(key, String("again")));
            }
        }
        std::vector<std::string> pointerOrder;
        std::vector<std::string> heldOrder;
        pointers.forEach([&](const String& key, const String* value) {
            // Key and value are joined, so a right key with a wrong value also breaks the
            // comparison.
            pointerOrder.push_back(key.toStdString() + "=" + value->toStdString());
        });
        held.forEach([&](const String& key, const String* value) {
            heldOrder.push_back(key.toStdString() + "=" + value->toStdString());
        });
        EXPECT_EQ(pointerOrder, heldOrder);
        EXPECT_EQ(pointers.count(), held.count());
        held.clear();
        EXPECT_EQ(0u, held.count());
        // From two keys upwards field1 was present until the clear, so this shows that lookups no
        // longer reach old entries.
        EXPECT_EQ(nullptr, held.find("field1"));
    }
}

} // namespace
} // namespace vantorel::twx
