#pragma once
// The options of one page of a document to be opened or created: its
// number, its page box and the map frames to create on it.

#include "geokit/MapframeOpts.h"
#include "toolkit/TypedVec.h"

namespace vantorel::geokit {

class GeoPageOpts {
public:
    GeoPageOpts() = default;
    // Copies the scalars and makes a copy of its own of every map-frame
    // option, in order.
    GeoPageOpts(const GeoPageOpts& other);
    GeoPageOpts& operator=(const GeoPageOpts&) = delete;
    virtual ~GeoPageOpts();

    int number = 0;
    // x0, y0, x1, y1.
    double pageBox[4] = {0, 0, 0, 0};
    bool flag = false;
    int value = 0;
    // Owned, so that copies made here are deleted with the copy.
    toolkit::TypedVec<MapframeOpts> mapframeOpts{-1, 64, true};
};

} // namespace vantorel::geokit
