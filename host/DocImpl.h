#pragma once
// Inside the host: the document behind CosDoc and PDDoc handles, and the
// nodes behind CosObj handles. Includes qpdf: never include it from a public
// header.

#include "host/Cos.h"
#include "host/Error.h"
#include "host/FileSysImpl.h"
#include "host/PDDoc.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

struct DocImpl;

// One node per underlying object of a document, so that handles compare by
// identity and stay the same for every lookup of the object.
struct CosNode {
    QPDFObjectHandle object;
    DocImpl* doc;
    std::uint64_t serial;  // creation order, for the total order of direct objects
};

struct PageImpl;

// An optional-content context: the on/off state of every group.
struct OCContextImpl {
    DocImpl* doc;
    std::map<QPDFObject*, bool> states;
};

// Where a walk of the outline met an item, so that every item keeps one
// place and the walk sees a tree whatever the file's links say.
struct OutlinePlace {
    QPDFObject* parent;    // null when unknown (a walk started at the item)
    QPDFObject* previous;  // null for a first child
};

struct DocImpl {
    std::string bytes;  // the file's contents, read by pdf; declared first so it outlives pdf
    std::unique_ptr<QPDF> pdf;
    std::unordered_map<QPDFObject*, std::unique_ptr<CosNode>> nodes;
    std::uint64_t nextSerial = 1;
    std::uint32_t flags = 0;
    int references = 1;       // PD document references
    std::string path;         // the file it was opened from, UTF-8
    FileImpl fileRecord{nullptr, -1, std::string()};
    std::vector<QPDFObjectHandle> pageList;  // in document order
    std::map<QPDFObject*, std::unique_ptr<PageImpl>> pages;  // pages handed out
    std::uint64_t changeCount = 0;  // counts changes, for caches of the whole document
    // Stands for the outline root while the document has none.
    CosNode outlineRoot{QPDFObjectHandle(), this, 0};
    std::unordered_map<QPDFObject*, OutlinePlace> outlinePlaces;
    std::vector<std::unique_ptr<OCContextImpl>> ocContexts;  // [0]: the document's own
    std::shared_ptr<void> drawingCache;  // what page drawing keeps between calls

    void markChanged();
    ~DocImpl();
};

struct PageImpl {
    DocImpl* doc;
    QPDFObjectHandle dict;
    int references;
};

DocImpl& docImpl(PDDoc doc);
PageImpl& pageImpl(PDPage page);

// Handles to and from qpdf objects. wrap gives the null handle for a null or
// uninitialised object.
CosObj wrap(DocImpl& doc, const QPDFObjectHandle& object);
CosNode& node(CosObj obj);  // raises BadParameter for the null handle
QPDFObjectHandle unwrap(CosObj obj);  // the null object for the null handle
DocImpl& docImpl(CosDoc doc);

// Runs a call that uses qpdf and turns qpdf's exceptions into host errors.
template <typename Call>
auto translated(Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const Error&) {
        throw;
    } catch (const std::bad_alloc&) {
        raiseError(errors::OutOfMemory);
    } catch (const std::exception& e) {
        raiseError(errors::DocumentDamaged, e.what());
    }
}

// The qpdf name text ("/Key") of a key or atom: its bytes as they are, as
// qpdf holds the names it reads (escapes undone).
std::string qpdfName(const std::string& name);

// The whole document in PDF syntax, as it stands in memory. Every name is
// written with '#' and the bytes outside a name's regular characters escaped
// as #xx, whatever the qpdf at hand does with '#'. Raises as translated does.
std::string writeDocument(DocImpl& doc);

} // namespace host
