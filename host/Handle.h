#pragma once
// The handle type of the host and the rules every handle follows.
//
// A handle is one pointer-sized value: it hashes and orders as that value,
// so handles serve as keys of ordered and unordered containers.
//
// Null handles. Every call that releases, frees, closes or destroys a handle
// (pdDocClose, pdDocRelease, pdPageRelease, pdOCContextFree, streamClose,
// textDestroy, hostFree, IFileSys::releasePath and IFileSys::close) accepts
// the null handle and does nothing. Calls that ask whether a handle is valid
// answer false for it, and cosType answers CosType::Null. Every other call
// that needs a handle raises a host error for the null one:
// errors::ObjectKind for Cos objects (the null handle is the null object),
// errors::BadObject for the PD handles whose null is the invalid one
// (annotations, bookmarks, actions, name trees, Filespecs, optional-content
// groups and membership dictionaries), errors::BadDestination for
// destinations, errors::BadPath for paths and errors::BadParameter for the
// rest (documents, pages, contexts, streams, texts, files), unless the
// call's own header says otherwise.
//
// Lifetime. The handles of a document and of everything in it (Cos objects,
// pages, annotations, bookmarks, actions, destinations, name trees,
// Filespecs, optional-content groups, membership dictionaries and contexts)
// are valid while the document is open. Once it closed, every call given one
// of them raises errors::DocumentClosed, release calls included; such a
// handle never reaches another document, not even one opened later. What a
// document hands out as a copy (streamOpenCosStream, the record pdDocFile
// gives, atoms, texts) does not depend on it.

#include <cstddef>
#include <functional>

namespace host {

// What a handle's explicit bool conversion means: whether it is non-null.
// Handles whose null value is itself meaningful (the null Cos object, the
// invalid annotation) leave it out, so that "if (handle)" is not mistaken
// for a validity test.
enum class NullTest { Allowed, Omitted };

// One handle kind: Tag tells the kinds apart, so that a page never passes
// for a document. Every handle compares, orders and hashes as its value,
// ordering with std::less, which is a total order for unrelated pointers.
template <typename Tag, NullTest nullTest = NullTest::Allowed>
struct Handle {
    void* impl = nullptr;

    template <NullTest test = nullTest, typename = std::enable_if_t<test == NullTest::Allowed>>
    explicit operator bool() const {
        return impl != nullptr;
    }
    friend bool operator==(Handle a, Handle b) { return a.impl == b.impl; }
    friend bool operator!=(Handle a, Handle b) { return a.impl != b.impl; }
    friend bool operator<(Handle a, Handle b) { return std::less<void*>()(a.impl, b.impl); }
};

} // namespace host

template <typename Tag, host::NullTest nullTest>
struct std::hash<host::Handle<Tag, nullTest>> {
    std::size_t operator()(host::Handle<Tag, nullTest> handle) const noexcept {
        return std::hash<void*>()(handle.impl);
    }
};
