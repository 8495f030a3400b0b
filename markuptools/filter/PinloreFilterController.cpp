/*
 * Carries the filter's answers into the PDF by rewriting the Hidden bit of markup annotations and
 * their popups. New settings reach the shown page at once; another page catches up when its draw
 * event arrives, so its bits can be out of date until then. Around a save the order matters: the
 * event before it clears the bit on every page, and the event after it applies the unchanged
 * settings again. The settings and the dialog pointer live in the base class and are shared with
 * its code.
 */
#include "markuptools/filter/PinloreFilter.h"

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/filter/FilterMarkups.h"
#include "markuptools/filter/PinloreFilterDialog.h"
#include "platform/UserIdentity.h"
#include "plugin/Events.h"

#include <wx/app.h>
#include <wx/frame.h>

namespace vantorel::orvanta::PinloreFiltering {

namespace {

constexpr std::int64_t kHiddenFlag = 2;

// The page the document's first view shows; null without a view.
host::PDPage filterShownPage(host::PDDoc document) {
    // A document without a view gives a null page; callers then keep their new settings and leave
    // the page work to the next draw event.
    const host::AVDoc view = libacro::findAVDocForPDDoc(document);
    const host::AVPageView pageView = view ? host::avDocGetPageView(view) : host::AVPageView();
    return pageView ? host::avPageViewGetPage(pageView) : host::PDPage();
}

// The integer value of the annotation's "F"; 0 when absent or not a number.
std::int64_t annotFlagsOf(host::CosObj annot) {
    const host::CosObj flags = host::cosDictGet(annot, "F");
    switch (host::cosType(flags)) {
    case host::CosType::Integer:
        return host::cosIntegerValue(flags);
    case host::CosType::Real:
        return std::int64_t(host::cosRealValue(flags));
    default:
        return 0;
    }
}

// Sets or clears the Hidden bit of one annotation dictionary, telling the
// host when asked, and leaves the document's needs-save flag as it was.
void putHiddenBit(host::PDDoc document, host::CosObj annot, bool visible, bool redraw) {
    // Read before the dictionary is written, because that write can itself mark the document as
    // changed. The flag is cleared below only if it was clear here; otherwise the user's own
    // unsaved edits would no longer ask for a save.
    const bool neededSave = (host::pdDocFlags(document) & host::DocNeedsSave) != 0;
    std::int64_t flags = annotFlagsOf(annot);
    // Only the one bit changes: flags 6 become 4 when shown, and 4 become 6 when hidden. A missing
    // "F" counts as 0, so it becomes 0 or 2.
    flags = visible ? (flags & ~kHiddenFlag) : (flags | kHiddenFlag);
    host::cosDictPut(annot, "F", host::cosNewInteger(host::cosDocOf(annot), false, flags));
    if (redraw)
        host::pdAnnotNotifyDidChange(host::pdAnnotFromCosObj(annot), host::atomFromString("F"));
    if (!neededSave)
        host::pdDocClearFlags(document, host::DocNeedsSave);
}

} // namespace

PinloreFilterController::PinloreFilterController(host::PDDoc document) : PinloreFilter(document) {}

PinloreFilterController::~PinloreFilterController() {
    // Detaching comes first so that no event reaches a controller that is being torn down.
    Events::GUIEventDispatcher::instance().detach(this);
    if (PinloreFilterDialog* open = dialog_) {
        // Unregisters the window while it still exists and clears dialog_; the local pointer keeps
        // the dialog reachable for the delete.
        forgetDialog();
        // Without wx (process exit) its windows are gone already.
        if (wxTheApp)
            delete open;
    }
}

void PinloreFilterController::setSettings(const PinloreFilterSettings& settings) {
    // The settings must be stored before the page is processed, since isVisible judges by the
    // stored ones.
    PinloreFilter::setSettings(settings);
    if (const host::PDPage page = filterShownPage(document_))
        applyToPage(page, true);
}

void PinloreFilterController::showDialog() {
    if (dialog_) {
        libacro::showOnScreen(dialog_);
        dialog_->Raise();
        return;
    }
    dialog_ = new PinloreFilterDialog(settings_, libacro::createHiddenParentFrame(), *this);
    libacro::showOnScreen(dialog_);
    // The handle is taken after the dialog is shown, and registered only when there is one and
    // none is registered yet, so forgetDialog has a single window to take back.
    if (!modelessWindow_ && dialog_->GetHandle()) {
        modelessWindow_ = dialog_->GetHandle();
        host::avWinRegisterModeless(modelessWindow_);
    }
}

void PinloreFilterController::includeCurrentUser() {
    const toolkit::String login(platform::userName());
    if (!settings_.users.empty() && !holdsNameIgnoringCase(settings_.users, login))
        settings_.users.push_back(login);
    if (const host::PDPage page = filterShownPage(document_))
        applyToPage(page, true);
}

void PinloreFilterController::applyToPage(host::PDPage page, bool redraw) {
    const int count = host::pdPageAnnotCount(page);
    if (count == 2) {
        for (const toolkit::String& name : collectDocumentUsers()) {
            if (!holdsNameIgnoringCase(settings_.users, name))
                settings_.users.push_back(name);
        }
    }
    forEachAnnotOf(page, [&](host::PDAnnot annotation) {
        setMarkupVisible(isVisible(annotation), redraw, annotation);
    });
}

// Ignores the settings and leaves them as they are, which is what lets applyToAllPages restore the
// filtered state afterwards.
void PinloreFilterController::unhideAllMarkups() {
    forEachPageOf(document_, [this](host::PDPage page) {
        forEachAnnotOf(page, [this](host::PDAnnot annotation) { setMarkupVisible(true, false, annotation); });
    });
}

void PinloreFilterController::applyToAllPages() {
    forEachPageOf(document_, [this](host::PDPage page) { applyToPage(page, false); });
}

void PinloreFilterController::setMarkupVisible(bool visible, bool redraw, host::PDAnnot annotation) {
    const host::CosObj annot = host::pdAnnotCosObj(annotation);
    // isVisible answers true for annotations that are not markups; without this exit, that answer
    // would clear a Hidden bit which this filter never set.
    if (!isFilteredMarkup(annot))
        return;
    putHiddenBit(document_, annot, visible, redraw);
    // The popup is no markup annotation itself: it follows its markup.
    const host::CosObj popup = host::cosDictGet(annot, "Popup");
    if (host::cosType(popup) == host::CosType::Dict)
        putHiddenBit(document_, popup, visible, redraw);
}

void PinloreFilterController::update(toolkit::Subject*, toolkit::EventArgs* args) {
    if (auto* drawing = dynamic_cast<Events::PageViewWillDraw*>(args)) {
        // Draw events arrive for other documents too, hence the owner test. An uncached document
        // offers no store, so its markups could not be judged and would all be shown unless
        // hideAll is set; skipping it leaves their bits alone. No change notice is needed, as the
        // page is about to be drawn anyway.
        const host::PDPage page = drawing->pageView ? host::avPageViewGetPage(drawing->pageView) : host::PDPage();
        if (page && host::pdPageDoc(page) == document_ && libacro::AVDocManager::instance().isCached(document_))
            applyToPage(page, false);
    } else if (auto* saving = dynamic_cast<Events::DocWillSave*>(args)) {
        if (saving->doc == document_)
            unhideAllMarkups();
    } else if (auto* saved = dynamic_cast<Events::DocDidSave*>(args)) {
        if (saved->doc == document_)
            applyToAllPages();
    }
}

} // namespace vantorel::orvanta::PinloreFiltering
