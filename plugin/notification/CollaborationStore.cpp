/*
 * Moves the user's collaboration markups between their file and the document manager's store. One
 * process-wide mark links both directions: a failed read sets it and writing refuses while it is
 * set, until a reconcile reads the file or finds none. mapDocumentForms is separate from this and
 * aligns the schema ids of a document's store with those of the manager's store.
 */
#include "plugin/notification/CollaborationStore.h"

#include "libacro/AVDocManager.h"
#include "toolkit/Config.h"
#include "toolkit/Exception.h"
#include "toolkit/logging/Logger.h"
#include "twx/TwxConverter.h"
#include "twx/TwxSchemaMappings.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace plotwise::notification {

using vantorel::libacro::AVDocManager;
using vantorel::toolkit::Logger;
using vantorel::toolkit::String;
namespace twx = vantorel::twx;

namespace {

const char* const kLogger = "plotwise::notification::CollaborationStore";

bool& unreadableMark() {
    // Starts false, so a write is not held back before the first reconcile. Reconcile first, or
    // the file's markups are not yet in the store that gets saved.
    static bool unreadable = false;
    return unreadable;
}

bool fileExists(const String& path) {
    std::error_code error;
    // The error_code overload returns false when the query itself fails, so such a path counts as
    // missing and no filesystem exception is thrown by the test.
    return !path.isEmpty() && std::filesystem::exists(std::filesystem::u8path(path.toStdString()), error);
}

// The file read into the (fresh) store; false with the reason in message.
bool readStoreFile(const String& path, twx::TwxStore& store, String& message) {
    try {
        twx::TwxImporter::Opts options{vantorel::toolkit::Path(path), String("twx")};
        // The system's own store, grown by every import: no import's bound.
        options.boundExpansion = false;
        twx::TwxXmlConverter converter;
        // A refused import leaves its reason in options, which ends with the try block, so it is
        // copied to message before that. An exception supplies the reason through the handler
        // instead.
        if (converter.importStore(options, store))
            return true;
        message = options.message;
    } catch (const std::exception& e) {
        message = String(e.what());
    }
    return false;
}

} // namespace

String familyAppDataFolder() {
    return vantorel::toolkit::appDataPath("Vantorel Suite", "", false);
}

String collaborationStorePath() {
    const String folder = familyAppDataFolder();
    // The name is simply appended, which relies on the folder's trailing '/'. An unknown folder
    // gives an empty path, which fileExists and writeCollaborationStore both turn away.
    return folder.isEmpty() ? String() : folder + "VantorelCollaboration.twx";
}

void reconcileWithCollaborationStore() {
    const String path = collaborationStorePath();
    if (!fileExists(path)) {
        unreadableMark() = false;  // nothing there to lose
        return;
    }
    // The manager's store is replaced before the read and not restored if the read fails. What it
    // then holds is not the file's full contents, which is why the mark has to block writing.
    twx::TwxStore* store = AVDocManager::instance().resetStore();
    String message;
    if (readStoreFile(path, *store, message)) {
        unreadableMark() = false;
        return;
    }
    unreadableMark() = true;
    Logger::get(kLogger)->error(String("The collaboration store could not be read and will not be written: ") +
                                    path + (message.isEmpty() ? String() : String(": ") + message),
                                "plotwise::notification::reconcileWithCollaborationStore", __LINE__);
}

void mapDocumentForms(twx::TwxStore& documentStore) {
    twx::TwxStore* target = AVDocManager::instance().store();
    if (!target)
        return;
    // The mappings are built against the manager's store, while the visit below goes through the
    // document's schemas and only collects pairs.
    twx::TwxSchemaMappings mappings(target);
    documentStore.schemas().forEach(
        [&](const String& key, const twx::TwxSchema* schema) { mappings.collect(key, schema); });
    // Renamed only after the visit: renaming changes the schema table.
    for (const twx::TwxSchemaMappings::Pair& pair : mappings.pairs())
        documentStore.renameSchema(pair.targetId, pair.incomingId);
    mappings.clear();
}

bool collaborationStoreUnreadable() {
    return unreadableMark();
}

void markCollaborationStoreUnreadable() {
    unreadableMark() = true;
}

bool writeCollaborationStore() {
    const String path = collaborationStorePath();
    if (unreadableMark()) {
        Logger::get(kLogger)->warning(String("The collaboration store was not written: the file could not be read: ") +
                                          path,
                                      "plotwise::notification::writeCollaborationStore", __LINE__);
        return false;
    }
    twx::TwxStore* store = AVDocManager::instance().store();
    // A missing store or an unknown folder returns false without a log entry, unlike the failures
    // below.
    if (!store || path.isEmpty())
        return false;
    try {
        store->saveAs(path, twx::TwxExporter::Opts());
        return true;
    } catch (const std::exception& e) {
        Logger::get(kLogger)->error(String("The collaboration store could not be written: ") + String(e.what()),
                                    "plotwise::notification::writeCollaborationStore", __LINE__);
        return false;
    } catch (const vantorel::common::Exception& e) {
        // The markup layer's failures (TwxException) are of this kind.
        Logger::get(kLogger)->error(String("The collaboration store could not be written: ") + String(e.what()),
                                    "plotwise::notification::writeCollaborationStore", __LINE__);
        return false;
    }
}

} // namespace plotwise::notification
