#pragma once
// The user's forms library: the collaboration store file (a TWX XML store
// in the product family's application-data folder) together with the
// registered-forms list FormsList under HKEY_CURRENT_USER "Software\PLOTWISE"
// (ids joined by ",", read through UserPreferences::readFormsList). The
// markup commands list, copy and merge forms through these functions, and
// the question that settles a form-id conflict with the user lives here.
//
// Form lists never hold the built-in record types "twx/twixie/1.2" and
// "twx/author/1.0".
//
// Failures: every function answers true on success; texts for the user go
// to the error out-parameter (the path of a missing file, the conversion
// run's message, "the document store does not exist" translated). Nothing
// throws.
//
// Threads: the host's user-interface thread only (the converter registries
// and the document manager are unlocked). No state of their own: temporary
// stores live for one call.

#include "toolkit/String.h"
#include "toolkit/StringVec.h"

namespace vantorel::twx {

class TwxSchema;
class TwxStore;

// Reads a store file of any importable format into store. Forms in the file
// load as schemas (option "-formsAsData") unless its extension is "gpx" or
// begins with "km". A missing file gives "File '<path>' does not exist.".
bool loadStoreFile(const toolkit::String& path, TwxStore& store, toolkit::String& error);

// Appends, once each, the form ids used by the markups of the front
// document's markup store, in store order.
bool collectDocumentFormNames(toolkit::String& error, toolkit::StringVec& forms);

// Appends the ids of the forms a store file adds to a new store, then sorts
// the whole list byte-wise. On failure the list is unchanged.
bool collectStoreFormNames(const toolkit::String& path, toolkit::String& error, toolkit::StringVec& forms);

// Fills the list with the library's forms (collectStoreFormNames on the
// collaboration store file), then keeps only the ids FormsList holds.
bool addLocalFormsToList(toolkit::StringVec& forms, toolkit::String& error);

// Copies the listed forms from source to target, each conflict decided by
// resolveFormNameConflict. True when every listed id was in source (ids
// missing there are skipped; an empty list is true).
bool copyNamedForms(const toolkit::StringVec& forms, const TwxStore& source, TwxStore& target);

// copyNamedForms from the library file into target; false for an empty
// list, a library that cannot be read or a listed form it lacks.
bool copyFormsFromLocalStore(const toolkit::StringVec& forms, TwxStore& target);

// Merges the listed forms of an imported store into the library file and
// appends the ids FormsList lacks to it. Forms of the imported store that
// the library holds under a superseded id (same id before the first "~",
// same base, fields and groups) take that id first. Nothing is written
// when the list is empty, when a listed form is missing from the imported
// store, or when the library file exists but cannot be read (the file would
// otherwise be replaced by the few forms of this import).
bool importFormsIntoLocalStore(const toolkit::StringVec& forms, TwxStore& imported, toolkit::String& error);

// The question behind resolveFormNameConflict: true (the incoming form
// replaces the local one) when the front document's "SCHEMA_MAPPINGS" list
// holds the form's id, else when the user answers OK in the "Form Name
// Conflict" box, which then adds the id to that list. Installed at start-up
// with setFormNameConflictResolver.
bool askFormNameConflict(const TwxSchema& incoming);

} // namespace vantorel::twx
