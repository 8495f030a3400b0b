#include "plugin/notification/PluginNotifications.h"

#include "geokit/GeoPage.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocation.h"
#include "libacro/Marks.h"
#include "pdfgeo/FeatureIndex.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "pdfgeo/ThreeDScripts.h"
#include "plugin/Events.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/CollaborationStore.h"
#include "plugin/notification/DocumentSetup.h"
#include "toolkit/logging/Logger.h"
#include "twx/TwxConverter.h"
#include "twx/TwxStore.h"

#include <wx/window.h>

#include <exception>

namespace plotwise::notification {

namespace acrokit = vantorel::acrokit;
namespace geokit = vantorel::geokit;
using vantorel::plugin::ShellServices;
using vantorel::toolkit::Logger;
using vantorel::toolkit::String;

namespace {

// Begin and end markers of one operation under its logger.
class LogBlock {
public:
    explicit LogBlock(const char* name) : logger_(Logger::get(name)), name_(name) {
        logger_->beginBlock(String(), name_, __LINE__);
    }
    ~LogBlock() { logger_->endBlock(String(), name_, __LINE__); }
    LogBlock(const LogBlock&) = delete;
    LogBlock& operator=(const LogBlock&) = delete;

    Logger* logger() const { return logger_; }

private:
    Logger* logger_;
    String name_;
};

const char* const kOnCache = "plotwise::notification::PluginNotifications::onCache";
const char* const kOnUncache = "plotwise::notification::PluginNotifications::onUncache";

// Removes the key's value from the map; null when it was not there.
template <class T>
T* take(geokit::GeoDoc& document, const char* key) {
    void* value = nullptr;
    if (!document.properties().remove(String(key), &value))
        return nullptr;
    return static_cast<T*>(value);
}

template <class Slot, class... Args>
void callSlot(const Slot& slot, Args&&... args) {
    if (slot)
        slot(std::forward<Args>(args)...);
}

// The document's markups read into a new store; failures logged, the store
// kept as far as it was filled.
vantorel::twx::TwxStore* importDocumentStore(acrokit::PdflGeoDoc& document, Logger* logger) {
    auto* store = new vantorel::twx::TwxStore();
    try {
        // The store a document carries in its catalog is read by the
        // registered "twx" reader: the first document opened, before any
        // import registered the readers, must not lose its markups.
        vantorel::twx::ensureDefaultConverters();
        acrokit::PdflTwxConverter converter;
        acrokit::PdflTwxConverter::ImporterOpts options(&document);
        options.referenceStore = vantorel::libacro::AVDocManager::instance().store();
        options.allAnnotations = false;
        if (!converter.import(options, *store))
            logger->warning(String("Annotations from this document failed to import. ") + options.message, kOnCache,
                            __LINE__);
    } catch (...) {
        logger->warning("An error occurred during the store load.", kOnCache, __LINE__);
    }
    return store;
}

// Whether the page owns the map frame: in its display order, or taken off
// it (the removed map frames stay the page's until it goes).
bool pageOwnsMapframe(const geokit::GeoPage& page, const geokit::Mapframe* mapframe) {
    for (uint32_t m = 0; m < page.mapframeCount(); ++m) {
        if (&page.mapframe(m) == mapframe)
            return true;
    }
    const vantorel::toolkit::TypedVec<geokit::Mapframe>& removed = page.removedMapframes();
    for (uint32_t m = 0; m < removed.count(); ++m) {
        if (removed.at(m) == mapframe)
            return true;
    }
    return false;
}

// The shared cursor record must not keep a map frame the document is about
// to delete. Compared by address only: the record's pointer may be stale.
void forgetCursorMapframeOf(const geokit::GeoDoc& document) {
    vantorel::libacro::CursorLocation& location = vantorel::libacro::sharedCursorLocation();
    if (!location.mapframe)
        return;
    for (uint32_t p = 0; p < document.pageCount(); ++p) {
        const geokit::GeoPage* page = document.page(p);
        if (page && pageOwnsMapframe(*page, location.mapframe)) {
            location.clearMapframe();
            return;
        }
    }
}

// Step 3 of the teardown: the 3-D bookkeeping leaves the PD document.
void removeDocument3dExtras(host::PDDoc doc) {
    NeedsSaveKeeper keeper(doc);
    acrokit::removeDoc3dScript(doc);
    acrokit::remove3dMarkerModels(doc);
}

void closeWindows(geokit::GeoDoc& document) {
    ShellServices& services = ShellServices::instance();
    if (void* editor = take<void>(document, kEditorKey))
        callSlot(services.closeMarkupEditor, editor);
    if (void* measure = document.properties().find(String(kMeasureDialogKey)))
        callSlot(services.closeGeoMeasureDialog, measure, &document);
    closeIdentifyWindow(&document);
}

} // namespace

vantorel::twx::TwxStore* cachedDocumentStore(host::PDDoc document) {
    vantorel::libacro::AVDocManager& manager = vantorel::libacro::AVDocManager::instance();
    if (!document || !manager.isCached(document))
        return nullptr;
    acrokit::PdflGeoDoc* geoDoc = manager.geoDocFor(document);
    return geoDoc ? static_cast<vantorel::twx::TwxStore*>(geoDoc->properties().find(String(kStoreKey))) : nullptr;
}

void closeIdentifyWindow(geokit::GeoDoc* document) {
    if (!document)
        return;
    if (auto* identify = take<wxWindow>(*document, kIdentifyDialogKey))
        identify->Destroy();
}

PluginNotifications& PluginNotifications::instance() {
    static PluginNotifications notifications;
    return notifications;
}

void PluginNotifications::update(vantorel::toolkit::Subject*, vantorel::toolkit::EventArgs* args) {
    LogBlock block("plotwise::notification::PluginNotifications::Update");
    if (auto* cached = dynamic_cast<acrokit::PDDocManager::CacheEventArgs*>(args)) {
        onCache(cached->document);
    } else if (auto* uncached = dynamic_cast<acrokit::PDDocManager::UncacheEventArgs*>(args)) {
        onUncache(uncached->document);
    } else if (auto* willOpen = dynamic_cast<acrokit::PDDocManager::WillOpenEventArgs*>(args)) {
        host::PDDoc doc;
        doc.impl = willOpen->firstArgument;
        onWillOpen(doc);
    } else if (auto* annot = dynamic_cast<vantorel::libacro::AnnotEventArgs*>(args)) {
        if (annot->code == 0)
            callSlot(ShellServices::instance().showCurrentUserMarkups, annot->page);
    }
}

void PluginNotifications::onCache(geokit::GeoDoc* document) {
    LogBlock block(kOnCache);
    auto* pdfDoc = dynamic_cast<acrokit::PdflGeoDoc*>(document);
    if (!pdfDoc)
        return;
    auto& properties = pdfDoc->properties();
    properties.put(String(kMouseClickKey), new vantorel::plugin::Js3DMouseClickSubject());
    reconcileWithCollaborationStore();
    vantorel::twx::TwxStore* store = importDocumentStore(*pdfDoc, block.logger());
    properties.put(String(kSchemaMappingsKey), new FormMappingList());
    properties.put(String(kStoreKey), store);

    ShellServices& services = ShellServices::instance();
    callSlot(services.attachGeoToolInfo, document);
    callSlot(services.attachTrackDock, document);
    callSlot(services.unfreezeCoordinateDisplay, document);
    installDoc3dScripts(pdfDoc);
}

void PluginNotifications::onUncache(geokit::GeoDoc* document) {
    LogBlock block(kOnUncache);
    auto* pdfDoc = dynamic_cast<acrokit::PdflGeoDoc*>(document);
    if (!pdfDoc)
        return;
    ShellServices& services = ShellServices::instance();
    const host::PDDoc doc = pdfDoc->hostDocument();
    if (doc) {
        removeDoc3dAnnotScripts(pdfDoc);
        // The scripts are back in place: the entries are not needed again,
        // and their keys must not outlive the document.
        dropAnnotScripts(doc);
    }
    callSlot(services.freezeCoordinateDisplay, document);
    if (doc)
        removeDocument3dExtras(doc);
    closeWindows(*pdfDoc);

    acrokit::dropFeatureIndex(pdfDoc);
    delete take<vantorel::twx::TwxStore>(*pdfDoc, kStoreKey);
    callSlot(services.detachGeoToolInfo, document);
    callSlot(services.detachTrackDock, document);
    delete take<vantorel::plugin::Js3DMouseClickSubject>(*pdfDoc, kMouseClickKey);
    delete take<FormMappingList>(*pdfDoc, kSchemaMappingsKey);
    forgetCursorMapframeOf(*pdfDoc);
    // The marks' records: the property map does not own them.
    vantorel::libacro::forgetMarkStates(*pdfDoc);
}

} // namespace plotwise::notification
