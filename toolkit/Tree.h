#pragma once
// An ordered set of opaque items in a 2-3-4 tree with a caller-supplied
// comparison. The tree never looks inside its items except through the
// comparison and never deletes them (see deleteWithValues).

#include <cstddef>
#include <cstdint>

namespace vantorel::toolkit {

class Tree {
public:
    // Negative, 0 or positive as the probe sorts before, equal to or after
    // the item.
    using Compare = int (*)(const void* probe, const void* item);
    using Visitor = void (*)(void* item, void* userData);
    // Returns false to stop a walk.
    using Predicate = bool (*)(void* item, void* userData);

    // A node holds 0 to 3 items in order and, unless it is a leaf, one child
    // more than items. Insertion and removal replace nodes by nodes of the
    // new size; the operations return the replacement. Nodes come from the
    // small-block allocator.
    class Node {
    public:
        static void* operator new(size_t size);
        static void operator delete(void* block, size_t size);

        // Deletes the subtree's nodes, not the items.
        virtual ~Node();
        // The replacement node (a split result that is no node when this node
        // had to split), or null when an equal item exists: it is handed out.
        virtual Node* insert(Compare compare, void* item, void*& existing);
        // A copy of the subtree sharing the items.
        virtual Node* clone() const;
        // The first item and the leftmost child; false for an empty node.
        virtual bool leftmost(void*& item, Node*& child) const;
        // The last item and the rightmost child; false for an empty node.
        virtual bool rightmost(void*& item, Node*& child) const;
        // Removes the item equal to the probe from the subtree and hands it
        // out. Returns the subtree's replacement (null when it became empty;
        // one level lower when the top node emptied), or notFound().
        virtual Node* remove(Compare compare, const void* probe, void*& item);
        virtual void forEachInOrder(Visitor visitor, void* userData) const;
        virtual bool whileInOrder(Predicate predicate, void* userData) const;
        virtual void forEachPostOrder(Visitor visitor, void* userData) const;
        virtual bool whilePostOrder(Predicate predicate, void* userData) const;
        virtual void forEachPreOrder(Visitor visitor, void* userData) const;
        virtual bool whilePreOrder(Predicate predicate, void* userData) const;
        virtual bool find(Compare compare, const void* probe, void*& item) const;
        // False only for the split result passed upwards during insertion.
        virtual bool isNode() const { return true; }

        virtual int itemCount() const = 0;
        void* item(int index) const { return const_cast<Node*>(this)->itemSlots()[index]; }
        // Null in leaves.
        Node* child(int index) const { return itemCount() ? const_cast<Node*>(this)->childSlots()[index] : nullptr; }
        bool isLeaf() const { return child(0) == nullptr; }

        static Node* notFound() { return reinterpret_cast<Node*>(uintptr_t(0xbadcafe)); }

    protected:
        friend class Tree;
        struct Shape;
        struct Removal;

        virtual void** itemSlots() = 0;
        virtual Node** childSlots() = 0;

        Shape shape() const;
        static Node* make(const Shape& shape);
        static Node* splitOrMake(const Shape& shape, int insertedAt);
        // Deletes this node without its children (they live on elsewhere).
        void release();
        static Removal removeFrom(Node* node, Compare compare, const void* probe, void*& item);
        static Removal repairChild(const Shape& parent, int index, Node* hole);
    };

    template <int N>
    class NodeOf;
    using Node0 = NodeOf<0>;
    using Node1 = NodeOf<1>;
    using Node2 = NodeOf<2>;
    using Node3 = NodeOf<3>;
    class NodeX;

    explicit Tree(Compare compare);
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    // Deletes the nodes, not the items.
    ~Tree();

    // False when an equal item is present: it is handed back and the tree is
    // unchanged.
    bool insert(void* item, void** existing = nullptr);
    // False when no equal item was found.
    bool remove(const void* probe, void** removed = nullptr);
    bool find(const void* probe, void*& item) const { return root_->find(compare_, probe, item); }
    // Calls cleanup on every item in post-order, then deletes all nodes; the
    // tree is empty afterwards.
    void deleteWithValues(void (*cleanup)(void* item));

    const Node* root() const { return root_; }
    Compare compare() const { return compare_; }
    uint32_t count() const { return count_; }

private:
    Node* root_;
    Compare compare_;
    uint32_t count_ = 0;
};

template <int N>
class Tree::NodeOf : public Tree::Node {
public:
    NodeOf() = default;
    ~NodeOf() override {
        for (Node* c : children_)
            delete c;
    }
    int itemCount() const override { return N; }

protected:
    void** itemSlots() override { return items_; }
    Node** childSlots() override { return children_; }

private:
    friend class Tree::Node;
    void* items_[N ? N : 1] = {};
    Node* children_[N ? N + 1 : 1] = {};
};

// A split result: the item moving up with the two halves as its children.
class Tree::NodeX : public Tree::NodeOf<1> {
public:
    bool isNode() const override { return false; }
};

} // namespace vantorel::toolkit
