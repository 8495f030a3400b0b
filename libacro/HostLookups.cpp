/*
 * Finds the way between the host's objects (document views, page views, PD documents, pages) and
 * the geo documents and pages that the document manager keeps for them. Null or closed views are
 * turned into null handles by two small helpers that several lookups share. The isKnown functions
 * only test the manager's cache, whereas activeGeoDoc and geoDocForPageView ask it for a document
 * outright. resolveGeoDoc also remembers in the manager's properties which document a locator
 * window belongs to.
 */
#include "libacro/HostLookups.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Error.h"
#include "host/FileSys.h"
#include "libacro/AVDocManager.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"

#include <cstdint>
#include <string>

namespace vantorel::libacro {

const char* const kGeoLocatorDialogKey = "geolocator_dialog";

namespace {

// The last view findAVDocForPDDoc found.
host::AVDoc foundView;

// The view's PD document; null for a null or closed view.
host::PDDoc pdDocOfView(host::AVDoc view) {
    if (!view || !host::avDocIsOpen(view))
        return host::PDDoc();
    return host::avDocGetPDDoc(view);
}

// The page view's document view; null for a null page view or a closed one.
host::AVDoc viewOfPageView(host::AVPageView pageView) {
    if (!pageView)
        return host::AVDoc();
    return host::guardedCall<host::AVDoc>([&] { return host::avPageViewGetAVDoc(pageView); }, host::AVDoc());
}

// The manager's properties are looked up by text, so the window's address is written in decimal:
// 0x1000 becomes "4096".
toolkit::String windowKey(const void* window) {
    return toolkit::String(std::to_string(reinterpret_cast<std::uintptr_t>(window)));
}

bool hasLocatorWindow(acrokit::PdflGeoDoc* document, void* window) {
    return window && document->properties().find(kGeoLocatorDialogKey) == window;
}

// Whether the pointer is one of the cached documents; compares addresses
// only, so a document deleted meanwhile is never read.
bool isCachedDocument(const AVDocManager& manager, const void* document) {
    bool found = false;
    manager.documents().forEachPair([&](const acrokit::DocKey&, acrokit::PdflGeoDoc* cached) {
        found = found || (cached && cached == document);
    });
    return found;
}

} // namespace

host::PDDoc hostDocumentOf(geokit::GeoDoc* document) {
    auto* pdfDoc = dynamic_cast<acrokit::PdflGeoDoc*>(document);
    return pdfDoc ? pdfDoc->hostDocument() : host::PDDoc();
}

bool isKnownAVDoc(AVDocManager& manager, host::AVDoc view) {
    const host::PDDoc document = pdDocOfView(view);
    return document && manager.isCached(document);
}

// The cache is tested first because geoDocForAVDoc may cache a document that is not there yet;
// this lookup thus adds none.
acrokit::PdflGeoDoc* cachedGeoDocOfView(AVDocManager& manager, host::AVDoc view) {
    return isKnownAVDoc(manager, view) ? manager.geoDocForAVDoc(view) : nullptr;
}

bool isKnownPageView(AVDocManager& manager, host::AVPageView pageView) {
    return isKnownAVDoc(manager, viewOfPageView(pageView));
}

bool hasActiveGeoDoc(AVDocManager& manager) { return isKnownAVDoc(manager, host::avAppGetActiveDoc()); }

acrokit::PdflGeoDoc* activeGeoDoc(AVDocManager& manager) {
    return manager.geoDocForAVDoc(host::avAppGetActiveDoc());
}

// Finds the geo document whose locator window this is; a null window stands for the active
// document. The pointer remembered from an earlier call is tried first, then the cached documents
// are searched, and a hit is remembered under the window's key. Null when no cached document holds
// the window.
acrokit::PdflGeoDoc* resolveGeoDoc(AVDocManager& manager, const void* window) {
    if (!window)
        return activeGeoDoc(manager);
    void* const client = const_cast<void*>(window);
    const toolkit::String key = windowKey(window);
    if (void* stored = manager.properties().find(key)) {
        auto* document = static_cast<acrokit::PdflGeoDoc*>(stored);
        // The order matters: the remembered document may have been deleted, so its address is
        // looked up in the cache before its properties are read. The window is compared too, since
        // the document may hold another one by now.
        if (isCachedDocument(manager, document) && hasLocatorWindow(document, client))
            return document;
        // Removed here so that a search without a hit leaves no stale pointer behind.
        manager.properties().remove(key);
    }
    acrokit::PdflGeoDoc* found = manager.findCachedIf(
        [](acrokit::PdflGeoDoc* document, void* w) { return hasLocatorWindow(document, w); }, client);
    if (found)
        manager.properties().put(key, found);
    return found;
}

acrokit::PdflGeoDoc* geoDocForPageView(AVDocManager& manager, host::AVPageView pageView) {
    return manager.geoDocForAVDoc(viewOfPageView(pageView));
}

acrokit::PdflGeoPage* geoPageForPageView(AVDocManager& manager, host::AVPageView pageView) {
    if (!viewOfPageView(pageView))
        return nullptr;
    return dynamic_cast<acrokit::PdflGeoPage*>(manager.geoPageFor(host::avPageViewGetPage(pageView)));
}

acrokit::PdflGeoPage* activeGeoPage(AVDocManager& manager) {
    const host::AVPageView pageView = activePageView();
    acrokit::PdflGeoDoc* document = activeGeoDoc(manager);
    if (!pageView || !document)
        return nullptr;
    const int number = host::avPageViewGetPageNum(pageView);
    // The host's page number is checked against the geo document's own count before it becomes an
    // index: with 3 pages, 0 to 2 pass.
    if (number < 0 || uint32_t(number) >= document->pageCount())
        return nullptr;
    return dynamic_cast<acrokit::PdflGeoPage*>(document->page(uint32_t(number)));
}

// Works through the document key: the manager's walk supplies it, then the host's open views are
// searched for one whose PD document has the same key. Null when the walk finds no match or no
// open view shows the document.
host::AVDoc findAVDocForGeoDoc(const acrokit::PdflGeoDoc* geoDoc, AVDocManager& manager) {
    if (!geoDoc)
        return host::AVDoc();
    // The walk stops at the entry bound to the same PD document and leaves
    // its key in the slot matchedDocKey reads.
    if (manager.enumDocs(acrokit::matchDocEnumProc, const_cast<acrokit::PdflGeoDoc*>(geoDoc)))
        return host::AVDoc();
    const acrokit::DocKey key = acrokit::matchedDocKey();
    for (host::AVDoc view : host::avAppGetDocs())
        if (acrokit::docKeyOf(host::avDocGetPDDoc(view)) == key)
            return view;
    return host::AVDoc();
}

host::AVDoc findAVDocForPDDoc(host::PDDoc document) {
    foundView = host::AVDoc();
    if (!document)
        return foundView;
    for (host::AVDoc view : host::avAppGetDocs())
        if (host::avDocGetPDDoc(view) == document) {
            foundView = view;
            break;
        }
    return foundView;
}

host::AVPageView activePageView() {
    const host::AVDoc view = host::avAppGetActiveDoc();
    return view ? host::avDocGetPageView(view) : host::AVPageView();
}

host::AVPageView frontPageView() { return activePageView(); }

// Compares document views, so any page view of the active document counts as the front one.
bool isFrontPageView(host::AVPageView pageView) {
    const host::AVDoc view = viewOfPageView(pageView);
    return view && view == host::avAppGetActiveDoc();
}

host::PDPage activePDPage() {
    const host::AVPageView pageView = activePageView();
    return pageView ? host::avPageViewGetPage(pageView) : host::PDPage();
}

host::PDPage currentPDPage() { return activePDPage(); }

host::Atom docFilePath(host::AVDoc view) { return pdDocFilePath(pdDocOfView(view)); }

host::Atom pdDocFilePath(host::PDDoc document) {
    if (!document)
        return host::Atom();
    return host::guardedCall<host::Atom>(
        [&] {
            const host::File file = host::pdDocFile(document);
            if (!file)
                return host::Atom();
            host::IFileSys& fileSys = host::fileFileSys(file);
            const host::Path path = host::fileAcquirePath(file);
            if (!path)
                return host::Atom();
            std::string text;
            // A host error while reading the text is caught here, so that the acquired path is
            // still released; left to the outer guard, it would skip the release.
            const bool read = host::guardedRun([&] { text = fileSys.displayText(path); });
            fileSys.releasePath(path);
            return !read || text.empty() ? host::Atom() : host::atomFromString(text);
        },
        host::Atom());
}

host::Atom pluginsFolderAtom() {
    return host::guardedCall<host::Atom>(
        [] {
            const std::string& folder = host::avAppPluginsFolder();
            return folder.empty() ? host::Atom() : host::atomFromString(folder);
        },
        host::Atom());
}

// The active view is tested first, so without an active document the answer is false even in a
// browser.
bool activeDocInBrowser() { return host::avAppGetActiveDoc() && host::avAppInBrowser(); }

} // namespace vantorel::libacro
