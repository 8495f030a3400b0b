/*
 * Writes the markups of one page to a KML, shapefile or collaboration package target. runExport
 * settles the target, format and options, lets the user adjust them in the selection dialog, has
 * collectPageMarkups copy the markups into a fresh store and hands that store to the conversion.
 * The two options procedures leave their results in the user preferences and in forms_, so
 * runExport reads those after the dialog has closed. Markups that could not be taken are noted
 * with a reason and reported once the file is written.
 */
#include "markuptools/exchange/ExportAnnotations.h"

#include "guikit/HostWindowGuards.h"
#include "guikit/MessageBoxes.h"
#include "host/AVDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/editor/FormsLibrary.h"
#include "markuptools/exchange/FileChooser.h"
#include "markuptools/exchange/SelectAnnotationsDlg.h"
#include "markuptools/filter/PinloreFilter.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "pdfgeo/RegisterConverters.h"
#include "plugin/UserPreferences.h"
#include "plugin/notification/CollaborationDocs.h"
#include "plugin/notification/PluginNotifications.h"
#include "toolkit/Exception.h"
#include "toolkit/Translate.h"
#include "toolkit/logging/Logger.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxConversion.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "viewtools/PreferredMapframe.h"

#include <wx/frame.h>
#include <wx/toplevel.h>

#include <memory>

namespace vantorel::markuptools {

using orvanta::PinloreFiltering::PinloreFilter;
using toolkit::String;

// The position is the format number. It must agree with kExportKml, kExportShapefiles and
// kExportPackage, and it is stored as the last export in the preferences, so a new order would
// change what a saved number means. The key serves as file extension, chooser filter and exporter
// key.
const ExportFormat kExportFormats[kExportFormatCount] = {
    {"kml", "KML File"}, {"shm", "Shape Files"}, {"twz", "Vantorel Collaboration File"}};

namespace {

constexpr int kExportKml = 0;
constexpr int kExportShapefiles = 1;
constexpr int kExportPackage = 2;
// TWX_EXP_OPTS bits.
constexpr int32_t kExportKmlCopyBit = 1;
constexpr int32_t kExportMapPdfBit = 2;
// Not one of the option bits: this is the value options.encoding gets when the preferences do not
// ask for the host's encoding.
constexpr int32_t kExportUtf8Codec = 4;

plugin::UserPreferences& exportPreferences() { return plugin::UserPreferences::instance(); }

String exportTranslated(const char* text) { return String(toolkit::translate(text)); }
std::string translatedText(const char* text) { return toolkit::translate(text); }

void exportErrorBox(const String& caption, const String& text) {
    platform::MessageBoxRequest request;
    request.caption = caption.toStdString();
    request.text = text.toStdString();
    request.icon = platform::BoxIcon::Error;
    libacro::runModalMessageBox(request);
}

acrokit::PdflGeoDoc* frontGeoDoc() {
    return libacro::cachedGeoDocOfView(libacro::AVDocManager::instance(), host::avAppGetActiveDoc());
}

acrokit::PdflGeoPage* geoPageOf(host::PDPage page) {
    auto* document = libacro::AVDocManager::instance().geoDocFor(host::pdPageDoc(page));
    // A negative number is ruled out before the cast to unsigned, and the page count bounds it
    // above.
    const int number = page ? host::pdPageNumber(page) : -1;
    if (!document || number < 0 || uint32_t(number) >= document->pageCount())
        return nullptr;
    // A page of another kind becomes null here, so callers have one pointer to test for "no
    // geographic page".
    return dynamic_cast<acrokit::PdflGeoPage*>(document->page(uint32_t(number)));
}

int32_t preferredMapframeIndex(host::PDPage page) {
    // The call fills both values, but just the index is needed here. It stays 0 when the page has
    // no PdflGeoPage.
    int32_t rule = 0;
    int32_t index = 0;
    if (acrokit::PdflGeoPage* geoPage = geoPageOf(page))
        viewtools::choosePreferredMapframe(rule, index, *geoPage);
    return index;
}

const geokit::Mapframe* mapframeAt(const geokit::GeoPage& page, int index) {
    // An index out of range gives null, not an error. This also covers a page without map frames,
    // where the preferred index 0 meets a count of 0.
    if (index < 0 || uint32_t(index) >= page.mapframeCount())
        return nullptr;
    return &page.mapframe(uint32_t(index));
}

// The map frame named under "MF" in the annotation's info record, else
// the chosen one.
const geokit::Mapframe* annotMapframe(const geokit::GeoPage& page, host::CosObj info,
                                      const geokit::Mapframe* chosen) {
    const String text = pdflkit::cosValueToString(host::cosDictGet(info, "MF"));
    const toolkit::Uuid id(text, true);
    // The chosen frame stands in for a missing text and for the null id, and below also for an id
    // that no frame of this page has.
    if (text.isEmpty() || id == toolkit::Uuid::null())
        return chosen;
    const geokit::Mapframe* named = page.mapframeById(id);
    return named ? named : chosen;
}

// Whether the annotation is gathered, before the filter is asked.
bool exportsAnnotation(host::CosObj annot, bool all) {
    // Tested before "all", so that popups stay out even when all annotations are exported.
    if (pdflkit::cosValueToString(host::cosDictGet(annot, "Subtype")) == "Popup")
        return false;
    if (all)
        return true;
    if (!pdflkit::hasInfoDict(annot))
        return false;
    // A record alone is not enough: it must hold "TWX", the id that ties the annotation to a
    // markup.
    const host::CosObj info = pdflkit::getInfoDict(host::cosDocOf(annot), annot, false);
    return pdflkit::isCosDict(info) && host::cosDictKnown(info, "TWX");
}

// The annotation's markup as leftOut (when given) names it to the user.
void noteLeftOut(std::vector<LeftOutMarkup>* leftOut, host::CosObj annot, twx::TwxStore& store, bool hidden) {
    if (!leftOut)
        return;
    LeftOutMarkup entry;
    entry.hiddenByFilter = hidden;
    if (pdflkit::hasInfoDict(annot)) {
        const host::CosObj info = pdflkit::getInfoDict(host::cosDocOf(annot), annot, false);
        if (pdflkit::isCosDict(info))
            entry.id = pdflkit::cosValueToString(host::cosDictGet(info, "TWX")).toStdString();
    }
    // The name comes from the store, not from the annotation. Without an id, a stored markup or a
    // name, the label falls back to the subtype, such as "unnamed Square".
    const twx::Twixie* markup =
        entry.id.empty() ? nullptr : store.provider().findTwixie(twx::TwxUuid::fromText(String(entry.id)));
    if (markup && !markup->getName().isEmpty())
        entry.label = markup->getName().toStdString();
    else
        entry.label = translatedText("unnamed") + " " +
                      pdflkit::cosValueToString(host::cosDictGet(annot, "Subtype")).toStdString();
    leftOut->push_back(std::move(entry));
}

// The labels of the left-out markups of one reason, joined; at most ten,
// then how many more.
std::string leftOutLabels(const std::vector<LeftOutMarkup>& leftOut, bool hidden) {
    constexpr size_t kNamedAtMost = 10;
    std::string labels;
    size_t named = 0;
    size_t more = 0;
    for (const LeftOutMarkup& entry : leftOut) {
        if (entry.hiddenByFilter != hidden)
            continue;
        // Entries past the tenth are just counted: 13 markups of one reason give ten labels
        // followed by "and 3 more".
        if (named == kNamedAtMost) {
            ++more;
            continue;
        }
        // The counter is read before it is raised, so the first label gets no comma.
        labels += (named++ ? ", " : "") + entry.label;
    }
    if (more > 0)
        labels += " " + translatedText("and") + " " + std::to_string(more) + " " + translatedText("more");
    return labels;
}

// Tells the user which markups the written file lacks, and logs them with
// their ids.
void reportLeftOut(const std::vector<LeftOutMarkup>& leftOut, const String& target) {
    if (leftOut.empty())
        return;
    // The log gets the ids and a reason per markup, and is written before the modal box opens; the
    // box shows labels alone.
    std::string logged = "The export to " + target.toStdString() + " left out " + std::to_string(leftOut.size()) +
                         " Pinlore(s):";
    for (const LeftOutMarkup& entry : leftOut)
        logged += " \"" + entry.label + "\" (" + (entry.id.empty() ? "no id" : entry.id) + ", " +
                  (entry.hiddenByFilter ? "hidden by the filter" : "not readable") + ");";
    toolkit::Logger::root()->warning(String(logged), String("ExportAnnotations::runExport"), __LINE__);

    platform::MessageBoxRequest request;
    request.caption = translatedText("Export Annotations");
    request.text = leftOutText(leftOut);
    request.icon = platform::BoxIcon::Information;
    libacro::runModalMessageBox(request);
}

// Says that nothing was written because the user chose no annotation type.
void reportNoTypeChosen() {
    platform::MessageBoxRequest request;
    request.caption = translatedText("Export Annotations");
    request.text = translatedText("Nothing was exported: no annotation type was chosen. Tick \"Pinlores\" or "
                                  "\"All Annotations\" in \"Select Annotation Types\".");
    request.icon = platform::BoxIcon::Information;
    libacro::runModalMessageBox(request);
}

// The map PDF as a resource of the store, named by its file name alone: the
// package entry and the TWX document's link then carry no folder of the
// sender's, and the readers (which refuse absolute names) take it.
void addMapPdf(twx::TwxStore& store, const String& pdfPath) {
    auto resource = std::make_unique<twx::MemFileTwxResource>(pdfPath);
    resource->setName(toolkit::Path(pdfPath).fileName());
    resource->setContentType(String("text/text"));
    // On success the store owns the resource and the pointer lets it go; on refusal the pointer
    // still owns it and deletes it.
    if (store.addResource(resource.get()))
        resource.release();
}

// The options procedures get the native handle of the selection dialog
// (its widget): their dialogs take that wx window as parent, which the
// modal run keeps disabled. Null for a handle of no wx toplevel.
wxWindow* toplevelOfHandle(void* handle) {
    if (!handle)
        return nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (window->GetHandle() == handle)
            return window;
    return nullptr;
}

// The chosen forms, each once, in the order of their indices.
toolkit::StringVec chosenFormNames(const PackageFormLists& lists) {
    toolkit::StringVec names;
    for (int index : lists.chosen) {
        // The indices refer to lists.names, so both must come from the same filling of the lists;
        // an index outside it is passed over.
        if (index < 0 || size_t(index) >= lists.names.size())
            continue;
        const String name(lists.names[size_t(index)].utf8_string());
        names.addUnique(name);
    }
    return names;
}

// The guarded write: forms first, then the conversion run. Whether the
// file was written.
bool writeExport(twx::TwxConversion& run, twx::TwxExporter::Opts& options, twx::TwxStore& store,
                 const PackageFormLists& forms) {
    const String caption = exportTranslated("Export Annotations");
    try {
        // The forms must be in the store before the conversion runs, since it writes from that
        // store. If copying fails, the user is told and the export goes on.
        const toolkit::StringVec names = chosenFormNames(forms);
        if (names.count() > 0 && !twx::copyFormsFromLocalStore(names, store))
            guikit::messageBoxUtf8(formsNotCopiedText(names).toStdString());
        if (run.runExport(store))
            return true;
        // The message left in the options is preferred; the conversion's own message fills in when
        // that is empty.
        exportErrorBox(caption, options.message.isEmpty() ? run.message() : options.message);
    } catch (const common::Exception& e) {
        // Exceptions end here as an error box and a false result, so the caller does not report
        // left-out markups for a file that was not written.
        exportErrorBox(caption, String(e.what()));
    } catch (...) {
        exportErrorBox(caption, exportTranslated("ERROR: Unknown exception. Unable to export file."));
    }
    return false;
}

} // namespace

String formsNotCopiedText(const toolkit::StringVec& names) {
    std::string text = toolkit::translate("The forms could not be copied from the forms library:");
    // Names every form that was requested, separated by commas: two forms A and B end the text
    // with "library: A, B".
    for (uint32_t i = 0; i < names.count(); ++i)
        text += (i ? ", " : " ") + names[i].toStdString();
    return String(text);
}

std::string leftOutText(const std::vector<LeftOutMarkup>& leftOut) {
    if (leftOut.empty())
        return std::string();
    // The count covers both reasons together: two hidden markups and one unreadable one give "3
    // Pinlores on this page were not exported.", followed by one line per reason.
    std::string text = leftOut.size() == 1
                           ? translatedText("1 Pinlore on this page was not exported.")
                           : std::to_string(leftOut.size()) + " " +
                                 translatedText("Pinlores on this page were not exported.");
    // An empty label list means that no markup was left out for this reason, and its line is
    // dropped.
    const std::string hidden = leftOutLabels(leftOut, true);
    if (!hidden.empty())
        text += "\n" + translatedText("Hidden by the Pinlores View Filter:") + " " + hidden + ". " +
                translatedText("To export them, show them with the Pinlores View Filter, or choose \"Modify "
                               "Filter\" in \"Select Annotation Types\".");
    const std::string unreadable = leftOutLabels(leftOut, false);
    if (!unreadable.empty())
        text += "\n" +
                translatedText("Not readable from the page (a 3-D Pinlore, or a shape that does not convert):") +
                " " + unreadable + ".";
    return text;
}

int exportFormatOfTarget(const String& target) {
    const std::string text = target.toStdString();
    const size_t dot = text.find_last_of('.');
    const size_t slash = text.find_last_of('/');
    // A dot before the last slash belongs to a folder: "maps.v2/plan" has no extension and gives
    // -1.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return -1;
    std::string extension = text.substr(dot + 1);
    // Lowers ASCII letters alone, independent of the locale, so that "Plan.KML" gives 0 like
    // "plan.kml".
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    for (int i = 0; i < kExportFormatCount; ++i)
        if (extension == kExportFormats[i].key)
            return i;
    return -1;
}

// Copies the page's markups from the document's store into a collection of the target, after
// refreshing them from their annotations. An index of -1 means the preferred map frame, an empty
// name the manager's identifier. leftOut may be null when the caller needs no report.
void collectPageMarkups(host::PDPage page, twx::TwxStore& target, const PinloreFilter* filter, bool all, int index,
                        const String& name, std::vector<LeftOutMarkup>* leftOut) {
    libacro::AVDocManager& manager = libacro::AVDocManager::instance();
    auto* document = manager.geoDocFor(host::pdPageDoc(page));
    acrokit::PdflGeoPage* geoPage = geoPageOf(page);
    // The cast is unchecked: whatever is kept under kStoreKey must be a TwxStore.
    auto* source = document ? static_cast<twx::TwxStore*>(
                                  document->properties().find(plotwise::notification::kStoreKey))
                            : nullptr;
    // Returns before the target is touched, so a page without a store or geographic page leaves it
    // without a new collection.
    if (!source || !geoPage)
        return;
    twx::TwixieCollection* collection =
        target.provider().getOrCreateCollection(name.isEmpty() ? manager.identifier().text(0) : name);
    if (!collection)
        return;
    const geokit::Mapframe* chosen = mapframeAt(*geoPage, index == -1 ? preferredMapframeIndex(page) : index);
    // The target takes the coordinate system of the chosen frame, even where single annotations
    // name another frame under "MF".
    if (chosen)
        target.setCoordSys(chosen->coordSys().toWkt());

    const host::CosDoc cos = host::pdDocCosDoc(host::pdPageDoc(page));
    for (int i = 0; i < host::pdPageAnnotCount(page); ++i) {
        const host::PDAnnot annotation = host::pdPageAnnot(page, i);
        if (!host::pdAnnotIsValid(annotation))
            continue;
        const host::CosObj annot = host::pdAnnotCosObj(annotation);
        // Comes before the filter, so that popups and annotations without a markup are skipped
        // silently and not reported as left out.
        if (!exportsAnnotation(annot, all))
            continue;
        // The filter applies even when all annotations are wanted; what it holds back is noted as
        // hidden, not as unreadable.
        if (!orvanta::PinloreFiltering::passesFilter(filter, annotation)) {
            noteLeftOut(leftOut, annot, *source, true);
            continue;
        }
        const host::CosObj info = pdflkit::getInfoDict(cos, annot, true);
        const geokit::Mapframe* mapframe = annotMapframe(*geoPage, info, chosen);
        const String idText = pdflkit::cosValueToString(host::cosDictGet(info, "TWX"));
        // A markup found here still belongs to the source store and is passed on itself, not as a
        // copy.
        twx::Twixie* markup = idText.isEmpty() ? nullptr
                                               : source->provider().findTwixie(twx::TwxUuid::fromText(idText));
        std::unique_ptr<twx::Twixie> made;
        // An annotation without an id, or with an id the store does not know, gets a new markup to
        // be filled from the page. made owns it until the end of this pass; the collection takes
        // its own copy.
        if (!markup) {
            made.reset(twx::Twixie::create(source, true));
            markup = made.get();
        }
        // The target store takes a stamp's picture, which its markup's
        // style names: the stamp travels with the markups.
        if (markup && acrokit::PdflTwxConverter::readAnnotProperties(*markup, mapframe, nullptr, &target, annotation))
            collection->addCopy(*markup, nullptr);
        else
            noteLeftOut(leftOut, annot, *source, false);
    }
}

// Runs from the dialog's options button. The choice goes into the preferences, where runExport
// reads it for the encoding of this same export; Cancel changes nothing.
void showShapefileOptions(void* nativeParent, void*) {
    ShpOptionsDlg dialog(toplevelOfHandle(nativeParent));
    if (libacro::runModalDialog(&dialog) == wxID_OK)
        exportPreferences().hostEncoding = dialog.localEncoding();
}

void showPackageOptions(void* nativeParent, void* context) {
    // The context must be the PackageFormLists that runExport gave to setOptions; any other object
    // would be misread by this cast.
    auto* lists = static_cast<PackageFormLists*>(context);
    if (!lists)
        return;
    TwxOptionsDlg dialog(toplevelOfHandle(nativeParent), *lists);
    if (libacro::runModalDialog(&dialog) == wxID_OK) {
        // Bits and checked forms are taken over together on OK, so that Cancel leaves both as they
        // were.
        exportPreferences().twxExpOpts = dialog.optionBits();
        lists->chosen = dialog.checkedForms();
    }
}

ExportAnnotations::ExportAnnotations(host::PDPage page)
    : page_(page), filter_(std::make_unique<PinloreFilter>(host::pdPageDoc(page))) {
    // The host window is disabled for the whole life of the command, not just while the dialog
    // runs; the destructor enables it again.
    window_ = guikit::wrapHostWindowDisabled(libacro::hostWindowForDoc(host::avAppGetActiveDoc()));
    // Owned by this object and given a reference to it, so the dialog must not outlive the
    // command.
    dialog_ = new SelectAnnotationsDlg(*this, libacro::createHiddenParentFrame());
    mapframe_ = preferredMapframeIndex(page_);
}

ExportAnnotations::~ExportAnnotations() {
    // The reverse of the constructor's order: the dialog goes before the host window can be used
    // again.
    delete dialog_;
    guikit::unwrapHostWindowEnabled(window_);
}

void ExportAnnotations::setTypes(bool markups, bool second, bool allAnnotations) {
    markups_ = markups;
    second_ = second;
    allAnnotations_ = allAnnotations;
}

void ExportAnnotations::getTypes(bool& markups, bool& second, bool& allAnnotations) const {
    markups = markups_;
    second = second_;
    allAnnotations = allAnnotations_;
}

bool ExportAnnotations::chooseTarget(String& target, int& format) {
    // A given target skips the chooser. An unknown extension still counts as success with format
    // -1, which runExport turns into KML.
    if (!target.isEmpty()) {
        format = exportFormatOfTarget(target);
        return true;
    }
    FileChooser chooser;
    const int32_t last = exportPreferences().kvxLastExport;
    // A stored number other than the KML or shapefile one, such as 7, preselects the package.
    const int preselected = last == kExportKml ? kExportKml : last == kExportShapefiles ? kExportShapefiles
                                                                                        : kExportPackage;
    for (int i = 0; i < kExportFormatCount; ++i)
        chooser.addFilter(String(kExportFormats[i].key), exportTranslated(kExportFormats[i].description),
                          i == preselected);
    chooser.setTitle(exportTranslated("Export..."));
    // Closing the chooser without a choice is the one case that returns false, and it ends the
    // export without a message.
    if (!chooser.show())
        return false;
    target = chooser.path();
    format = chooser.chosenType();
    return true;
}

void ExportAnnotations::offerLibraryForms() {
    // Both lists are cleared together, because chosen holds indices into names and old ones would
    // point at other forms.
    forms_.names.clear();
    forms_.chosen.clear();
    toolkit::StringVec library;
    toolkit::StringVec used;
    String error;
    // If either list cannot be read, no forms are offered and the export continues; the error text
    // is not shown.
    if (!twx::addLocalFormsToList(library, error) || !twx::collectDocumentFormNames(error, used))
        return;
    // Forms the document already uses are left out of the offer, so the user picks from the
    // remaining library forms.
    for (uint32_t i = 0; i < library.count(); ++i)
        if (used.find(*library.at(i)) < 0)
            forms_.names.Add(wxString::FromUTF8(library.at(i)->c_str()));
}

// An empty request means an interactive run with chooser and dialog. A given target runs without
// them and takes its settings from the document's registry entry, or from the stored preferences
// when there is none.
void ExportAnnotations::runExport(const String& requested) {
    acrokit::PdflGeoDoc* document = frontGeoDoc();
    if (!document)
        return;
    twx::registerConverterExporters();
    const bool interactive = requested.isEmpty();
    String target = requested;
    int format = -1;
    if (!chooseTarget(target, format))
        return;
    target.trim();
    // Keeps the index into kExportFormats valid, including the -1 of an unknown extension.
    if (format < 0 || format >= kExportFormatCount)
        format = kExportKml;
    const String key(kExportFormats[format].key);
    twx::TwxExporter::Opts options = twx::TwxExporter::Opts::forTarget(key, target, toolkit::Path());

    plugin::UserPreferences& preferences = exportPreferences();
    bool wgs84 = false;
    if (format == kExportKml) {
        wgs84 = true;
    } else if (format == kExportShapefiles) {
        dialog_->setOptions(true, &showShapefileOptions, &options);
        // Switches are appended to one text with a leading space; the search for " -pdf" further
        // down counts on that form.
        options.options = options.options + String(" -flat");
    } else {
        // The starting value for a package: on when the stored options ask for a KML copy. The
        // dialog or the registry entry may replace it.
        wgs84 = (preferences.twxExpOpts & kExportKmlCopyBit) != 0;
        dialog_->setOptions(true, &showPackageOptions, &forms_);
    }
    // Stored before the dialog runs, so the format is remembered even if the user cancels there.
    preferences.kvxLastExport = format;

    // Set again for this run before the dialog highlights it; collectPageMarkups later reads
    // mapframe_ as it stands after the dialog.
    setMapframe(preferredMapframeIndex(page_));
    dialog_->highlightMapframe(mapframe_, true);
    offerLibraryForms();

    if (interactive) {
        if (!dialog_->run(true, wgs84))
            return;
        wgs84 = dialog_->useWgs84();
        // Both flags are off when no usable type was ticked. The user is told so, rather than
        // getting a file without markups.
        if (!markups_ && !allAnnotations_) {
            reportNoTypeChosen();
            return;
        }
    } else {
        auto& registry = plotwise::notification::documentRegistry();
        if (const auto* entry = plotwise::notification::findDocumentEntry(registry, host::avAppGetActiveDoc())) {
            wgs84 = entry->wgs84;
            // The bits follow what the document's manifest holds and replace the stored
            // preference: a PDF alone gives 2, a PDF and a KML give 3.
            preferences.twxExpOpts = (entry->manifest.pdf.isEmpty() ? 0 : kExportMapPdfBit) |
                                     (entry->manifest.kml.isEmpty() ? 0 : kExportKmlCopyBit);
        }
    }
    // Evaluated after the dialog, since showPackageOptions may have changed the bits while it was
    // open.
    if (format == kExportPackage) {
        if (preferences.twxExpOpts & kExportKmlCopyBit)
            options.formats.addUnique(String("kml"));
        if (preferences.twxExpOpts & kExportMapPdfBit)
            options.options = options.options + String(" -pdf");
    }
    options.encoding = preferences.hostEncoding ? plugin::hostTextEncoding() : kExportUtf8Codec;

    twx::TwxConversion run = twx::TwxConversion::forExport(options);
    // A conversion that could not be set up ends the run before the page is read.
    if (!run.ok()) {
        exportErrorBox(exportTranslated("Problem Exporting"), run.message());
        return;
    }
    options.sourcePath = toolkit::Path(document->path());
    // A fresh store per run, so the file gets this page's markups and not the rest of the
    // document's.
    twx::TwxStore store;
    std::vector<LeftOutMarkup> leftOut;
    // allAnnotations_ widens the types taken but does not switch the filter off; what the filter
    // hides lands in leftOut.
    collectPageMarkups(page_, store, filter_.get(), allAnnotations_, mapframe_, String(), &leftOut);
    if (wgs84)
        options.targetSrs = String("EPSG:4326");
    // The PDF is the document's own file, added before writeExport because the conversion works
    // from this store.
    if (options.options.find(" -pdf") >= 0)
        addMapPdf(store, document->path());
    // Left-out markups are reported after a successful write alone; a failure has shown its own
    // box by then.
    if (writeExport(run, options, store, forms_))
        reportLeftOut(leftOut, target);
}

} // namespace vantorel::markuptools
