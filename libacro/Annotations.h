#pragma once
// Markups and annotations through the host: author values from the host's
// identity, status text on a progress monitor, new annotation dictionaries
// on a page, and whether a markup falls inside a map frame's region.
// User-interface thread only.

#include "host/Atom.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "host/Text.h"
#include "toolkit/String.h"

namespace vantorel::geokit {
class Mapframe;
}
namespace vantorel::twx {
class TwxDataContainer;
class Twixie;
}

namespace vantorel::libacro {

// The name of the host's identity (item 1); the login name when the host
// has none.
toolkit::String identityName();

// Sets the container's author values from the host's identity items, in
// this order: name (identityName), e-mail (3), organisation name (2,
// corporation), organisational unit (4, department), title (5).
void fillAuthorFromIdentity(twx::TwxDataContainer& container);

// A progress monitor as the host hands it out: operations that may each be
// missing, and the client data they are called with.
struct ProgressMonitor {
    void (*beginOperation)(void* clientData) = nullptr;
    void (*endOperation)(void* clientData) = nullptr;
    void (*setDuration)(std::int32_t duration, void* clientData) = nullptr;
    void (*setCurrValue)(std::int32_t value, void* clientData) = nullptr;
    // The report callback: shows the text (owned by the caller).
    void (*setText)(host::TextObj text, void* clientData) = nullptr;
};
// The viewer's document progress monitor (host/AVTools.h's progress calls).
const ProgressMonitor& hostProgressMonitor();

// Passes the text as a host text object, with the value as client data, to
// the monitor's report callback and destroys the text object afterwards;
// nothing when the monitor or its callback is missing.
void reportStatusText(const ProgressMonitor* monitor, const toolkit::String& text, void* value);

// The atom of "Annots", made on first use.
host::Atom annotsAtom();

// Appends a new annotation to the page: an indirect dictionary in the page's
// Cos document with /Type /Annot, /Subtype the given name, /Rect [left bottom
// right top] (a direct array of fixed numbers) and /F 132 (print and
// locked). A page whose /Annots is not an array gets a new direct array; a
// page that shares its /Annots array with another page gets a direct copy
// of it first, so that the annotation is on this page only.
// Answers the annotation. Host errors (a null page, a closed document) reach
// the caller as host::Error.
host::PDAnnot newAnnotation(host::PDPage page, host::Atom subtype, const host::FixedRect& rect);

// What markupInMapframeRegion asks of a map frame: its region mode (see
// Mapframe::selectPointsInRegion) and the system of the markup's
// coordinates. The map frame is not owned.
struct MapframeRegionQuery {
    const geokit::Mapframe* mapframe = nullptr;
    int regionMode = 0;
    toolkit::String coordSysText;
};

// Whether any coordinate of the markup's geometry, read in the query's
// system and projected onto the page, lies inside the map frame's region.
// False for a markup without geometry, a query without map frame, and on
// any exception (the markup import's filter).
bool markupInMapframeRegion(const twx::Twixie& markup, const MapframeRegionQuery& query);

} // namespace vantorel::libacro
