/*
 * Decides whether an annotation shows by gathering its markup's author, last reviser and time into
 * facts and putting these, with the settings, to one function that needs no document. The
 * constructor seeds the user list from the document's markups, so the author test starts out
 * naming everyone found there. isVisible looks up store and markup at each call, so its answer
 * follows the document's present state.
 */
#include "markuptools/filter/PinloreFilter.h"

#include "guikit/HostWindowGuards.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/filter/FilterMarkups.h"
#include "markuptools/filter/PinloreFilterDialog.h"
#include "twx/Twixie.h"
#include "twx/TwxTime.h"

#include <algorithm>

namespace vantorel::orvanta::PinloreFiltering {

namespace {

using toolkit::String;

// The last revision's user; empty without revisions.
String lastReviserOf(const twx::Twixie& markup) {
    const auto& revisions = markup.revisions();
    return revisions.count() == 0 ? String() : revisions[revisions.count() - 1]->getUser();
}

// The time the filter judges a markup by: its last revision's stamp, or its
// creation stamp when it has no revision or that stamp is empty.
std::int64_t filterTimeOf(const twx::Twixie& markup) {
    String stamp = markup.revisions().count() == 0 ? String() : markup.getModifiedTimestamp();
    if (stamp.isEmpty())
        stamp = markup.getTimestamp();
    return twx::timestampToTime(stamp);
}

// The author test: users empty, or holding the name (ASCII letters
// compared upper-cased).
bool admitsUser(const PinloreFilterSettings& settings, const String& name) {
    return settings.users.empty() || holdsNameIgnoringCase(settings.users, name);
}

// The time test: after < t and (before = 0 or t < before).
bool admitsTime(const PinloreFilterSettings& settings, std::int64_t t) {
    // Both bounds are exclusive: with after = 100 and before = 200, times 101 to 199 pass while
    // 100 and 200 fail.
    return t > settings.after && (settings.before == 0 || t < settings.before);
}

} // namespace

bool filterShowsMarkup(const PinloreFilterSettings& settings, const FilteredMarkupFacts* facts) {
    if (settings.hideAll)
        return false;
    if (!facts)
        return true;
    if (!settings.includeModified)
        return admitsUser(settings, facts->author) && admitsTime(settings, facts->modified);
    // With users = {Ann}, Ann's markup shows at any time, while Bob's shows only if Ann revised it
    // last and the time passes. An empty user list already satisfies the first test, so the time
    // bounds then hide nothing.
    return admitsUser(settings, facts->author) ||
           (admitsUser(settings, facts->lastReviser) && admitsTime(settings, facts->modified));
}

bool passesFilter(const PinloreFilter* filter, host::PDAnnot annotation) {
    return !filter || filter->isVisible(annotation);
}

PinloreFilter::PinloreFilter(host::PDDoc document) : document_(document) {
    settings_.users = collectDocumentUsers();
}

PinloreFilter::~PinloreFilter() = default;

void PinloreFilter::setSettings(const PinloreFilterSettings& settings) { settings_ = settings; }

void PinloreFilter::showDialog() {
    // Declared before the dialog so that it is destroyed after it; the dialog is built on its
    // wrapper.
    guikit::DisabledHostWindow hostWindow(libacro::hostWindowForDoc(host::avAppGetActiveDoc()));
    PinloreFilterDialog dialog(settings_, hostWindow.wrapper(), *this);
    libacro::runModalDialog(&dialog);
}

void PinloreFilter::onDialogCancelled() {}

PinloreFilterSettings PinloreFilter::getSettings() const { return settings_; }

// Drops the pointer without destroying the dialog; that is left to the dialog itself or to the
// controller's destructor.
void PinloreFilter::forgetDialog() {
    libacro::unregisterModelessQuietly(modelessWindow_);
    dialog_ = nullptr;
}

bool PinloreFilter::isVisible(host::PDAnnot annotation) const {
    const host::CosObj annot = host::pdAnnotCosObj(annotation);
    if (!isFilteredMarkup(annot))
        return true;
    const twx::Twixie* markup = markupOfAnnot(documentStoreOf(document_), annot);
    if (!markup)
        return filterShowsMarkup(settings_, nullptr);
    const FilteredMarkupFacts facts{markup->getUser(), lastReviserOf(*markup), filterTimeOf(*markup)};
    return filterShowsMarkup(settings_, &facts);
}

std::vector<String> PinloreFilter::collectDocumentUsers() const {
    std::vector<String> users;
    twx::TwxStore* store = documentStoreOf(document_);
    if (!store)
        return users;
    forEachPageOf(document_, [&](host::PDPage page) {
        forEachAnnotOf(page, [&](host::PDAnnot annotation) {
            const twx::Twixie* markup = markupOfAnnot(store, host::pdAnnotCosObj(annotation));
            if (!markup)
                return;
            const String author = markup->getUser();
            // An empty author is kept, unlike an empty reviser: otherwise markups without an
            // author would fail the test against a list that names others.
            users.push_back(author);
            const String reviser = lastReviserOf(*markup);
            if (!reviser.isEmpty() && !(reviser == author))
                users.push_back(reviser);
        });
    });
    // unique removes only neighbouring equals, so the sort must come first: {Bob, Ann, Bob}
    // becomes {Ann, Bob, Bob}, then {Ann, Bob}. Equality is exact here, so "Ann" and "ANN" both
    // stay.
    std::sort(users.begin(), users.end());
    users.erase(std::unique(users.begin(), users.end()), users.end());
    return users;
}

} // namespace vantorel::orvanta::PinloreFiltering
