#pragma once
// Merges equal coordinate systems of a store into one. The readers of the
// exchange formats run it on the target store after every import, so that
// systems that files named separately, but that are the same, become one
// entry that every markup refers to.
//
// Equality is TwxCoordSys::equals; which of two equal systems stays follows
// the order in which the store's table visits its entries: the first one.
//
// Threads: none; run on the thread that uses the store (it takes no lock).

namespace vantorel::twx {

class TwxStore;

class TwxConsolidator {
public:
    // The shared consolidator, made on first use.
    static TwxConsolidator& instance();

    TwxConsolidator() = default;
    TwxConsolidator(const TwxConsolidator&) = delete;
    TwxConsolidator& operator=(const TwxConsolidator&) = delete;
    virtual ~TwxConsolidator();

    // For each stored system, in table order, not yet found equal to an
    // earlier one, every later equal system is a duplicate of it; markups
    // that use a duplicate are set to the system it duplicates, and the
    // duplicates leave the table. Systems are compared within groups of one
    // content key (TwxCoordSysContent), each read once, so the work grows
    // with the number of systems and markups, not with their pairs.
    void consolidate(TwxStore& store) const;
};

} // namespace vantorel::twx
