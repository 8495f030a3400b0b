#include "plugin/notification/SaveHandlers.h"

#include "geokit/DataSource.h"
#include "geokit/FeatureLayer.h"
#include "geokit/GeoPage.h"
#include "geokit/GpkgDataSource.h"
#include "guikit/MessageBoxes.h"
#include "host/AVDoc.h"
#include "host/Cos.h"
#include "host/Error.h"
#include "host/FileSys.h"
#include "host/PDNameTree.h"
#include "host/Stream.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostCallGuard.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/FeatureIndex.h"
#include "pdfgeo/HostCalls.h"
#include "pdfgeo/HyxMapframe.h"
#include "pdfgeo/MapframeWriter.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoDocAttachment.h"
#include "plugin/Events.h"
#include "plugin/notification/CollaborationDocs.h"
#include "plugin/notification/CollaborationStore.h"
#include "plugin/notification/DocumentSetup.h"
#include "plugin/notification/Holds.h"
#include "plugin/notification/PluginNotifications.h"
#include "toolkit/logging/Logger.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxStore.h"

#include <wx/intl.h>

#include <memory>

namespace plotwise::notification {

using vantorel::libacro::guardHostCall;

namespace acrokit = vantorel::acrokit;
namespace events = vantorel::orvanta::Events;
using vantorel::libacro::AVDocManager;
using vantorel::toolkit::String;

namespace {

// The document's markups join the user's collaboration store; the file is
// written only when that changed the store.
void mergeIntoCollaborationStore(vantorel::twx::TwxStore& documentStore) {
    reconcileWithCollaborationStore();
    mapDocumentForms(documentStore);
    std::unique_ptr<vantorel::twx::TwixieCollection> all(documentStore.getAllTwixies());
    vantorel::twx::TwxStore* userStore = AVDocManager::instance().store();
    if (all && userStore && userStore->addTwixies(*all, &vantorel::twx::resolveFormNameConflict) > 0)
        writeCollaborationStore();
}

const char* const kWillSaveLogger = "plotwise::notification::pddocWillSaveProc";

// The working file of a GeoPackage source replaces its attachment's
// embedded file; false when the file or the attachment cannot be had.
bool embedWorkingFile(const vantorel::geokit::GpkgDataSource& source) {
    const String path = source.workingFilePath();
    if (path.isEmpty())
        return true;
    auto* attachment = dynamic_cast<acrokit::PdflGeoDocAttachment*>(source.file());
    if (!attachment || !host::pdFileSpecIsValid(attachment->fileSpec()))
        return false;
    host::File file;
    if (!vantorel::pdflkit::openFile(path, file))
        return false;
    const host::ReadStream stream = host::streamOpenFile(file);
    host::pdFileSpecReplaceData(attachment->fileSpec(), stream);
    host::streamClose(stream);
    vantorel::pdflkit::closeFile(file);
    return true;
}

// The feature data the user edited goes into the PDF: every source the
// document's feature record uses is closed (so its file is complete on
// disk), then each GeoPackage source's working file is embedded again.
void updateDataSources(acrokit::PdflGeoDoc& document) {
    const std::vector<vantorel::geokit::FeatureLayer*> layers = acrokit::featureIndexFor(document).layers();
    for (vantorel::geokit::FeatureLayer* layer : layers)
        if (layer->dataSource())
            layer->dataSource()->close();
    for (uint32_t i = 0; i < document.dataSourceCount(); ++i) {
        const vantorel::geokit::DataSource* source = document.dataSource(i);
        vantorel::geokit::DataSource* working = nullptr;
        for (vantorel::geokit::FeatureLayer* layer : layers) {
            if (layer->dataSource() && layer->dataSource()->name() == source->name()) {
                working = layer->dataSource();
                break;
            }
        }
        auto* package = dynamic_cast<vantorel::geokit::GpkgDataSource*>(working);
        if (package && !embedWorkingFile(*package))
            vantorel::toolkit::Logger::get(kWillSaveLogger)
                ->error("An error occurred during updating of the datasource.", kWillSaveLogger, __LINE__);
    }
}

// The map frames georegistered in this session exist only in the geo
// document, which is dropped and read again from the saved file: they go
// into the PDF now. A failure is logged and the save goes on.
void writeMapframes(acrokit::PdflGeoDoc& document) {
    try {
        const int written = acrokit::writeGeoregisteredMapframes(document);
        if (written > 0)
            vantorel::toolkit::Logger::get(kWillSaveLogger)
                ->info(String::format("%d map frame(s) written or removed.", written), kWillSaveLogger, __LINE__);
    } catch (const std::exception& error) {
        vantorel::toolkit::Logger::get(kWillSaveLogger)
            ->error(String::format("The map frames could not be written: %s", error.what()), kWillSaveLogger,
                    __LINE__);
    }
}

void stripHyxMapframe(const acrokit::HyxMapframe& frame) {
    const host::CosObj dictionary = frame.dictionary();
    if (!frame.identifierMissing() || host::cosType(dictionary) != host::CosType::Dict)
        return;
    if (frame.createdInfoRecord()) {
        host::cosDictRemove(dictionary, vantorel::pdflkit::kInfoKey);
        return;
    }
    const host::CosObj info = host::cosDictGet(dictionary, vantorel::pdflkit::kInfoKey);
    if (host::cosType(info) == host::CosType::Dict)
        host::cosDictRemove(info, "UUID");
}

} // namespace

void stripAddedHyxInfo(acrokit::PdflGeoDoc& document) {
    for (uint32_t p = 0; p < document.pageCount(); ++p) {
        const vantorel::geokit::GeoPage* page = document.page(p);
        for (uint32_t m = 0; page && m < page->mapframeCount(); ++m) {
            if (auto* hyx = dynamic_cast<const acrokit::HyxMapframe*>(&page->mapframe(m)))
                stripHyxMapframe(*hyx);
        }
    }
}

void pddocWillSaveProc(const host::Notification& notification, void*) {
    guardHostCall(kWillSaveLogger, [&] {
        AVDocManager& manager = AVDocManager::instance();
        const host::PDDoc doc = notification.doc;
        if (!manager.isCached(doc))
            return;
        {
            acrokit::PdflGeoDoc* document = manager.geoDocFor(doc);
            if (!document)
                return;
            DocHold hold(manager, document);
            void* store = document->properties().find(String(kStoreKey));
            if (store)
                mergeIntoCollaborationStore(*static_cast<vantorel::twx::TwxStore*>(store));
            updateDataSources(*document);
            writeMapframes(*document);
            stripAddedHyxInfo(*document);
        }
        manager.uncache(doc);
        events::DocWillSave event(doc);
        events::GUIEventDispatcher::instance().notifyAll(&event);
    });
}

namespace {

// The saved document is cached again when it is the one in front (or none
// is), so that its state is rebuilt from the saved file.
void recacheSavedDocument(host::PDDoc doc) {
    const host::AVDoc front = host::avAppGetActiveDoc();
    const host::PDDoc frontDoc = front ? host::avDocGetPDDoc(front) : host::PDDoc();
    if (host::avAppGetDocs().empty() || !vantorel::libacro::findAVDocForPDDoc(doc) || (frontDoc && frontDoc != doc))
        return;
    AVDocManager& manager = AVDocManager::instance();
    acrokit::PdflGeoDoc* document = manager.cache(doc);
    acrokit::dropFeatureIndex(document);
    // The uncache before the save took the document-level 3-D script and the
    // marker models out; the annotation scripts the cache put back call them.
    onWillOpen(doc);
}

// Why a save failed, for the user: a full disk names the file; any other
// failure is the general text followed by the file and the host's reason
// (a folder that may not be written says "Permission denied").
wxString saveFailureText(const host::Notification& notification) {
    if (notification.error == host::errors::DiskFull && !notification.path.empty())
        return wxString::Format(wxGetTranslation("The disk is full: %s could not be saved."),
                                wxString::FromUTF8(notification.path));
    wxString text = wxGetTranslation("Error during save.");
    if (!notification.path.empty())
        text += " " + wxString::FromUTF8(notification.path) + (notification.errorText.empty() ? "" : ":");
    if (!notification.errorText.empty())
        text += " " + wxString::FromUTF8(notification.errorText);
    return text;
}

} // namespace

void pddocDidSaveProc(const host::Notification& notification, void*) {
    guardHostCall("plotwise::notification::pddocDidSaveProc", [&] {
        const host::PDDoc doc = notification.doc;
        if (notification.error == 0)
            recacheSavedDocument(doc);
        else
            vantorel::guikit::messageBox(saveFailureText(notification));
        events::DocDidSave event(doc);
        events::GUIEventDispatcher::instance().notifyAll(&event);
        if (notification.error == 0)
            onCollaborationDocSaved(documentRegistry(), doc);
    });
}

} // namespace plotwise::notification
