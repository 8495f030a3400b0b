#pragma once
// The markup filter of an open document: which markups are shown, by
// author and by modification time. It works on the PDF itself: a markup
// annotation (one whose "PXRW:Info" dictionary holds "TWX") that fails the
// filter has the Hidden bit (2) of its "F" entry set, one that passes has it
// cleared; its popup follows. Other annotations are never touched and always
// count as visible. Filtering never marks a document as needing a save, and
// the controller lifts the filter around saves, so saved files never keep
// filter-hidden markups.
//
// Threads: the host's user-interface thread only.
// Ownership: the factory owns one controller per open document; a
// controller owns its modeless dialog (at most one).

#include "host/PDDoc.h"
#include "toolkit/Observer.h"
#include "toolkit/String.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vantorel::orvanta::PinloreFiltering {

class PinloreFilterDialog;

// The settings of one filter (a value, copied freely).
struct PinloreFilterSettings {
    bool hideAll = false;                // hides every markup
    std::vector<toolkit::String> users; // empty: no author filter
    std::int64_t after = 0;              // seconds since 1970 UTC; 0: no bound
    std::int64_t before = 0;             // 0: no bound
    bool includeModified = false;        // the last reviser may pass the author test
};

// What the filter judges one markup by.
struct FilteredMarkupFacts {
    toolkit::String author;
    toolkit::String lastReviser;  // empty without revisions
    std::int64_t modified = 0;    // seconds since 1970 UTC
};

// The one reading of a filter's settings, shared by the page display and
// by every command that acts on the markups the user sees (export, delete,
// share): hideAll hides every markup; otherwise an empty user list admits
// every author, and a markup shows when its author is admitted and its
// time lies strictly between the bounds (0: no bound); with
// includeModified, an admitted author shows whatever the time, and an
// admitted last reviser shows when the time passes. Null facts stand for a
// markup the filter cannot judge (no store, an id the store lacks): it
// shows unless hideAll, so that what cannot be brought back through the
// dialog is never lost from sight.
bool filterShowsMarkup(const PinloreFilterSettings& settings, const FilteredMarkupFacts* facts);

class PinloreFilter {
public:
    // Settings: nothing hidden, no time bounds, users = every author of the
    // document now.
    explicit PinloreFilter(host::PDDoc document);
    virtual ~PinloreFilter();
    PinloreFilter(const PinloreFilter&) = delete;
    PinloreFilter& operator=(const PinloreFilter&) = delete;

    virtual void setSettings(const PinloreFilterSettings& settings);
    // Runs the filter dialog modally on the settings.
    virtual void showDialog();
    // Called by the dialog on Cancel; does nothing here.
    virtual void onDialogCancelled();

    PinloreFilterSettings getSettings() const;
    host::PDDoc document() const { return document_; }

    // True for annotations that are not markups; for markup annotations,
    // what filterShowsMarkup answers for the markup the document's store
    // holds under the annotation's id.
    bool isVisible(host::PDAnnot annotation) const;
    // Every author (and differing last reviser) of the document's markups,
    // sorted, equal entries once.
    std::vector<toolkit::String> collectDocumentUsers() const;

    // The modeless dialog, or null.
    PinloreFilterDialog* dialog() const { return dialog_; }
    // The modeless dialog ends (it destroys itself): its window leaves the
    // host's table of modeless windows and the filter forgets it.
    void forgetDialog();

protected:
    host::PDDoc document_;
    PinloreFilterSettings settings_;
    PinloreFilterDialog* dialog_ = nullptr;
    // The modeless dialog's window as registered with the host; null when none.
    void* modelessWindow_ = nullptr;
};

// Whether a command that acts on the markups the user sees takes the
// annotation: there is no filter, or the filter shows it.
bool passesFilter(const PinloreFilter* filter, host::PDAnnot annotation);

class PinloreFilterController : public toolkit::Observer, public PinloreFilter {
public:
    explicit PinloreFilterController(host::PDDoc document);
    // Leaves the GUI event hub and destroys the open dialog.
    ~PinloreFilterController() override;

    // Replaces the settings and applies them to the page shown, redrawing.
    void setSettings(const PinloreFilterSettings& settings) override;
    // Opens the dialog modelessly, or raises the open one.
    void showDialog() override;
    // Adds the login name to users when missing, then applies to the page
    // shown. An empty list admits every author already and stays empty:
    // adding the name would hide every other author's markups.
    void includeCurrentUser();

    // Sets every annotation of the page visible or hidden as isVisible
    // answers. A page with exactly two annotations
    // first adds the document's authors that users lacks.
    void applyToPage(host::PDPage page, bool redraw);
    // Every markup annotation of the document visible, without redraw.
    void unhideAllMarkups();
    // applyToPage without redraw for every page.
    void applyToAllPages();
    // Clears (visible) or sets the Hidden bit of a markup annotation's "F"
    // and of its popup's; other annotations are left alone. redraw tells
    // the host that "F" changed. The document's needs-save flag is left as
    // it was.
    void setMarkupVisible(bool visible, bool redraw, host::PDAnnot annotation);

    // PageViewWillDraw, DocWillSave, DocDidSave of this document.
    void update(toolkit::Subject* source, toolkit::EventArgs* args) override;
};

class PinloreFilterFactory : public toolkit::Observer {
public:
    // Made on first use and registered with the GUI event hub.
    static PinloreFilterFactory& instance();
    // The document's controller, or null.
    PinloreFilterController* controllerFor(host::PDDoc document) const;
    void destroyMap();
    // DocOpenEvent makes a controller, DocCloseEvent destroys it.
    void update(toolkit::Subject* source, toolkit::EventArgs* args) override;

private:
    PinloreFilterFactory();
    ~PinloreFilterFactory() override;
    std::map<host::PDDoc, PinloreFilterController*> controllers_;
};

} // namespace vantorel::orvanta::PinloreFiltering
