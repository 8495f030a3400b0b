#include "toolkit/Heap.h"
#include "toolkit/StringVec.h"
#include "toolkit/TypedVec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantorel::toolkit;

namespace {

std::vector<std::string> texts(const StringVec& v) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < v.count(); ++i)
        out.push_back(v[i].toStdString());
    return out;
}

struct Base {
    explicit Base(int& deaths) : deaths(deaths) {}
    virtual ~Base() = default;
    int& deaths;
};

struct Derived : Base {
    using Base::Base;
    ~Derived() override { ++deaths; }
};

struct Tagged {
    int key;
    char tag;
};

int compareKeys(const void* a, const void* b) {
    return static_cast<const Tagged*>(a)->key - static_cast<const Tagged*>(b)->key;
}

} // namespace

TEST(StringVec, AddFindRemoveKeepOrder) {
    StringVec v;
    ASSERT_TRUE(v.add("b"));
    ASSERT_TRUE(v.add("c"));
    ASSERT_TRUE(v.prepend("a"));
    EXPECT_FALSE(v.addUnique(String("b")));
    EXPECT_TRUE(v.addUnique("d"));
    EXPECT_EQ(texts(v), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(v.find("c"), 2);
    EXPECT_EQ(v.find("z"), -1);
    EXPECT_TRUE(v.remove("b"));
    EXPECT_FALSE(v.remove("b"));
    EXPECT_EQ(texts(v), (std::vector<std::string>{"a", "c", "d"}));
    v.truncate(1);
    EXPECT_EQ(texts(v), (std::vector<std::string>{"a"}));
    v.clear();
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(v.at(0), nullptr);
}

TEST(StringVec, CopiesAreDeepButShareRepresentations) {
    StringVec source;
    for (const char* s : {"one", "two", "three"})
        source.add(s);
    StringVec copy(source);
    ASSERT_EQ(texts(copy), texts(source));
    EXPECT_NE(copy.at(0), source.at(0));                                   // own cells
    EXPECT_EQ(copy.at(0)->representation(), source.at(0)->representation());  // shared text

    StringVec longer;
    for (const char* s : {"w", "x", "y", "z", "extra"})
        longer.add(s);
    longer = source;
    EXPECT_EQ(texts(longer), texts(source));
    StringVec shorter;
    shorter.add("only");
    shorter = source;
    EXPECT_EQ(texts(shorter), texts(source));
    *copy.at(1) = "changed";
    EXPECT_EQ(source[1], "two");
}

TEST(StringVec, FixedVectorRefusesWithoutLeaking) {
    StringVec fixed(0, 2);
    EXPECT_TRUE(fixed.add("a"));
    EXPECT_TRUE(fixed.add("b"));
    EXPECT_FALSE(fixed.add("c"));
    EXPECT_FALSE(fixed.prepend("c"));
    EXPECT_EQ(texts(fixed), (std::vector<std::string>{"a", "b"}));
}

TEST(TypedVec, InsertRemoveAndMatch) {
    TypedVec<int> v;
    EXPECT_EQ(v.capacity(), 64u);
    EXPECT_FALSE(v.owns());
    int a = 1, b = 2, c = 3, twin = 2;
    v.append(&a);
    v.append(&c);
    v.insertAt(1, &b);
    v.insertAt(99, &twin);
    EXPECT_EQ(std::vector<int*>(v.begin(), v.end()), (std::vector<int*>{&a, &b, &c, &twin}));

    int* out = nullptr;
    uint32_t index = 0;
    EXPECT_TRUE(v.findIndex(&twin, index));
    EXPECT_EQ(index, 3u);
    EXPECT_TRUE(v.removeItem(&b, &out));
    EXPECT_EQ(out, &b);
    EXPECT_FALSE(v.removeItem(&b, &out));
    EXPECT_TRUE(v.removeAt(0, &out));
    EXPECT_EQ(out, &a);
    EXPECT_FALSE(v.removeAt(5, &out));
    EXPECT_EQ(std::vector<int*>(v.begin(), v.end()), (std::vector<int*>{&c, &twin}));

    TypedVec<int> byValue(-1, 4, false, [](const int* key, const int* e) { return int(*key != *e); });
    byValue.append(&a);
    byValue.append(&b);
    EXPECT_TRUE(byValue.removeItem(&twin, &out));
    EXPECT_EQ(out, &b);

    TypedVec<int> small(-1, 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(small.append(&a));
    EXPECT_EQ(small.capacity(), 128u);
    TypedVec<int> fixed(0, 1);
    EXPECT_TRUE(fixed.append(&a));
    EXPECT_FALSE(fixed.append(&a));
    EXPECT_FALSE(fixed.insertAt(0, &b));
    EXPECT_EQ(fixed.count(), 1u);
}

TEST(TypedVec, OwnershipDeletesThroughVirtualDestructors) {
    int deaths = 0;
    {
        ManagedTypedVec<Base> owner;
        EXPECT_TRUE(owner.owns());
        owner.append(new Derived(deaths));
        owner.append(new Derived(deaths));
        Base* taken = nullptr;
        ASSERT_TRUE(owner.removeAt(0, &taken));
        EXPECT_EQ(deaths, 0);  // removal hands the element out
        delete taken;
        {
            ManagedTypedVec<Base> view(owner);
            EXPECT_FALSE(view.owns());
            EXPECT_EQ(view.at(0), owner.at(0));
            EXPECT_EQ(view.capacity(), owner.capacity());
            EXPECT_EQ(view.initialCapacity(), owner.capacity());
        }
        EXPECT_EQ(deaths, 1);
        owner.append(new Derived(deaths));
        owner.clear();
        EXPECT_EQ(deaths, 3);
        owner.append(new Derived(deaths));
    }
    EXPECT_EQ(deaths, 4);

    TypedVec<String>* strings = new TypedVec<String>(-1, 4, true);
    strings->append(newStringCell("kept by the vector"));
    delete strings;  // releases the string and frees its cell
}

TEST(TypedVec, SortsStringsAscending) {
    TypedVec<String> v(-1, 8, true);
    for (const char* s : {"b", "a", "c"})
        v.append(newStringCell(s));
    v.sort();
    EXPECT_EQ(*v[0], "a");
    EXPECT_EQ(*v[1], "b");
    EXPECT_EQ(*v[2], "c");

    TypedVec<String> many(-1, 8, true);
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        std::string s = std::to_string((i * 7919) % 1000);
        expected.push_back(s);
        many.append(newStringCell(s));
    }
    std::sort(expected.begin(), expected.end());
    many.sort();
    for (uint32_t i = 0; i < many.count(); ++i)
        ASSERT_EQ(many[i]->toStdString(), expected[i]) << i;
    TypedVec<String> empty;
    empty.sort();
    EXPECT_TRUE(empty.isEmpty());
}

TEST(Heap, PopsGreatestFirstWithFixedCapacity) {
    std::vector<Tagged> items = {{5, 'a'}, {1, 'b'}, {9, 'c'}, {3, 'd'}, {7, 'e'}};
    Heap heap(&compareKeys, 5);
    for (Tagged& t : items)
        ASSERT_TRUE(heap.push(&t));
    Tagged extra{0, 'x'};
    EXPECT_FALSE(heap.push(&extra));
    EXPECT_FALSE(heap.grow());
    std::string order;
    void* out = nullptr;
    while (heap.pop(out))
        order += static_cast<Tagged*>(out)->tag;
    EXPECT_EQ(order, "ceadb");
    EXPECT_FALSE(heap.pop(out));
}

// The heap is not stable: equal elements come out in the order the sift rules
// give, which never swap equal elements.
TEST(Heap, OrderOfEqualElements) {
    struct Case {
        std::vector<Tagged> items;
        std::string expected;
    } cases[] = {
        {{{1, 'a'}, {1, 'b'}, {1, 'c'}}, "acb"},
        {{{1, 'a'}, {1, 'b'}, {1, 'c'}, {1, 'd'}}, "adcb"},
        {{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}}, "acdb"},
    };
    for (Case& c : cases) {
        Heap heap(&compareKeys, uint32_t(c.items.size()));
        for (Tagged& t : c.items)
            heap.push(&t);
        std::string order;
        void* out = nullptr;
        while (heap.pop(out))
            order += static_cast<Tagged*>(out)->tag;
        EXPECT_EQ(order, c.expected);
    }
}
