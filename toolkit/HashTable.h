#pragma once
// Chained hash tables whose bucket counts are primes from one shared sieve.
// HashChains is the storage and growth common to HashTable (untyped entries,
// never owned) and TypedMap (TypedMap.h).
//
// The bucket array is made by the first insertion (until then the table
// reports the bucket count it will make), so that the many tables that
// stay empty cost only their header; a table whose array cannot be made
// refuses that insertion. A table may also keep its first few entries in
// one list, in the order its chains would visit them, and make the array
// only when the list would grow past that (see listUpTo below): the many
// small tables of a store then need no array at all.

#include "toolkit/Growable.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace vantorel::toolkit {

// Odd primes below 65536 as a bit set: bit i stands for 2i + 1. Built by a
// sieve on first use; that first use should happen before threads start.
class PrimeTable {
public:
    static constexpr int32_t kBits = 32768;

    static const PrimeTable& instance();

    bool isSet(int32_t index) const { return index >= 0 && index < kBits && (bits_[index >> 5] >> (index & 31)) & 1; }
    // Index of the next set bit after index (from 0 when index is -1);
    // -1 beyond the table.
    int32_t next(int32_t index) const;
    // True when an odd prime from 11 up to the square root of x divides x;
    // meant for numbers already free of the factors 2, 3, 5 and 7.
    bool hasPrimeFactor(uint32_t x) const;

private:
    PrimeTable();

    uint32_t bits_[kBits / 32];
};

// The bucket count for a requested size n: the smallest odd prime at or
// above n (2 for n up to 2); 0 when n is at or above 0xFFFFFFFC.
uint32_t primeBucketCount(uint32_t n);

class HashChains : public Growable {
public:
    // 0 when the keys of the two entries are equal.
    using Equality = int (*)(const void* a, const void* b);
    // The bucket index of an entry's key for a bucket count.
    using Hash = uint32_t (*)(const void* entry, uint32_t bucketCount);
    // Returns false to stop a walk.
    using Visitor = bool (*)(void* entry, void* userData);

    HashChains(const HashChains&) = delete;
    HashChains& operator=(const HashChains&) = delete;
    ~HashChains() override;

    // Rehashes into primeBucketCount(n) buckets; false when refused.
    bool reserve(uint32_t n) override;
    // The bucket count always doubles: only a negative step is accepted and
    // it changes nothing.
    bool setGrowBy(int32_t step) override { return step < 0; }

    uint32_t count() const { return count_; }
    uint32_t bucketCount() const { return capacity(); }
    uint32_t emptyBuckets() const { return emptyBuckets_; }
    uint32_t threshold() const { return threshold_; }
    double loadFactor() const { return loadFactor_; }

    // Visits every entry bucket by bucket, stopping at the first false;
    // false when stopped.
    bool forEach(Visitor visitor, void* userData) const;

protected:
    // A link of a chain. Its entry is either held by pointer (an
    // EntryNode, which the table makes and frees) or is the node itself
    // (entries in nodes: the subclass's own node type begins with Node, is
    // made by the subclass and linked with linkNode), which saves a block
    // per entry.
    struct Node {
        Node* next;
    };
    struct EntryNode : Node {
        void* entry;
        static void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocNode(size); }
        static void operator delete(void* node, size_t size) { freeNode(size, node); }
        static void operator delete(void* node, const std::nothrow_t&) noexcept { freeNode(sizeof(EntryNode), node); }
    };

    // The blocks of nodes and of small bucket arrays: a store holds tens of
    // thousands of small tables, whose nodes and chains come from the
    // small-block arenas (toolkit/SmallBlockAllocator.h) rather than a heap
    // block each; freeing them returns them to their arena. Null when memory
    // is exhausted. A node type of a subclass allocates through these too,
    // and gives back the size it was allocated with.
    static void* allocNode(size_t size) noexcept;
    static void freeNode(size_t size, void* node) noexcept;

    // entriesInNodes: see Node. listUpTo: up to that many entries (at most
    // 255, 0 for none) are kept in one list rather than in chains; the list
    // holds them in the order chains would (bucket by bucket, the newest
    // first within a bucket), so that lookups, walks and the bucket counts
    // reported do not tell the two apart. The array is made, from the list,
    // by the insertion past that count or a change of the bucket count.
    HashChains(double loadFactor, uint32_t buckets, bool entriesInNodes = false, uint8_t listUpTo = 0);

    // The table's key rules (virtual rather than held as pointers, so that
    // the many small tables of a store stay small): 0 when the keys of the
    // two entries are equal, and the bucket index of an entry's key.
    virtual int equalEntries(const void* a, const void* b) const = 0;
    virtual uint32_t hashEntry(const void* entry, uint32_t bucketCount) const = 0;

    // The entry a node stands for.
    void* entryOf(const Node* node) const {
        return entriesInNodes_ ? const_cast<Node*>(node) : static_cast<const EntryNode*>(node)->entry;
    }

    // Adds a node holding the entry at the head of its chain, growing first
    // when the count has reached the threshold; false when growing fails.
    // Only for tables whose entries are held by pointer.
    bool insertEntry(void* entry);
    // Links the caller's node at the head of its chain, growing first as
    // insertEntry does; false when that fails (the node stays the caller's).
    bool linkNode(Node* node);
    // The link that points at the first node whose entry equals key, or
    // null; bucket receives the key's bucket index.
    Node** findLink(const void* key, uint32_t* bucket = nullptr) const;
    // Unlinks and frees the node the link (in that bucket) points at;
    // returns its entry. Only for tables whose entries are held by pointer.
    void* unlink(Node** link, uint32_t bucket);
    // Unlinks the node the link (in that bucket) points at and hands it out.
    Node* unlinkNode(Node** link, uint32_t bucket);
    // Empties every chain. Nodes the table made are freed; entries in
    // nodes must have been freed by the subclass already.
    void clearNodes();

private:
    static uint32_t thresholdFor(double loadFactor, uint32_t buckets);
    // The array of capacity() empty chains; false when it cannot be made.
    bool makeBuckets();
    // The bucket index of a node's entry for the current bucket count.
    uint32_t bucketOf(const Node* node) const { return hashEntry(entryOf(node), capacity()); }
    // Links the node into the list at the head of its bucket's run.
    void insertListed(Node* node);
    // Makes the array from the list, each bucket's run becoming its chain;
    // false (the list kept) when the array cannot be made.
    bool spillList();
    // An array of n empty chains (null when it cannot be made), and its return.
    static Node** newBuckets(uint32_t n) noexcept;
    static void freeBuckets(Node** buckets, uint32_t n) noexcept;

    double loadFactor_;
    // The chains (null until made) or, while listed_, the list.
    union {
        Node** buckets_ = nullptr;
        Node* list_;
    };
    uint32_t threshold_ = 0;
    uint32_t emptyBuckets_ = 0;
    uint32_t count_ = 0;
    bool entriesInNodes_;
    uint8_t listUpTo_;
    bool listed_;
};

// A hash table of untyped entries; it owns its nodes, never the entries.
class HashTable : public HashChains {
public:
    // A load factor below 1 becomes 1.
    HashTable(Equality equality, Hash hash, double loadFactor = 1.0);

    // Adds without looking for an equal key.
    bool insert(void* entry) { return insertEntry(entry); }
    // Replaces the entry of an equal key, handing out the previous one (null
    // when the key was new); false when a new node cannot be added.
    bool put(void* entry, void** previous);
    bool find(const void* key, void*& out) const;
    // Unlinks the node of an equal key and hands out its entry.
    bool remove(const void* key, void*& out);
    // Calls callback(entry) on every entry.
    template <class Callback>
    void forEachEntry(Callback callback) const {
        forEach([](void* entry, void* f) { (*static_cast<Callback*>(f))(entry); return true; }, &callback);
    }
    void clear() { clearNodes(); }

protected:
    int equalEntries(const void* a, const void* b) const override { return equality_(a, b); }
    uint32_t hashEntry(const void* entry, uint32_t bucketCount) const override { return hash_(entry, bucketCount); }

private:
    Equality equality_;
    Hash hash_;
};

} // namespace vantorel::toolkit
