#include "pdfgeo/PdflGeoDoc.h"

#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"

namespace vantorel::acrokit {

// Bookmarks, actions and hyperlinks. Placeholders until their PDF classes
// arrive: nothing is loaded and nothing is made.

void PdflGeoDoc::loadBookmarks() {}

geokit::GeoDocBookmark* PdflGeoDoc::addBookmark(const String&, geokit::GeoDocBookmark*) { return nullptr; }

geokit::Action* PdflGeoDoc::createAction(const geokit::ActionOpts&, geokit::Action*) { return nullptr; }

geokit::GeoHyperlink* PdflGeoDoc::createHyperlink(const geokit::GeoHyperlinkRecord*) { return nullptr; }

} // namespace vantorel::acrokit
