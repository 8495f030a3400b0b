/*
 * Keeps entries in linked chains under a prime number of buckets, the primes coming from a sieve.
 * An insertion goes through linkNode, which first grows through reserve when the threshold is
 * reached, then puts the node in the short list or in its chain; spillList turns the list into
 * chains for good. Lookups return the link that points at the node, so a removal can unhook it
 * without a second search. list_ and buckets_ share one storage place, and listed_ tells which is
 * in use.
 */
#include "toolkit/HashTable.h"

#include "toolkit/SmallBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vantorel::toolkit {

// Sieve of Eratosthenes over the odd numbers below 65536.
PrimeTable::PrimeTable() {
    std::memset(bits_, 0xFF, sizeof bits_);
    bits_[0] &= ~1u; // 1 is not prime
    for (uint32_t i = 3; i < 65536; i += 2) {
        if (!isSet(int32_t(i / 2)))
            continue;
        // Smaller multiples of i have a smaller prime factor and are already cleared, and a step
        // of 2 * i passes over the even ones.
        for (uint32_t multiple = i * i; multiple < 65536; multiple += 2 * i)
            bits_[(multiple / 2) >> 5] &= ~(1u << ((multiple / 2) & 31));
    }
}

const PrimeTable& PrimeTable::instance() {
    static const PrimeTable table;
    return table;
}

int32_t PrimeTable::next(int32_t index) const {
    for (int32_t i = index < 0 ? 0 : index + 1; i < kBits; ++i)
        if (isSet(i))
            return i;
    return -1;
}

bool PrimeTable::hasPrimeFactor(uint32_t x) const {
    uint64_t limit = uint64_t(std::sqrt(double(x)));
    for (uint64_t p = 11; p <= limit && p < 65536; p += 2)
        if (isSet(int32_t(p / 2)) && x % p == 0)
            return true;
    return false;
}

uint32_t primeBucketCount(uint32_t n) {
    // 4294967291, just below this bound, is the largest 32-bit prime, so nothing from here up has
    // an answer.
    if (n >= 0xFFFFFFFCu)
        return 0;
    if (n <= 2)
        return 2;
    const PrimeTable& primes = PrimeTable::instance();
    if (n > 65521) {
        uint32_t candidate = (n - 1) | 1;
        while (candidate % 3 == 0 || candidate % 5 == 0 || candidate % 7 == 0 || primes.hasPrimeFactor(candidate))
            candidate += 2;
        return candidate;
    }
    // Bit n / 2 stands for n when n is odd and for n + 1 when it is even: 14 gives bit 7, for 15,
    // and the next prime bit is 8, for 17. 65521 is the table's last prime, so next cannot run out
    // here.
    int32_t index = int32_t(n / 2);
    if (!primes.isSet(index))
        index = primes.next(index);
    return uint32_t(index) * 2 + 1;
}

HashChains::HashChains(double loadFactor, uint32_t buckets, bool entriesInNodes, uint8_t listUpTo)
    : Growable(-1, primeBucketCount(buckets)), loadFactor_(loadFactor < 1.0 ? 1.0 : loadFactor),
      entriesInNodes_(entriesInNodes), listUpTo_(listUpTo), listed_(listUpTo > 0) {
    // Start from no buckets so that reserve sets the count the first
    // insertion makes (a refused count leaves a table that refuses every
    // insertion).
    uint32_t wanted = capacity();
    // reserve returns early when the count is unchanged, which would leave threshold_ and
    // emptyBuckets_ at 0. With no entries and no array yet it does not call hashEntry, still pure
    // virtual at this point.
    setCapacity(0);
    reserve(wanted);
}

// The subclass is already destroyed here, so this path must not reach hashEntry or equalEntries;
// clearNodes uses neither.
HashChains::~HashChains() {
    clearNodes();
    if (!listed_)
        freeBuckets(buckets_, capacity());
}

void* HashChains::allocNode(size_t size) noexcept {
    return allocSmallBlock(size);
}

void HashChains::freeNode(size_t size, void* node) noexcept {
    freeSmallBlock(size, node);
}

HashChains::Node** HashChains::newBuckets(uint32_t n) noexcept {
    const size_t bytes = size_t(n) * sizeof(Node*);
    auto* buckets = static_cast<Node**>(allocSmallBlock(bytes));
    if (buckets)
        std::fill_n(buckets, n, nullptr);
    return buckets;
}

void HashChains::freeBuckets(Node** buckets, uint32_t n) noexcept {
    freeSmallBlock(size_t(n) * sizeof(Node*), buckets);
}

uint32_t HashChains::thresholdFor(double loadFactor, uint32_t buckets) {
    // Load factor 1.5 over 7 buckets gives 10.5, rounded to 11. The cap comes before the
    // conversion because an out-of-range double has no defined uint32_t value.
    double threshold = std::round(loadFactor * buckets);
    return threshold >= 4294967295.0 ? UINT32_MAX : uint32_t(threshold);
}

bool HashChains::reserve(uint32_t n) {
    uint32_t buckets = primeBucketCount(n);
    if (buckets == 0)
        return false;
    if (buckets == capacity())
        return true;
    // Listed entries are spread over the present buckets first, then
    // rehashed as chains are.
    if (listed_ && count_ > 0 && !spillList())
        return false;
    if (listed_ || !buckets_) {
        // Still without chains: the array is made by the first insertion.
        setCapacity(buckets);
        threshold_ = thresholdFor(loadFactor_, buckets);
        emptyBuckets_ = buckets;
        return true;
    }
    // This is the last step that can fail, and no node has been rehashed yet, so a failure leaves
    // the old bucket count in use.
    Node** fresh = newBuckets(buckets);
    if (!fresh)
        return false;
    uint32_t empty = buckets;
    for (uint32_t b = 0; b < capacity(); ++b) {
        for (Node* node = buckets_[b]; node;) {
            Node* next = node->next;
            // Hashed for the new count, as capacity() still gives the old one. Each node goes to
            // the head of its new chain, so nodes of one old chain that stay together end in
            // reverse order.
            Node*& head = fresh[hashEntry(entryOf(node), buckets)];
            if (!head)
                --empty;
            node->next = head;
            head = node;
            node = next;
        }
    }
    // The old array is returned with its own size, so this must precede setCapacity.
    freeBuckets(buckets_, capacity());
    buckets_ = fresh;
    setCapacity(buckets);
    threshold_ = thresholdFor(loadFactor_, buckets);
    emptyBuckets_ = empty;
    return true;
}

bool HashChains::insertEntry(void* entry) {
    auto* node = new (std::nothrow) EntryNode;
    if (!node)
        return false;
    node->next = nullptr;
    node->entry = entry;
    if (linkNode(node))
        return true;
    delete node;
    return false;
}

bool HashChains::linkNode(Node* node) {
    // Growth comes before the bucket is chosen, since the index depends on the bucket count. At
    // load factor 1 with 7 buckets the eighth insertion asks for 14 and gets 17. Growing also
    // spills a list that holds entries, so listed_ is read afterwards.
    if (count_ >= threshold_ && !grow())
        return false;
    if (listed_) {
        if (count_ < listUpTo_) {
            insertListed(node);
            ++count_;
            return true;
        }
        if (!spillList())
            return false;
    }
    if (!buckets_ && !makeBuckets())
        return false;
    Node*& head = buckets_[hashEntry(entryOf(node), capacity())];
    if (!head)
        --emptyBuckets_;
    node->next = head;
    head = node;
    ++count_;
    return true;
}

bool HashChains::makeBuckets() {
    buckets_ = newBuckets(capacity());
    return buckets_ != nullptr;
}

// Stops at the first node of the same or a later bucket: in runs for buckets 0, 2, 2, 5 a node for
// 2 goes before the first 2, and one for 3 before the 5.
void HashChains::insertListed(Node* node) {
    const uint32_t bucket = bucketOf(node);
    Node** link = &list_;
    while (*link && bucketOf(*link) < bucket)
        link = &(*link)->next;
    if (!*link || bucketOf(*link) != bucket)
        --emptyBuckets_;
    node->next = *link;
    *link = node;
}

bool HashChains::spillList() {
    Node** chains = newBuckets(capacity());
    if (!chains)
        return false;
    // The runs lie in bucket order: each becomes its chain as it stands.
    Node* previous = nullptr;
    uint32_t previousBucket = 0;
    for (Node* node = list_; node; node = node->next) {
        const uint32_t bucket = bucketOf(node);
        // The test of previous is needed because previousBucket starts at 0, which is also a real
        // bucket.
        if (!previous || bucket != previousBucket) {
            if (previous)
                previous->next = nullptr;
            chains[bucket] = node;
        }
        previous = node;
        previousBucket = bucket;
    }
    listed_ = false;
    // This overwrites list_, so the walk must be finished. count_ and emptyBuckets_ stay valid, as
    // the same buckets are occupied.
    buckets_ = chains;
    return true;
}

HashChains::Node** HashChains::findLink(const void* key, uint32_t* bucket) const {
    if (listed_) {
        // Equal keys share a bucket, and its run holds the newest first.
        if (bucket)
            *bucket = hashEntry(key, capacity());
        for (Node** link = const_cast<Node**>(&list_); *link; link = &(*link)->next)
            if (equalEntries(key, entryOf(*link)) == 0)
                return link;
        return nullptr;
    }
    if (!buckets_)
        return nullptr;
    uint32_t b = hashEntry(key, capacity());
    if (bucket)
        *bucket = b;
    for (Node** link = &buckets_[b]; *link; link = &(*link)->next)
        if (equalEntries(key, entryOf(*link)) == 0)
            return link;
    return nullptr;
}

void* HashChains::unlink(Node** link, uint32_t bucket) {
    auto* node = static_cast<EntryNode*>(unlinkNode(link, bucket));
    void* entry = node->entry;
    delete node;
    return entry;
}

HashChains::Node* HashChains::unlinkNode(Node** link, uint32_t bucket) {
    Node* node = *link;
    *link = node->next;
    --count_;
    if (listed_) {
        // The bucket's run is empty now exactly when neither neighbour of
        // the removed node lies in it; a link other than the list's head is
        // the next field, and so the address, of the node before.
        const Node* before = link == &list_ ? nullptr : reinterpret_cast<const Node*>(link);
        const bool runLeft = (node->next && bucketOf(node->next) == bucket) || (before && bucketOf(before) == bucket);
        if (!runLeft)
            ++emptyBuckets_;
        return node;
    }
    // The chain is empty now exactly when the removed node was alone in it.
    if (!buckets_[bucket])
        ++emptyBuckets_;
    return node;
}

// Entries that are nodes may already be freed, so their links are not followed and only the heads
// are dropped. The array, capacity and threshold stay for reuse.
void HashChains::clearNodes() {
    if (listed_) {
        for (Node* node = list_; node && !entriesInNodes_;) {
            Node* next = node->next;
            delete static_cast<EntryNode*>(node);
            node = next;
        }
        list_ = nullptr;
        count_ = 0;
        emptyBuckets_ = capacity();
        return;
    }
    for (uint32_t b = 0; buckets_ && b < capacity(); ++b) {
        for (Node* node = buckets_[b]; node && !entriesInNodes_;) {
            Node* next = node->next;
            delete static_cast<EntryNode*>(node);
            node = next;
        }
        buckets_[b] = nullptr;
    }
    count_ = 0;
    emptyBuckets_ = capacity();
}

bool HashChains::forEach(Visitor visitor, void* userData) const {
    if (listed_) {
        for (Node* node = list_; node;) {
            // Read before the visit, so a visitor may free a node handed to it as the entry.
            Node* next = node->next;
            if (!visitor(entryOf(node), userData))
                return false;
            node = next;
        }
        return true;
    }
    for (uint32_t b = 0; buckets_ && b < capacity(); ++b)
        for (Node* node = buckets_[b]; node;) {
            Node* next = node->next;
            if (!visitor(entryOf(node), userData))
                return false;
            node = next;
        }
    return true;
}

HashTable::HashTable(Equality equality, Hash hash, double loadFactor)
    : HashChains(loadFactor, 7), equality_(equality), hash_(hash) {}

// An equal key keeps its node and place, so count_ does not change and nothing has to be
// allocated.
bool HashTable::put(void* entry, void** previous) {
    if (Node** link = findLink(entry)) {
        auto* node = static_cast<EntryNode*>(*link);
        if (previous)
            *previous = node->entry;
        node->entry = entry;
        return true;
    }
    if (previous)
        *previous = nullptr;
    return insertEntry(entry);
}

bool HashTable::find(const void* key, void*& out) const {
    Node** link = findLink(key);
    if (!link)
        return false;
    out = entryOf(*link);
    return true;
}

// Of several equal keys added through insert, one call removes one. When nothing matches, out is
// left alone.
bool HashTable::remove(const void* key, void*& out) {
    uint32_t bucket = 0;
    Node** link = findLink(key, &bucket);
    if (!link)
        return false;
    out = unlink(link, bucket);
    return true;
}

} // namespace vantorel::toolkit
