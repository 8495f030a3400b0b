#pragma once
// The rules every handle of the host follows, and their hashing.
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

template <typename Handle>
struct HandleHash {
    std::size_t operator()(Handle handle) const noexcept { return std::hash<void*>()(handle.impl); }
};

} // namespace host
