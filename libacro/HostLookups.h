#pragma once
// Lookups from the host's views to the document manager's geo documents and
// pages, and from geo documents back to views; the active view's page view
// and page; the path atoms the shell needs.
//
// Failure: a null or closed view, document or page answers null, false or
// the null atom; nothing is reported and nothing throws. Lookups that say
// "cached on demand" may cache a document (PDDocManager::geoDocFor), which
// raises its observers' events. Thread: the host's user-interface thread
// only; the process slot findAVDocForPDDoc fills is not locked.

#include "host/AVTypes.h"
#include "host/Atom.h"
#include "host/PDDoc.h"

namespace vantorel::acrokit {
class PdflGeoDoc;
class PdflGeoPage;
}
namespace vantorel::geokit {
class GeoDoc;
}

namespace vantorel::libacro {

class AVDocManager;

// The key of a document's locate-coordinate window in its property map.
extern const char* const kGeoLocatorDialogKey;  // "geolocator_dialog"

// Whether the view's PD document is cached; false for a null or closed view.
bool isKnownAVDoc(AVDocManager& manager, host::AVDoc view);
// The view's geo document when its PD document is cached; null otherwise
// (unlike geoDocForAVDoc, asking caches nothing).
acrokit::PdflGeoDoc* cachedGeoDocOfView(AVDocManager& manager, host::AVDoc view);
// isKnownAVDoc of the page view's document view.
bool isKnownPageView(AVDocManager& manager, host::AVPageView pageView);
// Whether there is an active view and its PD document is cached.
bool hasActiveGeoDoc(AVDocManager& manager);
// The active view's geo document, cached on demand; null without one.
acrokit::PdflGeoDoc* activeGeoDoc(AVDocManager& manager);

// The geo document whose locate-coordinate window is `window`. A null window
// answers activeGeoDoc. A document found is remembered in the manager's
// property map under the decimal text of the window's address, so that the
// next call for the window walks no cache; the remembered document is used
// only while it is still cached and its window is still this one (a save or
// close deletes the document, and a later window may get the same address),
// otherwise the entry is dropped and the cache walked again. Null when no
// cached document has that window.
acrokit::PdflGeoDoc* resolveGeoDoc(AVDocManager& manager, const void* window);

// The geo document of the page view's document view (geoDocForAVDoc, so
// cached on demand).
acrokit::PdflGeoDoc* geoDocForPageView(AVDocManager& manager, host::AVPageView pageView);
// The geo page of the page shown by the page view; null when its document
// makes none.
acrokit::PdflGeoPage* geoPageForPageView(AVDocManager& manager, host::AVPageView pageView);
// The geo page at the active page view's page number in the active view's
// geo document (cached on demand).
acrokit::PdflGeoPage* activeGeoPage(AVDocManager& manager);

// The open view of the cached document whose bound PD document is the given
// document's; null when the document is not cached or shown in no view.
host::AVDoc findAVDocForGeoDoc(const acrokit::PdflGeoDoc* geoDoc, AVDocManager& manager);
// The first open view (in opening order) showing the PD document; null for
// none. The slot of the view found is cleared before every search.
host::AVDoc findAVDocForPDDoc(host::PDDoc document);
// The host document a PDF geo document was read from; null for a null
// document or one of another kind.
host::PDDoc hostDocumentOf(geokit::GeoDoc* document);

// The page view of the active view; null without one. Both are the same.
host::AVPageView activePageView();
host::AVPageView frontPageView();
// Whether the page view belongs to the active view; false for null.
bool isFrontPageView(host::AVPageView pageView);
// The page the active view's page view shows; null without an active view.
// Owned by the view: not released by the caller. Both are the same.
host::PDPage activePDPage();
host::PDPage currentPDPage();

// The atom of the path of the file the view's document was read from or
// saved to, as the user reads it; the null atom when a step gives nothing.
host::Atom docFilePath(host::AVDoc view);
// The same for a PD document (one whose view is closing, too).
host::Atom pdDocFilePath(host::PDDoc document);
// The atom of the host's plug-ins folder; the null atom when the host gives
// no folder.
host::Atom pluginsFolderAtom();
// Whether the host shows the active view in an external window (a web
// browser); false without an active view.
bool activeDocInBrowser();

} // namespace vantorel::libacro
