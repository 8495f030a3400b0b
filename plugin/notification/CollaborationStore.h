#pragma once
// The user's collaboration store file ("VantorelCollaboration.twx" in the
// product family's application-data folder) and the document manager's
// markup store that mirrors it.
//
// A file that exists but cannot be read is never overwritten: the failed
// read is logged and the file is remembered as unreadable, and
// writeCollaborationStore refuses until a later reconcile reads the file
// again (or finds it gone). Otherwise a save would write the near-empty
// store over every earlier collaboration markup of the user.
//
// Thread: the host's user-interface thread only; the unreadable mark is
// process-wide and unlocked. Nothing here throws.

#include "toolkit/String.h"

#include <vector>

namespace vantorel::twx {
class TwxStore;
}

namespace plotwise::notification {

// The product family's application-data folder of the current user, with a
// trailing '/'; asked anew on each call (empty when unknown).
vantorel::toolkit::String familyAppDataFolder();
// The collaboration store file inside it.
vantorel::toolkit::String collaborationStorePath();

// When the file exists: replaces the document manager's store by a new
// empty one and reads the file into it as TWX XML. A failed read is logged
// at level error and marks the file unreadable; a good read clears the
// mark. A missing file changes nothing, reports nothing and clears the mark.
void reconcileWithCollaborationStore();

// Gives the forms of the document store the ids of equal forms of the
// document manager's store (forms renamed apart earlier).
void mapDocumentForms(vantorel::twx::TwxStore& documentStore);

// Whether the last reconcile found the file unreadable.
bool collaborationStoreUnreadable();
// Marks the file unreadable (a read that failed outside reconcile), so
// that writeCollaborationStore refuses until a reconcile reads it again.
void markCollaborationStoreUnreadable();

// Writes the document manager's store to the collaboration store file with
// the default exporter options. Refuses (false, logged as a warning, the
// file untouched) while the file is marked unreadable; false too when the
// exporter fails (logged).
bool writeCollaborationStore();

// The list kept under "SCHEMA_MAPPINGS" for each cached document.
using FormMappingList = std::vector<vantorel::toolkit::String>;

} // namespace plotwise::notification
