/*
 * Keeps a cached document's geo pages and markup store in step with the host when pages or
 * annotations change. Each host procedure runs its work inside guardHostCall, and those that touch
 * pages first resolve the geo document and leave quietly when there is none. A single removed
 * annotation and a deleted page share one path: markupRemoved decides whether the markup is still
 * shown before it leaves the store. The store and the markup editor are found through the
 * document's property map, while the geo tool's record and the shared cursor record hold pointers
 * into geo pages. These pointers must therefore be cleared before a page is freed.
 */
#include "plugin/notification/PageHandlers.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocation.h"
#include "libacro/HostCallGuard.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "plugin/Events.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/CollaborationStore.h"
#include "plugin/notification/Holds.h"
#include "plugin/notification/PluginNotifications.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace plotwise::notification {

using vantorel::libacro::guardHostCall;

namespace acrokit = vantorel::acrokit;
namespace geokit = vantorel::geokit;
namespace events = vantorel::orvanta::Events;
using vantorel::libacro::AVDocManager;
using vantorel::plugin::ShellServices;
using vantorel::toolkit::String;
using vantorel::twx::TwxUuid;

namespace {

constexpr const char* kTwxKey = "TWX";

// The markup id an annotation's "PXRW:Info" record names, if any.
std::optional<TwxUuid> markupIdOf(host::CosObj annot) {
    // The type is tested before the key is looked up, because an annotation without this record,
    // or with something other than a dictionary there, must simply give no id.
    const host::CosObj info = host::cosDictGet(annot, vantorel::pdflkit::kInfoKey);
    if (host::cosType(info) != host::CosType::Dict || !host::cosDictKnown(info, kTwxKey))
        return std::nullopt;
    return TwxUuid::fromText(vantorel::pdflkit::cosValueToString(host::cosDictGet(info, kTwxKey)));
}

// Pages that leave the document together (a block being deleted, which still
// exists when its notification arrives): their annotations show nothing
// afterwards. Empty by default.
struct LeavingPages {
    // With the defaults 0 and -1 no index can satisfy both tests, so holds answers false for every
    // page. Both ends are inclusive: {2, 4} holds 2, 3 and 4.
    int first = 0;
    int last = -1;
    bool holds(int index) const { return index >= first && index <= last; }
};

// Another annotation of the document (not the removed one, nor one on a page
// leaving with it) shows the markup.
bool shownElsewhere(host::PDDoc doc, host::CosObj removed, const TwxUuid& id, LeavingPages leaving) {
    // Walks the pages in order and stops at the first match, so a markup shown nowhere else costs
    // a pass over every annotation outside the leaving pages.
    const int pages = host::pdDocPageCount(doc);
    for (int index = 0; index < pages; ++index) {
        // Pages of the block are still in the document here. If a markup were shown on pages 3 and
        // 4 and both were being deleted, each would otherwise find it on the other and it would
        // stay in the store.
        if (leaving.holds(index))
            continue;
        PageHold page(doc, index);
        const int annots = host::pdPageAnnotCount(page.page());
        for (int a = 0; a < annots; ++a) {
            const host::PDAnnot annot = host::pdPageAnnot(page.page(), a);
            if (!host::pdAnnotIsValid(annot))
                continue;
            const host::CosObj dict = host::pdAnnotCosObj(annot);
            // The removed annotation may still be listed on its page, so it is recognised by its
            // Cos object; otherwise it would count as its own second showing.
            if (host::cosCompare(dict, removed) == 0)
                continue;
            const std::optional<TwxUuid> other = markupIdOf(dict);
            if (other && other->equals(id))
                return true;
        }
    }
    return false;
}

// The markup must still be in the store, since it is looked up by id to learn which schemas it
// uses. Without the unlock service, a running client or the markup itself, nothing happens.
void unlockFormsOf(vantorel::twx::TwxStore& store, const TwxUuid& id) {
    const auto& unlock = ShellServices::instance().unlockForm;
    if (!unlock || !vantorel::plugin::qmzClientRunning())
        return;
    const vantorel::twx::Twixie* markup = store.provider().findTwixie(id);
    if (!markup)
        return;
    store.schemas().forEach([&](const String& schemaId, vantorel::twx::TwxSchema*) {
        if (markup->usesSchema(schemaId, false))
            unlock(schemaId);
    });
}

// The order of the tests matters: the editor is hidden for any annotation removed from a cached
// document, even one that carries no markup id, while the store is touched only after all the
// later tests have passed.
void markupRemoved(host::PDPage page, host::PDAnnot annot, LeavingPages leaving = {}) {
    AVDocManager& manager = AVDocManager::instance();
    const host::PDDoc doc = host::pdPageDoc(page);
    if (!manager.isCached(doc))
        return;
    geokit::GeoDoc* document = manager.geoDocForPage(page);
    if (!document)
        return;
    ShellServices& services = ShellServices::instance();
    if (void* editor = document->properties().find(String(kEditorKey)))
        if (services.hideMarkupEditor)
            services.hideMarkupEditor(editor);
    // While the delete command works on this page, neither the store nor the form locks are
    // changed from here.
    if (services.pageInDeleteCommand && services.pageInDeleteCommand(page))
        return;
    const host::CosObj dict = host::pdAnnotCosObj(annot);
    const std::optional<TwxUuid> id = markupIdOf(dict);
    // The id is tested first because the later terms dereference it. A verbatim id also ends the
    // work here, so its markup stays in the store.
    if (!id || shownElsewhere(doc, dict, *id, leaving) || id->isVerbatim())
        return;
    auto* store = static_cast<vantorel::twx::TwxStore*>(document->properties().find(String(kStoreKey)));
    if (!store)
        return;
    // Unlocking comes before the removal: once the markup has left the store, the schemas it used
    // can no longer be found.
    unlockFormsOf(*store, *id);
    store->removeTwixie(*id);
}

// Being cached is not enough; the document must also be open in a viewer document.
bool knownDocument(AVDocManager& manager, host::PDDoc doc) {
    return vantorel::libacro::findAVDocForPDDoc(doc) && manager.isCached(doc);
}

// The geo document of a viewed, cached document; null for any other.
acrokit::PdflGeoDoc* cachedGeoDoc(AVDocManager& manager, host::PDDoc doc) {
    return knownDocument(manager, doc) ? manager.geoDocFor(doc) : nullptr;
}

// Compares addresses and never reads through the map frame pointer. A null pointer stops the loop
// at once and gives false, so callers need not test for it.
bool pageHolds(const geokit::GeoPage& page, const geokit::Mapframe* mapframe) {
    for (uint32_t m = 0; mapframe && m < page.mapframeCount(); ++m) {
        if (&page.mapframe(m) == mapframe)
            return true;
    }
    return false;
}

// Nothing may point into a geo page once it is deleted: the geo tool's
// point on it is unlocked and its map frame forgotten, later page numbers
// move down by one, and the shared cursor record forgets its map frame.
void forgetReferencesInto(acrokit::PdflGeoDoc& document, const geokit::GeoPage& page, int pageNumber) {
    vantorel::plugin::GeoToolInfo* tool = vantorel::plugin::geoToolInfoOf(&document);
    if (tool) {
        // Either sign is enough to reset the record: a map frame of the page, or its page number.
        // When page 3 goes, a tool on page 3 ends at -1, one on page 5 moves to 4 and one on page
        // 1 keeps its number. A record already at -1 is not shifted.
        if (pageHolds(page, tool->mapframe) || tool->pageNum == pageNumber) {
            tool->mapframe = nullptr;
            tool->marked = 0;
            tool->pageNum = -1;
            tool->page = host::PDPage();
        } else if (tool->pageNum > pageNumber) {
            --tool->pageNum;
        }
    }
    vantorel::libacro::CursorLocation& cursor = vantorel::libacro::sharedCursorLocation();
    // The cursor record is shared by all documents, so it is cleared only when its map frame is
    // really one of this page's.
    if (pageHolds(page, cursor.mapframe))
        cursor.clearMapframe();
}

} // namespace

// Passes no leaving pages, so another annotation on the same page is enough to keep the markup.
void annotRemovedProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::annotRemovedProc",
                  [&] { markupRemoved(notification.page, notification.annot); });
}

namespace {

// The markups of a page that leaves with the pages of `leaving`.
void removeMarkupsOfLeavingPage(host::PDDoc doc, int pageNumber, LeavingPages leaving) {
    if (!knownDocument(AVDocManager::instance(), doc))
        return;
    PageHold page(doc, pageNumber);
    const int annots = host::pdPageAnnotCount(page.page());
    for (int a = 0; a < annots; ++a) {
        const host::PDAnnot annot = host::pdPageAnnot(page.page(), a);
        if (host::pdAnnotIsValid(annot))
            markupRemoved(page.page(), annot, leaving);
    }
}

} // namespace

// The page is its own block of one, so two annotations on it that show the same markup do not keep
// each other's markup alive, while one on another page does.
void removePageMarkups(host::PDDoc doc, int pageNumber) {
    removeMarkupsOfLeavingPage(doc, pageNumber, LeavingPages{pageNumber, pageNumber});
}

void pagesInsertedProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::pagesInsertedProc", [&] {
        AVDocManager& manager = AVDocManager::instance();
        acrokit::PdflGeoDoc* document = cachedGeoDoc(manager, notification.doc);
        if (!document)
            return;
        DocHold hold(manager, document);
        auto* store = static_cast<vantorel::twx::TwxStore*>(document->properties().find(String(kStoreKey)));
        std::error_code error;
        // The error_code overload makes a failed file check read as "no file" instead of throwing.
        // Reconciling and mapping the forms come before the import below, so the new markups
        // arrive with the forms already mapped.
        if (store && std::filesystem::exists(collaborationStorePath().toStdString(), error)) {
            reconcileWithCollaborationStore();
            mapDocumentForms(*store);
        }
        // first and last give only the number of pages; their place follows from after. With first
        // 0, last 2 and after 4, three pages go in at 5, 6 and 7; with after -1 the first goes in
        // at 0. Ascending order makes each index valid when its turn comes.
        const int count = notification.last - notification.first + 1;
        for (int i = 0; i < count; ++i) {
            const int index = notification.after + 1 + i;
            geokit::GeoPage* page = document->createPage(index);
            if (!page)
                continue;
            // The page goes into the list before the import, which is given only the index and not
            // the page.
            document->insertPage(page, static_cast<uint32_t>(index));
            if (store)
                acrokit::PdflTwxConverter::importToPage(*store, index, *document, manager.store(), true);
        }
    });
}

void pagesMovedProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::pagesMovedProc", [&] {
        AVDocManager& manager = AVDocManager::instance();
        acrokit::PdflGeoDoc* document = cachedGeoDoc(manager, notification.doc);
        if (!document)
            return;
        const int first = notification.first;
        // The geo document may have fewer pages than the host's range names, so the end is clamped
        // to its last page.
        const int last = std::min<int>(notification.last, static_cast<int>(document->pageCount()) - 1);
        const int after = notification.after;
        // A block cannot go behind one of its own pages, so such a move leaves the list as it is.
        if (first < 0 || last < first || (after >= first && after <= last))
            return;
        // The block leaves the list, then goes back in behind the page that
        // followed `after` in the list without it.
        std::vector<geokit::GeoPage*> block;
        // The index stays at first because each page taken lets the next one slide into its place.
        for (int index = first; index <= last; ++index)
            block.push_back(document->takePage(static_cast<uint32_t>(first)));
        const int count = static_cast<int>(block.size());
        // Taking the block out shifts the pages behind it down by count. In A B C D E, moving 1..2
        // behind 3 leaves A D E and gives target 3 + 1 - 2 = 2, so A D B C E. Moving 3..4 behind 0
        // needs no correction: target 1 gives A D E B C.
        const int target = after < first ? after + 1 : after + 1 - count;
        for (int i = 0; i < count; ++i)
            document->insertPage(block[static_cast<size_t>(i)], static_cast<uint32_t>(target + i));
    });
}

void pagesDeletedProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::pagesDeletedProc", [&] {
        AVDocManager& manager = AVDocManager::instance();
        acrokit::PdflGeoDoc* document = cachedGeoDoc(manager, notification.doc);
        if (!document)
            return;
        DocHold hold(manager, document);
        const LeavingPages leaving{notification.first, notification.last};
        // Runs from the last page to the first, so taking one page leaves the numbers of those
        // still to come unchanged. The host has not removed its pages yet, and this order keeps
        // geo index and host index equal for each page handled.
        for (int index = notification.last; index >= notification.first; --index) {
            removeMarkupsOfLeavingPage(notification.doc, index, leaving);
            if (index < 0 || static_cast<uint32_t>(index) >= document->pageCount())
                continue;
            // Windows working on the page let it go while it is still there.
            events::PageWillDelete event(notification.doc, document->page(static_cast<uint32_t>(index)));
            events::GUIEventDispatcher::instance().notifyAll(&event);
            // The page leaves the list here but is freed only at the end of this pass, because
            // forgetReferencesInto still has to walk its map frames. The owning pointer frees it
            // even if that call throws.
            std::unique_ptr<geokit::GeoPage> page(document->takePage(static_cast<uint32_t>(index)));
            forgetReferencesInto(*document, *page, index);
        }
    });
}

void pagesChangedProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::pagesChangedProc", [&] {
        AVDocManager& manager = AVDocManager::instance();
        if (!vantorel::libacro::isKnownAVDoc(manager, vantorel::libacro::findAVDocForPDDoc(notification.doc)))
            return;
        DocHold hold(manager, manager.geoDocFor(notification.doc));
    });
}

} // namespace plotwise::notification
