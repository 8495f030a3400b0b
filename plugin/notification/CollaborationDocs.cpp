/*
 * Ties package PDFs to the folders they were unpacked into, through a registry keyed by document
 * view. Opening derives the folder from the document's path, reads its manifest, registers the
 * view and imports the markups. Saving finds the view's entry again and compares the saved path
 * with the PDF named in the manifest, which decides between exporting the archive and giving up
 * the entry.
 */
#include "plugin/notification/CollaborationDocs.h"

#include "guikit/MessageBoxes.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/RoPdf.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/CollaborationStore.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"

#include <wx/intl.h>

#include <exception>

namespace plotwise::notification {

using vantorel::libacro::AVDocManager;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;
using vantorel::toolkit::StringVec;
namespace twx = vantorel::twx;

namespace {

using vantorel::guikit::translatedText;

// The path's components, trailing empty ones dropped.
StringVec componentsOf(const String& path) {
    // Were an empty last part kept, isPackageDocument would count one component too many in the
    // base folder and take the wrong one for the package folder.
    StringVec parts = vantorel::toolkit::splitPath(path);
    while (parts.count() > 0 && parts[parts.count() - 1].isEmpty())
        parts.truncate(parts.count() - 1);
    return parts;
}

// The first components of path equal all of folder's, ASCII case ignored.
bool startsWithFolder(const StringVec& path, const StringVec& folder) {
    if (path.count() < folder.count())
        return false;
    // Whole components are compared, so "/a/bc" is not inside "/a/b" although its text begins with
    // it. A path equal to the folder does count as inside.
    for (unsigned i = 0; i < folder.count(); ++i) {
        if (path[i].toLower() != folder[i].toLower())
            return false;
    }
    return true;
}

String normalisedLower(const String& path) {
    return Path(path).text().toLower();
}

// The file path lies inside the folder of the entry's manifest.
bool liesInPackageFolder(const String& path, const CollaborationDocEntry& entry) {
    const String folder = Path(entry.manifest.path).directory();
    // An empty folder has no components and would match every path, hence the test before the
    // comparison.
    return !folder.isEmpty() && startsWithFolder(componentsOf(path), componentsOf(folder));
}

} // namespace

CollaborationDocRegistry& documentRegistry() {
    static CollaborationDocRegistry registry;
    return registry;
}

CollaborationDocEntry* findDocumentEntry(CollaborationDocRegistry& registry, host::AVDoc view) {
    // Unlike operator[], find adds no entry for an unknown view. The pointer handed out stays
    // valid until that entry is erased, since std::map does not move its elements.
    const auto entry = registry.find(view);
    return entry == registry.end() ? nullptr : &entry->second;
}

bool isCommentingAllowed(host::PDDoc doc) {
    return host::pdDocPermRequest(doc, host::PermObject::Annot, host::PermOperation::Create);
}

String documentPathOf(host::PDDoc doc) {
    AVDocManager& manager = AVDocManager::instance();
    if (manager.isCached(doc)) {
        if (vantorel::acrokit::PdflGeoDoc* geoDoc = manager.geoDocFor(doc))
            return geoDoc->path();
    }
    return vantorel::pdflkit::documentPath(doc);
}

bool isPackageDocument(const String& path, twx::PackageManifest& manifest) {
    const StringVec base = componentsOf(familyAppDataFolder());
    const StringVec parts = componentsOf(path);
    const unsigned n = base.count();
    // With a base of n = 4 components, parts[4] names the package folder, so a path needs at least
    // 5. The count is tested before parts[n] is read below, and an empty base is refused because
    // it would match every path.
    if (n == 0 || parts.count() <= n || !startsWithFolder(parts, base))
        return false;
    StringVec folder;
    for (unsigned i = 0; i <= n; ++i)
        folder.add(parts[i]);
    const String manifestPath = vantorel::toolkit::resolvePath(twx::manifestFileName(), joinPath(folder));
    twx::readPackageManifest(manifest, manifestPath);
    // Another PDF in the same folder fails here, because the manifest names a different file.
    // manifest has been handed to the reader by then, so its contents count only when the result
    // is true.
    return manifest.valid && normalisedLower(manifest.pdf) == normalisedLower(path);
}

bool removePackageFolder(const CollaborationDocEntry& entry) {
    const String folder = Path(entry.manifest.path).directory();
    // Keeps an empty name from reaching the recursive deletion.
    if (folder.isEmpty())
        return false;
    return vantorel::toolkit::removeDirectoryTree(folder, true) == 0;
}

// Checks from the outside in: the view, its page, the permission, then the map frames. The first
// failure sets the text, and on success text is left untouched.
bool checkMarkupPrerequisites(host::AVDoc view, wxString& text) {
    if (!view) {
        text = translatedText("There is no open document.");
        return false;
    }
    const host::AVPageView pageView = host::avDocGetPageView(view);
    if (!pageView || !host::avPageViewGetPage(pageView)) {
        text = translatedText("The application could not obtain the current page from the document.");
        return false;
    }
    if (!isCommentingAllowed(host::avDocGetPDDoc(view))) {
        text = translatedText("The document is not enabled for commenting in Adobe Reader.");
        return false;
    }
    // The front document's current page.
    const vantorel::geokit::GeoPage* page = vantorel::libacro::activeGeoPage(AVDocManager::instance());
    if (!page || page->mapframeCount() == 0) {
        text = translatedText("The current page is not GeoRegistered.");
        return false;
    }
    return true;
}

void onCollaborationDocOpened(CollaborationDocRegistry& registry, host::AVDoc view) {
    if (!view)
        return;
    const host::PDDoc doc = host::avDocGetPDDoc(view);
    if (!doc)
        return;
    twx::PackageManifest manifest;
    if (!isPackageDocument(documentPathOf(doc), manifest))
        return;
    // Registered before the prerequisites are checked, so a document whose markups are refused
    // still has its folder removed on closing. For a view already present this replaces the
    // manifest and keeps wgs84.
    registry[view].manifest = manifest;
    wxString refusal;
    if (checkMarkupPrerequisites(view, refusal)) {
        const auto& import = vantorel::plugin::ShellServices::instance().importAnnotations;
        if (import)
            import(manifest.twx);
    } else if (!refusal.empty()) {
        vantorel::guikit::messageBox(refusal);
    }
}

void onCollaborationDocSaved(CollaborationDocRegistry& registry, host::PDDoc doc) {
    if (!doc)
        return;
    // The save is reported for a PD document while the registry is keyed by view, so the view has
    // to be looked up first.
    const host::AVDoc view = host::avAppDocForPDDoc(doc);
    if (!view)
        return;
    const auto found = registry.find(view);
    if (found == registry.end())
        return;
    CollaborationDocEntry& entry = found->second;
    const String path = documentPathOf(doc);
    if (normalisedLower(path) != normalisedLower(entry.manifest.pdf)) {
        // Saved under another name: the package is left behind, but a file
        // just saved into its folder must survive.
        if (!liesInPackageFolder(path, entry))
            removePackageFolder(entry);
        // Erased last, because entry refers into the registry and its manifest is still read just
        // above.
        registry.erase(found);
        return;
    }
    vantorel::plugin::ShellServices& services = vantorel::plugin::ShellServices::instance();
    if (twx::isFolderWritable(entry.manifest)) {
        const host::AVPageView pageView = host::avDocGetPageView(view);
        // Without a page view the exporter gets a default-constructed page; the export is not
        // skipped.
        const host::PDPage page = pageView ? host::avPageViewGetPage(pageView) : host::PDPage();
        if (services.exportAnnotations)
            services.exportAnnotations(page, entry.manifest.archive);
        return;
    }
    // The name is unchanged but the folder is not writable. The entry stays registered, so a later
    // save under another name still finds it and takes the branch above.
    vantorel::guikit::messageBoxUtf8(
        vantorel::guikit::translatedUtf8("Vantorel Toolbar does not have Write permissions to the folder that "
                                         "contains your file. You must save your file in another folder."));
    if (services.saveAsCollaborationFile)
        services.saveAsCollaborationFile();
}

} // namespace plotwise::notification
