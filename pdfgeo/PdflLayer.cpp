#include "pdfgeo/PdflLayer.h"

#include <vector>

namespace vantorel::acrokit {

PdflLayer::PdflLayer(const String& name, bool visible, bool group, host::CosObj groupDict)
    : geokit::Layer(name, visible, group), groupDict_(groupDict) {}

PdflLayer::~PdflLayer() = default;

PdflLayer* findLayer(const geokit::Layer& tree, host::CosObj groupDict) {
    if (host::cosIsNull(groupDict))
        return nullptr;
    // An explicit stack: a deep tree read from a file must not exhaust the
    // call stack.
    std::vector<const geokit::Layer*> pending{&tree};
    while (!pending.empty()) {
        const geokit::Layer* layer = pending.back();
        pending.pop_back();
        auto* pdfLayer = dynamic_cast<const PdflLayer*>(layer);
        if (pdfLayer && pdfLayer->groupDict() == groupDict)
            return const_cast<PdflLayer*>(pdfLayer);
        for (uint32_t i = layer->childCount(); i > 0; --i)
            pending.push_back(layer->child(i - 1));
    }
    return nullptr;
}

} // namespace vantorel::acrokit
