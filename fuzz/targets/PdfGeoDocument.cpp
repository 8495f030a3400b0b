// PDF files opened as geo documents: the bytes are written to a file in a
// private temporary folder (removed at exit), opened through PdflGeoDoc,
// and every map frame of every page is read back: its outline, points,
// systems, units and a conversion of its first neatline point.
//
// Building a document never throws for bad content: a PDF that cannot be
// read leaves a document without pages and with an error text. Anything
// escaping the constructor, or a page listing a map frame it cannot find by
// identifier, is a fault.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "geokit/CoordSys.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "pdfgeo/PdflGeoDoc.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::fuzz::require;

std::string madeFolder;

void removeScratch() {
    if (madeFolder.empty())
        return;
    ::unlink((madeFolder + "/input.pdf").c_str());
    ::rmdir(madeFolder.c_str());
}

const std::string& scratchFolder() {
    if (madeFolder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantorel-pdfgeodoc-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "PdfGeoDocument: cannot make a temporary folder\n");
            std::abort();
        }
        madeFolder = pattern;
        std::atexit(removeScratch);
    }
    return madeFolder;
}

void touch(const vantorel::geokit::Mapframe& mapframe) {
    (void)mapframe.name().c_str();
    (void)mapframe.errorText();
    (void)mapframe.worldPoints().count();
    (void)mapframe.pagePoints().count();
    (void)mapframe.coordSys().isProjected();
    (void)mapframe.displayCoordSysText();
    (void)mapframe.displayUnit();
    (void)mapframe.gridName();
    (void)mapframe.uuid().text(0);
    const yanal::Polygon& neatline = mapframe.neatline();
    if (neatline.count() == 0)
        return;
    yanal::Point point = neatline[0];
    (void)mapframe.pageToWorldInPlace(mapframe.coordSys(), point);
}

} // namespace

VANTOREL_FUZZ_TARGET(PdfGeoDocument) {
    const std::string file = scratchFolder() + "/input.pdf";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        require(static_cast<bool>(out), "the input file is written");
    }
    {
        PdflGeoDocOpts opts;
        opts.path = file.c_str();
        PdflGeoDoc doc(opts);
        (void)doc.errorText();
        for (uint32_t p = 0; p < doc.pageCount(); ++p) {
            const vantorel::geokit::GeoPage& page = *doc.page(p);
            for (uint32_t i = 0; i < page.mapframeCount(); ++i) {
                const vantorel::geokit::Mapframe& mapframe = page.mapframe(i);
                require(page.mapframeById(mapframe.uuid()) != nullptr, "a listed map frame is found by identifier");
                touch(mapframe);
            }
        }
    }
    ::unlink(file.c_str());
    return 0;
}
