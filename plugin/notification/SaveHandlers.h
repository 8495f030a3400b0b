#pragma once
// The host's save notifications. A cached document leaves the cache before
// it is saved and returns to it afterwards, so that every per-document
// state is rebuilt from the saved file.
//
// - pddocWillSaveProc: for a cached document: its markups are merged into
//   the user's collaboration store, which is written (through
//   writeCollaborationStore, so never over an unreadable file) only when a
//   markup was added or updated; every GeoPackage source of the document's
//   feature record is closed and its working file embedded again in place
//   of its attachment ("An error occurred during updating of the
//   datasource." logged for one that cannot be, the others still go); the
//   identifier bookkeeping the HYX reader
//   added is taken out again (stripAddedHyxInfo); the document leaves the
//   cache; DocWillSave is raised on the hub.
// - pddocDidSaveProc: after a successful save of the front document (or of
//   a document while none is in front) the document is cached again, its
//   feature data is read anew from the saved file and the document-level
//   3-D script and marker models come back as at opening, the needs-save
//   flag as it was; a failed save shows "Error during save." followed by
//   the file and the host's reason ("<file>: <error text>"), or, when the
//   disk or quota was full, "The disk is full: <file> could not be saved.".
//   DocDidSave is raised in both cases, and a successful save updates a
//   collaboration package document.
//
// Failure: nothing thrown leaves a procedure; it is logged at level error.
// Thread: the host's user-interface thread.

#include "host/Notify.h"

namespace vantorel::acrokit {
class PdflGeoDoc;
}

namespace plotwise::notification {

void pddocWillSaveProc(const host::Notification& notification, void* clientData);
void pddocDidSaveProc(const host::Notification& notification, void* clientData);

// For every HYX map frame of the document whose dictionary carried no
// identifier when read: its "UUID" leaves the dictionary's "PXRW:Info", and
// the record itself only when the reader created it. Values the record
// held before ("PDU", "TypeData") stay.
void stripAddedHyxInfo(vantorel::acrokit::PdflGeoDoc& document);

} // namespace plotwise::notification
