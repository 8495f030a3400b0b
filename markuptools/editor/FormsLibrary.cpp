/*
 * Moves form definitions between the library file at collaborationStorePath(), stores held in
 * memory and the FormsList text in the registry. Each library operation loads the file into a
 * TwxStore that lives for that call and works on the schemas there; an import then writes the
 * store back and extends FormsList last. Copying goes through copyNamedForms, which asks the
 * conflict resolver when the target holds a different form under the same id. A failure comes back
 * as false, with a text in the error parameter when the failing step supplies one.
 */
#include "markuptools/editor/FormsLibrary.h"

#include "guikit/WxText.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/RegisterConverters.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/Settings.h"
#include "plugin/UserPreferences.h"
#include "plugin/notification/CollaborationStore.h"
#include "plugin/notification/PluginNotifications.h"
#include "toolkit/Exception.h"
#include "toolkit/RegistrySettings.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxConversion.h"
#include "twx/TwxConverter.h"
#include "twx/TwxSchemaMappings.h"
#include "twx/TwxStore.h"

#include <wx/intl.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace vantorel::twx {

using toolkit::String;
using toolkit::StringVec;

namespace {

// Compared as whole texts in collectDocumentFormNames, so the same type with another version at
// its end would be listed as a form.
const char* const kMarkupTypeId = "twx/twixie/1.2";
const char* const kAuthorTypeId = "twx/author/1.0";

using guikit::translatedUtf8;

// Registers the markup importers (the PDF one included) and the built-in
// exporters once per process; again after something cleared the registries.
void ensureMarkupConverters() {
    registerConverters();
    ensureDefaultConverters();
}

// The host's encoding counts only when the user's preference asks for it; otherwise the importer
// gets the fixed value 4.
int32_t storeFileEncoding() {
    return plugin::UserPreferences::instance().hostEncoding ? plugin::hostTextEncoding() : 4;
}

// KML and GPX files carry no form definitions to read as schemas.
bool readsFormsAsData(const String& extension) {
    // "kml" and "kmz" both begin with "km" and answer false, as does "gpx"; "twx" answers true.
    return !(extension == "gpx" || extension.startsWith("km"));
}

void sortFormsByteWise(StringVec& forms) {
    std::vector<String> sorted;
    for (uint32_t i = 0; i < forms.count(); ++i)
        sorted.push_back(forms[i]);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const String& a, const String& b) { return a.lessThan(b); });
    forms.clear();
    for (const String& id : sorted)
        forms.add(id);
}

// find gives an index, so 0 is a hit and only a negative answer means that the id is missing.
bool isFormsListed(const StringVec& registered, const String& id) { return registered.find(id) >= 0; }

// The ids of FormsList joined by ",", with the listed ids it lacks appended.
String registeredFormsWith(const StringVec& forms) {
    // Registered ids keep their places and new ones go to the end: "a,b" with the forms b and c
    // becomes "a,b,c". The test runs against the growing list, so an id given twice is added once.
    StringVec registered = plugin::UserPreferences::readFormsList();
    for (uint32_t i = 0; i < forms.count(); ++i)
        if (!isFormsListed(registered, forms[i]))
            registered.add(forms[i]);
    String joined;
    for (uint32_t i = 0; i < registered.count(); ++i) {
        if (i > 0)
            joined += ",";
        joined += registered[i];
    }
    return joined;
}

// Forms the library already holds under a superseded id take that id in
// the imported store, so that they are not merged in a second time.
void adoptSupersededIds(TwxStore& imported, const TwxStore& library) {
    // The pairs are collected first and applied afterwards, so that no schema is renamed while
    // forEach is still walking the collection.
    std::vector<TwxSchemaMappings::Pair> pairs;
    imported.schemas().forEach([&](const String&, const TwxSchema* schema) {
        TwxSchemaMappings::addMatches(*schema, library, pairs);
    });
    for (const TwxSchemaMappings::Pair& pair : pairs)
        imported.renameSchema(pair.targetId, pair.incomingId);
}

// Writes the library as TWX over the collaboration store file.
bool writeLibrary(TwxStore& library, const String& path, String& error) {
    TwxExporter::Opts options = TwxExporter::Opts::forTarget("twx", path, toolkit::Path(path));
    options.formats.addUnique("twx");
    try {
        library.exportWith(options);
        return true;
    } catch (const common::Exception& e) {
        error = String(e.what());
    } catch (const std::exception& e) {
        error = String(e.what());
    } catch (...) {
        // An exception of unknown type carries no text, so the message in the options is used, or
        // the path when that is empty too.
        error = options.message.isEmpty() ? String(path) : options.message;
    }
    return false;
}

// The front document's list of form ids the user agreed to replace (its
// geo document cached on demand); null without a front document.
plotwise::notification::FormMappingList* frontResolvedForms() {
    acrokit::PdflGeoDoc* document = libacro::activeGeoDoc(libacro::AVDocManager::instance());
    if (!document)
        return nullptr;
    // The cast is unchecked: whatever is stored under this key has to be a FormMappingList.
    return static_cast<plotwise::notification::FormMappingList*>(
        document->properties().find(String(plotwise::notification::kSchemaMappingsKey)));
}

// The conflict text with the form id in place of its "%s" (the translation
// is never used as a format).
std::string conflictText(const String& id) {
    std::string text =
        translatedUtf8("Your import contains a form named '%s' that is different from a previously used form of "
                       "the same name located on your machine.\nTo automatically resolve the forms name "
                       "conflict, click OK. All Pinlores with the older form will reflect a new form name.\nIf "
                       "you want to manually resolve the forms name conflict, click Cancel.\nClose your map and "
                       "then open the Vantorel Collaboration Manager to rename the older form.");
    // Only the first marker is replaced; a translation without one is shown as it stands, without
    // the id.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, id.toStdString());
    return text;
}

} // namespace

bool loadStoreFile(const String& path, TwxStore& store, String& error) {
    if (toolkit::checkAccess(path, 0) != 0) {
        error = String::format("File '%s' does not exist.", path.c_str());
        return false;
    }
    // The converters have to be registered before TwxConversion is built below, since the run can
    // only find an importer that is registered.
    ensureMarkupConverters();
    const toolkit::Path source(path);
    const String extension = source.extension();
    TwxImporter::Opts options(source, extension);
    options.encoding = storeFileEncoding();
    if (readsFormsAsData(extension))
        options.options = "-formsAsData";
    TwxConversion run(options);
    if (!run.importer()) {
        error = run.message();
        return false;
    }
    if (run.runImport(store))
        return true;
    // A message left in the options takes precedence; the run's own message fills in when that is
    // empty.
    error = options.message.isEmpty() ? run.message() : options.message;
    return false;
}

// Walks each markup's data records and takes their schema ids. Ids the caller already had in the
// list are not repeated, and without a store the list stays as it was.
bool collectDocumentFormNames(String& error, StringVec& forms) {
    libacro::AVDocManager& manager = libacro::AVDocManager::instance();
    acrokit::PdflGeoDoc* document = libacro::activeGeoDoc(manager);
    auto* store = document ? static_cast<TwxStore*>(
                                 document->properties().find(String(plotwise::notification::kStoreKey)))
                           : nullptr;
    if (!store) {
        error = translatedUtf8("the document store does not exist");
        return false;
    }
    std::unique_ptr<TwixieCollection> markups(store->getAllTwixies());
    for (const Twixie* markup : *markups) {
        for (const TwxSchemaData* record : markup->schemaData()) {
            const String& id = record->schemaId;
            if (!(id == kMarkupTypeId) && !(id == kAuthorTypeId))
                forms.addUnique(id);
        }
    }
    return true;
}

bool collectStoreFormNames(const String& path, String& error, StringVec& forms) {
    TwxStore store;
    StringVec builtIn;
    // A new store can hold schemas of its own. Their keys are noted before the load and left out
    // after it: a store that starts with A and ends with A, B and C yields B and C.
    store.schemas().forEach([&](const String& key, const TwxSchema*) { builtIn.add(key); });
    if (!loadStoreFile(path, store, error))
        return false;
    store.schemas().forEach([&](const String& key, const TwxSchema*) {
        if (builtIn.find(key) < 0)
            forms.add(key);
    });
    sortFormsByteWise(forms);
    return true;
}

bool addLocalFormsToList(StringVec& forms, String& error) {
    if (!collectStoreFormNames(plotwise::notification::collaborationStorePath(), error, forms))
        return false;
    const StringVec registered = plugin::UserPreferences::readFormsList();
    // Keeps the sorted order of the file's forms, not that of FormsList: A, B, C in the file with
    // C, A, D registered leaves A, C. Ids the caller passed in are filtered in the same way.
    StringVec kept;
    for (uint32_t i = 0; i < forms.count(); ++i)
        if (isFormsListed(registered, forms[i]))
            kept.add(forms[i]);
    forms = kept;
    return true;
}

bool copyNamedForms(const StringVec& forms, const TwxStore& source, TwxStore& target) {
    uint32_t copied = 0;
    for (uint32_t i = 0; i < forms.count(); ++i) {
        const TwxSchema* form = source.tableSchema(forms[i]);
        if (!form)
            continue;
        // The resolver is asked only about a real conflict. When it declines, addSchema still runs
        // with replace false, and the form counts as copied because it was found in the source.
        const bool replace = target.hasConflictingSchema(*form) && resolveFormNameConflict(*form);
        target.addSchema(*form, replace);
        ++copied;
    }
    // With three ids listed and one missing from the source, two are copied and the answer is
    // false; those two stay in the target.
    return copied == forms.count();
}

bool copyFormsFromLocalStore(const StringVec& forms, TwxStore& target) {
    if (forms.count() == 0)
        return false;
    TwxStore library;
    String error;
    if (!loadStoreFile(plotwise::notification::collaborationStorePath(), library, error))
        return false;
    return copyNamedForms(forms, library, target);
}

// The merge is finished in memory before anything is saved. A failure before writeLibrary leaves
// the file as it was, while a failed registry write leaves the merged file in place with the new
// ids still unlisted.
bool importFormsIntoLocalStore(const StringVec& forms, TwxStore& imported, String& error) {
    if (forms.count() == 0)
        return false;
    const String path = plotwise::notification::collaborationStorePath();
    TwxStore library;
    String readError;
    // A missing file is no failure: loadStoreFile stops before it touches the library, so the
    // import starts from a new store and writes the first file.
    if (!loadStoreFile(path, library, readError) && toolkit::checkAccess(path, 0) == 0) {
        // The file is there but unreadable: writing the library back would
        // replace every form the user had with the few imported now.
        error = readError;
        return false;
    }
    // The renames are made in the caller's store and remain there even when a later step fails.
    adoptSupersededIds(imported, library);
    if (!copyNamedForms(forms, imported, library))
        return false;
    if (!writeLibrary(library, path, error))
        return false;
    // The registry holds one joined text, so the old ids have to be written back together with the
    // new ones.
    const String registered = registeredFormsWith(forms);
    if (toolkit::writeRegistryString(registered, plugin::kFormsListKey, "FormsList"))
        return true;
    error = String::format("The registered forms could not be saved: %s", registered.c_str());
    return false;
}

bool askFormNameConflict(const TwxSchema& incoming) {
    plotwise::notification::FormMappingList* resolved = frontResolvedForms();
    if (resolved && std::find(resolved->begin(), resolved->end(), incoming.id) != resolved->end())
        return true;
    platform::MessageBoxRequest request;
    request.caption = translatedUtf8("Form Name Conflict");
    request.text = conflictText(incoming.id);
    request.buttons = platform::BoxButtons::OkCancel;
    request.icon = platform::BoxIcon::None;
    if (platform::showMessageBox(request) != platform::BoxAnswer::Ok)
        return false;
    // Without a front document there is no list to remember the answer in, and the next conflict
    // over this id asks again. A Cancel is not remembered in either case.
    if (resolved)
        resolved->push_back(incoming.id);
    return true;
}

} // namespace vantorel::twx
