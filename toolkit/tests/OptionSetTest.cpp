/*
 * Covers two independent parts. The OptionSet tests split a command-line text into named options
 * and plain arguments, then read options back as text, flags or indices, with defaults for
 * unusable values. The stream tests drive a reader and a writer over memory, which share one
 * pattern: ask for the current position and the bytes available there, then advance by the number
 * used.
 */
#include "toolkit/ByteStream.h"
#include "toolkit/OptionSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vantorel::toolkit;

namespace {

std::vector<std::string> argumentsOf(const OptionSet& set) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < set.arguments().count(); ++i)
        out.push_back(set.arguments()[i].toStdString());
    return out;
}

// The marker keeps a missing option apart from one that is present without a value, which gives
// "".
std::string valueOf(const OptionSet& set, const char* name) {
    const String* value = set.find(name);
    return value ? value->toStdString() : "<absent>";
}

} // namespace

TEST(OptionSet, OptionsAndArguments) {
    OptionSet set("  -pg=2 -mf:1   file.twx  ");
    EXPECT_EQ(valueOf(set, "pg"), "2");
    EXPECT_EQ(valueOf(set, "mf"), "1");
    EXPECT_EQ(argumentsOf(set), (std::vector<std::string>{"file.twx"}));
    EXPECT_EQ(set.pageIndex(), 2u);
    EXPECT_EQ(set.mapframeIndex(), 1);
    EXPECT_EQ(set.text(), "  -pg=2 -mf:1   file.twx  ");

    OptionSet mixed("-a:b=c --d=e:f -x=1 -x=2 ---many -- - -0x10 -0Xff plain");
    EXPECT_EQ(valueOf(mixed, "a"), "b=c");  // split at the first of '=' or ':'
    EXPECT_EQ(valueOf(mixed, "d"), "e:f");
    EXPECT_EQ(valueOf(mixed, "x"), "2");    // a later option replaces an earlier one
    EXPECT_EQ(valueOf(mixed, "many"), "");
    EXPECT_EQ(mixed.optionCount(), 4u);
    // The lone dashes leave empty arguments, and a dash before a hexadecimal number is dropped
    // while the number becomes an argument. The two -x count as one option, hence the four above.
    EXPECT_EQ(argumentsOf(mixed), (std::vector<std::string>{"", "", "0x10", "0Xff", "plain"}));
    EXPECT_EQ(valueOf(mixed, "absent"), "<absent>");

    OptionSet empty("   ");
    EXPECT_EQ(empty.optionCount(), 0u);
    EXPECT_TRUE(empty.arguments().isEmpty());
}

TEST(OptionSet, QuotedValues) {
    // Only the outer pair of quotes is removed; other quotes inside stay in the value. A quote
    // that is never closed takes the rest of the text and is itself kept.
    struct Case {
        const char* text;
        const char* name;
        const char* value;
        std::vector<std::string> arguments;
    } cases[] = {
        {"--title='two words' -merge", "title", "two words", {}},
        {"-t=\"a 'b' c\" x", "t", "a 'b' c", {"x"}},
        {"-t=' padded ' x", "t", " padded ", {"x"}},  // quotes keep their spaces
        {"-t=\"a\"\"b c\" x", "t", "a\"\"b c", {"x"}},   // quotes in a row, then a space inside
        {"-t='open to the end", "t", "'open to the end", {}},
        {"'quoted argument' -t", "t", "", {"quoted argument"}},
        {"-'q n'=v", "q n", "v", {}},
        {"\"-t=1\" -u", "t", "1", {}},  // a quoted option token is still an option
    };
    for (const Case& c : cases) {
        OptionSet set(c.text);
        EXPECT_EQ(valueOf(set, c.name), c.value) << c.text;
        EXPECT_EQ(argumentsOf(set), c.arguments) << c.text;
    }
    // The table looks at the title only; this shows that an option after a quoted value is still
    // recognised.
    OptionSet merge("--title='two words' -merge");
    EXPECT_TRUE(merge.getBool("merge", false));
}

TEST(OptionSet, TypedGetters) {
    // Where the two columns agree, the value was understood; where they differ, the default came
    // back. "00" is a valid octal zero and so false, but "08" is no octal number and falls back.
    struct Case {
        const char* text;
        bool withDefaultFalse;
        bool withDefaultTrue;
    } bools[] = {
        {"-flag", true, true},         {"-flag=yes", true, true},   {"-flag=TRUE", true, true},
        {"-flag=1", true, true},       {"-flag=0x10", true, true},  {"-flag=-3", true, true},
        {"-flag=No", false, false},    {"-flag=false", false, false}, {"-flag=0", false, false},
        {"-flag=00", false, false},    {"-flag=maybe", false, true}, {"-flag=08", false, true},
        {"-other", false, true},       {"-flag=1.0", false, true},  {"-flag=0x", false, true},
    };
    for (const Case& c : bools) {
        OptionSet set(c.text);
        EXPECT_EQ(set.getBool("flag", false), c.withDefaultFalse) << c.text;
        EXPECT_EQ(set.getBool("flag", true), c.withDefaultTrue) << c.text;
    }

    // The page is unsigned with default 0, the mapframe signed with default -1. Both read 0x and
    // octal prefixes, so 010 is 8. A sign makes a page invalid, even in "+3", but is fine for a
    // mapframe. Values outside the 32-bit range give the default, not the nearest limit.
    struct Index {
        const char* text;
        uint32_t page;
        int mapframe;
    } indices[] = {
        {"", 0, -1},
        {"-pg=0x10 -mf=0x10", 16, 16},
        {"-pg=010 -mf=010", 8, 8},
        {"-pg=abc -mf=abc", 0, -1},
        {"-pg=-1 -mf=-2", 0, -2},
        {"-pg=+3 -mf=+3", 0, 3},
        {"-pg=4294967295 -mf=2147483647", 4294967295u, 2147483647},
        {"-pg=4294967296 -mf=2147483648", 0, -1},
        {"-pg -mf", 0, -1},
        {"-pg=99999999999999999999999 -mf=-2147483648", 0, -2147483647 - 1},
    };
    for (const Index& c : indices) {
        OptionSet set(c.text);
        EXPECT_EQ(set.pageIndex(), c.page) << c.text;
        EXPECT_EQ(set.mapframeIndex(), c.mapframe) << c.text;
    }
}

TEST(MemByteStreams, ServerStopsAtTheEnd) {
    const char text[] = "0123456789";
    MemByteServer server(text, 10);
    const uint8_t* bytes = nullptr;
    EXPECT_EQ(server.peek(bytes), 10u);
    EXPECT_EQ(bytes, reinterpret_cast<const uint8_t*>(text));
    server.advance(3);
    EXPECT_EQ(server.peek(bytes), 7u);
    EXPECT_EQ(*bytes, '3');
    // Going too far stops at the end, and peek then returns 0 with the pointer just past the last
    // byte.
    server.advance(100);
    EXPECT_EQ(server.peek(bytes), 0u);
    EXPECT_EQ(bytes, reinterpret_cast<const uint8_t*>(text) + 10);

    // Null data counts as empty, whatever size is passed with it.
    MemByteServer none(nullptr, 5);
    EXPECT_EQ(none.peek(bytes), 0u);
    none.advance(1);
    EXPECT_EQ(none.peek(bytes), 0u);
    MemByteServer empty(text, 0);
    EXPECT_EQ(empty.peek(bytes), 0u);
}

TEST(MemByteStreams, StoreGrowsByHalfAndKeepsItsBytes) {
    MemByteStore store;
    uint8_t* space = nullptr;
    ASSERT_EQ(store.room(space), 256u);
    for (int i = 0; i < 250; ++i)
        space[i] = uint8_t(i);
    store.advance(250);
    EXPECT_EQ(store.size(), 250u);
    // Six of the 256 bytes are still free, yet room() enlarges the buffer by half: 256 + 128 =
    // 384, and 384 - 250 leaves 134.
    ASSERT_EQ(store.room(space), 134u);
    EXPECT_EQ(store.bufferSize(), 384u);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(store.data()[i], uint8_t(i));
    // Growing may move the buffer, so a pointer from an earlier room() call must not be used
    // again.
    EXPECT_EQ(space, store.data() + 250);

    store.advance(1000);  // never beyond the buffer
    EXPECT_EQ(store.size(), 384u);
    // The buffer is full at 384, so it grows by 192 to 576, and all of the new part is free.
    EXPECT_EQ(store.room(space), 576u - 384u);
    std::memcpy(space, "tail", 4);
    store.advance(4);
    EXPECT_EQ(std::memcmp(store.data() + 384, "tail", 4), 0);
}
