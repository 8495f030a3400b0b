// The registry of open documents, and the handles of documents and of what
// they hold.
#include "host/DocImpl.h"
#include "host/RegistrationsImpl.h"

#include <mutex>

namespace host {

namespace {

// Maps each open document's serial to its record, which is how a handle gets from a number to a
// DocImpl. The pointers own nothing: a document adds itself on construction and takes itself out
// on destruction. The lock guards the map and the counter, not the documents found through them.
struct DocRegistry {
    std::mutex lock;
    std::unordered_map<std::uint32_t, DocImpl*> open;
    std::uint32_t lastSerial = 0;
};

DocRegistry& docRegistry() {
    static DocRegistry* r = new DocRegistry;  // never destroyed: documents may close during exit
    return *r;
}

// The counter is raised before use, so the first document gets serial 1 and 0 stays free. That
// keeps a document handle, whose kind and slot are both 0, from being the null pointer.
std::uint32_t registerDocument(DocImpl& doc) {
    DocRegistry& r = docRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.lastSerial == UINT32_MAX)  // a serial is never given twice
        raiseError(errors::OutOfMemory, "(document serial numbers)");
    r.open.emplace(++r.lastSerial, &doc);
    return r.lastSerial;
}

void unregisterDocument(std::uint32_t serial) {
    DocRegistry& r = docRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.open.erase(serial);
}

// Serial 3, kind Page (2) and slot 5 give 0x0000000320000005. The slot must be below MaxSlots, or
// it would spill into the kind's bits.
void* handleValue(std::uint32_t serial, HandleKind kind, std::uint32_t slot) {
    const std::uint64_t low = (static_cast<std::uint64_t>(kind) << 28) | slot;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>((static_cast<std::uint64_t>(serial) << 32) | low));
}

// The open document of a handle of the kind, and the slot it names.
DocImpl& resolve(const void* value, HandleKind kind, std::uint32_t& slot) {
    static_assert(sizeof(void*) >= sizeof(std::uint64_t), "a handle holds a serial and a slot");
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value));
    const auto serial = static_cast<std::uint32_t>(bits >> 32);
    if (!value)
        raiseError(errors::BadParameter, "(null handle)");
    if (static_cast<HandleKind>((bits >> 28) & 0xF) != kind || serial == 0)
        raiseError(errors::BadParameter, "(handle of another kind)");
    // MaxSlots is a power of two, so this mask keeps exactly the low 28 bits. The slot is not
    // checked against a table here; callers do that.
    slot = static_cast<std::uint32_t>(bits & (MaxSlots - 1));
    DocRegistry& r = docRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto found = r.open.find(serial);
    if (found == r.open.end())
        raiseError(errors::DocumentClosed);
    return *found->second;
}

// Takes a table's current size, which is the index its next push_back fills, and refuses one that
// no longer fits in 28 bits.
std::uint32_t nextSlot(std::size_t used) {
    if (used >= MaxSlots)
        raiseError(errors::OutOfMemory, "(handles of a document)");
    return static_cast<std::uint32_t>(used);
}

} // namespace

DocImpl::DocImpl() : serial(registerDocument(*this)) {
    nodeSlots.push_back(CosNode{QPDFObjectHandle(), this, OutlineRootSlot});
}

// The body runs before the members are destroyed, so a lookup that starts later finds no entry
// instead of a half-destroyed document.
DocImpl::~DocImpl() { unregisterDocument(serial); }

std::size_t detail::countOpenDocuments() {
    DocRegistry& r = docRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.open.size();
}

void DocImpl::markChanged() {
    flags |= DocNeedsSave;
    ++changeCount;
}

PDDoc docHandle(DocImpl& doc) { return PDDoc{handleValue(doc.serial, HandleKind::Document, 0)}; }

CosDoc cosDocHandle(DocImpl& doc) { return CosDoc{handleValue(doc.serial, HandleKind::Document, 0)}; }

CosObj objectHandle(DocImpl& doc, std::uint32_t slot) {
    return CosObj{handleValue(doc.serial, HandleKind::Object, slot)};
}

PDPage pageHandle(PageImpl& page) { return PDPage{handleValue(page.doc->serial, HandleKind::Page, page.slot)}; }

PDOCContext contextHandle(OCContextImpl& context) {
    return PDOCContext{handleValue(context.doc->serial, HandleKind::Context, context.slot)};
}

DocImpl& docImpl(PDDoc doc) {
    std::uint32_t slot;
    return resolve(doc.impl, HandleKind::Document, slot);
}

// Both handle types carry the same value for a document, so one lookup serves both.
DocImpl& docImpl(CosDoc doc) { return docImpl(PDDoc{doc.impl}); }

PageImpl& pageImpl(PDPage page) {
    std::uint32_t slot;
    DocImpl& doc = resolve(page.impl, HandleKind::Page, slot);
    if (slot >= doc.pageSlots.size())
        raiseError(errors::BadParameter, "(page)");
    return doc.pageSlots[slot];
}

OCContextImpl& contextImpl(PDOCContext context) {
    std::uint32_t slot;
    DocImpl& doc = resolve(context.impl, HandleKind::Context, slot);
    // A freed context leaves a null pointer in its slot, so the range check alone is not enough.
    if (slot >= doc.ocContexts.size() || !doc.ocContexts[slot])
        raiseError(errors::BadParameter, "(freed context)");
    return *doc.ocContexts[slot];
}

CosNode& node(CosObj obj) {
    std::uint32_t slot;
    DocImpl& doc = resolve(obj.impl, HandleKind::Object, slot);
    if (slot >= doc.nodeSlots.size())
        raiseError(errors::BadParameter, "(object)");
    return doc.nodeSlots[slot];
}

CosObj checkedObject(CosObj obj) {
    if (obj.impl)
        node(obj);
    return obj;
}

// Nodes are found by the address of the underlying object, so wrapping it again gives an equal
// handle. The node keeps its own QPDFObjectHandle, which keeps the object alive and its address
// from being reused for another.
CosObj wrap(DocImpl& doc, const QPDFObjectHandle& object) {
    if (!object.isInitialized())
        return CosObj{};
    QPDFObjectHandle o = object;
    if (o.isNull())  // also an indirect reference to a missing object
        return CosObj{};
    QPDFObject* key = o.getObjectPtr();
    auto found = doc.nodes.find(key);
    if (found != doc.nodes.end())
        return objectHandle(doc, found->second);
    const std::uint32_t slot = nextSlot(doc.nodeSlots.size());
    doc.nodeSlots.push_back(CosNode{o, &doc, slot});
    doc.nodes.emplace(key, slot);
    return objectHandle(doc, slot);
}

QPDFObjectHandle unwrap(CosObj obj) { return obj.impl ? node(obj).object : QPDFObjectHandle::newNull(); }

// A new record starts with no references. Records sit in a deque, so the returned reference stays
// valid as more pages are added.
PageImpl& pageRecord(DocImpl& doc, const QPDFObjectHandle& dict) {
    auto found = doc.pages.find(dict.getObjectPtr());
    if (found != doc.pages.end())
        return doc.pageSlots[found->second];
    const std::uint32_t slot = nextSlot(doc.pageSlots.size());
    doc.pageSlots.push_back(PageImpl{&doc, dict, 0, slot});
    doc.pages.emplace(dict.getObjectPtr(), slot);
    return doc.pageSlots.back();
}

// The vector may move its pointers as it grows, but each context stays where it was allocated.
OCContextImpl& newContext(DocImpl& doc) {
    const std::uint32_t slot = nextSlot(doc.ocContexts.size());
    doc.ocContexts.push_back(std::make_unique<OCContextImpl>(OCContextImpl{&doc, {}, slot}));
    return *doc.ocContexts.back();
}

} // namespace host
