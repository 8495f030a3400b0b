#include "toolkit/InternCache.h"

#include <gtest/gtest.h>

#include <functional>

using vantorel::toolkit::InternCache;
using vantorel::toolkit::RefCounted;

namespace {

// An item of a kind (key) that leaves its cache on its final release; a test
// may run something between the count reaching 0 and the removal, as another
// thread could.
class Item : public RefCounted {
public:
    Item(InternCache<Item>& cache, int key) : key(key), cache_(cache) {}
    ~Item() override { ++deleted; }

    static int compare(const void* probe, const void* item) {
        return static_cast<const Item*>(probe)->key - static_cast<const Item*>(item)->key;
    }

    const int key;
    bool prepared = false;
    std::function<void()> beforeRemoval;
    static inline int deleted = 0;

protected:
    void destroy() override {
        if (beforeRemoval)
            beforeRemoval();
        cache_.remove(this);
        delete this;
    }

private:
    InternCache<Item>& cache_;
};

Item* intern(InternCache<Item>& cache, int key) {
    Item* discard = nullptr;
    Item* held = cache.intern(new Item(cache, key), discard, [](Item* fresh) { fresh->prepared = true; });
    delete discard;
    return held;
}

} // namespace

TEST(InternCache, EqualItemsShareUntilTheLastReleaseRemovesThem) {
    InternCache<Item> cache(&Item::compare);
    Item* first = intern(cache, 1);
    EXPECT_TRUE(first->prepared);
    EXPECT_EQ(intern(cache, 1), first);
    EXPECT_EQ(first->refCount(), 2u);
    Item* other = intern(cache, 2);
    EXPECT_NE(other, first);
    EXPECT_EQ(cache.count(), 2u);

    Item probe(cache, 1);
    EXPECT_EQ(cache.find(&probe), first);
    first->release();
    first->release();
    first->release();
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.find(&probe), nullptr);
    other->release();
    EXPECT_EQ(cache.count(), 0u);
}

// Between a final release and the removal another user interns an equal
// item: the dying one is not revived, the fresh one takes its place, and the
// dying one's removal leaves the fresh one held.
TEST(InternCache, DyingItemsAreReplacedNotRevived) {
    InternCache<Item> cache(&Item::compare);
    Item* dying = intern(cache, 7);
    Item* replacement = nullptr;
    dying->beforeRemoval = [&] {
        EXPECT_EQ(dying->refCount(), 0u);
        replacement = intern(cache, 7);
    };
    const int deletedBefore = Item::deleted;
    dying->release();
    EXPECT_EQ(Item::deleted, deletedBefore + 1);
    ASSERT_NE(replacement, nullptr);
    EXPECT_TRUE(replacement->prepared);
    EXPECT_EQ(replacement->refCount(), 1u);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(intern(cache, 7), replacement);
    replacement->release();
    replacement->release();
    EXPECT_EQ(cache.count(), 0u);
}
