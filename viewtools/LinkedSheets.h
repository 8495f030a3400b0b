#pragma once
// The linked-sheet search of GPS tracking: when the tracked position leaves
// the sheet in view, the search looks for the sheet under it, first the
// sheet in view, then the pages that the page's visible GoToR link
// annotations open (each linked page's map frames tested in order), and
// reports one sheet per call: its page, the map frame on it and the
// position's page point. Tracking then switches the view to that sheet
// (switchGpsSheet).
//
// A search lives for one track update. Linked documents are opened by path
// relative to the page's document; only regular files are opened (a FIFO or
// device would block the user-interface thread). Host errors while reading
// a link end that link's visit; nothing is thrown to the caller.
// Thread: the host's user-interface thread only.

#include "host/AVTypes.h"
#include "host/PDDoc.h"

#include <cstdint>
#include <vector>

namespace vantorel::geokit {
class Mapframe;
}
namespace vantorel::plugin {
struct TrackDock;
}
namespace yanal {
struct Point;
}

namespace vantorel::viewtools {

// A sheet reported by the search: its page and a reference of its document
// (both acquired for the entry, released by clear, so that the document
// stays open and cached until then) and the map frame on it (owned by its
// geo document).
struct LinkedSheet {
    host::PDPage page;
    host::PDDoc document;
    geokit::Mapframe* mapframe = nullptr;
    // The search opened the document from a link: when clear lets go of it
    // and no view shows it, it is uncached too.
    bool openedByLink = false;
};

class LinkedSheetSearch {
public:
    // Step bits of the mask.
    static constexpr uint32_t kStepInView = 0x1;
    static constexpr uint32_t kStep2 = 0x2;
    static constexpr uint32_t kStep4 = 0x4;
    static constexpr uint32_t kStepLinks = 0x8;
    static constexpr uint32_t kStep16 = 0x10;
    static constexpr uint32_t kFinished = 0x80000000u;
    static constexpr uint32_t kAllSteps = 0x7fffffffu;

    // The page in view and the position (WGS 84 longitude, latitude,
    // height); the map frame of the first step is the tracking map frame
    // now.
    LinkedSheetSearch(host::PDPage page, double longitude, double latitude, double height);
    ~LinkedSheetSearch();
    LinkedSheetSearch(const LinkedSheetSearch&) = delete;
    LinkedSheetSearch& operator=(const LinkedSheetSearch&) = delete;

    // Runs the step chain from the current step: true with the sheet page,
    // the position's page point on it and its map frame when a step reports
    // a sheet; the sheet is then appended to sheets(). Step 1 tests the page
    // in view with the tracking map frame; step 8 opens the page of each
    // visible GoToR link from the one after the last visited and reports
    // the first of its map frames (in order) that holds the position. The
    // step has advanced when a sheet is reported, so a further call goes on
    // with the following step; the chain runs a second time, its list
    // cleared, once per call when it reached its end.
    bool next(host::PDPage& sheetPage, yanal::Point& pagePoint, geokit::Mapframe*& mapframe);
    // The document of the first reported sheet whose page is sheetPage,
    // opened in a new view (the view holds its own reference); null when
    // none matches or the host refuses the view.
    host::AVDoc openSheet(host::PDPage sheetPage);
    // Releases every sheet's page and document reference (a document that
    // got no view is uncached and closed) and empties the list.
    void clear();

    void setStepMask(uint32_t mask) { stepMask_ = mask; }
    uint32_t step() const { return step_; }
    const std::vector<LinkedSheet>& sheets() const { return sheets_; }

    // Whether the position lies inside the page's crop box and the map
    // frame's neatline; pagePoint gets the position's page point.
    static bool testPage(host::PDPage page, const geokit::Mapframe& mapframe, double longitude, double latitude,
                         double height, yanal::Point& pagePoint);

private:
    // Appends the sheet with its own page and document references; false
    // when the host refuses them.
    bool recordSheet(host::PDPage sheetPage, geokit::Mapframe* mapframe, bool openedByLink);
    // Step 8: the first linked page holding the position, still held by its
    // opener (releaseLinkedPage), with its map frame and page point.
    bool searchLinks(host::PDPage& sheetPage, yanal::Point& pagePoint, geokit::Mapframe*& mapframe);
    // The first map frame of the page's geo page, in order, holding the
    // position; null when none does.
    geokit::Mapframe* mapframeHolding(host::PDPage page, yanal::Point& pagePoint) const;
    // The page a visible GoToR link opens (acquired; its document opened
    // here), or null: other annotations and actions, hidden links, missing
    // destinations, targets that are no regular file or fail to open, and
    // page numbers past the target's count give null.
    host::PDPage openLinkedPage(host::PDAnnot annotation);
    // Releases a page openLinkedPage gave and its document reference; the
    // last holder (no reported sheet keeps the document) uncaches it first
    // unless a view shows it.
    static void releaseLinkedPage(host::PDPage page, bool lastHolder);

    host::PDPage page_;
    host::PDDoc document_;
    geokit::Mapframe* mapframe_;
    double position_[3];
    uint32_t stepMask_ = kAllSteps;
    uint32_t step_ = 1;
    int32_t linkIndex_ = -2;
    bool mayRestart_ = true;
    std::vector<LinkedSheet> sheets_;
};

// The tracking map frame := a clone of mapframe; the dock (when given) gets
// the host's active view and the page its page view shows (null for both
// without an active view).
void rebindGpsTrack(const geokit::Mapframe& mapframe, plugin::TrackDock* dock);

// The position lies off the tracking map frame's sheet in view: asks the
// search for a sheet and switches the view to it, carrying tracking over to
// the new document; counts a miss (tracking stops after more than five in a
// row) and falls back to the first map frame of the page in view when none
// is found.
//
// Carrying over: the sheet's view becomes the tracked document and its
// TrackDock gets avDoc, pageView and page; dock lets go of avDoc and page;
// only then is the view left behind closed (when it has no unsaved
// changes), so that its closing does not stop tracking. After a switch to
// another document, view and dock may be gone with that view: the caller
// uses neither afterwards. A sheet of the document in view is shown in the
// same view. A view that cannot be opened stops tracking with "There was an
// error opening the GPS Track destination PDF."; other host errors end the
// switch silently.
void switchGpsSheet(LinkedSheetSearch& search, host::AVPageView view, plugin::TrackDock& dock);

} // namespace vantorel::viewtools
