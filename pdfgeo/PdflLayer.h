#pragma once
// An optional-content layer of a PDF: a layer of the document's layer tree
// bound to the dictionary of its optional-content group. A layer read from
// the PDF holds the group's dictionary; a labelled entry of the order list
// and a layer added through PdflGeoDoc::addLayer hold the null object (the
// latter is not in the PDF yet). Host user-interface thread only.

#include "geokit/Layer.h"
#include "host/Cos.h"

namespace vantorel::acrokit {

using toolkit::String;

class PdflLayer : public geokit::Layer {
public:
    // visible: the group is on; group: the layer stands for a group (false
    // for a label). groupDict may be the null object.
    PdflLayer(const String& name, bool visible, bool group, host::CosObj groupDict);
    PdflLayer(const geokit::LayerInfo& info, host::CosObj groupDict);
    ~PdflLayer() override;

    host::CosObj groupDict() const { return groupDict_; }
    // Set when the order list gives the group an array of child entries.
    bool hasChildGroups() const { return hasChildGroups_; }
    void markHasChildGroups() { hasChildGroups_ = true; }

private:
    host::CosObj groupDict_;
    bool hasChildGroups_ = false;
};

// The first PdflLayer of the tree (the node itself, then its children in
// order, depth-first) whose group dictionary is groupDict (the same Cos
// object, compared as handles); null when none is. The null object finds
// nothing: it marks layers that have no group in the PDF. Never raises.
PdflLayer* findLayer(const geokit::Layer& tree, host::CosObj groupDict);

} // namespace vantorel::acrokit
