#include "markuptools/exchange/ImportMerge.h"

#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/ViewNavigation.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/editor/FormsLibrary.h"
#include "markuptools/exchange/BusyProgress.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "markuptools/exchange/ImportAnnotationsDlg.h"
#include "markuptools/filter/PinloreFilter.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "pdfgeo/ShownMarkups.h"
#include "plugin/notification/PluginNotifications.h"
#include "toolkit/Translate.h"
#include "toolkit/files/Path.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxSchemaMappings.h"
#include "twx/TwxStore.h"
#include "viewtools/PreferredMapframe.h"
#include "webkit/FormLockClient.h"
#include "webkit/QmzClient.h"

#include <wx/statbox.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace vantorel::markuptools {

using toolkit::String;

namespace {

platform::BoxAnswer askMergeQuestion(const char* caption, const char* text, platform::BoxButtons buttons,
                                     platform::BoxIcon icon) {
    platform::MessageBoxRequest request;
    request.caption = toolkit::translate(caption);
    request.text = toolkit::translate(text);
    request.buttons = buttons;
    request.icon = icon;
    return libacro::runModalMessageBox(request);
}

// Adds name to the list unless it is there already. An empty name is
// added too: markups without an author (a KML file's placemarks) would
// otherwise be hidden by the filter as soon as they are placed.
void addMergeUser(std::vector<String>& users, const String& name) {
    if (std::find(users.begin(), users.end(), name) == users.end())
        users.push_back(name);
}

// Writes one markup of the merge onto the map frame's page. Writing would
// take an annotation that already shows the markup off the page, and the
// shell's removal notice would then drop the markup from the document's
// store. So an overwritten markup (keepShown) is written beside the
// annotations that show it, which stay on the page.
bool writeMergedMarkup(const MarkupMergeTarget& target, twx::TwxStore& imported, twx::Twixie& markup,
                       bool keepShown, acrokit::ShownMarkups& shown) {
    if (keepShown)
        return acrokit::PdflTwxConverter::exportBesideShown(target.geoDoc, &imported, target.mapframe, markup, &shown);
    return acrokit::PdflTwxConverter::exportToPage(target.geoDoc, &imported, target.mapframe, markup, &shown);
}

// What the map frame's page shows, read once for all the markups written:
// nothing without a host document, where nothing is written either.
acrokit::ShownMarkups shownOnMapframePage(const MarkupMergeTarget& target) {
    const host::PDDoc document = target.geoDoc.hostDocument();
    if (!document)
        return acrokit::ShownMarkups();
    acrokit::PdPageHolder page;
    page.acquire(document, int(target.mapframe.pageNumber()));
    return acrokit::ShownMarkups(page.page());
}

// The map frame at index on the front page; the NULL map frame without a
// front page or for an index outside its map frames.
const geokit::Mapframe& mergeFrontMapframe(int index) {
    const acrokit::PdflGeoPage* page = libacro::activeGeoPage(libacro::AVDocManager::instance());
    if (!page || index < 0 || uint32_t(index) >= page->mapframeCount())
        return geokit::Mapframe::nullMapframe();
    return page->mapframe(uint32_t(index));
}

twx::TwxStore* mergeDocumentStore(acrokit::PdflGeoDoc* document) {
    return document ? static_cast<twx::TwxStore*>(
                          document->properties().find(String(plotwise::notification::kStoreKey)))
                    : nullptr;
}

// The markups of imported, in store order, that pass the exclusion test.
std::vector<twx::Twixie*> includedMarkups(const twx::TwxStore& imported, const geokit::Mapframe& mapframe, int mode,
                                          const String& coordSys) {
    std::vector<twx::Twixie*> list;
    const std::unique_ptr<twx::TwixieCollection> markups(imported.getAllTwixies());
    for (twx::Twixie* markup : *markups) {
        if (passesImportExclusion(*markup, mapframe, mode, coordSys))
            list.push_back(markup);
    }
    return list;
}

} // namespace

void ImportAnnotations::mergeImportedStore(const String& path, host::PDPage page, twx::TwxStore& imported) {
    libacro::AVDocManager& manager = libacro::AVDocManager::instance();
    if (acrokit::PdflGeoPage* front = libacro::activeGeoPage(manager)) {
        int32_t rule = 0;
        int32_t index = mapframe_;
        viewtools::choosePreferredMapframe(rule, index, *front);
        mapframe_ = index;
    }
    fileName_ = toolkit::Path(path).fileName();
    if (dialog_ && dialog_->fileNameBox())
        dialog_->fileNameBox()->SetLabel(wxString::FromUTF8(fileName_.c_str()));

    if (!dialog_ || !dialog_->run(path))
        return;
    const std::unique_ptr<toolkit::StringVec> forms = dialog_->selectedForms();
    imported.setCoordSys(coordSys_);
    countImportable();

    const geokit::Mapframe& mapframe = mergeFrontMapframe(mapframe_);
    std::vector<twx::Twixie*> incoming;
    if (included_ > 0 && !mapframe.is3D())
        incoming = includedMarkups(imported, mapframe, exclusion_, coordSys_);
    if (!confirmImportLimit(incoming, size_t(kImportMarkupLimit)))
        return;

    // The writes go to the page's own document: its store is the one the
    // markups are compared with and its page carries the annotations.
    const host::PDDoc document = host::pdPageDoc(page);
    acrokit::PdflGeoDoc* geoDoc = manager.geoDocFor(document);
    twx::TwxStore* store = mergeDocumentStore(geoDoc);
    if (store)
        adoptDocumentFormIds(imported, *store);

    if (!incoming.empty() && geoDoc && store) {
        MarkupMergeTarget target{*geoDoc, *store, mapframe,
                                 orvanta::PinloreFiltering::PinloreFilterFactory::instance().controllerFor(document),
                                 manager.identifier().text(0)};
        const MarkupMergeResult merged = mergeIncomingMarkups(incoming, imported, target);
        if (merged.cancelled)
            return;
        redrawDocumentView(document);
        // Stopped: what was written stays as it is, and neither the forms
        // nor the files after this one are imported.
        if (merged.stopped) {
            stopped_ = true;
            return;
        }
    }
    fileImportedForms(path, forms ? *forms : toolkit::StringVec(), imported, store, qmzkit::QmzClient::instance(),
                      webkit::Client::instance());
}

void adoptDocumentFormIds(twx::TwxStore& imported, const twx::TwxStore& document) {
    std::vector<twx::TwxSchemaMappings::Pair> pairs;
    imported.schemas().forEach([&](const String&, const twx::TwxSchema* schema) {
        twx::TwxSchemaMappings::addMatches(*schema, document, pairs);
    });
    for (const twx::TwxSchemaMappings::Pair& pair : pairs)
        imported.renameSchema(pair.targetId, pair.incomingId);
}

bool confirmImportLimit(std::vector<twx::Twixie*>& incoming, size_t limit) {
    if (incoming.size() <= limit)
        return true;
    const platform::BoxAnswer answer = askMergeQuestion(
        "Import Annotations",
        "The data import request exceeds the number of annotations that are supported). Continuing will import "
        "only (hard limit-8000) new annotations.",
        platform::BoxButtons::OkCancel, platform::BoxIcon::Information);
    if (answer != platform::BoxAnswer::Ok)
        return false;
    // The message promises no more than the limit: the first ones, in store order.
    incoming.resize(limit);
    return true;
}

int findImportConflict(const std::vector<twx::Twixie*>& incoming, const twx::TwxStore& document) {
    for (size_t i = 0; i < incoming.size(); ++i) {
        const twx::Twixie* held = document.provider().findTwixie(incoming[i]->getId());
        if (held && (incoming[i]->isNewerThan(*held) || incoming[i]->isOlderThan(*held)))
            return int(i);
    }
    return -1;
}

MarkupMergeResult mergeIncomingMarkups(const std::vector<twx::Twixie*>& incoming, twx::TwxStore& imported,
                                       const MarkupMergeTarget& target) {
    MarkupMergeResult result;
    if (findImportConflict(incoming, target.store) >= 0) {
        const platform::BoxAnswer answer = askMergeQuestion(
            "Pinlore Conflict",
            "This map has some or all of these Pinlores already present. To merge the new Pinlore data into the "
            "existing Pinlores, click Yes. To copy the Pinlores on top of the existing Pinlores, click No.",
            platform::BoxButtons::YesNoCancel, platform::BoxIcon::Question);
        if (answer == platform::BoxAnswer::Cancel) {
            result.cancelled = true;
            return result;
        }
        if (answer == platform::BoxAnswer::No)
            imported.renewTwixieIds();
    }

    std::vector<String> users;
    if (target.filter)
        users = target.filter->getSettings().users;
    const bool collectUsers = !users.empty();
    twx::TwixieCollection* collection = nullptr;
    std::optional<acrokit::ShownMarkups> shown;
    BusyProgress progress(int(incoming.size()), String(toolkit::translate("Importing Pinlores...")), true);
    for (twx::Twixie* markup : incoming) {
        // Between two markups, each written whole: the store's copy and its
        // annotation.
        if (progress.cancelled()) {
            result.stopped = true;
            break;
        }
        progress.step();
        twx::Twixie* held = target.store.provider().findTwixie(markup->getId());
        twx::Twixie* written = markup;
        const bool overwrites = held != nullptr;
        if (held) {
            if (markup->isOlderThan(*held)) {
                ++result.skipped;
                continue;
            }
            held->copyFrom(*markup, twx::resolveFormNameConflict);
            ++result.overwritten;
        } else {
            if (collectUsers) {
                addMergeUser(users, markup->getUser());
                if (markup->revisions().count() > 0)
                    addMergeUser(users, markup->revisions()[markup->revisions().count() - 1]->getUser());
            }
            if (!collection)
                collection = target.store.provider().getOrCreateCollection(target.collectionName);
            written = collection->addCopy(*markup, twx::resolveFormNameConflict);
            ++result.added;
        }
        if (!written)
            continue;
        if (!shown)
            shown.emplace(shownOnMapframePage(target));
        if (writeMergedMarkup(target, imported, *written, overwrites, *shown))
            ++result.written;
    }
    if (collectUsers) {
        orvanta::PinloreFiltering::PinloreFilterSettings settings = target.filter->getSettings();
        settings.users = users;
        // Stored only: the redraw that follows applies the filter.
        target.filter->PinloreFilter::setSettings(settings);
    }
    return result;
}

void redrawDocumentView(host::PDDoc document) {
    const host::AVDoc view = host::avAppDocForPDDoc(document);
    if (view)
        libacro::redrawPageView(host::avDocGetPageView(view));
}

void fileImportedForms(const String& path, const toolkit::StringVec& forms, twx::TwxStore& imported,
                       twx::TwxStore* documentStore, qmzkit::QmzClient& manager, webkit::Client& locks) {
    if (manager.running()) {
        manager.importFile(path, forms);
        locks.setFormLocks(documentStore, false);
        locks.setFormLocks(documentStore, true);
        return;
    }
    String ignored;
    importFormsIntoLocalStore(forms, imported, ignored);
}

} // namespace vantorel::markuptools
