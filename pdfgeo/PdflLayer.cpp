/*
 * Builds layers bound to the dictionary of their optional-content group, and searches a layer tree
 * for the layer bound to a given dictionary.
 */
#include "pdfgeo/PdflLayer.h"

namespace vantorel::acrokit {

PdflLayer::PdflLayer(const String& name, bool visible, bool group, host::CosObj groupDict)
    : geokit::Layer(name, visible, group), groupDict_(groupDict) {}

PdflLayer::PdflLayer(const geokit::LayerInfo& info, host::CosObj groupDict)
    : geokit::Layer(info), groupDict_(groupDict) {}

PdflLayer::~PdflLayer() = default;

PdflLayer* findLayer(const geokit::Layer& tree, host::CosObj groupDict) {
    if (groupDict == host::CosObj{})
        return nullptr;
    // The tree comes in const but the answer is mutable. A node that is not a PdflLayer cannot
    // match, yet its children are still searched.
    auto* layer = dynamic_cast<PdflLayer*>(const_cast<geokit::Layer*>(&tree));
    if (layer && layer->groupDict() == groupDict)
        return layer;
    for (geokit::Layer* child : tree.children())
        if (PdflLayer* found = findLayer(*child, groupDict))
            return found;
    return nullptr;
}

} // namespace vantorel::acrokit
