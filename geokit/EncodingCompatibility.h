#pragma once
// How a coordinate-system text can be written in a map frame's encoding: in
// the HYX encoding as it is, in the HYX encoding with its WGS 84 shift, only
// in the ISO encoding, or not at all. Each decision logs its reason through
// the root logger under the source "vantorel::geokit::Mapframe::getCompatibility".

#include "toolkit/String.h"

namespace vantorel::geokit {

using toolkit::String;

class EncodingCompatibility {
public:
    // A Mapframe::Compatibility value. The text may begin with a grid
    // prefix ("MGRS:", ...); "PDF" and local systems are written as they
    // are. Without the support files every text gives SupportFilesMissing.
    static int of(const String& text);
};

} // namespace vantorel::geokit
