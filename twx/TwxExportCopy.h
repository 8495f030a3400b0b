#pragma once
// A working copy of a store for an export that changes what it writes (a
// re-projection): the exporter writes the copy and the caller's store stays
// as it was.
//
// The copy holds copies of every collection (name, initial view, views,
// collection attachments and every markup, ids kept), of the schema, style
// and coordinate-system tables (ids kept, so references still resolve), of
// the store-level values, of the default system, version, forms flag,
// source and export paths. Resources are not copied: the copy's archive
// borrows the caller's (see BorrowedTwxArchive).
//
// Ownership: the caller owns the copy; the copy must not outlive the
// source store, whose archive it borrows.
//
// Threads: the thread that owns the source store.

#include "twx/TwxArchive.h"

#include <memory>

namespace vantorel::twx {

class TwxStore;

// An archive that answers from another store's archive without taking its
// resources: lookups go to the lender; resources added here stay here (the
// lender is never changed) and are released with this archive; saving and
// cloning are the lender's.
class BorrowedTwxArchive : public TwxArchive {
public:
    // The lender must outlive this archive.
    explicit BorrowedTwxArchive(TwxArchive& lender);
    ~BorrowedTwxArchive() override;

    TwxResource* getResource(const toolkit::String& name) override;
    bool hasResource(const toolkit::String& name) override;
    // False for a name the lender holds.
    bool addResource(TwxResource* resource) override;
    // Only resources added here; null for the lender's.
    TwxResource* removeResource(const toolkit::String& name) override;
    bool isOpen() const override;
    // The lender's resources, written by the lender.
    TwxCollection<toolkit::String>* saveResources(TwxStore& store, const toolkit::String& folder) override;
    TwxArchive* clone() const override;

protected:
    TwxResource* doGetResource(const toolkit::String& name) override;

private:
    TwxArchive& lender_;
};

// The working copy of source described above.
std::unique_ptr<TwxStore> copyStoreForExport(TwxStore& source);

} // namespace vantorel::twx
