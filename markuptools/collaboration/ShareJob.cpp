/*
 * Builds one package from the active page and passes it to a sending thread. exportAndSend takes
 * the steps in order: check the page, settle the map frame, make the path, fill a store and export
 * it; a step that fails ends the share before start() is reached. makePackagePath must run before
 * writePackage, since its path is both the export's target and what the sender is told to send,
 * and its folder takes the comment file. The busy window is owned here but let go by the sender's
 * callback.
 */
#include "markuptools/collaboration/ShareJob.h"

#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "guikit/MessageBoxes.h"
#include "libacro/AVDocManager.h"
#include "libacro/BusyWindow.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/editor/FormsLibrary.h"
#include "markuptools/exchange/ExportAnnotations.h"
#include "markuptools/filter/PinloreFilter.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/RegisterConverters.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/UserPreferences.h"
#include "plugin/menus/ParentWindow.h"
#include "plugin/notification/PluginNotifications.h"
#include "toolkit/Exception.h"
#include "toolkit/Translate.h"
#include "toolkit/files/DirectoryListing.h"
#include "toolkit/files/Path.h"
#include "toolkit/files/TempDir.h"
#include "toolkit/logging/Logger.h"
#include "twx/TwxConversion.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "viewtools/MapframeSelect.h"
#include "webkit/MailClient.h"

#include <wx/app.h>

#include <cstdio>
#include <memory>

namespace vantorel::markuptools {

using orvanta::PinloreFiltering::PinloreFilter;
using orvanta::PinloreFiltering::PinloreFilterFactory;
using toolkit::String;

namespace {

constexpr int32_t kShareUtf8Codec = 4;

String shareTranslated(const char* text) { return String(toolkit::translate(text)); }

toolkit::Logger* shareLog() { return toolkit::Logger::get("vantorel::markuptools::ShareJob"); }

void shareBox(const String& caption, const String& text, platform::BoxIcon icon, void* parent = nullptr) {
    platform::MessageBoxRequest request;
    request.caption = caption.toStdString();
    request.text = text.toStdString();
    request.icon = icon;
    request.parent = parent;
    libacro::runModalMessageBox(request);
}

void shareExportError(const String& text) {
    shareBox(shareTranslated("Export Annotations"), text, platform::BoxIcon::Error);
}

// The file's bytes as a resource of the store, under the given name.
void addFileResource(twx::TwxStore& store, const String& name, const String& path) {
    auto resource = std::make_unique<twx::TwxResource>(name, path, String("text/text"));
    // The store takes ownership only when it accepts the resource. Releasing only then avoids a
    // double delete on success and a leak on refusal.
    if (store.addResource(resource.get()))
        resource.release();
}

// The comment as a file of the package (when it could be written) and as
// the store's description.
void addComment(twx::TwxStore& store, const String& folder, const String& comment) {
    toolkit::TempFile file(folder, String());
    if (!file.path().isEmpty()) {
        // Stays 0 when the file cannot be opened, so that the test below adds no resource for a
        // missing or empty file.
        size_t written = 0;
        if (FILE* out = std::fopen(file.path().c_str(), "w")) {
            // One byte less than byteLength(), which leaves out the terminating zero: for "Hi" the
            // two letters are written.
            written = std::fwrite(comment.c_str(), 1, comment.byteLength() - 1, out);
            // Output is buffered, so a full disk may show only at the close; a failed close
            // therefore counts as nothing written.
            if (std::fclose(out) != 0)
                written = 0;
        }
        if (written > 0)
            addFileResource(store, toolkit::Path(file.path()).fileName(), file.path());
    }
    store.setDescription(comment);
}

// Runs the export, showing what went wrong; true when it reported success.
bool runShareExport(twx::TwxConversion& run, twx::TwxExporter::Opts& options, twx::TwxStore& store) {
    // Exceptions end here as a box and a false result, so that exportAndSend can take its normal
    // failure path and remove the busy window.
    try {
        if (run.runExport(store))
            return true;
        // The message in the options is preferred; the conversion's own is used only when that one
        // is empty.
        shareExportError(options.message.isEmpty() ? run.message() : options.message);
    } catch (const common::Exception& e) {
        shareExportError(String(e.what()));
    } catch (...) {
        shareExportError(shareTranslated("ERROR: Unknown exception. Unable to export file."));
    }
    return false;
}

} // namespace

int chooseShareMapframe(bool kmlWanted) {
    int chosen = -1;
    {
        // The inner block destroys the selector first and then its parent, both before any message
        // box opens. The index is copied out because the panel goes with the dialog.
        std::unique_ptr<wxWindow> parent(libacro::createAcrobatParentWindow());
        viewtools::MapframeSelectDialog selector(parent.get(), wxDefaultPosition, wxDefaultSize);
        if (libacro::runModalDialog(&selector) != wxID_OK)
            return -1;
        chosen = selector.panel()->selectedIndex();
    }
    // The page is fetched after the dialog has closed, and the index is checked against that
    // page's count. With two frames, 0 and 1 pass; 2, or -1 for no selection, gives -1.
    const acrokit::PdflGeoPage* page = libacro::activeGeoPage(libacro::AVDocManager::instance());
    if (!page || chosen < 0 || uint32_t(chosen) >= page->mapframeCount())
        return -1;
    if (kmlWanted && !page->mapframe(uint32_t(chosen)).coordSys().hasWgs84Shift()) {
        shareBox(shareTranslated("Error"),
                 shareTranslated("The application is unable to generate a file because there is no WGS84 "
                                 "transformation from the map coordinate system."),
                 platform::BoxIcon::Information, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        return -1;
    }
    return chosen;
}

void collectSharedPageMarkups(host::PDPage page, twx::TwxStore& target, const PinloreFilter* filter, bool allTypes,
                              int index, const String& root) {
    // The export command gathers a page the same way.
    collectPageMarkups(page, target, filter, allTypes, index, root);
}

ShareJob::ShareJob(std::vector<std::unique_ptr<webkit::MailClient>> mailClients,
                   std::vector<webkit::PeerAddress> peers)
    : sender_(std::move(mailClients), std::move(peers)) {
    // The clients and peers have already moved into the sender by now, so when this throws they
    // are destroyed with it and the caller does not get them back.
    acrokit::PdflGeoDoc* document = libacro::activeGeoDoc(libacro::AVDocManager::instance());
    if (document)
        documentStore_ = static_cast<twx::TwxStore*>(document->properties().find(plotwise::notification::kStoreKey));
    // One test covers both cases, no active document and a document without the store, since the
    // pointer stays null in each.
    if (!documentStore_)
        throw common::AdHocException("Unable to get TwxStore");
}

// Defined here because the header only forward-declares BusyWindow and MailClient, and a
// unique_ptr needs the complete type to delete its object.
ShareJob::~ShareJob() = default;

void ShareJob::exportAndSend(const toolkit::StringVec& additionalForms) {
    const acrokit::PdflGeoPage* page = libacro::activeGeoPage(libacro::AVDocManager::instance());
    if (!page || page->mapframeCount() == 0) {
        shareLog()->error(String("The active page has no map frame: nothing was shared."), __func__, __LINE__);
        return;
    }
    // The default, which stays in force unless chooseMapframe replaces it below.
    mapframeIndex_ = int(page->largestMapframeIndex());
    twx::registerConverterExporters(twx::ShapefileExport::Left);
    const String root = plugin::UserPreferences::twzRootName().value();
    const bool kml = plugin::UserPreferences::includeGoogleKml().value();
    const bool allTypes = plugin::UserPreferences::allAnnotationTypes().value();
    // Asks only when there is a real choice and the preference is 0. A page with one frame, or any
    // other preference value, keeps the largest frame. A refusal returns before the busy window
    // exists, so there is nothing to clean up.
    if (page->mapframeCount() > 1 && plugin::UserPreferences::specifiedMapFrame().value() == 0 &&
        !chooseMapframe(kml))
        return;
    // Writing the package and handing it to the mail program may take a
    // while (the desktop's mail program can take many seconds to answer):
    // the person sees at once that sending is under way, until it is done.
    busy_ = std::make_unique<libacro::BusyWindow>(
        toolkit::translate("Peer-to-Peer Collaboration"),
        toolkit::translate("Sending the Pinlores to the recipients..."));
    // The order matters: writePackage relies on the folder and path that makePackagePath sets, and
    // the short circuit skips it when they could not be made.
    if (!makePackagePath(root) || !writePackage(additionalForms, root, kml, allTypes)) {
        busy_.reset();
        return;
    }
    start();
}

void ShareJob::start() {
    // Set before the thread starts, because a quick one could otherwise finish before the callback
    // is in place and leave the busy window up.
    sender_.setWhenDone([this] { busy_.reset(); });
    // With no thread started there is no end of sending to wait for, so the window is let go here.
    if (!sender_.start())
        busy_.reset();
}

bool ShareJob::chooseMapframe(bool kml) {
    const int chosen = chooseShareMapframe(kml);
    if (chosen < 0)
        return false;
    // Reached only with a valid index; on a refusal the earlier frame is left untouched.
    mapframeIndex_ = chosen;
    return true;
}

bool ShareJob::makePackagePath(const String& root) {
    // Each share gets a folder of its own; an empty result means that it could not be made.
    packageFolder_ = toolkit::makeTempFolder(String());
    if (packageFolder_.isEmpty()) {
        shareExportError(String::format(toolkit::translate("Unable to create a folder for the package in %s."),
                                        toolkit::tempDirectory().c_str()));
        return false;
    }
    // The extension follows twz_, the same flag that picks the export format in writePackage and
    // is passed to the sender, so the three must stay in step.
    packagePath_ = webkit::makePackageFileName(root, packageFolder_) + String(twz_ ? ".twz" : ".twx");
    sender_.setPackage(packagePath_, twz_);
    return true;
}

bool ShareJob::writePackage(const toolkit::StringVec& additionalForms, const String& root, bool kml,
                            bool allTypes) {
    acrokit::PdflGeoDoc* document = libacro::activeGeoDoc(libacro::AVDocManager::instance());
    const host::PDPage page = libacro::activePDPage();
    if (!document || !page)
        return false;
    twx::TwxExporter::Opts options =
        twx::TwxExporter::Opts::forTarget(String(twz_ ? "twz" : "twx"), packagePath_, toolkit::Path());
    // What the user sees now: the document filter's current settings.
    PinloreFilter filter(host::pdPageDoc(page));
    // Copies the settings of the document's controller into a local filter; a document without a
    // controller uses the filter as constructed.
    if (auto* controller = PinloreFilterFactory::instance().controllerFor(host::pdPageDoc(page)))
        filter.setSettings(controller->getSettings());

    const bool includeMap = plugin::UserPreferences::includeMapInTwz().value();
    if (kml)
        options.formats.addUnique(String("kml"));
    // Appended with a leading blank, so that options already present are kept as separate words.
    if (includeMap)
        options.options = options.options + String(" -pdf");
    // The preference picks the host's text encoding; without it the UTF-8 codec is used.
    options.encoding =
        plugin::UserPreferences::instance().hostEncoding ? plugin::hostTextEncoding() : kShareUtf8Codec;

    twx::TwxConversion run = twx::TwxConversion::forExport(options);
    if (!run.ok())
        shareBox(shareTranslated("Problem Exporting"), run.message(), platform::BoxIcon::Error);
    options.sourcePath = toolkit::Path(document->path());
    twx::TwxStore store;
    if (kml)
        options.targetSrs = String("EPSG:4326");
    // The document's own file goes in under its bare file name, without its folder.
    if (includeMap)
        addFileResource(store, toolkit::Path(document->path()).fileName(), document->path());
    if (!comment_.isEmpty())
        addComment(store, packageFolder_, comment_);
    // A failed copy is reported but does not stop the share: the package is still written and
    // sent.
    if (additionalForms.count() > 0 && !twx::copyFormsFromLocalStore(additionalForms, store))
        guikit::messageBoxUtf8(formsNotCopiedText(additionalForms).toStdString());
    // Resources, description, forms and markups must all be in the store by the end of this call,
    // because the export below writes what the store holds then.
    collectSharedPageMarkups(page, store, &filter, allTypes, mapframeIndex_, root);

    if (runShareExport(run, options, store))
        return true;
    // The user has already seen the reason in a box from runShareExport; the log adds which
    // package it was.
    shareLog()->error(String::format("The package %s was not written: nothing was sent.", packagePath_.c_str()),
                      __func__, __LINE__);
    return false;
}

} // namespace vantorel::markuptools
