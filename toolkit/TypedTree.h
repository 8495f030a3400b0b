#pragma once
// A node of a tree of T (T derives from TypedTree<T>): its children in a
// list, its parent, and an ownership flag. A node whose flag is set deletes
// its children with itself.

#include "toolkit/TypedVec.h"

namespace vantorel::toolkit {

template <class T>
class TypedTree {
public:
    TypedTree() : children_(64, 64, false) {}
    TypedTree(const TypedTree&) = delete;
    TypedTree& operator=(const TypedTree&) = delete;
    virtual ~TypedTree() = default;

    // Accepts a child that has no parent yet and whose ownership flag equals
    // this node's; the child is appended and this node becomes its parent.
    // This node's own root is refused, which would close a cycle.
    bool addChild(T* child) {
        if (!child || child->parent_ || child->ownsChildren() != ownsChildren() || root() == child)
            return false;
        if (!children_.append(child))
            return false;
        child->parent_ = static_cast<T*>(this);
        return true;
    }

    // Sets the ownership flag of this node and its child list, then of every
    // child, recursively.
    void propagateNodeFlag(bool owns) {
        owns_ = owns;
        children_.setOwns(owns);
        for (T* child : children_)
            child->propagateNodeFlag(owns);
    }

    T* parent() const { return parent_; }
    const TypedTree* root() const {
        const TypedTree* node = this;
        while (node->parent_)
            node = node->parent_;
        return node;
    }
    bool ownsChildren() const { return owns_; }
    const TypedVec<T>& children() const { return children_; }
    uint32_t childCount() const { return children_.count(); }
    T* child(uint32_t index) const { return children_.at(index); }

private:
    T* parent_ = nullptr;
    TypedVec<T> children_;
    bool owns_ = false;
};

} // namespace vantorel::toolkit
