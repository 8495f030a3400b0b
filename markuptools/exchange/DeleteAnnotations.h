#pragma once
// The markup delete command: removes from one page of the front document
// either the markup annotations the command's filter shows (those with a
// markup record or a "PXRW:RovUder" entry) or every annotation, after the
// user chose the types in the annotation-selection dialog and confirmed.
// The markups of the removed annotations leave the document's store, unless
// another page still shows them.
//
// A removed annotation takes its own popup along (the popup its "Popup"
// entry names, and any popup whose "Parent" it is); another annotation's
// popup always stays.
//
// The removal shows its progress, and the person may stop it there: what
// was removed by then stays removed, each annotation with its popups and
// markup, and the rest stays on the page.
//
// While a page loses its annotations it is "under deletion": the shell's
// annotation-removal handler leaves such a page alone (pageInDeleteCommand),
// since the command decides itself which markups leave the store.
//
// Failure: a front document that is not cached ends the command without a
// message; a page document that is not cached loses its annotations but no
// store is touched. Host errors of a damaged page pass to the caller; the
// page leaves the pages under deletion however the command ends.
// Boxes: the confirmation goes through the platform's dialog seam.
// Thread: the host's user-interface thread only; the list of pages under
// deletion is not locked.

#include "host/PDDoc.h"
#include "markuptools/exchange/SelectAnnotationsInterface.h"
#include "markuptools/filter/PinloreFilter.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace vantorel::twx {
class TwxStore;
}

namespace vantorel::markuptools {

// Runs the command once for the page shown in the front document's view;
// nothing without a front document.
void runDeleteAnnotations();

class DeleteAnnotations : public SelectAnnotationsInterface {
public:
    // The page is the caller's and must outlive the command.
    explicit DeleteAnnotations(host::PDPage page);

    // The whole command: the selection dialog over the disabled host
    // window, then confirmAndDelete. Needs wx running.
    void run();
    // What follows the dialog's OK: without a chosen type nothing (no
    // question); otherwise asks "Continue?" and deletes on Yes. True when
    // annotations were deleted.
    bool confirmAndDelete();

    void setTypes(bool markups, bool second, bool allAnnotations) override;
    void setMapframe(int index) override { mapframe_ = index; }
    int mapframe() const override { return mapframe_; }
    void getTypes(bool& markups, bool& second, bool& allAnnotations) const override;
    orvanta::PinloreFiltering::PinloreFilter& filter() override { return filter_; }

private:
    void deleteChosenTypes();

    host::PDPage page_;
    int mapframe_ = 0;
    bool markups_ = true;
    bool second_ = true;
    bool allAnnotations_ = false;
    orvanta::PinloreFiltering::PinloreFilter filter_;
};

// Whether the page (the same page of the same document, through any handle)
// is under deletion now.
bool pageInDeleteCommand(host::PDPage page);

// The page under deletion for the guard's scope.
class PageUnderDeletion {
public:
    explicit PageUnderDeletion(host::PDPage page);
    ~PageUnderDeletion();
    PageUnderDeletion(const PageUnderDeletion&) = delete;
    PageUnderDeletion& operator=(const PageUnderDeletion&) = delete;

private:
    host::PDPage page_;
};

// Removes the page's annotations that annotationMatches accepts, with their
// own popups, from the page's "Annots" (directly, without the host's removal
// notice) and the markups they name from the document's store (when the
// document is cached) unless another page shows them. Shows the busy
// progress, one step per annotation, which the person may stop: the
// annotations looked at by then are removed with their popups and markups,
// the others stay. False when stopped so.
bool deleteMatchingAnnotations(host::PDPage page, const orvanta::PinloreFiltering::PinloreFilter* filter,
                               const std::string& key, const std::string& excludedKey);
// An empty key matches every annotation; otherwise the annotation's
// dictionary or its "PXRW:Info" record must hold the key. An annotation
// holding excludedKey (when not empty) never matches. A match passes only
// without a filter or when the filter shows it.
bool annotationMatches(const std::string& key, const std::string& excludedKey,
                       const orvanta::PinloreFiltering::PinloreFilter* filter, host::PDAnnot annotation);
// Removes every markup of the id the annotation's "PXRW:Info"/"TWX" names
// from all collections of the store, unless keptIds holds it. Nothing
// without a store or an id.
void removeMarkupOfAnnotation(const std::unordered_set<std::string>& keptIds, twx::TwxStore* store,
                              host::CosObj annotation);
// Adds to ids the markup ids of the annotations on every other page of the
// page's document.
void collectMarkupIdsOnOtherPages(host::PDPage page, std::unordered_set<std::string>& ids);

} // namespace vantorel::markuptools
