// From the viewer's views to the cached geo documents and back: the lookups
// over open, closed and null views, the view of a document, the window's
// document through the remembered property, and the path atoms.
#include "libacro/HostLookups.h"

#include "geokit/GeoPage.h"
#include "host/AVApp.h"
#include "host/Atom.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/tests/support/MapViewFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using vantorel::acrokit::PdflGeoDoc;
using vantorel::libacro::AVDocManager;
using vantorel::libacro::kGeoLocatorDialogKey;
namespace libacro = vantorel::libacro;

using HostLookupsTest = plugin_test::MapViewTest;

// Turns the window's address into decimal text, the form of key under which the manager's
// properties remember a window. The text names a place in memory and not a particular window, so a
// later window at the same address has the same key.
std::string keyOf(const void* window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }

// Follows two views through the cache: first nothing is open, then both are open but uncached,
// then one and later both are cached, and at the end one is closed and the other uncached. The
// order matters, because some lookups fill the cache and others only read it.
TEST_F(HostLookupsTest, ViewsPageViewsAndPagesMapToCachedDocuments) {
    AVDocManager& manager = AVDocManager::instance();
    // Nothing open: every lookup answers null or false.
    EXPECT_FALSE(libacro::hasActiveGeoDoc(manager));
    EXPECT_EQ(libacro::activeGeoDoc(manager), nullptr);
    EXPECT_EQ(libacro::activeGeoPage(manager), nullptr);
    EXPECT_FALSE(libacro::activePageView());
    EXPECT_FALSE(libacro::activePDPage());
    EXPECT_FALSE(libacro::isKnownAVDoc(manager, host::AVDoc()));
    EXPECT_FALSE(libacro::isKnownPageView(manager, host::AVPageView()));
    EXPECT_EQ(libacro::geoPageForPageView(manager, host::AVPageView()), nullptr);
    EXPECT_FALSE(libacro::isFrontPageView(host::AVPageView()));
    EXPECT_FALSE(libacro::findAVDocForGeoDoc(nullptr, manager));

    const host::AVDoc first = openMap();
    const host::AVDoc second = openMap();  // active
    const host::AVPageView firstPageView = host::avDocGetPageView(first);
    const host::AVPageView secondPageView = host::avDocGetPageView(second);
    EXPECT_FALSE(libacro::isKnownAVDoc(manager, first));  // not cached yet
    // Asking whether there is a document must not create one: a view is active here, yet the
    // answer stays false until activeGeoDoc has cached its document.
    EXPECT_FALSE(libacro::hasActiveGeoDoc(manager));

    PdflGeoDoc* active = libacro::activeGeoDoc(manager);  // caches
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->hostDocument(), host::avDocGetPDDoc(second));
    EXPECT_TRUE(libacro::hasActiveGeoDoc(manager));
    EXPECT_TRUE(libacro::isKnownPageView(manager, secondPageView));
    // activeGeoDoc cached the active view's document only, so the first view's page view stays
    // unknown until it is asked for itself.
    EXPECT_FALSE(libacro::isKnownPageView(manager, firstPageView));
    EXPECT_EQ(libacro::activePageView(), secondPageView);
    EXPECT_EQ(libacro::frontPageView(), secondPageView);
    EXPECT_TRUE(libacro::isFrontPageView(secondPageView));
    EXPECT_FALSE(libacro::isFrontPageView(firstPageView));
    EXPECT_EQ(libacro::activePDPage(), host::avPageViewGetPage(secondPageView));
    EXPECT_EQ(libacro::currentPDPage(), libacro::activePDPage());
    // A newly opened view shows its first page, hence page(0). Comparing pointers shows that the
    // lookup hands out the document's own page object.
    EXPECT_EQ(libacro::activeGeoPage(manager), active->page(0));
    EXPECT_EQ(libacro::geoPageForPageView(manager, secondPageView), active->page(0));

    // This lookup fills the cache too: the page view was unknown above, and its view is known
    // afterwards.
    PdflGeoDoc* other = libacro::geoDocForPageView(manager, firstPageView);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, active);
    EXPECT_TRUE(libacro::isKnownAVDoc(manager, first));
    // Both views show the same file, so the way back from geo document to view has to tell the
    // documents apart and cannot go by path.
    EXPECT_EQ(libacro::findAVDocForGeoDoc(other, manager), first);
    EXPECT_EQ(libacro::findAVDocForGeoDoc(active, manager), second);

    // A closed view is no longer known, and its document has no view.
    host::driver::close(first);
    EXPECT_FALSE(libacro::isKnownAVDoc(manager, first));
    EXPECT_FALSE(libacro::isKnownPageView(manager, firstPageView));
    EXPECT_EQ(libacro::geoPageForPageView(manager, firstPageView), nullptr);
    EXPECT_FALSE(libacro::findAVDocForGeoDoc(other, manager));
    // The second view is still open, but its document is no longer cached, so the search has to
    // pass over a view that has no geo document.
    manager.uncache(host::avDocGetPDDoc(second));
    EXPECT_FALSE(libacro::findAVDocForGeoDoc(other, manager));  // an uncached document
}

// Alternates hits and misses, so that a view left over from one search would show up as a wrong
// answer in the next.
TEST_F(HostLookupsTest, ViewOfADocumentIsForgottenBetweenSearches) {
    const host::AVDoc view = openMap();
    const host::PDDoc shown = host::avDocGetPDDoc(view);
    host::IFileSys& fs = host::defaultFileSys();
    const host::Path path = host::pathFromText(fs, mapPath());
    // Opened directly from the file, this document has no view of its own, although a view shows
    // another document of the same file. The path is only needed for opening and goes back to its
    // file system right after.
    const host::PDDoc unshown = host::pdDocOpen(path);
    fs.releasePath(path);

    EXPECT_EQ(libacro::findAVDocForPDDoc(shown), view);
    EXPECT_FALSE(libacro::findAVDocForPDDoc(unshown));  // right after a hit
    EXPECT_EQ(libacro::findAVDocForPDDoc(shown), view);
    EXPECT_FALSE(libacro::findAVDocForPDDoc(host::PDDoc()));
    host::pdDocClose(unshown);
}

// The two ints serve only as distinct addresses standing in for windows. A window belongs to the
// document whose kGeoLocatorDialogKey property holds its address, and the manager remembers the
// answer under keyOf.
TEST_F(HostLookupsTest, WindowFindsTheDocumentThatKeepsIt) {
    AVDocManager& manager = AVDocManager::instance();
    int window = 0;
    int otherWindow = 0;
    EXPECT_EQ(libacro::resolveGeoDoc(manager, &window), nullptr);
    // A failed search must leave no entry behind, not even one holding null; contains tells these
    // two cases apart where find might not.
    EXPECT_FALSE(manager.properties().contains(keyOf(&window)));

    const host::AVDoc first = openMap();
    const host::AVDoc second = openMap();
    PdflGeoDoc* firstDoc = manager.geoDocForAVDoc(first);
    PdflGeoDoc* secondDoc = manager.geoDocForAVDoc(second);
    EXPECT_EQ(libacro::resolveGeoDoc(manager, nullptr), secondDoc);  // the active view's

    firstDoc->properties().put(kGeoLocatorDialogKey, &window);
    secondDoc->properties().put(kGeoLocatorDialogKey, &otherWindow);
    EXPECT_EQ(libacro::resolveGeoDoc(manager, &window), firstDoc);
    EXPECT_EQ(manager.properties().find(keyOf(&window)), firstDoc);  // remembered
    // This time an entry exists, and the answer has to match the one the first call found by
    // searching.
    EXPECT_EQ(libacro::resolveGeoDoc(manager, &window), firstDoc);
    EXPECT_EQ(libacro::resolveGeoDoc(manager, &otherWindow), secondDoc);

    // The window moved to the other document: the remembered one is dropped.
    firstDoc->properties().remove(kGeoLocatorDialogKey);
    secondDoc->properties().remove(kGeoLocatorDialogKey);
    secondDoc->properties().put(kGeoLocatorDialogKey, &window);
    // The entry for this window still names firstDoc, whose property is gone by now. The
    // remembered document therefore has to be checked against its own property before it is
    // returned.
    EXPECT_EQ(libacro::resolveGeoDoc(manager, &window), secondDoc);
    EXPECT_EQ(manager.properties().find(keyOf(&window)), secondDoc);
    secondDoc->properties().remove(kGeoLocatorDialogKey);
    // With no document keeping the window, the outdated entry must be removed as well as passed
    // over, which the next line checks.
    EXPECT_EQ(libacro::resolveGeoDoc(manager, &window), nullptr);
    EXPECT_FALSE(manager.properties().contains(keyOf(&window)));
}

// Saving uncaches the document (its geo document is deleted) and reopening
// caches a new one; a window at the old window's address must not be handed
// the deleted document (AddressSanitizer reports the read otherwise).
TEST_F(HostLookupsTest, OldWindowKeyAfterSaveAndReopen) {
    AVDocManager& manager = AVDocManager::instance();
    int window = 0;
    const std::string copy = folder().pathOf("saved-map.pdf");
    const host::AVDoc view = openMap();
    PdflGeoDoc* before = manager.geoDocForAVDoc(view);
    before->properties().put(kGeoLocatorDialogKey, &window);
    // Resolving once makes the manager remember the document under this window's key; without that
    // entry the rest of the test would prove nothing.
    ASSERT_EQ(libacro::resolveGeoDoc(manager, &window), before);

    host::driver::saveAs(view, copy);
    // From here on `before` is only an old address and must not be read.
    manager.uncache(host::avDocGetPDDoc(view));
    host::driver::close(view);
    const host::AVDoc reopened = openMap(copy);
    PdflGeoDoc* after = manager.geoDocForAVDoc(reopened);
    ASSERT_NE(after, nullptr);

    PdflGeoDoc* found = libacro::resolveGeoDoc(manager, &window);
    // The new document is open and cached but does not keep the window yet. The null also shows
    // that an unknown window does not fall back to the active document, as a null window does.
    EXPECT_EQ(found, nullptr);
    if (found) {
        EXPECT_EQ(found->pageCount(), 1u);  // reads the deleted document
    }
    // Once the new document keeps the window, the same address resolves again, so the earlier
    // failure has left nothing that blocks it.
    after->properties().put(kGeoLocatorDialogKey, &window);
    EXPECT_EQ(libacro::resolveGeoDoc(manager, &window), after);
}

TEST_F(HostLookupsTest, PathAtoms) {
    const host::AVDoc view = openMap();
    // Equal strings give equal atoms, so comparing the two atoms compares the paths.
    EXPECT_EQ(libacro::docFilePath(view), host::atomFromString(mapPath()));
    EXPECT_FALSE(libacro::docFilePath(host::AVDoc()));
    // A view is open here, so the false answer comes from the host's setting and not from a lack
    // of views.
    EXPECT_FALSE(libacro::activeDocInBrowser());
    host::driver::close(view);
    EXPECT_FALSE(libacro::docFilePath(view));

    host::AppConfig config;
    config.pluginsFolder = folder().pathOf("plug-ins");
    config.inBrowser = true;
    // Starting the host again with inBrowser set is not enough by itself: the answer turns true
    // only once a view is open too.
    host::avAppInitialize(config);
    EXPECT_EQ(libacro::pluginsFolderAtom(), host::atomFromString(config.pluginsFolder));
    EXPECT_FALSE(libacro::activeDocInBrowser());  // no view
    openMap();
    EXPECT_TRUE(libacro::activeDocInBrowser());
}

} // namespace
