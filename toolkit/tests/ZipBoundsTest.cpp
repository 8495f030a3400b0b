// Zip archives that expand without measure: a reader refuses them by what
// their directory records, before decompressing anything, and names the
// archive, the entry and the cause. Archives within the bounds read as
// before, whole or streamed.

#include "toolkit/zip/ZipEntry.h"
#include "toolkit/zip/ZipReader.h"

#include "testsupport/TempFolder.h"
#include "testsupport/ZipFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel::toolkit {
namespace {

using vantorel::testing::emptyEntries;
using vantorel::testing::zeroEntry;

class ZipBoundsTest : public ::testing::Test {
protected:
    vantorel::testing::TempFolder folder_{"zip-bounds"};

    std::string zip(const std::string& name, const std::string& statements) {
        const std::string path = folder_.pathOf(name);
        const auto written = vantorel::testing::writeZipWithPython(path, statements);
        EXPECT_TRUE(written.ok()) << written.output;
        return path;
    }
};

std::string boundsTextOf(const ZipRefusal& refusal) { return std::string(refusal.text().c_str()); }

// A 200 MiB run of zeros deflates to some 200 KB: refused for its ratio by
// the directory alone, so neither a block nor a single chunk of it is ever
// handed out. The mebibyte of zeros beside it is small enough to be free of
// the ratio, and reads.
TEST_F(ZipBoundsTest, AnEntryThatExpandsAThousandfoldIsRefusedUnread) {
    const std::string path = zip("bomb.zip", zeroEntry("small.bin", 1) + zeroEntry("bomb.bin", 200));
    ZipReader reader{String(path)};
    ASSERT_EQ(reader.entryCount(), 2u);
    EXPECT_FALSE(reader.refusal());
    const ZipRefusal& first = reader.boundsRefusal();
    EXPECT_EQ(first.cause, ZipRefusalCause::kRatioTooHigh);
    EXPECT_EQ(first.index, 1u);
    EXPECT_EQ(std::string(first.entry.c_str()), "bomb.bin");
    const std::string text = boundsTextOf(first);
    EXPECT_NE(text.find("\"bomb.bin\""), std::string::npos) << text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find("to 209715200 bytes, more than 100 times"), std::string::npos) << text;

    ZipRefusal why;
    EXPECT_FALSE(reader.entry(1, &why));
    EXPECT_EQ(why.cause, ZipRefusalCause::kRatioTooHigh);
    size_t handedOut = 0;
    const ZipRefusal copied = reader.copyEntry(1, [&](const unsigned char*, size_t size) {
        handedOut += size;
        return true;
    });
    EXPECT_EQ(copied.cause, ZipRefusalCause::kRatioTooHigh);
    EXPECT_EQ(handedOut, 0u);

    const auto small = reader.entry(0);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), 1u << 20);
}

// The count is judged before the directory is walked: one entry past the
// bound refuses the archive as a whole, which then has no entries.
TEST_F(ZipBoundsTest, EntryCountBound) {
    const uint32_t bound = ZipBoundsOpts::kMaxEntries;
    ZipReader atBound{String(zip("at.zip", emptyEntries(bound)))};
    EXPECT_EQ(atBound.entryCount(), bound);
    EXPECT_FALSE(atBound.boundsRefusal());

    ZipReader past{String(zip("past.zip", emptyEntries(bound + 1)))};
    EXPECT_EQ(past.entryCount(), 0u);
    EXPECT_EQ(past.refusal().cause, ZipRefusalCause::kTooManyEntries);
    EXPECT_FALSE(past.refusal().hasEntry);
    const std::string text = boundsTextOf(past.boundsRefusal());
    EXPECT_NE(text.find("lists 10001 entries, more than the 10000 allowed"), std::string::npos) << text;
    EXPECT_FALSE(past.entry(0));
}

// Entries of random bytes (no ratio to speak of) add up past a total bound:
// the archive is refused at the entry that crosses it. Entries refused on
// their own do not count towards the total.
TEST_F(ZipBoundsTest, TotalBoundNamesTheEntryThatCrossesIt) {
    ZipBoundsOpts bounds;
    bounds.maxTotalSize = 1u << 20;
    const std::string statements = "    import os\n"
                                   "    for name in ['a', 'b', 'c']:\n"
                                   "        z.writestr(name, os.urandom(400 << 10))\n";
    ZipReader crossing{String(zip("total.zip", statements)), bounds};
    EXPECT_EQ(crossing.entryCount(), 0u);
    EXPECT_EQ(crossing.refusal().cause, ZipRefusalCause::kTotalTooLarge);
    EXPECT_EQ(std::string(crossing.refusal().entry.c_str()), "c");
    EXPECT_NE(boundsTextOf(crossing.refusal()).find("1228800 bytes uncompressed, more than the 1048576"),
              std::string::npos)
        << boundsTextOf(crossing.refusal());

    bounds.maxTotalSize = 3u << 20;
    ZipReader within{String(zip("ratio.zip", zeroEntry("bomb.bin", 4) + "    z.writestr('x', b'x')\n")), bounds};
    EXPECT_EQ(within.entryCount(), 2u);
    EXPECT_FALSE(within.refusal());
    EXPECT_EQ(within.boundsRefusal().cause, ZipRefusalCause::kRatioTooHigh);
}

// Folders are counted across the names: each distinct folder once, however
// spelt (backslashes, empty and "." levels), a folder entry's own levels
// included, case kept apart. The archive is refused at the entry whose
// folders pass the bound, naming the count and the bound.
TEST_F(ZipBoundsTest, FolderBoundCountsEachFolderOnce) {
    ZipBoundsOpts bounds;
    bounds.maxFolders = 3;
    const struct {
        const char* label;
        std::vector<std::string> names;
        int refusedAt;  // -1: within the bound
        const char* reason;
    } cases[] = {
        {"shared folders", {"a/b/c.png", "a/d.png", "e/", "top.txt"}, -1, ""},
        {"one more", {"a/b/c.png", "a/d.png", "e/", "f/g.txt"}, 3, "make 4 folders, more than the 3 allowed"},
        {"spellings", {"a\\b\\c.png", "./a//b/./d.png", "a/b/", "x\\"}, -1, ""},
        {"case", {"A/x", "a/x", "b/c/d/x"}, 2, "make 5 folders, more than the 3 allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string statements;
        for (const std::string& name : c.names) {
            std::string quoted;  // backslashes doubled for Python's quotes
            for (const char ch : name)
                quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
            statements += "    z.writestr(zipfile.ZipInfo('" + quoted + "'), b'x')\n";
        }
        ZipReader reader{String(zip("folders.zip", statements)), bounds};
        if (c.refusedAt < 0) {
            EXPECT_FALSE(reader.boundsRefusal()) << boundsTextOf(reader.boundsRefusal());
            EXPECT_EQ(reader.entryCount(), c.names.size());
            continue;
        }
        EXPECT_EQ(reader.entryCount(), 0u);
        EXPECT_EQ(reader.refusal().cause, ZipRefusalCause::kTooManyFolders);
        EXPECT_TRUE(reader.refusal().isBound());
        EXPECT_EQ(reader.refusal().index, uint32_t(c.refusedAt));
        EXPECT_EQ(std::string(reader.refusal().entry.c_str()), c.names[size_t(c.refusedAt)]);
        EXPECT_NE(boundsTextOf(reader.refusal()).find(c.reason), std::string::npos) << boundsTextOf(reader.refusal());
    }
    // The shipped bound, at its value and one past (chains of 31 folders),
    // with the levels parted by slashes, by backslashes and by both in turn:
    // a backslash parts folders as a slash does, also on the way to the bound.
    const uint32_t bound = ZipBoundsOpts::kMaxFolders;
    for (const std::string separators : {"/", "\\", "/\\"}) {
        SCOPED_TRACE("separators " + separators);
        using vantorel::testing::folderForest;
        ZipReader atBound{String(zip("at.zip", folderForest(bound, 31, separators)))};
        EXPECT_FALSE(atBound.boundsRefusal()) << boundsTextOf(atBound.boundsRefusal());
        EXPECT_EQ(atBound.entryCount(), 33u);
        ZipReader past{String(zip("past.zip", folderForest(bound + 1, 31, separators)))};
        EXPECT_EQ(past.refusal().cause, ZipRefusalCause::kTooManyFolders);
        EXPECT_NE(boundsTextOf(past.refusal()).find("make 1001 folders, more than the 1000 allowed for one archive"),
                  std::string::npos)
            << boundsTextOf(past.refusal());
    }
}

// Streaming hands out the bytes of the entry in chunks, in order, and stops
// with kWriteFailed when the receiver takes no more.
TEST_F(ZipBoundsTest, CopyEntryStreamsInChunksAndStopsWhenTheSinkRefuses) {
    const std::string statements = "    import random\n"
                                   "    random.seed(7)\n"
                                   "    z.writestr('text.txt', ''.join(random.choice('abcdefgh') for _ in "
                                   "range(300000)))\n";
    ZipReader reader{String(zip("text.zip", statements))};
    const auto whole = reader.entry(0);
    ASSERT_TRUE(whole);
    std::string streamed;
    size_t chunks = 0;
    EXPECT_FALSE(reader.copyEntry(0, [&](const unsigned char* bytes, size_t size) {
        streamed.append(reinterpret_cast<const char*>(bytes), size);
        ++chunks;
        return true;
    }));
    EXPECT_EQ(streamed, std::string(reinterpret_cast<const char*>(whole->data()), whole->size()));
    EXPECT_GT(chunks, 1u);

    const ZipRefusal stopped = reader.copyEntry(0, [](const unsigned char*, size_t) { return false; });
    EXPECT_EQ(stopped.cause, ZipRefusalCause::kWriteFailed);
    EXPECT_EQ(std::string(stopped.entry.c_str()), "text.txt");
    EXPECT_EQ(std::string(reader.entryName(0).c_str()), "text.txt");
    EXPECT_TRUE(reader.entryName(1).isEmpty());
}

// Names are judged from the directory too: a name longer than the bound
// (the length is judged first, without reading the name) or nested deeper
// refuses its entry before anything is read or written, naming the entry
// (a long one shortened, so that the text stays readable). Empty and "."
// levels cost nothing and are not counted.
TEST_F(ZipBoundsTest, NamesTooDeepOrTooLongAreRefusedFromTheDirectory) {
    const auto levels = [](uint32_t count) {
        std::string text;
        for (uint32_t i = 0; i < count; ++i)
            text += "d/";
        return text;
    };
    const std::string deepest = levels(ZipBoundsOpts::kMaxNameDepth - 1);
    const struct {
        const char* label;
        std::string name;
        ZipRefusalCause cause;
        const char* reason;
    } cases[] = {
        {"1200 levels", levels(1200) + "store.twx", ZipRefusalCause::kNameTooLong,
         "its name is 2409 bytes long, more than the 1024 allowed"},
        {"40 levels", levels(40) + "store.twx", ZipRefusalCause::kNameTooDeep, "its name has more than 32 levels"},
        {"at the depth bound", deepest + "store.twx", ZipRefusalCause::kNone, ""},
        {"empty and dot levels", "./" + deepest + ".//./store.twx", ZipRefusalCause::kNone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = zip("names.zip", "    z.writestr('ok.txt', b'fine')\n"
                                                  "    z.writestr('" + c.name + "', b'x')\n");
        ZipReader reader{String(path)};
        ASSERT_EQ(reader.entryCount(), 2u);
        const ZipRefusal& refusal = reader.boundsRefusal();
        EXPECT_EQ(refusal.cause, c.cause);
        EXPECT_TRUE(reader.entry(0));
        if (c.cause == ZipRefusalCause::kNone) {
            EXPECT_TRUE(reader.entry(1));
            continue;
        }
        EXPECT_TRUE(refusal.isBound());
        EXPECT_EQ(refusal.index, 1u);
        EXPECT_EQ(std::string(refusal.entry.c_str()), c.name);
        const std::string text = boundsTextOf(refusal);
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        const std::string shown =
            (c.name.size() <= ZipRefusal::kShownNameLength
                 ? c.name
                 : c.name.substr(0, 80) + "..." + c.name.substr(c.name.size() - 80)) + "\" of";
        EXPECT_NE(text.find("entry 1 \"" + shown), std::string::npos) << text;
        ZipRefusal why;
        EXPECT_FALSE(reader.entry(1, &why));
        EXPECT_EQ(why.cause, c.cause);
        size_t handedOut = 0;
        EXPECT_EQ(reader.copyEntry(1, [&](const unsigned char*, size_t size) {
            handedOut += size;
            return true;
        }).cause, c.cause);
        EXPECT_EQ(handedOut, 0u);
    }
}

// The head of an entry is its first bytes, however large the entry; an
// entry no longer than the head comes whole, checked.
TEST_F(ZipBoundsTest, EntryHeadReadsOnlyTheStart) {
    const std::string path = zip("head.zip", "    z.writestr('big.txt', ''.join(str(i % 10) for i in range(300000)))\n"
                                             "    z.writestr('small.txt', b'abc')\n");
    ZipReader reader{String(path)};
    std::string head;
    EXPECT_FALSE(reader.entryHead(0, 1000, head));
    EXPECT_EQ(head.size(), 1000u);
    EXPECT_EQ(head.substr(0, 12), "012345678901");
    EXPECT_FALSE(reader.entryHead(1, 1000, head));
    EXPECT_EQ(head, "abc");
    EXPECT_TRUE(reader.entryHead(2, 1000, head));
    EXPECT_TRUE(head.empty());
}

} // namespace
} // namespace vantorel::toolkit
