#pragma once
// An optional-content layer of a PDF: a layer of the document's layer tree
// bound to the dictionary of its optional-content group (the null object for
// a layer that has no group in the PDF). Host user-interface thread only.

#include "geokit/Layer.h"
#include "host/Cos.h"

namespace vantorel::acrokit {

using toolkit::String;

class PdflLayer : public geokit::Layer {
public:
    // visible: the group is on; group: the layer stands for a group (false
    // for a label). groupDict may be the null object.
    PdflLayer(const String& name, bool visible, bool group, host::CosObj groupDict);
    ~PdflLayer() override;

    host::CosObj groupDict() const { return groupDict_; }

private:
    host::CosObj groupDict_;
};

// The first PdflLayer of the tree (the node itself, then its children in
// order, depth-first) whose group dictionary is groupDict; null when none
// is. The null object finds nothing. Never raises.
PdflLayer* findLayer(const geokit::Layer& tree, host::CosObj groupDict);

} // namespace vantorel::acrokit
