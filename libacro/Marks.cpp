/*
 * Paints, remembers and erases the marks through one shared path. Each draw function hands a fixed
 * MarkStyle to drawMark, which finds the view's geo document, takes the form from a process-wide
 * cache, paints it into a device rectangle and records that rectangle in page space. The erase
 * functions find the record again, turn the rectangle back into device space at the view's current
 * position and invalidate it. The records are allocated here and freed by forgetMarkStates.
 */
#include "libacro/Marks.h"

#include "geokit/GeoDoc.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Error.h"
#include "libacro/AVDocManager.h"
#include "libacro/BlankTemplate.h"
#include "libacro/MarkAppearances.h"

#include <new>

namespace vantorel::libacro {

const char* const kLocationMarkStateKey = "mark_draw_state";
const char* const kGpsTrackStateKey = "gps_track_state";
const char* const kZoomToStateKey = "zoom_to_state";

namespace {

using AppearanceBuilder = host::CosObj (*)(host::CosDoc);

// How one mark is drawn.
struct MarkStyle {
    const char* stateKey;
    AppearanceBuilder build;
    int before;  // pixels left of and above the point
    int after;   // pixels right of and below the point
    // Has pending repaints done before the mark is painted, not just by the avPageViewDrawNow that
    // follows it.
    bool drawViewFirst;
    bool suspendOffscreen;
};

// The 15-unit form is scaled to the rectangle: 9 + 10 = 19 pixels a side here, 21 for the GPS mark
// and 25 for the zoom mark.
const MarkStyle kLocationMark{kLocationMarkStateKey, &buildMarkAppearance, 9, 10, false, false};
const MarkStyle kGpsTrackMark{kGpsTrackStateKey, &buildGpsMarkAppearance, 10, 11, true, true};
const MarkStyle kZoomMark{kZoomToStateKey, &buildZoomMarkAppearance, 12, 13, false, true};

// The appearances built so far, all in one template document: when the
// template is closed and opened again, they are built afresh.
struct AppearanceCache {
    unsigned templateGeneration = 0;
    host::CosObj location;
    host::CosObj gpsTrack;
    host::CosObj zoomTarget;
};

AppearanceCache& appearances() {
    static AppearanceCache cache;
    return cache;
}

// Picks the slot by builder. A further style without a branch of its own would share the location
// slot and could show the wrong picture.
host::CosObj& cachedAppearance(AppearanceCache& cache, const MarkStyle& style) {
    if (style.build == &buildGpsMarkAppearance)
        return cache.gpsTrack;
    if (style.build == &buildZoomMarkAppearance)
        return cache.zoomTarget;
    return cache.location;
}

// The mark's appearance, built on first use; the null object without a
// template.
host::CosObj appearanceFor(const MarkStyle& style) {
    // Opened before the generation is read, so that the comparison below is with the document now
    // open.
    if (!openBlankTemplate())
        return host::CosObj{};
    AppearanceCache& cache = appearances();
    // All three slots are dropped together: clearing one alone would let the others' objects from
    // the old template pass as current.
    if (cache.templateGeneration != blankTemplateGeneration())
        cache = AppearanceCache{blankTemplateGeneration(), {}, {}, {}};
    // A reference, so the built form lands in the cache. If the builder throws, the slot stays
    // null and the next call builds again.
    host::CosObj& form = cachedAppearance(cache, style);
    if (host::cosIsNull(form))
        form = style.build(blankTemplateCosDoc());
    return form;
}

geokit::GeoDoc* documentOfView(host::AVPageView view) {
    if (!view)
        return nullptr;
    // May cache the document, even when the caller only wants to erase.
    return AVDocManager::instance().geoDocForAVDoc(host::avPageViewGetAVDoc(view));
}

MarkState& stateRecord(geokit::GeoDoc& document, const char* key) {
    if (MarkState* found = findMarkState(document, key))
        return *found;
    auto* made = new MarkState();
    // Once put succeeds, the map entry holds the only lasting pointer to the record; when it
    // fails, the record is deleted here or it would leak.
    if (!document.properties().put(key, made)) {
        delete made;
        throw std::bad_alloc();
    }
    return *made;
}

bool drawMark(const MarkStyle& style, host::FixedPoint pagePoint, host::AVPageView view) {
    geokit::GeoDoc* document = documentOfView(view);
    if (!document)
        return false;
    const host::CosObj form = appearanceFor(style);
    if (host::cosIsNull(form))
        return false;
    // Made only after document and form are at hand, so a draw refused above leaves no record.
    MarkState& state = stateRecord(*document, style.stateKey);
    const host::AVDevPoint centre = host::avPageViewPointToDevice(view, pagePoint);
    // For the location mark at device point (100, 200) this is left 91, top 191, right 110, bottom
    // 210.
    const host::AVDevRect rect{centre.x - style.before, centre.y - style.before, centre.x + style.after,
                               centre.y + style.after};
    if (style.drawViewFirst)
        host::avPageViewDrawNow(view);
    if (style.suspendOffscreen)
        host::avPageViewSuspendOffscreenDrawing(view);
    host::avPageViewDrawCosObj(view, form, rect);
    if (style.suspendOffscreen)
        host::avPageViewResumeOffscreenDrawing(view);
    host::avPageViewDrawNow(view);
    // Stored after the host calls have returned: if one throws, the record still describes the
    // previous drawing.
    state.pageRect = host::avPageViewDeviceRectToPage(view, rect);
    state.drawn = true;
    return true;
}

// The drawn mark's record for the view's document; null when not drawn.
MarkState* drawnState(host::AVPageView view, const char* key) {
    geokit::GeoDoc* document = documentOfView(view);
    MarkState* state = document ? findMarkState(*document, key) : nullptr;
    return state && state->drawn ? state : nullptr;
}

} // namespace

MarkState* findMarkState(geokit::GeoDoc& document, const char* key) {
    // The cast is unchecked, so nothing but a MarkState may be stored under these keys.
    return static_cast<MarkState*>(document.properties().find(key));
}

void forgetMarkStates(geokit::GeoDoc& document) {
    // A new mark's key must be added here, or its record leaks. The inner loop removes until the
    // key has no entry left; references from stateRecord are dead afterwards.
    for (const char* key : {kLocationMarkStateKey, kGpsTrackStateKey, kZoomToStateKey}) {
        void* value = nullptr;
        while (document.properties().remove(key, &value))
            delete static_cast<MarkState*>(value);
    }
}

bool drawLocationMark(host::FixedPoint pagePoint, host::AVPageView view) {
    return drawMark(kLocationMark, pagePoint, view);
}

host::CosObj locationMarkAppearance() { return appearanceFor(kLocationMark); }

int eraseLocationMark(host::AVPageView view) {
    host::guardedRun([&] {
        if (MarkState* state = drawnState(view, kLocationMarkStateKey)) {
            host::avPageViewInvalidateRect(view, host::avPageViewRectToDevice(view, state->pageRect));
            // Cleared last: after a host error the mark still counts as drawn, and a later call
            // tries again.
            state->drawn = false;
        }
    });
    return 0;
}

bool drawGpsTrackMark(host::FixedPoint pagePoint, host::AVPageView view) {
    return drawMark(kGpsTrackMark, pagePoint, view);
}

bool eraseGpsTrackMark(host::AVPageView view) {
    // Null both for a mark never drawn and for one already erased, so a second erase answers
    // false.
    MarkState* state = drawnState(view, kGpsTrackStateKey);
    if (!state)
        return false;
    host::avPageViewInvalidateRect(view, host::avPageViewRectToDevice(view, state->pageRect));
    host::avPageViewDrawNow(view);
    state->drawn = false;
    return true;
}

bool drawZoomMark(host::FixedPoint pagePoint, host::AVPageView view) {
    // The null test comes first, so that the host is not asked about a null view.
    if (!view || host::avPageViewGetAVDoc(view) != host::avAppGetActiveDoc())
        return false;
    return drawMark(kZoomMark, pagePoint, view);
}

} // namespace vantorel::libacro
