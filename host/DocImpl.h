#pragma once
// Inside the host: the document behind CosDoc and PDDoc handles, and the
// nodes behind CosObj handles. Includes qpdf: never include it from a public
// header.

#include "host/AnnotsMembers.h"
#include "host/Cos.h"
#include "host/Error.h"
#include "host/FileSysImpl.h"
#include "host/PDDoc.h"
#include "host/PDOptionalContent.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

struct DocImpl;

// Handles of a document and of what it holds are values, not addresses: the
// document's serial number (never reused in a process) in the upper half,
// the kind of handle and a slot of the document's table of that kind in the
// lower half. A handle reaches its record only through the registry of open
// documents, so a handle kept after its document closed raises
// errors::DocumentClosed instead of reaching freed memory, or a document
// opened since.
enum class HandleKind : std::uint32_t { Document = 0, Object = 1, Page = 2, Context = 3 };
constexpr std::uint32_t MaxSlots = 1u << 28;  // per kind and document

// One node per underlying object of a document, so that handles compare by
// identity and stay the same for every lookup of the object.
struct CosNode {
    QPDFObjectHandle object;  // uninitialised for the outline root stand-in
    DocImpl* doc;
    std::uint32_t slot;  // in the document's node table: the order nodes were made in
};

// The node slot that stands for the outline root while the document has none.
constexpr std::uint32_t OutlineRootSlot = 0;

struct PageImpl {
    DocImpl* doc;
    QPDFObjectHandle dict;
    int references;
    std::uint32_t slot;
};

// An optional-content context: the on/off state of every group.
struct OCContextImpl {
    DocImpl* doc;
    std::map<QPDFObject*, bool> states;
    std::uint32_t slot;
};

// Where a walk of the outline met an item, so that every item keeps one
// place and the walk sees a tree whatever the file's links say.
struct OutlinePlace {
    QPDFObject* parent;    // null when unknown (a walk started at the item)
    QPDFObject* previous;  // null for a first child
};

struct DocImpl {
    DocImpl();   // registers the document as open
    ~DocImpl();  // and as closed

    const std::uint32_t serial;
    std::string bytes;  // the file's contents, read by pdf; declared before it so it outlives pdf
    std::unique_ptr<QPDF> pdf;
    std::deque<CosNode> nodeSlots;  // by slot; [OutlineRootSlot] stands for the outline root
    std::unordered_map<QPDFObject*, std::uint32_t> nodes;  // the slot of each object handed out
    std::uint32_t flags = 0;
    int references = 1;  // PD document references
    std::string path;    // the file it was opened from, UTF-8
    File fileRecord;     // the record of that file; null until there is one
    std::vector<QPDFObjectHandle> pageList;  // in document order
    std::deque<PageImpl> pageSlots;          // pages handed out, by slot
    std::map<QPDFObject*, std::uint32_t> pages;  // the slot of each page handed out
    std::uint64_t changeCount = 0;  // counts changes, for caches of the whole document
    std::unordered_map<QPDFObject*, OutlinePlace> outlinePlaces;
    // By slot; [0]: the document's own. A freed context leaves its slot empty
    // for good, so that its handle never names another.
    std::vector<std::unique_ptr<OCContextImpl>> ocContexts;
    std::shared_ptr<void> drawingCache;  // what page drawing keeps between calls
    // The pictures drawing lends to notes without one, by their content
    // (host/NoteAppearances.h); referenced by nothing the document holds.
    std::map<std::string, QPDFObjectHandle> notePictures;
    AnnotsMembers annotsMembers;  // what the pages' /Annots arrays hold

    void markChanged();

    DocImpl(const DocImpl&) = delete;
    DocImpl& operator=(const DocImpl&) = delete;
};

// Handles of a document's records.
PDDoc docHandle(DocImpl& doc);
CosDoc cosDocHandle(DocImpl& doc);
CosObj objectHandle(DocImpl& doc, std::uint32_t slot);
PDPage pageHandle(PageImpl& page);
PDOCContext contextHandle(OCContextImpl& context);

// The records of handles. Each raises errors::BadParameter for the null
// handle, a handle of another kind or a slot that holds nothing, and
// errors::DocumentClosed once the document closed.
DocImpl& docImpl(PDDoc doc);
DocImpl& docImpl(CosDoc doc);
PageImpl& pageImpl(PDPage page);
OCContextImpl& contextImpl(PDOCContext context);
CosNode& node(CosObj obj);
// The same handle once it is known to be null or live: for calls that only
// convert a handle, so that they raise as every other call does.
CosObj checkedObject(CosObj obj);

// A page's record, made on first use and kept until the document closes.
PageImpl& pageRecord(DocImpl& doc, const QPDFObjectHandle& dict);
// A new optional-content context in the next slot, its states not yet set.
OCContextImpl& newContext(DocImpl& doc);

// Handles to and from qpdf objects. wrap gives the null handle for a null or
// uninitialised object.
CosObj wrap(DocImpl& doc, const QPDFObjectHandle& object);
QPDFObjectHandle unwrap(CosObj obj);  // the null object for the null handle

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

// The value of a number object (integer or real). qpdf reads reals with the
// process locale's decimal point, which plug-ins may switch to ','; this
// reads them as PDF writes them, whatever the locale.
double numberValue(const QPDFObjectHandle& number);

// The whole document in PDF syntax, as it stands in memory. Every name is
// written with '#' and the bytes outside a name's regular characters escaped
// as #xx, whatever the qpdf at hand does with '#'. Raises as translated does.
std::string writeDocument(DocImpl& doc);

} // namespace host
