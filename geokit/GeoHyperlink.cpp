#include "geokit/GeoHyperlink.h"

namespace vantorel::geokit {

GeoHyperlink::GeoHyperlink(const GeoHyperlinkRecord& record)
    : text1_(record.text1), text2_(record.text2), action1_(record.action1), value_(record.value),
      action2_(record.action2) {
    for (int i = 0; i < 4; ++i) {
        rect1_[i] = record.rect1[i];
        rect2_[i] = record.rect2[i];
    }
}

GeoHyperlink::~GeoHyperlink() {
    delete action1_;
    // The same action in both places is deleted once.
    if (action2_ != action1_)
        delete action2_;
}

} // namespace vantorel::geokit
