#pragma once
// What the markup filter reads of a document: which annotations are markup
// annotations, the markup an annotation names in the document's store, and
// the author-name comparison of the filter.
//
// Thread: the host's user-interface thread only. Host errors raised by a
// damaged annotation pass to the caller.

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "toolkit/String.h"

#include <functional>
#include <vector>

namespace vantorel::twx {
class Twixie;
class TwxStore;
} // namespace vantorel::twx

namespace vantorel::orvanta::PinloreFiltering {

// True when the annotation dictionary's "PXRW:Info" dictionary holds "TWX".
bool isFilteredMarkup(host::CosObj annot);

// The store under "__TWX_STORE" of the document's cached geo document; null
// when the document is not cached or has no store. Never caches it.
twx::TwxStore* documentStoreOf(host::PDDoc document);

// The markup of store that a markup annotation names; null for another
// annotation, a null store or an id the store does not hold.
twx::Twixie* markupOfAnnot(twx::TwxStore* store, host::CosObj annot);

// Calls visit with every page of the document in order, each acquired for
// the call and released after it (also when visit throws).
void forEachPageOf(host::PDDoc document, const std::function<void(host::PDPage)>& visit);
// Calls visit with every valid annotation of the page in order.
void forEachAnnotOf(host::PDPage page, const std::function<void(host::PDAnnot)>& visit);

// The text with ASCII letters upper-cased (other bytes unchanged).
std::string asciiUpper(const toolkit::String& name);
// Whether names holds name, comparing with ASCII letters upper-cased.
bool holdsNameIgnoringCase(const std::vector<toolkit::String>& names, const toolkit::String& name);

} // namespace vantorel::orvanta::PinloreFiltering
