#include "geokit/GeoPageOpts.h"

#include "geokit/MapframeOpts.h"

#include <new>

namespace vantorel::geokit {

GeoPageOpts::GeoPageOpts(const GeoPageOpts& other) : number(other.number), flag(other.flag), value(other.value) {
    for (int i = 0; i < 4; ++i)
        pageBox[i] = other.pageBox[i];
    for (const MapframeOpts* source : other.mapframeOpts) {
        auto* copy = new MapframeOpts(*source);
        if (!mapframeOpts.append(copy)) {
            delete copy;
            throw std::bad_alloc();
        }
    }
}

GeoPageOpts::~GeoPageOpts() = default;

} // namespace vantorel::geokit
