#pragma once
// Opening and finding the locate-coordinate window (GeoLocatorDialog.h) of
// a geo document, and the map frame in the middle of a page's view. The
// shell reaches these through its service slots (plugin/ShellServices.h):
// the locate toolbar button and menu item, the GeoInfo menu and the mini
// displays.
//
// Failure: without a document, a view showing it or wx running, nothing
// is opened; lookups answer false or null. Host errors from the viewer pass
// to the caller (the shell's slots run inside its guarded calls).
// Thread: the host's user-interface thread only.

namespace vantorel::acrokit {
class PdflGeoDoc;
}
namespace vantorel::geokit {
class GeoDoc;
class GeoPage;
class Mapframe;
}
namespace vantorel::plugin {
class CoordinateReadout;
}

namespace vantorel::viewtools {

// Opens the locate window of the document, or of the front document for
// null: a window the document has already is taken out of its property map
// and destroyed first; the new one is built over a hidden container of the
// host window showing the document, kept under libacro::kGeoLocatorDialogKey,
// shown and registered with the host as a modeless dialog. When the
// document's displays are frozen, the shared cursor location is set to the
// pinned place again and the window shows it.
void openGeoLocator(geokit::GeoDoc* document = nullptr);

// Takes the document's locate window out of its property map and destroys
// it; nothing when it has none.
void closeGeoLocator(geokit::GeoDoc& document);
// The same for the front document (the locate button pressed again);
// nothing without a front document in the cache.
void closeFrontGeoLocator();
// The document has a locate window and it is shown.
bool geoLocatorIsShown(geokit::GeoDoc& document);

// There is a front document in the cache and it has a locate window (the
// locate button's marked state).
bool geoLocatorButtonIsMarked();

// Whether the window (a wxWindow*) is the document's locate window; the
// predicate of PDDocManager::findCachedIf that finds a window's document.
bool isGeoLocatorWindow(acrokit::PdflGeoDoc* document, void* window);

// The first map frame of the page whose outline holds the page point under
// the middle of the view showing the page's document; null without a view
// or a map frame there, and for a page that is not a PDF geo page.
geokit::Mapframe* pageViewCentreCoordinate(geokit::GeoPage* page);

// The shell's side of a mini display lending its readout: the readout the
// window (a wxWindow*, the property map's entry) shows now, and showing a
// lent one (null: its own again). Nothing for a window that is no locate
// window.
plugin::CoordinateReadout* geoLocatorReadout(void* window);
void geoLocatorUseReadout(void* window, plugin::CoordinateReadout* readout);

} // namespace vantorel::viewtools
