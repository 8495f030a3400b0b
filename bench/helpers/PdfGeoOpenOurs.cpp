// A whole-process run of our side of the many-page comparison
// (PdfGeoManyPagesBench.cpp): opens one PDF read-only by path and reads
// every map frame of every page as a viewer's first look at the document
// does (page-to-world matrix, neatline, system WKT).
// Usage: pdfgeo_open_ours PDF ENCODINGS-MASK FRAMES
// Exits 0 when it read exactly FRAMES map frames, 1 otherwise. The common
// data folder comes from VANTOREL_COMMON_DIR.

#include "geokit/CoordSys.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "pdfgeo/PdflGeoDoc.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace vantorel;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PDF ENCODINGS-MASK FRAMES\n", argv[0]);
        return 2;
    }
    acrokit::PdflGeoDocOpts opts;
    opts.path = argv[1];
    opts.encodingsMask = std::atoi(argv[2]);
    acrokit::PdflGeoDoc document(opts);
    long frames = 0;
    double sum = 0;
    for (uint32_t p = 0; p < document.pageCount(); ++p) {
        geokit::GeoPage* page = document.page(p);
        for (uint32_t f = 0; f < page->mapframeCount(); ++f) {
            const geokit::Mapframe& frame = page->mapframe(f);
            sum += frame.pageToWorldTransform().e + double(frame.neatline().count()) +
                   double(frame.coordSys().toWkt(false).length());
            ++frames;
        }
    }
    if (frames != std::atol(argv[3])) {
        std::fprintf(stderr, "%ld map frames read (sum %g)\n", frames, sum);
        return 1;
    }
    return 0;
}
