/*
 * Exercises the capacity arithmetic of Growable and the pointer array Vec, which takes the same
 * step argument: -1 doubles, a positive step adds that many, 0 keeps the capacity fixed. The
 * Growable tests check the numbers alone. The Vec tests check that adding, inserting and removing
 * follow those numbers and leave the expected pointers in order. A computed capacity of 0 means
 * that no larger one exists.
 */
#include "toolkit/Growable.h"
#include "toolkit/Vec.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantorel::toolkit;

namespace {

// Relies on data() pointing to const elements: a plain void** would convert to void* and select
// the initializer-list constructor, giving two elements.
std::vector<void*> contents(const Vec& v) { return {v.data(), v.data() + v.count()}; }

void* P(uintptr_t n) { return reinterpret_cast<void*>(n); }

} // namespace

TEST(Growable, CapacityPolicies) {
    // Doubling needs a start above zero, since 0 * 2 stays 0, so a capacity of 0 is raised to 1.
    EXPECT_EQ(Growable(-1, 0).capacity(), 1u);
    EXPECT_EQ(Growable(0, 0).capacity(), 0u);

    // With step 4 from capacity 3 the candidates run 7, 11, 15, so wanting 12 gives 15.
    struct Case {
        int32_t step;
        uint32_t capacity;
        uint32_t wanted;
        uint32_t expected;
    } cases[] = {
        {-1, 3, 5, 6},           // doubling
        {4, 3, 5, 7},            // smallest multiple of the step
        {4, 3, 12, 15},
        {4, 8, 5, 8},            // already holds it
        {0, 3, 5, 0},            // fixed: no larger capacity
        {-1, 0x80000000u, 0x80000001u, 0},  // overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(Growable(c.step, c.capacity).capacityFor(c.wanted), c.expected)
            << "step " << c.step << " capacity " << c.capacity << " wanted " << c.wanted;

    EXPECT_EQ(Growable(-1, 5).nextCapacity(), 10u);
    EXPECT_EQ(Growable(3, 5).nextCapacity(), 8u);
    EXPECT_EQ(Growable(-1, 0x80000000u).nextCapacity(), 0u);
}

TEST(Growable, SetGrowByRefusesDoublingAtZeroCapacity) {
    Growable fixed(0, 0);
    EXPECT_FALSE(fixed.setGrowBy(-1));
    EXPECT_TRUE(fixed.setGrowBy(5));
    EXPECT_FALSE(fixed.grow()); // the base holds no storage
}

TEST(Vec, GrowsByPolicyAndStopsWhenFixed) {
    Vec doubling(-1, 1);
    for (uintptr_t i = 1; i <= 5; ++i)
        ASSERT_TRUE(doubling.add(P(i)));
    EXPECT_EQ(doubling.capacity(), 8u);

    Vec stepped(3, 1);
    for (uintptr_t i = 1; i <= 5; ++i)
        ASSERT_TRUE(stepped.add(P(i)));
    // One slot plus two steps of 3 gives 1, 4, 7.
    EXPECT_EQ(stepped.capacity(), 7u);

    Vec fixed(0, 2);
    EXPECT_TRUE(fixed.add(P(1)));
    EXPECT_TRUE(fixed.add(P(2)));
    EXPECT_FALSE(fixed.add(P(3)));
    EXPECT_EQ(contents(fixed), (std::vector<void*>{P(1), P(2)}));
}

TEST(Vec, RemoveInsertAndPop) {
    Vec v;
    void* abc[] = {P(0xA), P(0xB), P(0xC)};
    ASSERT_EQ(v.addAll(3, abc), 3u);

    Vec unordered(v), ordered(v);
    void* out = nullptr;
    // With false the last item fills the hole, so A, B, C becomes C, B; true shifts the rest down
    // and keeps their order.
    ASSERT_TRUE(unordered.removeAt(0, out, false));
    EXPECT_EQ(out, P(0xA));
    EXPECT_EQ(contents(unordered), (std::vector<void*>{P(0xC), P(0xB)}));
    ASSERT_TRUE(ordered.removeAt(0, out, true));
    EXPECT_EQ(contents(ordered), (std::vector<void*>{P(0xB), P(0xC)}));
    EXPECT_FALSE(ordered.removeAt(2, out, true));

    ASSERT_TRUE(v.insertAt(1, P(0xD)));
    ASSERT_TRUE(v.insertAt(99, P(0xE))); // beyond the count: appends
    EXPECT_EQ(contents(v), (std::vector<void*>{P(0xA), P(0xD), P(0xB), P(0xC), P(0xE)}));

    ASSERT_TRUE(v.pop(out));
    EXPECT_EQ(out, P(0xE));
    Vec empty;
    EXPECT_FALSE(empty.pop(out));
}

TEST(Vec, BulkAddsReserveExactlyOrTakeWhatFits) {
    void* items[] = {P(1), P(2), P(3), P(4), P(5)};
    Vec growing(-1, 2);
    EXPECT_EQ(growing.addAll(5, items), 5u);
    // A bulk add reserves exactly 5, where doubling from 2 would reach 8.
    EXPECT_EQ(growing.capacity(), 5u);
    EXPECT_EQ(growing.appendNulls(2), 2u);
    EXPECT_EQ(growing.at(6), nullptr);
    EXPECT_EQ(growing.count(), 7u);

    Vec fixed(0, 3);
    EXPECT_EQ(fixed.addAll(5, items), 3u);
    EXPECT_EQ(fixed.appendNulls(1), 0u);
}

TEST(Vec, FindIndexAndReserve) {
    Vec v;
    void* items[] = {P(4), P(7), P(7)};
    v.addAll(3, items);
    auto sameAddress = [](const void* key, const void* element) { return key == element ? 0 : 1; };
    uint32_t index = 99;
    // The comparator returns 0 for a match, and the first of the two equal items is reported.
    ASSERT_TRUE(v.findIndex(P(7), sameAddress, index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(v.findIndex(P(8), sameAddress, index));

    EXPECT_FALSE(v.reserve(2)); // below the count
    EXPECT_TRUE(v.reserve(10));
    EXPECT_EQ(v.capacity(), 10u);
    EXPECT_EQ(contents(v), (std::vector<void*>{P(4), P(7), P(7)}));
}
