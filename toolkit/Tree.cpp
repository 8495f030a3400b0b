#include "toolkit/Tree.h"

#include "toolkit/SmallBlockAllocator.h"

#include <algorithm>
#include <new>

namespace vantorel::toolkit {

// A node's content while it is being rebuilt; a split may briefly hold four
// items and five children.
struct Tree::Node::Shape {
    int count = 0;
    void* items[4] = {};
    Node* children[5] = {};

    void insertItem(int index, void* item) {
        std::copy_backward(items + index, items + count, items + count + 1);
        items[index] = item;
        ++count;
    }
    void removeItem(int index) {
        std::copy(items + index + 1, items + count, items + index);
        --count;
    }
    // Both work on the count + 1 children of the current item count: call
    // them before the matching insertItem or removeItem.
    void insertChild(int index, Node* child) {
        std::copy_backward(children + index, children + count + 1, children + count + 2);
        children[index] = child;
    }
    void removeChild(int index) {
        std::copy(children + index + 1, children + count + 1, children + index);
        children[count] = nullptr;
    }
};

// The result of removing from a subtree: whether the item was there, and the
// subtree's replacement. An underflowing subtree has lost its only item; node
// is then its one remaining child (null for a leaf) and the parent repairs.
struct Tree::Node::Removal {
    bool found = false;
    bool underflow = false;
    Node* node = nullptr;
};

void* Tree::Node::operator new(size_t size) {
    void* block = allocSmallBlock(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Tree::Node::operator delete(void* block, size_t size) { freeSmallBlock(size, block); }

Tree::Node::~Node() = default;

Tree::Node::Shape Tree::Node::shape() const {
    Shape s;
    s.count = itemCount();
    for (int i = 0; i < s.count; ++i) {
        s.items[i] = item(i);
        s.children[i] = child(i);
    }
    s.children[s.count] = child(s.count);
    return s;
}

Tree::Node* Tree::Node::make(const Shape& s) {
    Node* node = nullptr;
    switch (s.count) {
    case 0: return new Node0;
    case 1: node = new Node1; break;
    case 2: node = new Node2; break;
    default: node = new Node3; break;
    }
    std::copy(s.items, s.items + s.count, node->itemSlots());
    std::copy(s.children, s.children + s.count + 1, node->childSlots());
    return node;
}

void Tree::Node::release() {
    if (itemCount())
        std::fill(childSlots(), childSlots() + itemCount() + 1, nullptr);
    delete this;
}

Tree::Node* Tree::Node::insert(Compare compare, void* newItem, void*& existing) {
    int index = 0;
    for (; index < itemCount(); ++index) {
        int order = compare(newItem, item(index));
        if (order == 0) {
            existing = item(index);
            return nullptr;
        }
        if (order < 0)
            break;
    }
    Shape s = shape();
    if (isLeaf()) {
        s.insertItem(index, newItem);
    } else {
        Node* replacement = child(index)->insert(compare, newItem, existing);
        if (!replacement)
            return nullptr;
        if (replacement->isNode()) {
            childSlots()[index] = replacement;
            return this;
        }
        s.children[index] = replacement->child(0);
        s.insertChild(index + 1, replacement->child(1));
        s.insertItem(index, replacement->item(0));
        replacement->release();
    }
    Node* result = splitOrMake(s, index);
    release();
    return result;
}

// A node that would hold four items splits: the middle one of its former
// items moves up; the new item and its neighbour form one half.
Tree::Node* Tree::Node::splitOrMake(const Shape& s, int insertedAt) {
    if (s.count <= 3)
        return make(s);
    int up = insertedAt <= 1 ? 2 : 1;
    Shape left, right;
    left.count = up;
    std::copy(s.items, s.items + up, left.items);
    std::copy(s.children, s.children + up + 1, left.children);
    right.count = 3 - up;
    std::copy(s.items + up + 1, s.items + 4, right.items);
    std::copy(s.children + up + 1, s.children + 5, right.children);
    auto* split = new NodeX;
    Node* halves[2] = {make(left), make(right)};
    split->itemSlots()[0] = s.items[up];
    std::copy(halves, halves + 2, split->childSlots());
    return split;
}

Tree::Node* Tree::Node::clone() const {
    Shape s = shape();
    for (int i = 0; i <= s.count && s.children[i]; ++i)
        s.children[i] = s.children[i]->clone();
    return make(s);
}

bool Tree::Node::leftmost(void*& first, Node*& firstChild) const {
    if (!itemCount())
        return false;
    first = item(0);
    firstChild = child(0);
    return true;
}

bool Tree::Node::rightmost(void*& last, Node*& lastChild) const {
    if (!itemCount())
        return false;
    last = item(itemCount() - 1);
    lastChild = child(itemCount());
    return true;
}

Tree::Node* Tree::Node::remove(Compare compare, const void* probe, void*& removed) {
    Removal result = removeFrom(this, compare, probe, removed);
    return result.found ? result.node : notFound();
}

// With a null compare the last item of the subtree is removed.
Tree::Node::Removal Tree::Node::removeFrom(Node* node, Compare compare, const void* probe, void*& removed) {
    int index = 0;
    bool here = false;
    if (!compare) {
        index = node->itemCount() - (node->isLeaf() ? 1 : 0);
        here = node->isLeaf();
    }
    for (; compare && index < node->itemCount(); ++index) {
        int order = compare(probe, node->item(index));
        if (order == 0) {
            here = true;
            break;
        }
        if (order < 0)
            break;
    }
    Removal result;
    Shape s = node->shape();
    if (node->isLeaf()) {
        if (!here)
            return result;
        removed = s.items[index];
        s.removeItem(index);
        node->release();
        result.found = true;
        result.underflow = s.count == 0;
        result.node = s.count ? make(s) : nullptr;
        return result;
    }
    Removal below;
    if (here) {
        // An inner item is replaced by its predecessor, the last item of the
        // left subtree, which is taken out of that subtree's leaf.
        removed = s.items[index];
        below = removeFrom(s.children[index], nullptr, nullptr, s.items[index]);
    } else {
        below = removeFrom(s.children[index], compare, probe, removed);
        if (!below.found)
            return below;
    }
    if (!below.underflow) {
        node->childSlots()[index] = below.node;
        if (here)
            node->itemSlots()[index] = s.items[index];
        return Removal{true, false, node};
    }
    node->release();
    return repairChild(s, index, below.node);
}

// The child at index lost its only item, leaving hole (its one child, null at
// the leaves). A sibling with items to spare lends one through the parent;
// otherwise the sibling, the separating item and hole merge, and the parent
// itself may underflow.
Tree::Node::Removal Tree::Node::repairChild(const Shape& parentShape, int index, Node* hole) {
    Shape s = parentShape;
    bool fromLeft = index > 0;
    int siblingIndex = fromLeft ? index - 1 : index + 1;
    int separator = fromLeft ? index - 1 : index;
    Node* sibling = s.children[siblingIndex];
    Shape sib = sibling->shape();
    sibling->release();

    Shape fixed;
    fixed.count = 1;
    if (sib.count >= 2) {
        fixed.items[0] = s.items[separator];
        if (fromLeft) {
            fixed.children[0] = sib.children[sib.count];
            fixed.children[1] = hole;
            s.items[separator] = sib.items[sib.count - 1];
            sib.children[sib.count] = nullptr;
            sib.removeItem(sib.count - 1);
        } else {
            fixed.children[0] = hole;
            fixed.children[1] = sib.children[0];
            s.items[separator] = sib.items[0];
            sib.removeChild(0);
            sib.removeItem(0);
        }
        s.children[index] = make(fixed);
        s.children[siblingIndex] = make(sib);
        return Removal{true, false, make(s)};
    }

    Shape merged;
    merged.count = 2;
    if (fromLeft) {
        merged.items[0] = sib.items[0];
        merged.items[1] = s.items[separator];
        merged.children[0] = sib.children[0];
        merged.children[1] = sib.children[1];
        merged.children[2] = hole;
    } else {
        merged.items[0] = s.items[separator];
        merged.items[1] = sib.items[0];
        merged.children[0] = hole;
        merged.children[1] = sib.children[0];
        merged.children[2] = sib.children[1];
    }
    Node* mergedNode = make(merged);
    int left = std::min(index, siblingIndex);
    s.children[left] = mergedNode;
    s.removeChild(left + 1);
    s.removeItem(separator);
    if (s.count == 0)
        return Removal{true, true, mergedNode};
    return Removal{true, false, make(s)};
}

void Tree::Node::forEachInOrder(Visitor visitor, void* userData) const {
    for (int i = 0; i < itemCount(); ++i) {
        if (Node* c = child(i))
            c->forEachInOrder(visitor, userData);
        visitor(item(i), userData);
    }
    if (Node* c = child(itemCount()))
        c->forEachInOrder(visitor, userData);
}

bool Tree::Node::whileInOrder(Predicate predicate, void* userData) const {
    for (int i = 0; i < itemCount(); ++i) {
        if (Node* c = child(i); c && !c->whileInOrder(predicate, userData))
            return false;
        if (!predicate(item(i), userData))
            return false;
    }
    Node* last = child(itemCount());
    return !last || last->whileInOrder(predicate, userData);
}

void Tree::Node::forEachPostOrder(Visitor visitor, void* userData) const {
    for (int i = 0; i <= itemCount() && child(i); ++i)
        child(i)->forEachPostOrder(visitor, userData);
    for (int i = 0; i < itemCount(); ++i)
        visitor(item(i), userData);
}

bool Tree::Node::whilePostOrder(Predicate predicate, void* userData) const {
    for (int i = 0; i <= itemCount() && child(i); ++i)
        if (!child(i)->whilePostOrder(predicate, userData))
            return false;
    for (int i = 0; i < itemCount(); ++i)
        if (!predicate(item(i), userData))
            return false;
    return true;
}

void Tree::Node::forEachPreOrder(Visitor visitor, void* userData) const {
    for (int i = 0; i < itemCount(); ++i)
        visitor(item(i), userData);
    for (int i = 0; i <= itemCount() && child(i); ++i)
        child(i)->forEachPreOrder(visitor, userData);
}

bool Tree::Node::whilePreOrder(Predicate predicate, void* userData) const {
    for (int i = 0; i < itemCount(); ++i)
        if (!predicate(item(i), userData))
            return false;
    for (int i = 0; i <= itemCount() && child(i); ++i)
        if (!child(i)->whilePreOrder(predicate, userData))
            return false;
    return true;
}

bool Tree::Node::find(Compare compare, const void* probe, void*& found) const {
    const Node* node = this;
    while (node) {
        int index = 0;
        for (; index < node->itemCount(); ++index) {
            int order = compare(probe, node->item(index));
            if (order == 0) {
                found = node->item(index);
                return true;
            }
            if (order < 0)
                break;
        }
        node = node->child(index);
    }
    return false;
}

Tree::Tree(Compare compare) : root_(new Node0), compare_(compare) {}

Tree::~Tree() { delete root_; }

bool Tree::insert(void* item, void** existing) {
    void* present = nullptr;
    Node* replacement = root_->insert(compare_, item, present);
    if (!replacement) {
        if (existing)
            *existing = present;
        return false;
    }
    if (!replacement->isNode()) {
        // The root split: a new root holds the moving item and both halves.
        Node::Shape s;
        s.count = 1;
        s.items[0] = replacement->item(0);
        s.children[0] = replacement->child(0);
        s.children[1] = replacement->child(1);
        replacement->release();
        replacement = Node::make(s);
    }
    root_ = replacement;
    ++count_;
    return true;
}

bool Tree::remove(const void* probe, void** removed) {
    void* item = nullptr;
    Node* replacement = root_->remove(compare_, probe, item);
    if (replacement == Node::notFound())
        return false;
    root_ = replacement ? replacement : new Node0;
    --count_;
    if (removed)
        *removed = item;
    return true;
}

void Tree::deleteWithValues(void (*cleanup)(void* item)) {
    struct Cleanup {
        void (*function)(void*);
    } c{cleanup};
    root_->forEachPostOrder([](void* item, void* data) { static_cast<Cleanup*>(data)->function(item); }, &c);
    delete root_;
    root_ = new Node0;
    count_ = 0;
}

} // namespace vantorel::toolkit
