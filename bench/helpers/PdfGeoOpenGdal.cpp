// A whole-process run of GDAL's side of the many-page comparison
// (PdfGeoManyPagesBench.cpp): what `gdalinfo` does for a page, done for
// every page of one PDF in one process. gdalinfo reads one dataset a run
// and GDAL's PDF driver makes each page a subdataset "PDF:<n>:<path>", so
// this opens each page's subdataset and runs GDALInfo (the library call
// behind gdalinfo, with gdalinfo's default options: the system's WKT, the
// geotransform, the corner coordinates in degrees and the metadata, which
// holds the neatline) on it.
// Usage: pdfgeo_open_gdal PDF PAGES
// Exits 0 when every page has a geotransform and a system, 1 otherwise.

#include <gdal.h>
#include <gdal_utils.h>

#include <cpl_conv.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PDF PAGES\n", argv[0]);
        return 2;
    }
    GDALAllRegister();
    const int pages = std::atoi(argv[2]);
    int georeferenced = 0;
    for (int n = 1; n <= pages; ++n) {
        const std::string name = "PDF:" + std::to_string(n) + ":" + argv[1];
        GDALDatasetH dataset = GDALOpen(name.c_str(), GA_ReadOnly);
        if (!dataset)
            continue;
        GDALInfoOptions* options = GDALInfoOptionsNew(nullptr, nullptr);
        char* text = GDALInfo(dataset, options);
        double geoTransform[6];
        if (text && GDALGetGeoTransform(dataset, geoTransform) == CE_None && GDALGetSpatialRef(dataset))
            ++georeferenced;
        CPLFree(text);
        GDALInfoOptionsFree(options);
        GDALClose(dataset);
    }
    GDALDestroyDriverManager();
    if (georeferenced != pages) {
        std::fprintf(stderr, "%d of %d pages georeferenced\n", georeferenced, pages);
        return 1;
    }
    return 0;
}
