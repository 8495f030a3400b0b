#include "geokit/Layer.h"

namespace vantorel::geokit {

Layer::Layer(const LayerInfo& info) : Layer(info.name, info.visible, info.flag) {}

Layer::Layer(const String& name, bool visible, bool flag) : name_(name), visible_(visible), flag_(flag) {
    // Layers own their sub-layers; a child must carry the same flag to be
    // accepted, which every layer does.
    propagateNodeFlag(true);
}

Layer::~Layer() = default;

} // namespace vantorel::geokit
