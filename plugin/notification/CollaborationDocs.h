#pragma once
// Collaboration package documents: PDFs opened from a working folder into
// which a package (.twz) was unpacked below the product family's
// application-data folder, next to the package's manifest. Such a document
// is registered when it opens (its markups are imported), its package
// archive is written again when it is saved under the same name, and its
// working folder is deleted when it is closed or saved elsewhere, except
// that a Save As into the working folder itself keeps the folder (the new
// file lives there) and only forgets the entry.
//
// Ownership: the registry owns its entries; one process-wide registry, made
// on first use and freed at exit without touching any folder.
// Thread: the host's user-interface thread only; nothing is locked.
// Failures: an unreadable or invalid manifest makes an ordinary document;
// a failed folder deletion is not reported.

#include "host/AVTypes.h"
#include "host/PDDoc.h"
#include "toolkit/String.h"
#include "twx/PackageManifest.h"

#include <wx/string.h>

#include <map>

namespace plotwise::notification {

struct CollaborationDocEntry {
    // The manifest read from the package folder; its path is the
    // "manifest.kvx" file that was read.
    vantorel::twx::PackageManifest manifest;
    // Whether the last import into the document read its coordinates in
    // WGS 84; an export of the document then writes WGS 84 too.
    bool wgs84 = false;
};

// Keyed by the document view (ordered by its handle value).
using CollaborationDocRegistry = std::map<host::AVDoc, CollaborationDocEntry>;

CollaborationDocRegistry& documentRegistry();
// The view's entry; null when it has none.
CollaborationDocEntry* findDocumentEntry(CollaborationDocRegistry& registry, host::AVDoc view);

// After a document opened (cached, DocOpenEvent raised): registers a package
// document and imports the package's markups when markups can be placed,
// otherwise shows the refusal. Other documents leave the registry alone.
void onCollaborationDocOpened(CollaborationDocRegistry& registry, host::AVDoc view);
// After a successful save: the same name writes the package archive again
// (or, without write access, tells the user and offers saving as a
// collaboration file); another name forgets the entry and deletes the
// working folder unless the new file lies inside it.
void onCollaborationDocSaved(CollaborationDocRegistry& registry, host::PDDoc doc);

// True when path lies below a first-level folder of the family
// application-data folder whose valid manifest names exactly that PDF
// (ASCII letter case ignored in both); manifest then holds what was read.
bool isPackageDocument(const vantorel::toolkit::String& path, vantorel::twx::PackageManifest& manifest);
// The cached geo document's path, else the PD document's file path.
vantorel::toolkit::String documentPathOf(host::PDDoc doc);
// Deletes the folder of the entry's manifest with everything in it; true
// when that succeeded.
bool removePackageFolder(const CollaborationDocEntry& entry);
// True when markups can be placed in the view's document; otherwise false
// with the translated refusal in text.
bool checkMarkupPrerequisites(host::AVDoc view, wxString& text);
// The document's security settings let the user create annotations.
bool isCommentingAllowed(host::PDDoc doc);

} // namespace plotwise::notification
