#pragma once
// The document manager's observer: builds each cached geo document's
// per-document state and removes it again when the document leaves the
// cache, and hands placed markups to the markup filter.
//
// Keys of the geo document's property map made by onCache and removed by
// onUncache: kMouseClickKey (a plugin::Js3DMouseClickSubject), kStoreKey (the
// document's twx::TwxStore), kSchemaMappingsKey (a FormMappingList);
// "geotool_info" and "track_dock" come and go through the tools' slots
// (plugin/ShellServices.h). Keys owned elsewhere that onUncache closes:
// kEditorKey (the markup editor, closed through its slot), kMeasureDialogKey
// (through its slot) and kIdentifyDialogKey (a wxWindow*, destroyed here).
//
// onUncache also forgets the shared cursor record's map frame when it lies
// in the leaving document (the document's map frames are deleted with it)
// and drops the document's entries of annotScriptMap.
//
// Thread: the host's user-interface thread, inside the document manager's
// cache and uncache calls; no lock of its own. Failures of the markup import
// are logged and the (partial) store is attached all the same.

#include "host/PDDoc.h"
#include "toolkit/Observer.h"

namespace vantorel::geokit {
class GeoDoc;
}
namespace vantorel::twx {
class TwxStore;
}

namespace plotwise::notification {

inline constexpr const char* kMouseClickKey = "3D mouse click";
inline constexpr const char* kStoreKey = "__TWX_STORE";
inline constexpr const char* kSchemaMappingsKey = "SCHEMA_MAPPINGS";
inline constexpr const char* kEditorKey = "__gme_key";
inline constexpr const char* kMeasureDialogKey = "geomeasure_dialog";
inline constexpr const char* kIdentifyDialogKey = "opencartelle_identify_dialog";

class PluginNotifications : public vantorel::toolkit::Observer {
public:
    // The process-wide observer; attached to the document manager by the
    // shell's registration.
    static PluginNotifications& instance();

    // Cache, uncache and will-open events go to the operations below (a
    // will-open event carries the PD document's handle value); placed
    // markups (code 0) go to the markup filter's slot; others are ignored.
    void update(vantorel::toolkit::Subject* subject, vantorel::toolkit::EventArgs* args) override;

    // Nothing for a document that is not a PDF geo document.
    static void onCache(vantorel::geokit::GeoDoc* document);
    static void onUncache(vantorel::geokit::GeoDoc* document);
};

// The store under kStoreKey of the document's cached geo document; null
// when the document is not cached or has no store. Never caches it.
vantorel::twx::TwxStore* cachedDocumentStore(host::PDDoc document);

// Takes the Identify window (the wxWindow* under kIdentifyDialogKey) out of
// the document's property map and destroys it; nothing for a null document
// or one without that window.
void closeIdentifyWindow(vantorel::geokit::GeoDoc* document);

} // namespace plotwise::notification
