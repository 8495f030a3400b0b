#pragma once
// The body of the fuzz targets of the PDF markup converter: an open host
// document is read as the plug-in reads it when a document opens, through a
// geo document into a fresh store, first with every annotation and then
// with our own markups only (which the first read gave identifiers, so the
// second finds them held). The converter's callers take any exception as a
// failed read; anything else (a crash, a sanitizer report, a leak) is a
// fault, and so is a read that leaves unsaved changes in a document that
// had none, or a markup that its own identifier does not find.

#include "fuzz/FuzzSupport.h"
#include "geokit/GeoPage.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxConverter.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"

#include <cstdlib>
#include <exception>

namespace vantorel::fuzz {

inline void requireMarkupsFoundById(const twx::TwxStore& store) {
    for (twx::TwixieCollection* collection : store.provider().collections())
        for (twx::Twixie* markup : *collection)
            require(store.provider().findTwixie(markup->getId()) != nullptr, "a markup is found by its identifier");
}

inline void importPdfMarkups(host::PDDoc doc) {
    // The embedded store is read through the registered TWX importer; the
    // registry is emptied at exit, as it would otherwise hold it to the end.
    static const bool registered = [] {
        twx::registerImporter(new twx::TwxXmlConverter());
        std::atexit(twx::clearImporterRegistry);
        return true;
    }();
    (void)registered;
    const bool neededSave = (host::pdDocFlags(doc) & host::DocNeedsSave) != 0;
    acrokit::PdflGeoDoc geo{acrokit::PdflGeoDocOpts(doc)};
    twx::TwxStore store;
    acrokit::PdflTwxConverter converter;
    for (const bool allAnnotations : {true, false}) {
        acrokit::PdflTwxConverter::ImporterOpts opts(&geo);
        opts.allAnnotations = allAnnotations;
        try {
            (void)converter.import(opts, store);
        } catch (const std::exception&) {
        }
        if (!neededSave)
            require((host::pdDocFlags(doc) & host::DocNeedsSave) == 0, "reading markups leaves no unsaved changes");
    }
    requireMarkupsFoundById(store);
}

} // namespace vantorel::fuzz
