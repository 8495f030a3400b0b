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

namespace vantorel::markuptools {

namespace {

using orvanta::PinloreFiltering::PinloreFilter;

constexpr const char* kTwxKey = "TWX";

std::vector<host::PDPage>& pagesUnderDeletion() {
    static std::vector<host::PDPage> pages;
    return pages;
}

bool samePage(host::PDPage a, host::PDPage b) {
    return a == b || (host::pdPageDoc(a) == host::pdPageDoc(b) && host::pdPageNumber(a) == host::pdPageNumber(b));
}

// The markup id an annotation dictionary names in its "PXRW:Info" record,
// in the store's spelling (so that "TWXUUID-" and bare texts, braces or
// letter case compare alike); empty when it names none.
std::string deleteMarkupIdOf(host::CosObj annotation) {
    const host::CosObj info = host::cosDictGet(annotation, pdflkit::kInfoKey);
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
        dicts.push_back(pdflkit::isCosDict(item) ? item : host::CosObj());
    }
    return dicts;
}

// The popups of the page that belong to the annotation: the one its
// "Popup" entry names and those whose "Parent" it is.
std::vector<host::CosObj> ownPopups(host::CosObj annotation, const std::vector<host::CosObj>& dicts) {
    std::vector<host::CosObj> popups;
    const host::CosObj named = host::cosDictGet(annotation, "Popup");
    for (const host::CosObj& dict : dicts) {
        if (!pdflkit::isCosDict(dict) || dict == annotation || !isPopup(dict))
            continue;
        if (dict == named || host::cosDictGet(dict, "Parent") == annotation)
            popups.push_back(dict);
    }
    return popups;
}

void addOnce(std::vector<std::string>& ids, const std::string& id) {
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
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
    const guikit::DisabledHostWindow hostWindow(libacro::hostWindowForDoc(host::avAppGetActiveDoc()));
    SelectAnnotationsDlg dialog(*this, libacro::createHiddenParentFrame());
    if (!dialog.run(false, false))
        return;
    confirmAndDelete();
}

bool DeleteAnnotations::confirmAndDelete() {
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
    const PageUnderDeletion underDeletion(page_);
    if (allAnnotations_) {
        deleteMatchingAnnotations(page_, nullptr, std::string(), std::string());
    } else {
        deleteMatchingAnnotations(page_, &filter_, "PXRW:RovUder", std::string());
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
    const auto held = std::find(pages.begin(), pages.end(), page_);
    if (held != pages.end())
        pages.erase(held);
}

void deleteMatchingAnnotations(host::PDPage page, const PinloreFilter* filter, const std::string& key,
                               const std::string& excludedKey) {
    const int count = host::pdPageAnnotCount(page);
    BusyProgress progress(count, toolkit::String());
    twx::TwxStore* store = plotwise::notification::cachedDocumentStore(host::pdPageDoc(page));
    const host::CosObj annots = host::cosDictGet(host::pdPageCosObj(page), "Annots");
    const std::vector<host::CosObj> dicts = annotationDicts(annots);
    std::vector<host::CosObj> removed;
    std::vector<std::string> keptIds;
    bool keptIdsCollected = false;
    for (int i = count - 1; i >= 0; --i) {
        const host::CosObj dict = i < static_cast<int>(dicts.size()) ? dicts[i] : host::CosObj();
        const bool gone = std::find(removed.begin(), removed.end(), dict) != removed.end();
        if (pdflkit::isCosDict(dict) && !gone && annotationMatches(key, excludedKey, filter, host::pdAnnotFromCosObj(dict))) {
            for (const host::CosObj& popup : ownPopups(dict, dicts))
                if (host::cosArrayRemove(annots, popup))
                    removed.push_back(popup);
            host::cosArrayRemove(annots, dict);
            removed.push_back(dict);
            if (!keptIdsCollected) {
                collectMarkupIdsOnOtherPages(page, keptIds);
                keptIdsCollected = true;
            }
            removeMarkupOfAnnotation(keptIds, store, dict);
        }
        progress.step();
    }
    progress.finish();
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
    return orvanta::PinloreFiltering::passesFilter(filter, annotation);
}

void removeMarkupOfAnnotation(const std::vector<std::string>& keptIds, twx::TwxStore* store,
                              host::CosObj annotation) {
    if (!store)
        return;
    const std::string id = deleteMarkupIdOf(annotation);
    if (id.empty() || std::find(keptIds.begin(), keptIds.end(), id) != keptIds.end())
        return;
    store->removeTwixie(twx::TwxUuid::fromText(toolkit::String(id)));
}

void collectMarkupIdsOnOtherPages(host::PDPage page, std::vector<std::string>& ids) {
    const host::PDDoc document = host::pdPageDoc(page);
    const int self = host::pdPageNumber(page);
    const int pages = host::pdDocPageCount(document);
    for (int number = 0; number < pages; ++number) {
        if (number == self)
            continue;
        const host::PDPage other = host::pdDocAcquirePage(document, number);
        for (int i = 0; i < host::pdPageAnnotCount(other); ++i)
            addOnce(ids, deleteMarkupIdOf(host::pdAnnotCosObj(host::pdPageAnnot(other, i))));
        host::pdPageRelease(other);
    }
}

} // namespace vantorel::markuptools
