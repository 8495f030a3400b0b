#pragma once
// Scoped holds the notification handlers take while they work on a cached
// document: the document kept in the manager's cache, a host page kept
// acquired. Thread: the host's user-interface thread.

#include "host/PDDoc.h"
#include "libacro/AVDocManager.h"

namespace plotwise::notification {

// Holds the document in the cache for the scope.
class DocHold {
public:
    DocHold(vantorel::libacro::AVDocManager& manager, vantorel::acrokit::PdflGeoDoc* document)
        : manager_(manager), document_(document) {
        manager_.acquireDoc(document_);
    }
    ~DocHold() { manager_.releaseDoc(document_); }
    DocHold(const DocHold&) = delete;
    DocHold& operator=(const DocHold&) = delete;

private:
    vantorel::libacro::AVDocManager& manager_;
    vantorel::acrokit::PdflGeoDoc* document_;
};

// An acquired page, released at the end of the scope. Acquiring raises the
// host's error for a page that does not exist.
class PageHold {
public:
    PageHold(host::PDDoc doc, int index) : page_(host::pdDocAcquirePage(doc, index)) {}
    ~PageHold() { host::pdPageRelease(page_); }
    PageHold(const PageHold&) = delete;
    PageHold& operator=(const PageHold&) = delete;
    host::PDPage page() const { return page_; }

private:
    host::PDPage page_;
};

} // namespace plotwise::notification
