#include "toolkit/DateTime.h"
#include "toolkit/Fifo.h"
#include "toolkit/StringVec.h"
#include "toolkit/Tree.h"
#include "toolkit/TypedTree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vantorel::toolkit;

namespace {

// Items are integers carried in the pointers themselves.
void* item(intptr_t n) { return reinterpret_cast<void*>(n); }
intptr_t value(const void* p) { return reinterpret_cast<intptr_t>(p); }

int compareInts(const void* probe, const void* item) {
    return value(probe) < value(item) ? -1 : value(probe) > value(item) ? 1 : 0;
}

std::vector<intptr_t> inOrder(const Tree& tree) {
    std::vector<intptr_t> out;
    tree.root()->forEachInOrder([](void* i, void* v) { static_cast<std::vector<intptr_t>*>(v)->push_back(value(i)); },
                                &out);
    return out;
}

// Checks order inside every node, the node sizes, and that every leaf lies at
// the same depth; returns that depth (-1 on a fault).
int checkShape(const Tree::Node* node, const void* low, const void* high, int depth, std::set<int>& leafDepths) {
    int n = node->itemCount();
    EXPECT_TRUE(node->isNode());
    EXPECT_LE(n, 3);
    for (int i = 0; i < n; ++i) {
        if (low) {
            EXPECT_LT(value(low), value(node->item(i)));
        }
        if (high) {
            EXPECT_LT(value(node->item(i)), value(high));
        }
        if (i > 0) {
            EXPECT_LT(value(node->item(i - 1)), value(node->item(i)));
        }
    }
    if (node->isLeaf()) {
        leafDepths.insert(depth);
        return depth;
    }
    EXPECT_GE(n, 1);
    for (int i = 0; i <= n; ++i) {
        EXPECT_NE(node->child(i), nullptr);
        if (node->child(i))
            checkShape(node->child(i), i ? node->item(i - 1) : low, i < n ? node->item(i) : high, depth + 1,
                       leafDepths);
    }
    return depth;
}

void expectBalanced(const Tree& tree) {
    std::set<int> leafDepths;
    checkShape(tree.root(), nullptr, nullptr, 0, leafDepths);
    EXPECT_EQ(leafDepths.size(), 1u);
}

std::vector<intptr_t> collect(const Tree::Node* root, int order) {
    std::vector<intptr_t> out;
    auto add = [](void* i, void* v) { static_cast<std::vector<intptr_t>*>(v)->push_back(value(i)); };
    if (order == 0)
        root->forEachPreOrder(add, &out);
    else
        root->forEachPostOrder(add, &out);
    return out;
}

} // namespace

TEST(Tree, AscendingInsertionsStayBalanced) {
    Tree tree(&compareInts);
    for (intptr_t i = 1; i <= 1000; ++i)
        ASSERT_TRUE(tree.insert(item(i)));
    EXPECT_EQ(tree.count(), 1000u);
    expectBalanced(tree);
    std::vector<intptr_t> expected;
    for (intptr_t i = 1; i <= 1000; ++i)
        expected.push_back(i);
    EXPECT_EQ(inOrder(tree), expected);
}

TEST(Tree, EqualItemsAndAbsentProbes) {
    Tree tree(&compareInts);
    void* out = item(-1);
    EXPECT_FALSE(tree.remove(item(5), &out));  // empty tree
    EXPECT_FALSE(tree.find(item(5), out));
    ASSERT_TRUE(tree.insert(item(5)));
    ASSERT_TRUE(tree.insert(item(3)));
    EXPECT_FALSE(tree.insert(item(5), &out));
    EXPECT_EQ(value(out), 5);
    EXPECT_EQ(tree.count(), 2u);
    EXPECT_FALSE(tree.remove(item(4), &out));
    EXPECT_EQ(tree.count(), 2u);
    EXPECT_EQ(inOrder(tree), (std::vector<intptr_t>{3, 5}));
    Tree::Node* copy = tree.root()->clone();
    EXPECT_EQ(copy->remove(&compareInts, item(4), out), Tree::Node::notFound());
    delete copy;
}

// A few hundred random keys inserted and removed in random order, compared
// with std::map after every step.
TEST(Tree, RandomInsertRemoveMatchesStdMap) {
    std::mt19937 random(20240229);
    for (int round = 0; round < 4; ++round) {
        Tree tree(&compareInts);
        std::map<intptr_t, bool> oracle;
        std::uniform_int_distribution<intptr_t> keys(1, 400);
        for (int step = 0; step < 1500; ++step) {
            intptr_t key = keys(random);
            bool insert = random() % 3 != 0 || step < 200;
            void* out = nullptr;
            if (insert) {
                bool fresh = oracle.emplace(key, true).second;
                ASSERT_EQ(tree.insert(item(key), &out), fresh) << key;
                if (!fresh) {
                    EXPECT_EQ(value(out), key);
                }
            } else {
                bool present = oracle.erase(key) == 1;
                ASSERT_EQ(tree.remove(item(key), &out), present) << key;
                if (present) {
                    EXPECT_EQ(value(out), key);
                }
            }
            ASSERT_EQ(tree.count(), oracle.size());
            if (step % 50 == 0)
                expectBalanced(tree);
        }
        std::vector<intptr_t> expected;
        for (auto& [key, unused] : oracle)
            expected.push_back(key);
        EXPECT_EQ(inOrder(tree), expected);
        for (intptr_t key = 0; key <= 401; ++key) {
            void* found = nullptr;
            EXPECT_EQ(tree.find(item(key), found), oracle.count(key) == 1) << key;
        }
        // Removing everything leaves an empty tree that takes new items.
        std::vector<intptr_t> order = expected;
        std::shuffle(order.begin(), order.end(), random);
        for (intptr_t key : order) {
            ASSERT_TRUE(tree.remove(item(key)));
            if (tree.count() % 37 == 0)
                expectBalanced(tree);
        }
        EXPECT_EQ(tree.count(), 0u);
        EXPECT_EQ(tree.root()->itemCount(), 0);
        EXPECT_TRUE(tree.insert(item(7)));
        EXPECT_EQ(inOrder(tree), (std::vector<intptr_t>{7}));
    }
}

TEST(Tree, TraversalOrdersAndEarlyStop) {
    Tree tree(&compareInts);
    for (intptr_t i : {1, 2, 3, 4})  // 4 splits the root: (2) over (1) and (3 4)
        tree.insert(item(i));
    EXPECT_EQ(collect(tree.root(), 0), (std::vector<intptr_t>{2, 1, 3, 4}));
    EXPECT_EQ(collect(tree.root(), 1), (std::vector<intptr_t>{1, 3, 4, 2}));

    for (intptr_t i = 5; i <= 50; ++i)
        tree.insert(item(i));
    struct Stopper {
        int visits = 0;
        static bool thirdStops(void*, void* self) { return ++static_cast<Stopper*>(self)->visits < 3; }
    };
    using Walk = bool (Tree::Node::*)(Tree::Predicate, void*) const;
    for (Walk walk : {&Tree::Node::whileInOrder, &Tree::Node::whilePreOrder, &Tree::Node::whilePostOrder}) {
        Stopper stopper;
        EXPECT_FALSE((tree.root()->*walk)(&Stopper::thirdStops, &stopper));
        EXPECT_EQ(stopper.visits, 3);
    }
    int all = 0;
    EXPECT_TRUE(tree.root()->whileInOrder([](void*, void* n) { return ++*static_cast<int*>(n) > 0; }, &all));
    EXPECT_EQ(all, 50);

    const Tree::Node* root = tree.root();
    void* edgeItem = nullptr;
    Tree::Node* edge = nullptr;
    ASSERT_TRUE(root->leftmost(edgeItem, edge));
    EXPECT_EQ(edgeItem, root->item(0));
    EXPECT_EQ(edge, root->child(0));
    ASSERT_TRUE(root->rightmost(edgeItem, edge));
    EXPECT_EQ(edgeItem, root->item(root->itemCount() - 1));
    EXPECT_EQ(edge, root->child(root->itemCount()));
    Tree empty(&compareInts);
    EXPECT_FALSE(empty.root()->leftmost(edgeItem, edge));

    Tree::Node* copy = tree.root()->clone();
    std::vector<intptr_t> copied;
    copy->forEachInOrder([](void* i, void* v) { static_cast<std::vector<intptr_t>*>(v)->push_back(value(i)); },
                         &copied);
    EXPECT_EQ(copied, inOrder(tree));
    EXPECT_NE(copy, tree.root());
    delete copy;
}

TEST(Tree, DeleteWithValuesReleasesStringPairs) {
    Tree tree([](const void* a, const void* b) {
        return static_cast<const StringPair*>(a)->first.compare(static_cast<const StringPair*>(b)->first);
    });
    for (int i = 0; i < 40; ++i)
        tree.insert(new StringPair(String::format("key%02d", i), String::format("value%d", i)));
    StringPair probe("key07", String());
    void* found = nullptr;
    ASSERT_TRUE(tree.find(&probe, found));
    EXPECT_EQ(static_cast<StringPair*>(found)->second, "value7");
    tree.deleteWithValues(&deleteStringPair);
    EXPECT_EQ(tree.count(), 0u);
    EXPECT_FALSE(tree.find(&probe, found));
    EXPECT_TRUE(tree.insert(&probe));
    EXPECT_TRUE(tree.remove(&probe));
}

TEST(Fifo, WrapsAroundAndGrowsInOrder) {
    Fifo fifo(-1, 2);
    void* out = nullptr;
    EXPECT_FALSE(fifo.pop(out));
    fifo.push(item(1));
    fifo.push(item(2));
    fifo.pop(out);
    EXPECT_EQ(value(out), 1);
    fifo.push(item(3));  // wraps to index 0
    fifo.push(item(4));  // full while wrapped: grows, keeping the order
    EXPECT_EQ(fifo.capacity(), 4u);
    fifo.push(item(5));
    std::vector<intptr_t> popped;
    while (fifo.pop(out))
        popped.push_back(value(out));
    EXPECT_EQ(popped, (std::vector<intptr_t>{2, 3, 4, 5}));

    Fifo queue(-1, 3);
    for (intptr_t round = 0; round < 10; ++round) {  // head and tail wrap many times
        queue.push(item(round * 2));
        queue.push(item(round * 2 + 1));
        ASSERT_TRUE(queue.pop(out));
        EXPECT_EQ(value(out), round);
    }
    EXPECT_FALSE(queue.reserve(queue.count() - 1));
    ASSERT_TRUE(queue.reserve(queue.count()));
    EXPECT_EQ(queue.capacity(), 10u);
    for (intptr_t expected = 10; queue.pop(out); ++expected)
        EXPECT_EQ(value(out), expected);

    Fifo fixed(0, 1);
    EXPECT_TRUE(fixed.push(item(1)));
    EXPECT_FALSE(fixed.push(item(2)));
    EXPECT_EQ(fixed.count(), 1u);
}

TEST(Fifo, LifoPopsNewestAcrossTheWrap) {
    Lifo lifo(-1, 3);
    void* out = nullptr;
    EXPECT_FALSE(lifo.pop(out));
    lifo.push(item(1));
    lifo.push(item(2));
    lifo.push(item(3));
    lifo.pop(out);
    EXPECT_EQ(value(out), 3);
    static_cast<Fifo&>(lifo).pop(out);  // takes the oldest: head moves on
    EXPECT_EQ(value(out), 1);
    lifo.push(item(4));
    lifo.push(item(5));  // tail wrapped to index 1
    lifo.push(item(6));  // grows
    std::vector<intptr_t> popped;
    while (lifo.pop(out))
        popped.push_back(value(out));
    EXPECT_EQ(popped, (std::vector<intptr_t>{6, 5, 4, 2}));
}

TEST(FormatDateTime, ValidatesAndFormats) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* expected;
    } cases[] = {
        {2026, 12, 10, 14, 5, 9, "2026-12-10T14:05:09"},
        {2000, 2, 29, 0, 0, 0, "2000-02-29T00:00:00"},
        {2024, 2, 29, 23, 59, 59, "2024-02-29T23:59:59"},
        {1900, 2, 29, 0, 0, 0, ""},
        {2023, 2, 29, 0, 0, 0, ""},
        {2023, 4, 31, 0, 0, 0, ""},
        {2023, 12, 31, 0, 0, 0, "2023-12-31T00:00:00"},
        {2023, 13, 1, 0, 0, 0, ""},
        {2023, 0, 1, 0, 0, 0, ""},
        {2023, 1, 0, 0, 0, 0, ""},
        {2023, 1, 1, 24, 0, 0, ""},
        {2023, 1, 1, 0, 60, 0, ""},
        {2023, 1, 1, 0, 0, 60, ""},
        {2023, 1, 1, -1, 0, 0, ""},
        {999, 1, 1, 0, 0, 0, "0999-01-01T00:00:00"},
        {10000, 1, 1, 0, 0, 0, ""},
        {-1, 1, 1, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second), c.expected)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
}

namespace {

struct Layer : TypedTree<Layer> {
    Layer(int& deaths, bool owns) : deaths(deaths) { propagateNodeFlag(owns); }
    ~Layer() override { ++deaths; }
    int& deaths;
};

} // namespace

TEST(TypedTree, AddChildAndOwnership) {
    int deaths = 0;
    {
        Layer root(deaths, true);
        auto* child = new Layer(deaths, true);
        auto* grandchild = new Layer(deaths, true);
        Layer notOwned(deaths, false);
        EXPECT_TRUE(root.addChild(child));
        EXPECT_TRUE(child->addChild(grandchild));
        EXPECT_EQ(grandchild->parent(), child);
        EXPECT_FALSE(root.addChild(child));        // already has a parent
        EXPECT_FALSE(root.addChild(&notOwned));    // flags differ
        EXPECT_FALSE(grandchild->addChild(&root)); // would close a cycle
        EXPECT_FALSE(root.addChild(&root));
        EXPECT_EQ(root.childCount(), 1u);
        EXPECT_TRUE(root.children().owns());
    }
    EXPECT_EQ(deaths, 4);  // root and not-owned, plus the owned child and grandchild

    Layer a(deaths, false), b(deaths, false), c(deaths, false);
    EXPECT_TRUE(a.addChild(&b));
    EXPECT_TRUE(b.addChild(&c));
    EXPECT_FALSE(b.children().owns());
    EXPECT_EQ(a.child(0), &b);
}
