#pragma once
// A document's optional-content layers as a tree. A layer tree owns its
// sub-layers: deleting a layer deletes its whole subtree.

#include "toolkit/String.h"
#include "toolkit/TypedTree.h"

namespace vantorel::geokit {

using toolkit::String;

// What a layer is made from.
struct LayerInfo {
    String name;
    bool visible = false;
    bool flag = false;
};

class Layer : public toolkit::TypedTree<Layer> {
public:
    explicit Layer(const LayerInfo& info);
    // flag is carried for the document class that reads and writes the
    // layer; the model gives it no meaning.
    Layer(const String& name, bool visible, bool flag);
    ~Layer() override;

    const String& name() const { return name_; }
    bool visible() const { return visible_; }
    bool flag() const { return flag_; }

private:
    String name_;
    bool visible_;
    bool flag_;
};

} // namespace vantorel::geokit
