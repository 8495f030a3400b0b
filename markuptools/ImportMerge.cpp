/*
 * Merges imported markups into a document's store and writes the results onto the map frame's
 * page. The steps share the list of incoming markups: it can be cut to a limit, is checked against
 * the document by id and age, and is then merged one markup at a time. The user may be asked
 * twice, once about the limit and once about conflicts, and Cancel at either question stops that
 * step before it changes anything. Form ids, form files and the redraw of the view are handled by
 * separate functions around the merge.
 */
#include "markuptools/ImportMerge.h"

#include "host/AVDoc.h"
#include "markuptools/FormsLibrary.h"
#include "markuptools/PinloreFilter.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "plugin/libacro/ViewNavigation.h"
#include "plugin/libacro/WindowHelpers.h"
#include "toolkit/Translate.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxSchemaMappings.h"
#include "twx/TwxStore.h"
#include "webkit/FormLockClient.h"
#include "webkit/QmzClient.h"

#include <algorithm>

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

// Adds name to the list unless it is empty or already there.
void addMergeUser(std::vector<String>& users, const String& name) {
    if (!name.isEmpty() && std::find(users.begin(), users.end(), name) == users.end())
        users.push_back(name);
}

// Writes one markup of the merge onto the map frame's page.
bool writeMergedMarkup(const MarkupMergeTarget& target, twx::TwxStore& imported, twx::Twixie& markup) {
    return acrokit::PdflTwxConverter::exportToPage(target.geoDoc, &imported, target.mapframe, markup);
}

} // namespace

void adoptDocumentFormIds(twx::TwxStore& imported, const twx::TwxStore& document) {
    std::vector<twx::TwxSchemaMappings::Pair> pairs;
    // The matches are gathered first and the schemas renamed after the walk, so the set of schemas
    // does not change while forEach is going over it.
    imported.schemas().forEach([&](const String&, const twx::TwxSchema* schema) {
        twx::TwxSchemaMappings::addMatches(*schema, document, pairs);
    });
    for (const twx::TwxSchemaMappings::Pair& pair : pairs)
        imported.renameSchema(pair.targetId, pair.incomingId);
}

bool confirmImportLimit(std::vector<twx::Twixie*>& incoming, size_t limit) {
    // With a limit of 8000, a list of exactly 8000 passes without a question. For 8200 the user is
    // asked: OK drops the last 200, Cancel leaves the list whole and returns false.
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
        // A markup held under the same id but neither newer nor older is no conflict, so importing
        // the same data again asks nothing. The result is the index of the first conflict, or -1.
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
        // The ids are renewed before the loop below looks them up, because the lookup alone
        // decides between overwriting and adding. On Yes the ids stay, and markups already held
        // are compared by age.
        if (answer == platform::BoxAnswer::No)
            imported.renewTwixieIds();
    }

    std::vector<String> users;
    if (target.filter)
        users = target.filter->getSettings().users;
    // An empty user list in the filter is left empty and no names are collected; only a list that
    // already names users is extended, with the users of added markups.
    const bool collectUsers = !users.empty();
    twx::TwixieCollection* collection = nullptr;
    for (twx::Twixie* markup : incoming) {
        twx::Twixie* held = target.store.provider().findTwixie(markup->getId());
        twx::Twixie* written = markup;
        if (held) {
            // The document keeps its own markup when the incoming one is older. Equal age does not
            // count as older, so such a markup is overwritten like a newer one.
            if (markup->isOlderThan(*held)) {
                ++result.skipped;
                continue;
            }
            held->copyFrom(*markup, twx::resolveFormNameConflict);
            ++result.overwritten;
        } else {
            if (collectUsers) {
                addMergeUser(users, markup->getUser());
                // The user of the last revision can differ from the markup's own user, so both are
                // added. The count is checked first because count - 1 has no meaning for an empty
                // list.
                if (markup->revisions().count() > 0)
                    addMergeUser(users, markup->revisions()[markup->revisions().count() - 1]->getUser());
            }
            // The collection is fetched or created at the first added markup, so a merge that only
            // overwrites or skips does not create one.
            if (!collection)
                collection = target.store.provider().getOrCreateCollection(target.collectionName);
            // For an added markup the stored copy is written to the page; for an overwritten one
            // it is the incoming markup.
            written = collection->addCopy(*markup, twx::resolveFormNameConflict);
            ++result.added;
        }
        // The written count rises only when the export succeeds, so it can be lower than added
        // plus overwritten.
        if (written && writeMergedMarkup(target, imported, *written))
            ++result.written;
    }
    if (collectUsers) {
        // The settings are read again and only their users replaced, which keeps the filter's
        // other settings as they are.
        orvanta::PinloreFiltering::PinloreFilterSettings settings = target.filter->getSettings();
        settings.users = users;
        // Stored only: the redraw that follows applies the filter.
        target.filter->PinloreFilter::setSettings(settings);
    }
    return result;
}

void redrawDocumentView(host::PDDoc document) {
    const host::AVDoc view = host::avAppDocForPDDoc(document);
    // A document that is not open in a view has nothing to redraw.
    if (view)
        libacro::redrawPageView(host::avDocGetPageView(view));
}

void fileImportedForms(const String& path, const toolkit::StringVec& forms, twx::TwxStore& imported,
                       twx::TwxStore* documentStore, qmzkit::QmzClient& manager, webkit::Client& locks) {
    // A running manager takes the file itself, and the form locks are then switched off and on
    // again for the document's store. Otherwise the forms go into the imported store, and the text
    // that call hands back is dropped.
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
