#pragma once
// Keeping host annotations and markups in step: the handlers of the host's
// annotation-added (39) and annotation-changed (41) notifications and the
// fill that turns one annotation into a markup of the front document's
// store.
//
// A markup's annotation carries "PXRW:Info" << /TWX (id) >>, the markup's id
// as text without dashes. New markups go to sessionCollection of the front
// document's store (the store under "__TWX_STORE" of the front document's
// geo document), the collection geo's markup import uses as well: it is
// named by the text, with dashes, of geo's document manager's identifier.
//
// Failure: without geo's document manager, a front document, its geo
// document or its store the handlers and the fill do nothing. Host errors
// of the Cos and page calls pass through to the caller (the host's
// broadcast stops them at the handler). geo's entries throw
// std::logic_error (PlotwiseCalls.h) while geo's table is not acquired.
// Thread: the host's user-interface thread only; nothing is locked.

#include "host/Notify.h"
#include "host/PDDoc.h"

#include <cstdint>
#include <string>

namespace vantorel::twx {
class TwixieCollection;
class TwxStore;
}
namespace vantorel::libacro {
class AVDocManager;
}

namespace vantorel::pinlore {

// Set when a markup tool is activated (MarkupTool.h); the next annotation
// the host reports as added consumes it and becomes a markup. The import
// phase registers both handlers with its address as client data.
extern std::uint8_t markupToolArmed;

// Which group a changed key belongs to: the geometry group ("L",
// "Vertices", "Rect", "BS", "C", "IC") rebuilds the geometry and then the
// properties; the properties group ("Contents", "Category", "T", "RC", "M",
// "Subj") the properties only; any other key is ignored.
enum class ChangedKeyGroup { None, Geometry, Properties };
ChangedKeyGroup changedKeyGroup(const char* key);

// The store's collection named by the manager's identifier, made empty when
// missing.
twx::TwixieCollection* sessionCollection(twx::TwxStore& store, const libacro::AVDocManager& manager);

// Notification 39: when the flag the client data points to is set, geo's
// markup filter is applied again (selector 40), the annotation is filled
// (fillNewMarkup) and the flag is cleared.
void onAnnotCreated(const host::Notification& notification, void* clientData);

// Makes a markup of the annotation in sessionCollection of the front store,
// with the map frame under the first corner of "Rect" on the front geo page,
// the author from the host's identity and the name given (none when empty),
// and links it through "PXRW:Info"/"TWX" (the entry made direct, replacing
// a value that is no dictionary). True when a markup was made; false, with
// nothing changed, when there is no store or the annotation cannot be read
// ("ExData", a geometry that does not convert).
bool fillNewMarkup(host::PDAnnot annotation, const std::string& name = std::string());

// Notification 41. An annotation with "ExData" loses its markup (from the
// front store) and its "PXRW:Info" entry, whatever key changed. Otherwise a
// linked annotation of a key of either group updates its markup in the
// front store; a change of geometry, description ("Contents"), snippet
// ("Subj"), user ("T", never emptied) or modification time ("M", a new
// revision) notifies every observer of geo's document manager with a
// libacro::AnnotEventArgs for the annotation's page ("P"). Tags follow
// "Category" split at ',' (pieces kept as they are) without an event.
void onAnnotChanged(const host::Notification& notification, void* clientData);

} // namespace vantorel::pinlore
