/*
 * Checks the prime table, the bucket counts derived from it, and the chained hash tables built on
 * those counts. Primes are compared with the output of the external `factor` command, so the
 * expected values come from a separate implementation. HashTable and TypedMap are then filled past
 * their thresholds to check growth, lookup, removal and visit order, and a small subclass compares
 * entries kept in a list with entries kept in chains. The tables hold pointers, so each test keeps
 * its entries at fixed addresses while they are in use.
 */
#include "toolkit/HashTable.h"
#include "toolkit/TypedMap.h"

#include "testsupport/Command.h"
#include "testsupport/OutputText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vantorel::toolkit;

namespace {

// Runs `factor` over the numbers and returns the primes among them.
std::set<uint32_t> primesByFactor(const std::vector<uint32_t>& numbers) {
    // All numbers go to a single `factor` run, one per line, rather than one process for each
    // number.
    std::string input;
    for (uint32_t n : numbers)
        input += std::to_string(n) + "\n";
    const vantorel::testing::CommandResult run = vantorel::testing::runCommand("factor", input);
    EXPECT_TRUE(run.ok());
    std::set<uint32_t> primes;
    for (const std::string& line : vantorel::testing::linesOf(run.output)) {
        std::istringstream fields(line);
        std::string head;
        uint32_t first = 0, extra = 0;
        fields >> head >> first;
        // A prime is its own single factor: "7: 7" passes, "9: 3 3" has an extra field, and "1:"
        // leaves first at 0, which differs from 1. stoul stops at the colon, so the head needs no
        // trimming.
        if (!(fields >> extra) && std::stoul(head) == first)
            primes.insert(first);
    }
    return primes;
}

// Only key takes part in comparing and hashing; value tells entries with equal keys apart.
struct IntEntry {
    int key;
    int value;
};

// Returns 0 for equal keys and 1 otherwise, so it gives no ordering.
int equalInts(const void* a, const void* b) {
    return static_cast<const IntEntry*>(a)->key != static_cast<const IntEntry*>(b)->key;
}
uint32_t hashInt(const void* entry, uint32_t buckets) {
    // The cast comes before the modulo, so a negative key still gives an index within 0 to buckets
    // - 1.
    return uint32_t(static_cast<const IntEntry*>(entry)->key) % buckets;
}

// A table of IntEntry whose first few entries may be kept in one list.
class ListingTable : public HashChains {
public:
    explicit ListingTable(uint8_t listUpTo) : HashChains(2.5, 7, false, listUpTo) {}
    ~ListingTable() override { clearNodes(); }
    bool insert(IntEntry* entry) { return insertEntry(entry); }
    const IntEntry* find(int key) const {
        const IntEntry probe{key, 0};
        // The result is the address of the link that leads to the node, not the node itself, so
        // remove can hand it to unlink without a second walk. It is null when the key is absent.
        Node** link = findLink(&probe);
        return link ? static_cast<const IntEntry*>(entryOf(*link)) : nullptr;
    }
    bool remove(int key) {
        const IntEntry probe{key, 0};
        // findLink fills in the bucket, which unlink needs along with the link.
        uint32_t bucket = 0;
        Node** link = findLink(&probe, &bucket);
        if (link)
            unlink(link, bucket);
        return link != nullptr;
    }
    // "key:value" of every entry in visit order.
    std::vector<std::string> visits() const {
        std::vector<std::string> seen;
        forEach(
            [](void* entry, void* out) {
                // The lambda captures nothing, so it can be passed as a plain function; the vector
                // reaches it through the untyped second argument.
                const auto* e = static_cast<const IntEntry*>(entry);
                static_cast<std::vector<std::string>*>(out)->push_back(std::to_string(e->key) + ":" +
                                                                        std::to_string(e->value));
                // Returning false here would end the visit early.
                return true;
            },
            &seen);
        return seen;
    }
    void clear() { clearNodes(); }

protected:
    int equalEntries(const void* a, const void* b) const override { return equalInts(a, b); }
    uint32_t hashEntry(const void* entry, uint32_t buckets) const override { return hashInt(entry, buckets); }
};

// Counts destructor runs in a variable of the test, which must outlive every Counted object that
// refers to it.
struct Counted {
    explicit Counted(int& deaths) : deaths(deaths) {}
    ~Counted() { ++deaths; }
    int& deaths;
};

} // namespace

TEST(PrimeTable, AgreesWithFactor) {
    std::vector<uint32_t> odds;
    for (uint32_t n = 1; n < 65536; n += 2)
        odds.push_back(n);
    std::set<uint32_t> primes = primesByFactor(odds);
    // There are 6541 odd primes below 65536, so a much smaller set means `factor` did not deliver,
    // and the test stops before comparing.
    ASSERT_GT(primes.size(), 6000u);
    const PrimeTable& table = PrimeTable::instance();
    // Bit i stands for the odd number 2 * i + 1: bit 0 is 1, bit 1 is 3, bit 32760 is 65521.
    for (uint32_t n : odds)
        ASSERT_EQ(table.isSet(int32_t(n / 2)), primes.count(n) == 1) << n;

    // next() takes and returns bit indexes, not numbers, and searches strictly after the given
    // index; -1 starts from the beginning and also reports that nothing is left.
    EXPECT_EQ(table.next(-1), 1);  // 3
    EXPECT_EQ(table.next(1), 2);   // 5
    EXPECT_EQ(table.next(32760), -1);  // 65521 is the last odd prime below 65536
    EXPECT_TRUE(table.hasPrimeFactor(121));
    EXPECT_FALSE(table.hasPrimeFactor(127));
    // The product is 65520 * 65520 - 1 = 4292870399, which still fits in 32 bits and has no factor
    // below 65519, so the search must reach the top of the table.
    EXPECT_TRUE(table.hasPrimeFactor(65521u * 65519u));
    // 4294967291 is the largest prime below 2^32.
    EXPECT_FALSE(table.hasPrimeFactor(4294967291u));
}

TEST(PrimeTable, BucketCountsArePrimesCheckedByFactor) {
    EXPECT_EQ(primeBucketCount(0), 2u);
    EXPECT_EQ(primeBucketCount(2), 2u);
    EXPECT_EQ(primeBucketCount(14), 17u);
    EXPECT_EQ(primeBucketCount(100), 101u);
    // No 32-bit prime is this large, and 0 reports that; the next line asks for the last prime
    // itself.
    EXPECT_EQ(primeBucketCount(0xFFFFFFFCu), 0u);
    EXPECT_EQ(primeBucketCount(0xFFFFFFFBu), 0xFFFFFFFBu);

    const std::vector<uint32_t> requests = {3, 4, 9, 14, 131, 262, 1000, 65520, 65521, 65523,
                                            65537, 100000, 131042, 1000000, 16777216, 2147483648u};
    std::vector<uint32_t> candidates;
    std::vector<uint32_t> counts;
    // Candidates for all requests are gathered first so that `factor` runs once for the lot.
    for (uint32_t n : requests) {
        uint32_t count = primeBucketCount(n);
        counts.push_back(count);
        // Large requests start one below an even n.
        for (uint32_t c = (n > 65521 ? (n - 1) | 1 : n); c <= count; ++c)
            candidates.push_back(c);
    }
    std::set<uint32_t> primes = primesByFactor(candidates);
    for (size_t i = 0; i < requests.size(); ++i) {
        uint32_t n = requests[i];
        EXPECT_EQ(primes.count(counts[i]), 1u) << "request " << n << " gave " << counts[i];
        // No prime may lie between the start and the answer. For a large n, (n - 1) | 1 keeps an
        // odd n and turns an even one into n - 1, so 131042 starts at 131041.
        for (uint32_t c = (n > 65521 ? (n - 1) | 1 : n); c < counts[i]; ++c)
            EXPECT_EQ(primes.count(c), 0u) << "request " << n << " skipped the prime " << c;
    }
}

TEST(HashTable, GrowsAtTheLoadFactor) {
    HashTable table(&equalInts, &hashInt, 0.5);
    // A load factor of 0.5 is raised to 1.0, which makes the threshold 7 * 1.0 = 7.
    EXPECT_EQ(table.loadFactor(), 1.0);
    EXPECT_EQ(table.bucketCount(), 7u);
    EXPECT_EQ(table.initialCapacity(), 7u);
    EXPECT_EQ(table.threshold(), 7u);
    EXPECT_FALSE(table.setGrowBy(4));
    EXPECT_TRUE(table.setGrowBy(-1));

    // Sized once, so the addresses stored in the table stay valid.
    std::vector<IntEntry> entries(40);
    for (int i = 0; i < 7; ++i) {
        entries[i] = {i, i};
        ASSERT_TRUE(table.insert(&entries[i]));
    }
    EXPECT_EQ(table.bucketCount(), 7u);
    EXPECT_EQ(table.emptyBuckets(), 0u);
    entries[7] = {7, 7};
    ASSERT_TRUE(table.insert(&entries[7]));
    // Seven entries fill the threshold without growth; the eighth doubles 7 to 14, and the next
    // prime is 17.
    EXPECT_EQ(table.bucketCount(), 17u);
    EXPECT_EQ(table.threshold(), 17u);
    // Keys 0 to 7 each land in a bucket of their own among the 17.
    EXPECT_EQ(table.emptyBuckets(), 17u - 8u);
    for (int i = 0; i < 8; ++i) {
        void* found = nullptr;
        ASSERT_TRUE(table.find(&entries[i], found));
        EXPECT_EQ(found, &entries[i]);
    }

    HashTable rounded(&equalInts, &hashInt, 2.5);
    EXPECT_EQ(rounded.threshold(), 18u);  // 17.5 rounds to nearest
}

TEST(HashTable, PutReplacesRemoveUnlinks) {
    HashTable table(&equalInts, &hashInt);
    IntEntry a{3, 1}, b{3, 2}, c{10, 3};
    // Starts out non-null, so the null seen after the first put must have been written by put.
    void* previous = &c;
    ASSERT_TRUE(table.put(&a, &previous));
    EXPECT_EQ(previous, nullptr);
    ASSERT_TRUE(table.put(&b, &previous));
    // Key 3 was present, so b takes the place of a, the old entry is handed back and the count
    // stays at 1.
    EXPECT_EQ(previous, &a);
    EXPECT_EQ(table.count(), 1u);
    ASSERT_TRUE(table.insert(&c));  // same bucket as 3 with 7 buckets
    EXPECT_EQ(table.emptyBuckets(), 6u);

    void* out = nullptr;
    ASSERT_TRUE(table.remove(&b, out));
    EXPECT_EQ(out, &b);
    EXPECT_EQ(table.emptyBuckets(), 6u);  // c is still in the chain
    ASSERT_TRUE(table.remove(&c, out));
    EXPECT_EQ(table.emptyBuckets(), 7u);
    EXPECT_FALSE(table.remove(&c, out));
    // a was replaced rather than shadowed, so removing b leaves nothing under key 3.
    EXPECT_FALSE(table.find(&a, out));

    IntEntry more[5] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    for (IntEntry& e : more)
        table.insert(&e);
    int visited = 0;
    // The callback returns false on its third call, which stops the visit and becomes the result
    // of forEach.
    EXPECT_FALSE(table.forEach([](void*, void* n) { return ++*static_cast<int*>(n) < 3; }, &visited));
    EXPECT_EQ(visited, 3);
    int sum = 0;
    table.forEachEntry([&sum](void* e) { sum += static_cast<IntEntry*>(e)->key; });
    EXPECT_EQ(sum, 15);
    table.clear();
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.emptyBuckets(), table.bucketCount());
    EXPECT_FALSE(table.find(&more[0], out));
}

TEST(HashTable, ReserveRehashesEveryEntry) {
    HashTable table(&equalInts, &hashInt);
    std::vector<IntEntry> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back({i * 7919, i});
    // Inserting starts only after the vector is complete, because push_back may move the entries.
    for (IntEntry& e : entries)
        ASSERT_TRUE(table.insert(&e));
    EXPECT_GE(table.bucketCount(), 300u);
    ASSERT_TRUE(table.reserve(100));
    // Unlike Vec, a table may be reserved below its count: 300 entries go into 101 buckets with
    // longer chains.
    EXPECT_EQ(table.bucketCount(), 101u);
    ASSERT_TRUE(table.reserve(2));
    EXPECT_EQ(table.bucketCount(), 2u);
    // 7919 is odd, so the keys alternate between even and odd and occupy both buckets.
    EXPECT_EQ(table.emptyBuckets(), 0u);
    // No prime satisfies this request, so it fails and the table keeps its two buckets.
    EXPECT_FALSE(table.reserve(0xFFFFFFFCu));
    EXPECT_EQ(table.bucketCount(), 2u);
    for (IntEntry& e : entries) {
        void* found = nullptr;
        ASSERT_TRUE(table.find(&e, found));
        EXPECT_EQ(found, &e);
    }
}

TEST(TypedMap, PutShadowsAndRemoveReveals) {
    TypedMap<String, String> map;
    EXPECT_EQ(map.bucketCount(), 131u);
    String first("first"), second("second");
    ASSERT_TRUE(map.put("key", &first));
    // TypedMap keeps both pairs under one key, the newest found first, where HashTable::put
    // replaces. The key is a separate String, so it is matched by content.
    ASSERT_TRUE(map.put(String("key"), &second));
    EXPECT_EQ(map.count(), 2u);
    EXPECT_EQ(map.find("key"), &second);

    String* removed = nullptr;
    ASSERT_TRUE(map.remove("key", &removed));
    EXPECT_EQ(removed, &second);
    EXPECT_EQ(map.find("key"), &first);
    ASSERT_TRUE(map.remove("key"));
    EXPECT_EQ(map.find("key"), nullptr);
    EXPECT_FALSE(map.remove("key"));
    EXPECT_FALSE(map.contains("key"));
}

TEST(TypedMap, GrowsAtTheLoadFactorAndKeepsEveryPair) {
    TypedMap<String, int> map(1.0);
    std::vector<int> values(400);
    for (int i = 0; i < 131; ++i)
        ASSERT_TRUE(map.put(String::format("k%d", i), &values[i]));
    EXPECT_EQ(map.bucketCount(), 131u);
    ASSERT_TRUE(map.put("k131", &values[131]));
    // The 132nd pair exceeds 131 * 1.0; doubling gives 262 and the next prime is 263.
    EXPECT_EQ(map.bucketCount(), 263u);
    for (int i = 132; i < 400; ++i)
        ASSERT_TRUE(map.put(String::format("k%d", i), &values[i]));
    EXPECT_EQ(map.bucketCount(), 541u);  // the 264th put asks for 526 buckets
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(map.find(String::format("k%d", i)), &values[i]) << i;

    TypedVec<String>* keys = map.keys();
    ASSERT_EQ(keys->count(), 400u);
    EXPECT_TRUE(keys->owns());
    keys->sort();
    // The order is textual, so "k99" comes after "k399".
    EXPECT_EQ(*keys->at(0), "k0");
    EXPECT_EQ(*keys->at(399), "k99");
    // The caller must delete the vector that keys() returns.
    delete keys;
}

// precedes agrees with the order forEachPair visits, across growth (which
// rebuilds chains) and removals, for pairs in one chain and across chains.
TEST(TypedMap, PrecedesFollowsTheVisitOrder) {
    TypedMap<String, int> map(2.5);
    std::vector<int> values(700);
    auto checkAgainstVisit = [&map](int step) {
        std::vector<std::string> order;
        map.forEachPair([&order](const String& key, int*) { order.push_back(key.toStdString()); });
        for (size_t i = 0; i < order.size(); i += size_t(step)) {
            for (size_t j = 0; j < order.size(); j += 7) {
                // ASSERT_EQ leaves only this lambda when it fails, not the test. With i == j the
                // expected answer is false.
                ASSERT_EQ(i < j, map.precedes(String(order[i].c_str()), String(order[j].c_str())))
                    << order[i] << " " << order[j];
            }
        }
    };
    // 131 buckets at load 2.5 hold about 328 pairs and 263 hold about 658, so the three checks
    // fall before the first growth, soon after it, and after the second.
    for (int i = 0; i < 700; ++i) {
        ASSERT_TRUE(map.put(String::format("k%d", i), &values[i]));
        if (i == 40 || i == 330 || i == 699)
            checkAgainstVisit(3);
    }
    for (int i = 0; i < 700; i += 3)
        ASSERT_TRUE(map.remove(String::format("k%d", i)));
    checkAgainstVisit(5);
    EXPECT_FALSE(map.precedes("k0", "k1"));  // k0 is gone
    EXPECT_FALSE(map.precedes("k1", "k1"));
}

TEST(TypedMap, OwningMapDeletesValues) {
    int deaths = 0;
    {
        TypedMap<String, Counted> map(1.0, true);
        map.put("a", new Counted(deaths));
        // The second "a" shadows the first, and both objects stay alive in the map.
        map.put("a", new Counted(deaths));
        map.put("b", new Counted(deaths));
        Counted* kept = nullptr;
        // With an out pointer, ownership passes to the caller, so no object dies here.
        ASSERT_TRUE(map.remove("b", &kept));
        EXPECT_EQ(deaths, 0);
        delete kept;
        EXPECT_EQ(deaths, 1);
        map.clear();
        // clear() deletes the shadowed "a" as well as the visible one: 1 + 2 = 3.
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(map.count(), 0u);
        map.put("c", new Counted(deaths));
    }
    EXPECT_EQ(deaths, 4);
    {
        TypedMap<String, Counted> borrowing;
        Counted local(deaths);
        // local is declared after the map and dies first, so the map's destructor must not touch
        // its values when it does not own them.
        borrowing.put("x", &local);
    }
    EXPECT_EQ(deaths, 5);  // only the local itself
}

TEST(TypedMap, OtherKeyKinds) {
    TypedMap<String, void, NoCaseStringKey> noCase;
    int value = 0;
    noCase.put("Content-Type", &value);
    EXPECT_EQ(noCase.find("content-type"), &value);
    EXPECT_EQ(noCase.find("CONTENT-TYPE"), &value);
    EXPECT_EQ(noCase.find("content-typ"), nullptr);

    TypedMap<const void*, int> byHandle;
    std::map<const void*, int*> oracle;
    std::vector<int> values(200);
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(byHandle.put(&values[i], &values[i]));
        oracle[&values[i]] = &values[i];
    }
    for (auto& [key, v] : oracle)
        EXPECT_EQ(byHandle.find(key), v);
    EXPECT_EQ(byHandle.find(&value), nullptr);
}

// A table that keeps its first eight entries in a list answers, visits and
// counts exactly as one that makes its chains at once, through shadowed
// keys, removals, the array made from the list and growth.
TEST(HashTable, ListedEntriesBehaveAsChains) {
    // The counts lie on both sides of the list limit of eight: 8 operations make six inserts, 12
    // make nine, and 40 leave at least twenty entries.
    for (const int operations : {4, 8, 9, 12, 40, 200}) {
        SCOPED_TRACE(operations);
        ListingTable listed(8);
        ListingTable chained(0);
        std::vector<std::unique_ptr<IntEntry>> entries;
        // A fixed seed gives the same sequence in each run.
        uint32_t random = 12345;
        for (int i = 0; i < operations; ++i) {
            random = random * 1103515245u + 12345u;
            // Only 23 keys exist, so longer runs repeat keys and shadow earlier entries.
            const int key = int(random >> 16) % 23;
            // The low two bits of this generator step through 2, 3, 0, 1, so every fourth
            // operation is a removal, starting with the third.
            if (random % 4 == 0) {
                EXPECT_EQ(listed.remove(key), chained.remove(key));
            } else {
                entries.push_back(std::make_unique<IntEntry>(IntEntry{key, i}));
                // Both tables receive the same pointer, so the find results below can be compared
                // as addresses.
                ASSERT_TRUE(listed.insert(entries.back().get()));
                ASSERT_TRUE(chained.insert(entries.back().get()));
            }
            ASSERT_EQ(listed.visits(), chained.visits());
            ASSERT_EQ(listed.count(), chained.count());
            ASSERT_EQ(listed.emptyBuckets(), chained.emptyBuckets());
            ASSERT_EQ(listed.bucketCount(), chained.bucketCount());
            for (int k = 0; k < 23; ++k)
                ASSERT_EQ(listed.find(k), chained.find(k)) << k;
        }
        // A new bucket count spreads listed entries as it rehashes chains.
        ASSERT_TRUE(listed.reserve(29));
        ASSERT_TRUE(chained.reserve(29));
        EXPECT_EQ(listed.visits(), chained.visits());
        EXPECT_EQ(listed.emptyBuckets(), chained.emptyBuckets());
        listed.clear();
        EXPECT_EQ(listed.count(), 0u);
        EXPECT_EQ(listed.emptyBuckets(), listed.bucketCount());
        EXPECT_TRUE(listed.visits().empty());
    }
}
