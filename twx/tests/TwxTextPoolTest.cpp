// Equal texts handed out as one shared text, within the pool's limit, and
// passed through once a full pool shares too little.

#include "twx/TwxTextPool.h"

#include <gtest/gtest.h>

namespace vantorel::twx {
namespace {

using toolkit::String;

// Two texts share their characters when they are one representation.
bool sameCharacters(const String& a, const String& b) {
    return a.c_str() == b.c_str();
}

TEST(TwxTextPool, EqualTextsShareOneTextAndAChangedCopyLeavesTheOthers) {
    TwxTextPool pool;
    const String first = pool.share(String("gate"));
    const String second = pool.share(String("gate"));
    const String other = pool.share(String("well"));
    EXPECT_TRUE(sameCharacters(first, second));
    EXPECT_FALSE(sameCharacters(first, other));
    EXPECT_EQ(other, "well");
    EXPECT_EQ(pool.count(), 2u);

    String changed = pool.share(String("gate"));
    changed += "s";
    EXPECT_EQ(changed, "gates");
    EXPECT_EQ(first, "gate");
    EXPECT_EQ(pool.share(String("gate")), "gate");
    // The empty text is never held: every empty String is one already.
    EXPECT_TRUE(pool.share(String()).isEmpty());
    EXPECT_EQ(pool.count(), 2u);
}

TEST(TwxTextPool, TextsGivenByTheirBytesShareWithTextsGivenWhole) {
    // Bytes stand in a record among other bytes: only length of them count.
    const char record[] = "gatewell";
    TwxTextPool pool;
    const String whole = pool.share(String("gate"));
    EXPECT_TRUE(sameCharacters(pool.share(record, 4), whole));
    const String fromBytes = pool.share(record + 4, 4);
    EXPECT_EQ(fromBytes, "well");
    EXPECT_TRUE(sameCharacters(pool.share(String("well")), fromBytes));
    EXPECT_TRUE(sameCharacters(pool.share(record + 4, 4), fromBytes));
    EXPECT_EQ(pool.share(record, 3), "gat");
    EXPECT_TRUE(pool.share(record, 0).isEmpty());
    EXPECT_EQ(pool.count(), 3u);
}

TEST(TwxTextPool, AFullPoolTakesNoMoreTextsAndPassesThroughOnceItSharesTooLittle) {
    struct Case {
        const char* what;
        int hitsBeforeFull; // shares of "a" before the pool fills up
        bool sharesHeldText; // whether "a" is still shared afterwards
    };
    const Case cases[] = {
        {"a full pool that shared nothing passes every text through", 0, false},
        {"a full pool that shared as much as it holds keeps sharing", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwxTextPool pool(2);
        const String held = pool.share(String("a"));
        for (int i = 0; i < c.hitsBeforeFull; ++i)
            EXPECT_TRUE(sameCharacters(pool.share(String("a")), held));
        pool.share(String("b"));
        const String beyond = pool.share(String("c"));
        EXPECT_EQ(beyond, "c");
        EXPECT_FALSE(sameCharacters(pool.share(String("c")), beyond));
        EXPECT_EQ(pool.count(), 2u);
        EXPECT_EQ(sameCharacters(pool.share(String("a")), held), c.sharesHeldText);
    }
}

} // namespace
} // namespace vantorel::twx
