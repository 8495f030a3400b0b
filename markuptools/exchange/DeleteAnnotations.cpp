/*
 * Removes annotations from one page in two phases: a walk gathers the matching dictionaries with
 * their popups, and a single call then takes them out of "Annots". A run goes from the selection
 * dialog through the confirmation to deleteChosenTypes, which makes one pass for all annotations
 * or up to two passes keyed on the markup records. During a pass the markups of gathered
 * annotations leave the document's store, except for ids found on other pages. For the length of
 * the removal the page stands in a process-wide list, which pageInDeleteCommand reads.
 */
#include "markuptools/exchange/DeleteAnnotations.h"

#include "guikit/HostWindowGuards.h"
#include "host/AVDoc.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/ViewNavigation.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/exchange/BusyProgress.h"
#include "markuptools/exchange/SelectAnnotationsDlg.h"
#include "pdfgeo/CosHelpers.h"
#include "plugin/notification/PluginNotifications.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"

#include <wx/frame.h>
#include <wx/intl.h>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace vantorel::markuptools {

namespace {

using orvanta::PinloreFiltering::PinloreFilter;

constexpr const char* kTwxKey = "TWX";

// One list for the process, shared by the guards and pageInDeleteCommand; holding several pages
// lets guards nest.
std::vector<host::PDPage>& pagesUnderDeletion() {
    static std::vector<host::PDPage> pages;
    return pages;
}

// Two handles can stand for one page, so unequal handles are compared by document and page number.
// The number alone would not do: page 3 of two documents would match.
bool samePage(host::PDPage a, host::PDPage b) {
    return a == b || (host::pdPageDoc(a) == host::pdPageDoc(b) && host::pdPageNumber(a) == host::pdPageNumber(b));
}

// The markup id an annotation dictionary names in its "PXRW:Info" record,
// in the store's spelling (so that "TWXUUID-" and bare texts, braces or
// letter case compare alike); empty when it names none.
std::string deleteMarkupIdOf(host::CosObj annotation) {
    const host::CosObj info = host::cosDictGet(annotation, pdflkit::kInfoKey);
    // The record's type is checked before it is asked for the key. A missing or malformed record
    // ends as "no id", which the callers skip.
    if (!pdflkit::isCosDict(info) || !host::cosDictKnown(info, kTwxKey))
        return std::string();
    const toolkit::String text = pdflkit::cosValueToString(host::cosDictGet(info, kTwxKey));
    return text.isEmpty() ? std::string() : twx::TwxUuid::fromText(text).toText().toStdString();
}

bool isPopup(host::CosObj annotation) {
    const host::CosObj subtype = host::cosDictGet(annotation, "Subtype");
    return pdflkit::cosValueToString(subtype) == toolkit::String("Popup");
}

// The annotation dictionaries of "Annots" in order (entries that are no
// dictionaries as the null object).
std::vector<host::CosObj> annotationDicts(host::CosObj annots) {
    std::vector<host::CosObj> dicts;
    const std::size_t count = host::cosArrayLength(annots);
    for (std::size_t i = 0; i < count; ++i) {
        const host::CosObj item = host::cosArrayGet(annots, i);
        // The null placeholder keeps dicts[i] at place i of "Annots", which the deletion walk
        // relies on. For an array of dictionary, number, dictionary, the third entry is still
        // found at index 2.
        dicts.push_back(pdflkit::isCosDict(item) ? item : host::CosObj());
    }
    return dicts;
}

// The popups among a page's annotations, by the annotation they belong to:
// the one its "Popup" entry names, and those whose "Parent" it is. Read once
// for the whole page, so that a page of thousands of annotations is not read
// again for each one removed.
class PagePopups {
public:
    // The list is held by reference and both maps store places in it, so it must outlive this
    // object and keep its order.
    explicit PagePopups(const std::vector<host::CosObj>& dicts) : dicts_(dicts) {
        for (std::size_t i = 0; i < dicts.size(); ++i) {
            if (!pdflkit::isCosDict(dicts[i]) || !isPopup(dicts[i]))
                continue;
            // places_ serves the link from the annotation to its popup, byParent_ the link from
            // the popup to its parent; one of the two is enough to pair them.
            places_.emplace(dicts[i], i);
            byParent_.emplace(host::cosDictGet(dicts[i], "Parent"), i);
        }
    }

    // The annotation's own popups, in page order.
    std::vector<host::CosObj> of(host::CosObj annotation) const {
        // The ordered set gives page order and merges double links: a popup at place 7 found
        // through "Popup" and again through "Parent" is returned once.
        std::set<std::size_t> own;
        const auto named = places_.find(host::cosDictGet(annotation, "Popup"));
        if (named != places_.end())
            own.insert(named->second);
        const auto children = byParent_.equal_range(annotation);
        for (auto child = children.first; child != children.second; ++child)
            own.insert(child->second);
        std::vector<host::CosObj> popups;
        // A popup that links to itself is not reported as its own popup.
        for (const std::size_t place : own)
            if (dicts_[place] != annotation)
                popups.push_back(dicts_[place]);
        return popups;
    }

private:
    const std::vector<host::CosObj>& dicts_;
    std::unordered_map<host::CosObj, std::size_t> places_;
    std::unordered_multimap<host::CosObj, std::size_t> byParent_;
};

// Takes the entries out of "Annots" in one step.
void removeEntries(host::CosObj annots, const std::unordered_set<host::CosObj>& removed) {
    // With nothing to remove the host is not called, so a page without matches keeps its array
    // untouched.
    if (!removed.empty())
        host::cosArrayRemoveEach(annots, std::vector<host::CosObj>(removed.begin(), removed.end()));
}

} // namespace

void runDeleteAnnotations() {
    const host::PDPage page = libacro::activePDPage();
    if (!page)
        return;
    DeleteAnnotations command(page);
    command.run();
}

DeleteAnnotations::DeleteAnnotations(host::PDPage page) : page_(page), filter_(host::pdPageDoc(page)) {}

void DeleteAnnotations::setTypes(bool markups, bool second, bool allAnnotations) {
    markups_ = markups;
    second_ = second;
    allAnnotations_ = allAnnotations;
}

void DeleteAnnotations::getTypes(bool& markups, bool& second, bool& allAnnotations) const {
    markups = markups_;
    second = second_;
    allAnnotations = allAnnotations_;
}

void DeleteAnnotations::run() {
    if (!libacro::hasActiveGeoDoc(libacro::AVDocManager::instance()))
        return;
    // Declared before the dialog and alive until run returns, so the host window stays disabled
    // through the question and the removal, and is enabled again after the dialog is gone.
    const guikit::DisabledHostWindow hostWindow(libacro::hostWindowForDoc(host::avAppGetActiveDoc()));
    SelectAnnotationsDlg dialog(*this, libacro::createHiddenParentFrame());
    if (!dialog.run(false, false))
        return;
    confirmAndDelete();
}

bool DeleteAnnotations::confirmAndDelete() {
    // second_ alone does not count as a choice, since deleteChosenTypes has no pass for it.
    if (!markups_ && !allAnnotations_)
        return false;
    platform::MessageBoxRequest question;
    question.caption = wxGetTranslation("Continue?").utf8_string();
    question.text =
        wxGetTranslation("Clicking Yes will delete the selected annotation types. Do you want to continue?")
            .utf8_string();
    question.buttons = platform::BoxButtons::YesNo;
    question.icon = platform::BoxIcon::Question;
    question.parent = libacro::createHiddenParentFrame();
    if (libacro::runModalMessageBox(question) != platform::BoxAnswer::Yes)
        return false;
    deleteChosenTypes();
    return true;
}

void DeleteAnnotations::deleteChosenTypes() {
    // One guard spans both passes and lets the page go even when a pass throws.
    const PageUnderDeletion underDeletion(page_);
    // For all annotations there is no key and no filter, so those the filter hides go too.
    // Otherwise each record key needs its own pass, and the second runs only if the first was not
    // stopped, so that one Cancel ends the whole removal.
    if (allAnnotations_) {
        deleteMatchingAnnotations(page_, nullptr, std::string(), std::string());
    } else if (deleteMatchingAnnotations(page_, &filter_, "PXRW:RovUder", std::string())) {
        deleteMatchingAnnotations(page_, &filter_, kTwxKey, std::string());
    }
    libacro::redrawPageView(libacro::activePageView());
}

bool pageInDeleteCommand(host::PDPage page) {
    const std::vector<host::PDPage>& pages = pagesUnderDeletion();
    return page && std::any_of(pages.begin(), pages.end(), [&](host::PDPage held) { return samePage(held, page); });
}

PageUnderDeletion::PageUnderDeletion(host::PDPage page) : page_(page) { pagesUnderDeletion().push_back(page); }

PageUnderDeletion::~PageUnderDeletion() {
    std::vector<host::PDPage>& pages = pagesUnderDeletion();
    // Erases a single entry: with two guards on the same handle, the page stays listed until the
    // second one ends.
    const auto held = std::find(pages.begin(), pages.end(), page_);
    if (held != pages.end())
        pages.erase(held);
}

bool deleteMatchingAnnotations(host::PDPage page, const PinloreFilter* filter, const std::string& key,
                               const std::string& excludedKey) {
    const int count = host::pdPageAnnotCount(page);
    BusyProgress progress(count, toolkit::String(), true);
    twx::TwxStore* store = plotwise::notification::cachedDocumentStore(host::pdPageDoc(page));
    const host::CosObj annots = host::cosDictGet(host::pdPageCosObj(page), "Annots");
    // Copied before the walk, so that indices and popup links hold while removals are being
    // gathered.
    const std::vector<host::CosObj> dicts = annotationDicts(annots);
    const PagePopups popups(dicts);
    // Taken out of "Annots" together once the walk ends, however it ends:
    // one removal at a time would read the array again for each.
    std::unordered_set<host::CosObj> removed;
    std::unordered_set<std::string> keptIds;
    bool keptIdsCollected = false;
    try {
        for (int i = count - 1; i >= 0 && !progress.cancelled(); --i) {
            // The host's count and the array's length are read separately; an index past the array
            // counts as null and merely advances the bar.
            const host::CosObj dict = i < static_cast<int>(dicts.size()) ? dicts[i] : host::CosObj();
            // An annotation already gathered as a popup is skipped: if annotation 4 took popup 2
            // along, the walk later passes 2 without handling it again.
            if (pdflkit::isCosDict(dict) && !removed.count(dict) &&
                annotationMatches(key, excludedKey, filter, host::pdAnnotFromCosObj(dict))) {
                for (const host::CosObj& popup : popups.of(dict))
                    removed.insert(popup);
                removed.insert(dict);
                // The other pages are read at the first match and not again in this call; without
                // a match they are not read.
                if (!keptIdsCollected) {
                    collectMarkupIdsOnOtherPages(page, keptIds);
                    keptIdsCollected = true;
                }
                removeMarkupOfAnnotation(keptIds, store, dict);
            }
            progress.step();
        }
    } catch (...) {
        // Markups of gathered annotations may have left the store already, so their annotations
        // must leave the page on this path too before the error goes on.
        removeEntries(annots, removed);
        throw;
    }
    removeEntries(annots, removed);
    // Read before finish(), because cancelled() answers false once the progress is finished.
    const bool whole = !progress.cancelled();
    progress.finish();
    return whole;
}

bool annotationMatches(const std::string& key, const std::string& excludedKey, const PinloreFilter* filter,
                       host::PDAnnot annotation) {
    const host::CosObj dict = host::pdAnnotCosObj(annotation);
    if (!key.empty()) {
        if (!excludedKey.empty() && host::cosDictKnown(dict, excludedKey))
            return false;
        const host::CosObj info = host::cosDictGet(dict, pdflkit::kInfoKey);
        if (!host::cosDictKnown(dict, key) && !(pdflkit::isCosDict(info) && host::cosDictKnown(info, key)))
            return false;
    }
    // The filter is asked last, for annotations that passed the key test.
    return orvanta::PinloreFiltering::passesFilter(filter, annotation);
}

void removeMarkupOfAnnotation(const std::unordered_set<std::string>& keptIds, twx::TwxStore* store,
                              host::CosObj annotation) {
    if (!store)
        return;
    const std::string id = deleteMarkupIdOf(annotation);
    // Both this id and keptIds come from deleteMarkupIdOf, so plain text comparison is enough.
    if (id.empty() || keptIds.count(id))
        return;
    store->removeTwixie(twx::TwxUuid::fromText(toolkit::String(id)));
}

void collectMarkupIdsOnOtherPages(host::PDPage page, std::unordered_set<std::string>& ids) {
    const host::PDDoc document = host::pdPageDoc(page);
    const int self = host::pdPageNumber(page);
    const int pages = host::pdDocPageCount(document);
    for (int number = 0; number < pages; ++number) {
        // The page itself must be left out: its annotations still stand in "Annots" during the
        // walk and would mark their own markups as kept. For page 1 of 4, pages 0, 2 and 3 are
        // read.
        if (number == self)
            continue;
        const host::PDPage other = host::pdDocAcquirePage(document, number);
        for (int i = 0; i < host::pdPageAnnotCount(other); ++i) {
            const std::string id = deleteMarkupIdOf(host::pdAnnotCosObj(host::pdPageAnnot(other, i)));
            if (!id.empty())
                ids.insert(id);
        }
        host::pdPageRelease(other);
    }
}

} // namespace vantorel::markuptools
