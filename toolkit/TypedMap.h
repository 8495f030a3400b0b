#pragma once
// Typed hash maps of K keys to V* values. put never replaces: a second pair
// with an equal key shadows the first until it is removed. The map holds its
// keys; it deletes its values only when it owns them (untyped void values
// are never deleted).

#include "toolkit/HashTable.h"
#include "toolkit/String.h"
#include "toolkit/TypedVec.h"

#include <cstdint>
#include <new>
#include <type_traits>

namespace vantorel::toolkit {

// Key rules: equal(a, b) and hash(key) before the modulo.
template <class K, class = void>
struct MapKey;

template <>
struct MapKey<String> {
    static bool equal(const String& a, const String& b) { return a.compare(b) == 0; }
    static uint32_t hash(const String& key) { return key.hash(); }
};

// String keys that ignore ASCII case. The hash folds case too, so that keys
// differing only in case meet in the same chain.
struct NoCaseStringKey {
    static bool equal(const String& a, const String& b) { return compareStringsNoCase(&a, &b) == 0; }
    static uint32_t hash(const String& key);
};

template <class K>
struct MapKey<K, std::enable_if_t<std::is_pointer_v<K>>> {
    static bool equal(K a, K b) { return a == b; }
    static uint32_t hash(K key) {
        uint64_t bits = reinterpret_cast<uintptr_t>(key);
        return uint32_t(bits ^ (bits >> 32));
    }
};

template <class K, class V, class Rules = MapKey<K>>
class TypedMap : public HashChains {
public:
    // Room for 131 chains at start unless told otherwise; the table grows
    // with its load.
    static constexpr uint32_t kDefaultBuckets = 131;

    explicit TypedMap(double loadFactor = 1.0, bool owns = false, uint32_t buckets = kDefaultBuckets)
        : HashChains(loadFactor, buckets, true), owns_(owns) {}
    ~TypedMap() override { clear(); }

    bool owns() const { return owns_; }
    void setOwns(bool owns) { owns_ = owns; }

    // Adds a new pair at the head of its chain without looking for an equal
    // key; false when the map cannot grow.
    bool put(const K& key, V* value) {
        Pair* pair = new (std::nothrow) Pair(key, value);
        if (pair && linkNode(pair))
            return true;
        delete pair;
        return false;
    }
    // The value of the last pair put under an equal key, or null.
    V* find(const K& key) const {
        const Pair probe(key, nullptr);
        Node** link = findLink(asEntry(probe));
        return link ? static_cast<Pair*>(*link)->value : nullptr;
    }
    bool contains(const K& key) const {
        const Pair probe(key, nullptr);
        return findLink(asEntry(probe)) != nullptr;
    }
    // Unlinks the pair find would see, releases its key and hands out its
    // value (never deleted here).
    bool remove(const K& key, V** value = nullptr) {
        const Pair probe(key, nullptr);
        uint32_t bucket = 0;
        Node** link = findLink(asEntry(probe), &bucket);
        if (!link)
            return false;
        Pair* pair = static_cast<Pair*>(unlinkNode(link, bucket));
        if (value)
            *value = pair->value;
        delete pair;
        return true;
    }
    // Whether forEachPair visits the pair find(a) sees before the one
    // find(b) sees; false when either key is missing or they are equal.
    // Costs one chain walk, so callers can order a few pairs of a large
    // map without visiting all of it.
    bool precedes(const K& a, const K& b) const {
        const Pair probeA(a, nullptr);
        const Pair probeB(b, nullptr);
        uint32_t bucketA = 0;
        uint32_t bucketB = 0;
        Node** linkA = findLink(asEntry(probeA), &bucketA);
        Node** linkB = findLink(asEntry(probeB), &bucketB);
        if (!linkA || !linkB || *linkA == *linkB)
            return false;
        if (bucketA != bucketB)
            return bucketA < bucketB;
        for (const Node* node = (*linkA)->next; node; node = node->next) {
            if (node == *linkB)
                return true;
        }
        return false;
    }
    // A new owning vector with a copy of every key, bucket by bucket.
    template <class Key = K, class = std::enable_if_t<std::is_same_v<Key, String>>>
    TypedVec<String>* keys() const {
        auto* result = new TypedVec<String>(-1, count() ? count() : 1, true);
        forEachPair([result](const K& key, V*) {
            String* cell = newStringCell(key);
            if (cell && !result->append(cell))
                deleteStringCell(cell);
        });
        return result;
    }
    // Calls callback(key, value) on every pair, bucket by bucket.
    template <class Callback>
    void forEachPair(Callback callback) const {
        forEach([](void* entry, void* f) {
            Pair* pair = pairOf(entry);
            (*static_cast<Callback*>(f))(static_cast<const K&>(pair->key), pair->value);
            return true;
        }, &callback);
    }
    // Releases every key and deletes the values when owning.
    void clear() {
        forEach([](void* entry, void* map) {
            Pair* pair = pairOf(entry);
            if (static_cast<TypedMap*>(map)->owns_)
                deleteValue(pair->value);
            delete pair;
            return true;
        }, this);
        clearNodes();
    }

private:
    // A pair is its own chain link: one block per entry.
    struct Pair : Node {
        Pair(const K& pairKey, V* pairValue) : Node{nullptr}, key(pairKey), value(pairValue) {}
        K key;
        V* value;

        static void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocNode(size); }
        static void operator delete(void* pair, size_t size) { freeNode(size, pair); }
        static void operator delete(void* pair, const std::nothrow_t&) noexcept { freeNode(sizeof(Pair), pair); }
    };

    // Entries pass through the table as the address of their link.
    static const void* asEntry(const Pair& pair) { return static_cast<const Node*>(&pair); }
    static Pair* pairOf(void* entry) { return static_cast<Pair*>(static_cast<Node*>(entry)); }
    static const Pair* pairOf(const void* entry) { return static_cast<const Pair*>(static_cast<const Node*>(entry)); }

    int equalEntries(const void* a, const void* b) const final {
        return Rules::equal(pairOf(a)->key, pairOf(b)->key) ? 0 : 1;
    }
    uint32_t hashEntry(const void* entry, uint32_t buckets) const final {
        return Rules::hash(pairOf(entry)->key) % buckets;
    }
    static void deleteValue(V* value) {
        if constexpr (std::is_same_v<V, String>)
            deleteStringCell(value);
        else if constexpr (!std::is_void_v<V>)
            delete value;
    }

    bool owns_;
};

} // namespace vantorel::toolkit
