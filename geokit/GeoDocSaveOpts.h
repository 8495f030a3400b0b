#pragma once
// The options of saving or exporting a document's pages as images.

#include "toolkit/String.h"
#include "toolkit/StringVec.h"

namespace vantorel::geokit {

using toolkit::String;

struct GeoDocSaveOpts {
    int mode = 2;
    int flag = 1;
    // Largest image size in pixels.
    int maxWidth = 1024;
    int maxHeight = 1024;
    // Dots per inch.
    double resolution = 144.0;
    int quality = 100;
    String compression = "FLATE";
    String outputPath;
    toolkit::StringVec names;
};

} // namespace vantorel::geokit
