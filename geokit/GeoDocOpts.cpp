#include "geokit/GeoDocOpts.h"

#include "geokit/GeoPageOpts.h"

#include <new>

namespace vantorel::geokit {

GeoDocOpts::GeoDocOpts(const String& type, const String& path) : type(type), path(path) {}

GeoDocOpts::GeoDocOpts(const GeoDocOpts& other)
    : type(other.type), path(other.path), text1(other.text1), text2(other.text2), text3(other.text3),
      text4(other.text4), text5(other.text5), value1(other.value1), flag1(other.flag1), flag2(other.flag2),
      flag3(other.flag3), text6(other.text6), text7(other.text7), text8(other.text8), flag4(other.flag4),
      flag5(other.flag5), value2(other.value2), number(other.number), value3(other.value3),
      value4(other.value4), text9(other.text9), value5(other.value5), value6(other.value6),
      list(other.list) {
    for (const GeoPageOpts* page : other.pageOpts) {
        auto* copy = new GeoPageOpts(*page);
        if (!pageOpts.append(copy)) {
            delete copy;
            throw std::bad_alloc();
        }
    }
}

GeoDocOpts::~GeoDocOpts() = default;

} // namespace vantorel::geokit
