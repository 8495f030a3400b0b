// Zip archives: what ZipWriter writes as unzip, zipinfo and Python's zipfile
// see it, reading in any order, and archives crafted to lie about their
// entries, which must be refused without a crash.

#include "toolkit/files/TempDir.h"
#include "toolkit/zip/ZipEntry.h"
#include "toolkit/zip/ZipReader.h"
#include "toolkit/zip/ZipWriter.h"

#include "PythonOracle.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/TempFolder.h"

#include "toolkit/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <fstream>
#include <istream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vantorel::toolkit {
namespace {

using vantorel::testing::linesOf;
using vantorel::testing::readFile;
using vantorel::testing::shellQuoted;

// Collects what the code under test logs.
LogCapture logCapture;

// One entry to write or to expect. The data is a std::string so that it can hold zero bytes, and
// an empty comment means that the entry has none of its own.
struct Item {
    std::string name;
    std::string comment;
    std::string data;
};

// The data is copied into an array from new[] that is handed to the entry; nothing here keeps a
// pointer to it. The one extra byte is not counted in the size. Since the comment is not copied, a
// call such as entryOf({...}) inside a larger expression works only because the temporary item
// lives until that whole expression ends.
std::unique_ptr<ZipEntry> entryOf(const Item& item) {
    auto* data = new unsigned char[item.data.size() + 1];
    std::memcpy(data, item.data.data(), item.data.size());
    // The comment is borrowed: the item outlives the entry.
    return std::make_unique<ZipEntry>(String(item.name), item.comment.c_str(), data, uint32_t(item.data.size()));
}

// Takes the length from the entry instead of looking for a terminator, so zero bytes in the data
// survive the comparison.
std::string contents(const ZipEntry& entry) {
    return std::string(reinterpret_cast<const char*>(entry.data()), entry.size());
}

// Lists what a folder holds, in sorted order, so that tests can show no temporary file was left
// beside an archive. A folder that cannot be opened gives the same empty set as an empty one.
std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* item = readdir(dir))
            if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, ".."))
                names.insert(item->d_name);
        closedir(dir);
    }
    return names;
}

// Bytes that deflate well but not trivially, longer than one read chunk.
std::string patterned(size_t size) {
    std::string bytes(size, '\0');
    // The fixed start makes every call give the same bytes, so a shorter result is always the
    // beginning of a longer one. The letters run from a to h.
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char('a' + (state >> 16) % 8);
    }
    return bytes;
}

// Gives each test its own scratch folder and helpers to write archives and to run outside programs
// on them. GoogleTest builds a new fixture object for every test, so files never pass from one
// test to another.
class ZipTest : public ::testing::Test {
protected:
    TempDir dir;

    // No separator is put in between, so the folder's path has to end with one.
    std::string pathOf(const std::string& name) const { return std::string(dir.path().c_str()) + name; }

    // Writes all items and closes the archive, and is true only if every step succeeded. The order
    // in both conditions matters: writeEntry and close stand first, so they run even after an
    // earlier failure.
    bool write(const std::string& path, const char* comment, const std::vector<Item>& items) {
        ZipWriter writer(String(path), comment);
        bool ok = true;
        for (const Item& item : items)
            ok = writer.writeEntry(*entryOf(item)) && ok;
        return writer.close() && ok;
    }

    // Runs a Python program with the scratch folder and the argument.
    std::string python(const std::string& program, const std::string& argument = "") {
        // The program finds the scratch folder in sys.argv[1] and the argument in sys.argv[2]. The
        // script stays in the folder under this name and is overwritten by the next call, so a
        // later listing of the scratch folder would include it.
        const std::string script = pathOf("script.py");
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before the interpreter starts.
        std::ofstream(script) << program;
        using vantorel::testing::readFile;
using vantorel::testing::shellQuoted;
        const vantorel::testing::CommandResult run = vantorel::testing::runCommand(
            vantorel::testing::systemPython() + " " + shellQuoted(script) + " " + shellQuoted(dir.path().c_str()) + " " + shellQuoted(argument) +
            " 2>&1");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string. A failed run still hands back its output.
        EXPECT_TRUE(run.ok()) << run.output;
        return run.output;
    }

    // Runs a command, requires that it succeeds and returns both of its output streams as one
    // text. The command reaches the shell as it stands, so callers quote their paths.
    std::string tool(const std::string& command) {
        const vantorel::testing::CommandResult run = vantorel::testing::runCommand(command + " 2>&1");
        EXPECT_TRUE(run.ok()) << command << "\n" << run.output;
        return run.output;
    }
};

TEST_F(ZipTest, ReadsEntriesInAnyOrder) {
    const std::vector<Item> items = {{"a.txt", "", "first"}, {"b.txt", "", "second"}, {"c.txt", "", "third"}};
    ASSERT_TRUE(write(pathOf("abc.zip"), nullptr, items));

    ZipReader reader(String(pathOf("abc.zip")));
    ASSERT_EQ(reader.entryCount(), 3u);
    // The order covers a jump to the last entry, a step back to the first, a step forward, the
    // same entry twice and a move on, so that a reader which could only go forwards would fail.
    for (uint32_t index : {2u, 0u, 1u, 1u, 2u}) {
        auto entry = reader.entry(index);
        ASSERT_TRUE(entry) << index;
        EXPECT_EQ(std::string(entry->name().c_str()), items[index].name);
        EXPECT_EQ(contents(*entry), items[index].data);
    }
    // One past the end and the largest index both have to give null rather than wrap round to an
    // entry.
    EXPECT_FALSE(reader.entry(3));
    EXPECT_FALSE(reader.entry(UINT32_MAX));
    EXPECT_STREQ(reader.comment().c_str(), "");
}

// The archive comment is the global comment and the comment of every entry
// written without one of its own.
TEST_F(ZipTest, CommentsAsUnzipAndZipinfoShowThem) {
    const std::string path = pathOf("comments.zip");
    ASSERT_TRUE(write(path, "package note", {{"own.txt", "own note", "x"}, {"plain.txt", "", "y"}}));

    // The line breaks on both sides require the comment to be a whole line, not part of other
    // output.
    EXPECT_NE(tool("unzip -z " + shellQuoted(path)).find("\npackage note\n"), std::string::npos);
    const std::string info = tool("zipinfo -v " + shellQuoted(path));
    const char* const kBegins = "file comment begins ----------------------------\n";
    const size_t first = info.find(kBegins);
    ASSERT_NE(first, std::string::npos) << info;
    // The search starts one character further on, or it would find the first marker again. The
    // entries come in directory order, so the first marker belongs to own.txt and the second to
    // plain.txt.
    const size_t second = info.find(kBegins, first + 1);
    ASSERT_NE(second, std::string::npos) << info;
    // The count covers the comment and its line break: 9 for the eight letters and space of the
    // note, 13 for the archive's own, so text running on after either would fail.
    EXPECT_EQ(info.compare(first + std::strlen(kBegins), 9, "own note\n"), 0) << info;
    EXPECT_EQ(info.compare(second + std::strlen(kBegins), 13, "package note\n"), 0) << info;

    ZipReader reader{String(path)};
    EXPECT_STREQ(reader.comment().c_str(), "package note");
    EXPECT_STREQ(reader.entry(0)->comment(), "own note");
    EXPECT_STREQ(reader.entry(1)->comment(), "package note");
    // The directory record alone gives the same, going back to an entry
    // already passed.
    ZipEntryRecord record;
    ASSERT_TRUE(reader.entryRecord(0, record));
    EXPECT_STREQ(record.name.c_str(), "own.txt");
    EXPECT_EQ(record.comment, "own note");
    EXPECT_EQ(record.size, 1u);
    EXPECT_FALSE(reader.entryRecord(2, record));
    EXPECT_STREQ(record.name.c_str(), "own.txt") << "a record that cannot be read leaves it as it was";

    // An empty archive comment leaves nothing to inherit, so the entry's comment is empty as well.
    ASSERT_TRUE(write(pathOf("bare.zip"), "", {{"bare.txt", "", "z"}}));
    ZipReader bare{String(pathOf("bare.zip"))};
    EXPECT_STREQ(bare.comment().c_str(), "");
    EXPECT_STREQ(bare.entry(0)->comment(), "");
}

// Deflate, no extra fields, the UTF-8 flag on names beyond ASCII that are
// UTF-8 (not on plain ASCII nor on other bytes), and each entry dated: now
// for entries from memory, else the time given, held to the DOS years.
TEST_F(ZipTest, UnzipAndPythonAcceptWhatTheWriterWrites) {
    // The archive gets a folder of its own, so that listing it shows only what the writer left
    // there, and both folder and file name hold bytes beyond ASCII to test the path as well as the
    // entry names.
    const std::string folder = pathOf("f\xC3\xBCr/");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "\xC3\xA9t\xC3\xA9.zip";
    // One entry with what Python should report for it. The date takes three forms: empty for the
    // time of writing, the word "given" for the fixed time, and otherwise the exact text of
    // Python's tuple.
    struct Dated {
        Item item;
        std::time_t modified;  // ZipWriter::kNow for now
        bool utf8;
        std::string date;  // Python's date_time, or empty for "now"
    };
    // A local time whose DOS form Python gives back: even seconds.
    const std::time_t given = 1700000000;
    // DOS dates hold the years 1980 to 2107 and even seconds only. 365 * 86400 falls at the start
    // of 1971 and is raised to the first moment of 1980; 2 to the power 33 falls in the 23rd
    // century and is lowered to 23:59:58 on the last day of 2107. In the last name, the byte E9
    // would open a three-byte UTF-8 sequence, but a full stop follows, so the name does not get
    // the flag.
    const std::vector<Dated> entries = {
        {{"caf\xC3\xA9.txt", "", "caf\xC3\xA9"}, ZipWriter::kNow, true, ""},
        {{"empty", "", ""}, ZipWriter::kNow, false, ""},
        {{"big.bin", "", patterned((1u << 20) + 4097)}, given, false, "given"},
        {{"dir/bytes.bin", "", std::string("\0\1\2\xFF", 4)}, ZipWriter::kNow, false, ""},
        {{"\xE5\x9C\xB0\xE5\x9B\xB3/\xC3\x96l.pdf", "", "map"}, 365 * 86400, true, "(1980, 1, 1, 0, 0, 0)"},
        {{"latin\xE9.txt", "", "not UTF-8"}, std::time_t(1) << 33, false, "(2107, 12, 31, 23, 59, 58)"},
    };
    // Taken before the first entry and again after closing, these two times bracket whatever the
    // writer used as "now".
    const std::time_t before = std::time(nullptr);
    {
        ZipWriter writer(String(path), "g");
        for (const Dated& entry : entries) {
            const Item& item = entry.item;
            EXPECT_TRUE(writer.writeEntry(String(item.name), nullptr,
                                          reinterpret_cast<const unsigned char*>(item.data.data()),
                                          uint32_t(item.data.size()), entry.modified))
                << item.name;
        }
        ASSERT_TRUE(writer.close());
    }
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"\xC3\xA9t\xC3\xA9.zip"});

    EXPECT_NE(tool("unzip -t " + shellQuoted(path)).find("No errors detected"), std::string::npos);

    // Names as Python decodes them (UTF-8 when flagged, else code page 437),
    // and each date as a local time and as seconds since the epoch.
    const std::string listing = python(R"PY(
import sys, time, zipfile
with zipfile.ZipFile(sys.argv[2], "r") as z:
    for i in z.infolist():
        utf8 = i.flag_bits & 0x800
        name = i.filename.encode("utf-8" if utf8 else "cp437")
        print(name.hex(), i.compress_type, int(utf8 != 0), i.extra.hex() or "-", len(z.read(i)),
              int(time.mktime(i.date_time + (0, 0, -1))), i.date_time)
)PY", path);
    const std::vector<std::string> lines = linesOf(listing);
    ASSERT_EQ(lines.size(), entries.size()) << listing;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Dated& entry = entries[i];
        SCOPED_TRACE(entry.item.name);
        char hex[600];
        long long seconds = 0;
        char date[64];
        int method = 0;
        int flagged = 0;
        size_t size = 0;
        // The lone "-" in the pattern is the check for extra fields: an entry that has one prints
        // digits there, the match stops, and fewer than six values are read. The date is read to
        // the end of the line because the tuple contains spaces.
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%599s %d %d - %zu %lld %63[^\n]", hex, &method, &flagged, &size,
                              &seconds, date),
                  6)
            << lines[i];
        EXPECT_EQ(hex, oracle::hexOf(entry.item.name));
        // Method 8 is deflate, and it is expected even for the entry without data.
        EXPECT_EQ(method, 8);
        EXPECT_EQ(flagged != 0, entry.utf8);
        EXPECT_EQ(size, entry.item.data.size());
        if (entry.date.empty()) {
            // DOS times count whole pairs of seconds.
            EXPECT_GE(seconds, before - 2);
            EXPECT_LE(seconds, after);
        } else if (entry.date == "given") {
            EXPECT_EQ(seconds, given);
        } else {
            EXPECT_EQ(date, entry.date);
        }
    }

    ZipReader reader{String(path)};
    ASSERT_EQ(reader.entryCount(), entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i) {
        auto entry = reader.entry(i);
        ASSERT_TRUE(entry) << i;
        EXPECT_EQ(std::string(entry->name().c_str()), entries[i].item.name);
        EXPECT_EQ(contents(*entry), entries[i].item.data) << entries[i].item.name;
    }
}

// Other writers' archives: stored and deflated entries, a UTF-8 flagged
// name, a folder entry, comments, and zip64 records throughout.
TEST_F(ZipTest, ReadsWhatPythonWrites) {
    // Both archives hold the same three entries. Lowering Python's two limits to 1 makes it write
    // zip64 records for data this small, and the finally block puts the limits back so that the
    // next archive is not affected.
    python(R"PY(
import os, sys, zipfile
def make(name, zip64):
    limits = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
    if zip64:
        zipfile.ZIP64_LIMIT = zipfile.ZIP_FILECOUNT_LIMIT = 1
    try:
        with zipfile.ZipFile(os.path.join(sys.argv[1], name), "w") as z:
            z.comment = b"made by python"
            info = zipfile.ZipInfo("stored.txt")
            info.comment = b"kept as is"
            z.writestr(info, b"stored bytes")
            z.writestr("d\u00e9flated.txt", b"deflated " * 1000, zipfile.ZIP_DEFLATED)
            z.writestr("folder/", b"")
    finally:
        zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = limits
make("plain.zip", False)
make("zip64.zip", True)
)PY");
    std::string deflated;
    for (int i = 0; i < 1000; ++i)
        deflated += "deflated ";
    // The literal is split after \xA9 because a hexadecimal escape takes every hexadecimal digit
    // that follows, and the f of "flated" is one.
    const std::vector<Item> expected = {
        {"stored.txt", "kept as is", "stored bytes"}, {"d\xC3\xA9" "flated.txt", "", deflated}, {"folder/", "", ""}};

    ZipReader plain{String(pathOf("plain.zip"))};
    ASSERT_EQ(plain.entryCount(), 3u);
    EXPECT_STREQ(plain.comment().c_str(), "made by python");
    for (uint32_t i = 0; i < 3; ++i) {
        auto entry = plain.entry(i);
        ASSERT_TRUE(entry) << i;
        EXPECT_EQ(std::string(entry->name().c_str()), expected[i].name);
        EXPECT_STREQ(entry->comment(), expected[i].comment.c_str());
        EXPECT_EQ(contents(*entry), expected[i].data);
    }

    // minizip 1.1 reads the zip64 end records, but on 64-bit Linux it never
    // takes sizes or offsets from zip64 extra fields: such entries are
    // refused, never misread.
    ZipReader zip64{String(pathOf("zip64.zip"))};
    ASSERT_EQ(zip64.entryCount(), 3u);
    // Captures the messages for entries the reader refuses, which are not a failure here.
    logCapture.start();
    for (uint32_t i = 0; i < 3; ++i) {
        // A null entry is accepted, but an entry that does come back has to hold the right data.
        if (auto entry = zip64.entry(i)) {
            EXPECT_EQ(contents(*entry), expected[i].data) << i;
        }
    }
    logCapture.stop();
}

// Both calls to stream() have to reach the same stream with its position kept; if each call
// started afresh, the second getline would give "line one" again.
TEST_F(ZipTest, EntryStreamReadsTheData) {
    ASSERT_TRUE(write(pathOf("s.zip"), nullptr, {{"s.txt", "", "line one\nline two\n"}}));
    ZipReader reader{String(pathOf("s.zip"))};
    auto entry = reader.entry(0);
    ASSERT_TRUE(entry);
    std::string line;
    std::getline(entry->stream(), line);
    std::getline(entry->stream(), line);
    EXPECT_EQ(line, "line two");
}

// A Python program that writes archives whose second entry lies about
// itself, each named after the lie. The first entry stays sound.
const char* const kHostileArchives = R"PY(
import os, struct, sys, zipfile
GOOD = b"good entry\n" * 10
BAD = bytes(range(256)) * 40

def u16(d, o): return struct.unpack_from("<H", d, o)[0]
def u32(d, o): return struct.unpack_from("<I", d, o)[0]

def zip64_slots(data, extra, fixed):
    """Where the zip64 extra field holds the values whose fixed fields are 0xFFFFFFFF."""
    slots, end = {}, extra[1]
    at = extra[0]
    while at < end:
        kind, length = struct.unpack_from("<HH", data, at)
        if kind == 1:
            slot = at + 4
            for key, where in fixed:
                if u32(data, where) == 0xFFFFFFFF:
                    slots[key] = (slot, "<Q")
                    slot += 8
        at += 4 + length
    return slots

def headers(data, index):
    """Field positions of one entry in its central and its local header."""
    at = u32(data, data.rfind(b"PK\x05\x06") + 16)
    for _ in range(index):
        at += 46 + u16(data, at + 28) + u16(data, at + 30) + u16(data, at + 32)
    central = {"flag": (at + 8, "<H"), "method": (at + 10, "<H"), "crc": (at + 16, "<I"),
               "csize": (at + 20, "<I"), "usize": (at + 24, "<I"), "offset": (at + 42, "<I")}
    extra = at + 46 + u16(data, at + 28)
    central.update(zip64_slots(data, (extra, extra + u16(data, at + 30)),
                               [("usize", at + 24), ("csize", at + 20), ("offset", at + 42)]))
    local = struct.unpack_from(central["offset"][1], data, central["offset"][0])[0]
    fields = {"flag": (local + 6, "<H"), "method": (local + 8, "<H"), "crc": (local + 14, "<I"),
              "csize": (local + 18, "<I"), "usize": (local + 22, "<I")}
    extra = local + 30 + u16(data, local + 26)
    fields.update(zip64_slots(data, (extra, extra + u16(data, local + 28)),
                              [("usize", local + 22), ("csize", local + 18)]))
    return central, fields, extra + u16(data, local + 28)

def value(data, where): return struct.unpack_from(where[1], data, where[0])[0]

def build(name, change, method=zipfile.ZIP_DEFLATED, zip64=False):
    limits = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
    if zip64:
        zipfile.ZIP64_LIMIT = zipfile.ZIP_FILECOUNT_LIMIT = 1
    path = os.path.join(sys.argv[1], name + ".zip")
    try:
        with zipfile.ZipFile(path, "w", method) as z:
            z.writestr("ok.txt", GOOD)
            z.writestr("bad.bin", BAD)
    finally:
        zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = limits
    data = bytearray(open(path, "rb").read())
    central, local, start = headers(data, 1)
    for key, new in change(data, central, start).items():
        for table in (central, local):
            struct.pack_into(table[key][1], data, table[key][0], new)
    open(path, "wb").write(data)

def flip(data, central, start):
    data[start + value(data, central["csize"]) // 2] ^= 0x55
    return {}

build("smaller-size", lambda d, c, s: {"usize": len(BAD) - 100})
build("larger-size", lambda d, c, s: {"usize": len(BAD) + 100})
build("huge-size", lambda d, c, s: {"usize": 0xFFFFFFF0})
# Size + name length + 3 is 2**32: a 32-bit block size would wrap to 0.
build("wrapping-size", lambda d, c, s: {"usize": (1 << 32) - len("bad.bin") - 3})
build("bad-crc", lambda d, c, s: {"crc": value(d, c["crc"]) ^ 1})
build("flipped-data", flip)
build("stored-larger", lambda d, c, s: {"usize": len(BAD) + 100, "csize": len(BAD) + 100}, zipfile.ZIP_STORED)
build("stored-bad-crc", lambda d, c, s: {"crc": value(d, c["crc"]) ^ 1}, zipfile.ZIP_STORED)
build("encrypted", lambda d, c, s: {"flag": value(d, c["flag"]) | 1})
build("unknown-method", lambda d, c, s: {"method": 99})
build("zip64-huge", lambda d, c, s: {"usize": 1 << 40}, zip64=True)
build("zip64-wrapping", lambda d, c, s: {"usize": (1 << 64) - 2}, zip64=True)
build("zip64-larger", lambda d, c, s: {"usize": len(BAD) + 100}, zip64=True)
build("zip64-bad-crc", lambda d, c, s: {"crc": value(d, c["crc"]) ^ 1}, zip64=True)

def end64(name, **fields):
    """A zip64 archive whose zip64 end record is changed."""
    build(name, lambda d, c, s: {}, zip64=True)
    path = os.path.join(sys.argv[1], name + ".zip")
    data = bytearray(open(path, "rb").read())
    record = data.rfind(b"PK\x06\x06")
    for key, new in fields.items():
        for at in {"entries": (24, 32), "offset": (48,)}[key]:
            struct.pack_into("<Q", data, record + at, new)
    open(path, "wb").write(data)

end64("zip64-end-count", entries=1 << 40)
end64("zip64-end-offset", offset=1 << 40)
end64("zip64-end-more", entries=1000)
)PY";

// Builds the hostile archives once for all tests that read them.
class HostileZipTest : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite. The Python program writes
    // two entries per archive, 110 bytes of sound text and 10240 bytes of data, then changes the
    // chosen fields of the second in its central and its local header alike, so that a reader
    // cannot notice the lie merely by comparing the two headers.
    static void SetUpTestSuite() {
        // Held by a static pointer because fixture objects come and go with each test while the
        // archives have to stay until the last one.
        folder_ = new TempDir;
        const std::string script = std::string(folder_->path().c_str()) + "build.py";
        std::ofstream(script) << kHostileArchives;
        const vantorel::testing::CommandResult run = vantorel::testing::runCommand(
            vantorel::testing::systemPython() + " " + vantorel::testing::shellQuoted(script) + " " +
            vantorel::testing::shellQuoted(folder_->path().c_str()) + " 2>&1");
        ASSERT_TRUE(run.ok()) << run.output;
    }
    // Runs after the last test of the suite; deleting the TempDir belongs here because no single
    // test may do it while others still read the archives.
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite, since it follows the static pointer
    // without checking it.
    static std::string pathOf(const std::string& name) { return std::string(folder_->path().c_str()) + name; }

private:
    // Shared by the tests of the suite, which only read from the folder.
    static TempDir* folder_;
};

TempDir* HostileZipTest::folder_ = nullptr;

TEST_F(HostileZipTest, RefusesEntriesThatLieAboutThemselves) {
    std::string expected;
    for (int i = 0; i < 10; ++i)
        expected += "good entry\n";
    // Size lies go in both directions: the real 10240 bytes are announced as 10140 in one archive
    // and as 10340 in another. The rest cover sizes near the limits of 32 and 64 bits, damaged
    // checksums and data, stored as well as deflated entries, an encryption flag and an unknown
    // method.
    for (const std::string name :
         {"smaller-size", "larger-size", "huge-size", "wrapping-size", "bad-crc", "flipped-data", "stored-larger",
          "stored-bad-crc", "encrypted", "unknown-method", "zip64-huge", "zip64-wrapping", "zip64-larger",
          "zip64-bad-crc"}) {
        ZipReader reader{String(pathOf(name + ".zip"))};
        // The directory itself is sound, so both entries are listed; the refusal comes only when
        // the entry is asked for.
        ASSERT_EQ(reader.entryCount(), 2u) << name;
        logCapture.start();
        auto bad = reader.entry(1);
        const std::string logged = logCapture.stop();
        EXPECT_FALSE(bad) << name;
        // The message has to name the refused entry by its index.
        EXPECT_NE(logged.find("entry 1"), std::string::npos) << name << ": " << logged;
        // The sound first entry reads after the refusal; in the zip64
        // archives it carries zip64 fields too, which minizip cannot use.
        logCapture.start();
        // Read from the same reader after the refusal, which shows that a failed entry does not
        // leave the reader unable to go back.
        auto good = reader.entry(0);
        logCapture.stop();
        if (name.compare(0, 5, "zip64") == 0) {
            EXPECT_TRUE(!good || contents(*good) == expected) << name;
        } else {
            // ASSERT, because the next line dereferences the entry.
            ASSERT_TRUE(good) << name;
            EXPECT_EQ(contents(*good), expected) << name;
        }
    }
}

// zip64 end records that claim too many entries or a directory outside the
// file give no entries; one that claims more than are there gives nulls.
TEST_F(HostileZipTest, RefusesLyingZip64EndRecords) {
    for (const char* name : {"zip64-end-count.zip", "zip64-end-offset.zip"}) {
        ZipReader reader{String(pathOf(name))};
        EXPECT_EQ(reader.entryCount(), 0u) << name;
        EXPECT_FALSE(reader.entry(0)) << name;
    }
    ZipReader more{String(pathOf("zip64-end-more.zip"))};
    ASSERT_EQ(more.entryCount(), 1000u);
    logCapture.start();
    // The archive holds two entries, so 2 is the first index that exists only in the claimed count
    // and 999 the last.
    EXPECT_FALSE(more.entry(2));
    EXPECT_FALSE(more.entry(999));
    const std::string logged = logCapture.stop();
    EXPECT_NE(logged.find("directory cannot be read"), std::string::npos) << logged;
}

TEST_F(ZipTest, ArchivesThatCannotBeReadHaveNoEntries) {
    ASSERT_TRUE(write(pathOf("sound.zip"), "note", {{"a.txt", "", patterned(5000)}, {"b.txt", "", "b"}}));
    const std::string sound = readFile(pathOf("sound.zip"));
    // The end record takes 22 bytes, and the archive comment "note" follows with 4 more, which
    // makes 26.
    const std::string eocd = sound.substr(sound.size() - 26);
    // Besides an empty file and plain text, these are a file cut in half and so without an end
    // record, an end record with nothing before it, and an archive that lost the last 14 bytes of
    // its directory, 40 - 26, while its end record still describes the whole.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", patterned(4000)},
        {"truncated", sound.substr(0, sound.size() / 2)},
        {"directory-missing", sound.substr(sound.size() - 26)},
        {"directory-cut", sound.substr(0, sound.size() - 40) + eocd},
    };
    for (const auto& c : cases) {
        std::ofstream(pathOf(c.name), std::ios::binary) << c.bytes;
        ZipReader reader{String(pathOf(c.name))};
        EXPECT_EQ(reader.entryCount(), 0u) << c.name;
        EXPECT_FALSE(reader.entry(0)) << c.name;
        EXPECT_STREQ(reader.comment().c_str(), "") << c.name;
    }
    // A path that does not exist, and one that names a folder instead of a file.
    for (const std::string& path : {pathOf("missing.zip"), std::string(dir.path().c_str())}) {
        ZipReader reader{String(path)};
        EXPECT_EQ(reader.entryCount(), 0u) << path;
        EXPECT_FALSE(reader.entry(0));
    }
}

// The end record claims more entries than the directory holds: the ones
// that are there still read, the missing ones are null.
TEST_F(ZipTest, DirectoryShorterThanItsCount) {
    ASSERT_TRUE(write(pathOf("count.zip"), nullptr, {{"a.txt", "", "a"}, {"b.txt", "", "b"}}));
    std::string bytes = readFile(pathOf("count.zip"));
    // Searching from the back finds the end record, which closes the file; the same four bytes
    // might occur earlier by chance in compressed data.
    const size_t end = bytes.rfind("PK\x05\x06");
    ASSERT_NE(end, std::string::npos);
    // The end record gives its count twice, for this disk at offset 8 and for the whole archive at
    // offset 10, and both are changed so that they agree. The bytes E8 03, low byte first, make
    // 0x03E8, which is 1000.
    for (size_t field : {end + 8, end + 10}) {
        bytes[field] = char(0xE8);
        bytes[field + 1] = char(0x03);
    }
    std::ofstream(pathOf("count.zip"), std::ios::binary) << bytes;

    ZipReader reader{String(pathOf("count.zip"))};
    ASSERT_EQ(reader.entryCount(), 1000u);
    logCapture.start();
    // The missing entries are asked for first, so that the read of entry 1 below also shows the
    // reader recovering from having run off the end of the directory.
    EXPECT_FALSE(reader.entry(999));
    EXPECT_FALSE(reader.entry(2));
    logCapture.stop();
    auto second = reader.entry(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(contents(*second), "b");
}

// An entry's name and comment may fill their 16-bit length fields exactly.
// (The archive comment may too, but minizip then no longer finds the
// directory: it searches only the last 65535 bytes for its end record.)
TEST_F(ZipTest, LongestNameAndCommentTheFormatHolds) {
    // 0xFFFF is 65535, the largest length a 16-bit field can state. The next test uses 70000
    // characters to go beyond it.
    const std::string longest(0xFFFF, 'n');
    ASSERT_TRUE(write(pathOf("long.zip"), "g", {{longest, longest, "x"}}));
    // Far longer than the readers' bound on names: raised to read it.
    ZipBoundsOpts bounds;
    bounds.maxNameLength = 0xFFFF;
    ZipReader reader{String(pathOf("long.zip")), bounds};
    auto entry = reader.entry(0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(std::string(entry->name().c_str()), longest);
    EXPECT_EQ(std::string(entry->comment()), longest);
    EXPECT_EQ(contents(*entry), "x");
}

TEST_F(ZipTest, ReplacesAnExistingFileOnlyWithAWholeArchive) {
    const std::string path = pathOf("target.zip");
    std::ofstream(path) << "old contents";
    {
        // Too long a comment for the format: nothing is written.
        const std::string longComment(70000, 'c');
        // The constructor throws nothing for the comment it cannot store; the failure shows in the
        // result of each later call.
        ZipWriter writer(String(path), longComment.c_str());
        EXPECT_FALSE(writer.writeEntry(*entryOf({"a.txt", "", "a"})));
        EXPECT_FALSE(writer.close());
    }
    {
        // An entry that cannot be stored fails the whole archive.
        const std::string longName(70000, 'n');
        ZipWriter writer(String(path), nullptr);
        EXPECT_TRUE(writer.writeEntry(*entryOf({"a.txt", "", "a"})));
        // A refused entry spoils the archive for good: close fails although the first entry was
        // accepted, and a second close must not report success either.
        EXPECT_FALSE(writer.writeEntry(*entryOf({longName, "", "b"})));
        EXPECT_FALSE(writer.close());
        EXPECT_FALSE(writer.close());
    }
    // Checked once both failed writers are gone, so their destructors have not touched the old
    // file either.
    EXPECT_EQ(readFile(path), "old contents");
    {
        ZipWriter writer(String(path), nullptr);
        EXPECT_TRUE(writer.writeEntry(*entryOf({"new.txt", "", "new"})));
        // Closed by the destructor.
    }
    // One listing covers all three writers: neither the failed ones nor the successful one left a
    // working file behind.
    EXPECT_EQ(filesIn(dir.path().c_str()), std::set<std::string>{"target.zip"});
    ZipReader reader{String(path)};
    ASSERT_EQ(reader.entryCount(), 1u);
    EXPECT_EQ(contents(*reader.entry(0)), "new");

    // The parent folder does not exist, so there is nowhere to write; as with the long comment,
    // the calls report it and the constructor does not.
    ZipWriter nowhere(String(pathOf("missing/folder.zip")), nullptr);
    EXPECT_FALSE(nowhere.writeEntry(*entryOf({"a.txt", "", "a"})));
    EXPECT_FALSE(nowhere.close());
}

// An entry given in parts is deflated as one: the archive's bytes are those
// of the same entry given whole, however the parts fall (within deflate's
// 32 KiB window, across it, one byte at a time).
TEST_F(ZipTest, EntriesGivenInPartsAreTheBytesOfWholeEntries) {
    // 225000 bytes in three stretches: mixed letters, a run of one letter more than twice as long
    // as the 32 KiB window, and mixed letters again. The last 5000 bytes equal the first 5000, but
    // they lie 220000 bytes apart, too far for deflate to refer back.
    const std::string data = patterned(150000) + std::string(70000, 'z') + patterned(5000);
    // One time for all, so that only the parts could make the bytes differ.
    const std::time_t modified = 1700000000;
    const std::string whole = pathOf("whole.zip");
    {
        ZipWriter writer(String(whole), "archive");
        // The first and last items carry an empty comment here and a null one in the version given
        // in parts. Equal archives therefore also show that both mean "use the archive's comment".
        const std::vector<Item> items = {{"first.txt", "", "one"}, {"data.bin", "note", data}, {"empty", "", ""}};
        for (const Item& item : items)
            ASSERT_TRUE(writer.writeEntry(String(item.name), item.comment.c_str(),
                                          reinterpret_cast<const unsigned char*>(item.data.data()),
                                          uint32_t(item.data.size()), modified));
        ASSERT_TRUE(writer.close());
    }

    // The sizes give the data in one piece, in a mix of small and large parts, in even parts, and
    // as 32769 bytes, one more than the window, followed by single bytes. The last size exceeds
    // the data and is cut down to it.
    const std::vector<std::vector<size_t>> splits = {
        {data.size()}, {1, 4000, 32768, 65536}, {4000}, {32769, 1}, {size_t(1) << 20}};
    for (const std::vector<size_t>& pattern : splits) {
        SCOPED_TRACE(::testing::PrintToString(pattern));
        const std::string parted = pathOf("parted.zip");
        ZipWriter writer(String(parted), "archive");
        ASSERT_TRUE(writer.writeEntry(String("first.txt"), nullptr, reinterpret_cast<const unsigned char*>("one"), 3,
                                      modified));
        ASSERT_TRUE(writer.beginEntry(String("data.bin"), "note", modified));
        // The pattern's sizes in turn, the last one repeated to the end.
        size_t at = 0;
        for (size_t i = 0; at < data.size(); ++i) {
            // The inner min repeats the pattern's last size, the outer one shortens the final
            // part. For {1, 4000, 32768, 65536} the offsets become 1, 4001, 36769, 102305 and
            // 167841, and the last part has the remaining 57159 bytes.
            const size_t part = std::min(pattern[std::min(i, pattern.size() - 1)], data.size() - at);
            ASSERT_TRUE(writer.writeEntryPart(data.data() + at, part)) << at;
            at += part;
        }
        ASSERT_TRUE(writer.endEntry());
        // No part is given at all, which has to match an entry written whole with size 0.
        ASSERT_TRUE(writer.beginEntry(String("empty"), nullptr, modified));
        ASSERT_TRUE(writer.endEntry());
        // The archive has to be closed before it is compared, because the file at the path is
        // replaced only by a finished archive. Each pass replaces the one before.
        ASSERT_TRUE(writer.close());
        // A plain comparison inside EXPECT_TRUE keeps a failure from printing two binary archives.
        EXPECT_TRUE(readFile(parted) == readFile(whole));
    }
}

TEST_F(ZipTest, PartsOnlyInsideAnOpenEntry) {
    const std::string path = pathOf("parts.zip");
    {
        ZipWriter writer(String(path), nullptr);
        // Calls out of order are refused without harm: after these two and the two inside the open
        // entry, the archive still closes successfully and holds a.txt alone.
        EXPECT_FALSE(writer.writeEntryPart("x", 1));
        EXPECT_FALSE(writer.endEntry());
        ASSERT_TRUE(writer.beginEntry(String("a.txt"), nullptr));
        // While an entry is open, neither a second one in parts nor a whole one may start, since
        // their bytes would land in the middle of its data.
        EXPECT_FALSE(writer.beginEntry(String("b.txt"), nullptr));
        EXPECT_FALSE(writer.writeEntry(*entryOf({"c.txt", "", "c"})));
        EXPECT_TRUE(writer.writeEntryPart("a", 1));
        EXPECT_TRUE(writer.endEntry());
        EXPECT_TRUE(writer.close());
    }
    ZipReader reader{String(path)};
    ASSERT_EQ(reader.entryCount(), 1u);
    EXPECT_EQ(contents(*reader.entry(0)), "a");

    // An entry left open fails the archive: the old file stays.
    {
        ZipWriter writer(String(path), nullptr);
        ASSERT_TRUE(writer.beginEntry(String("unfinished.txt"), nullptr));
        EXPECT_TRUE(writer.writeEntryPart("u", 1));
        // close does not finish the open entry on the caller's behalf; it reports failure and
        // leaves the sound archive from the first block at the path.
        EXPECT_FALSE(writer.close());
    }
    EXPECT_EQ(filesIn(dir.path().c_str()), std::set<std::string>{"parts.zip"});
    // The single entry left is a.txt from the earlier archive; the unfinished one never reached
    // the path.
    EXPECT_EQ(ZipReader(String(path)).entryCount(), 1u);
}

// In place, the archive goes straight into the file at path, and a full
// disk fails the part being written and the archive.
TEST_F(ZipTest, InPlaceWritesIntoThePathItself) {
    const std::string path = pathOf("in-place.zip");
    std::ofstream(path) << "placeholder made by the caller, longer than the archive will be";
    {
        ZipWriter writer(String(path), "c", ZipWriter::Placement::kWriteInPlace);
        EXPECT_TRUE(writer.writeEntry(*entryOf({"a.txt", "", "in place"})));
        EXPECT_TRUE(writer.close());
    }
    // Nothing else appears in the folder, as the archive is written into the existing file.
    EXPECT_EQ(filesIn(dir.path().c_str()), std::set<std::string>{"in-place.zip"});
    ZipReader reader{String(path)};
    ASSERT_EQ(reader.entryCount(), 1u);
    EXPECT_EQ(contents(*reader.entry(0)), "in place");
    EXPECT_NE(tool("unzip -t " + shellQuoted(path)).find("No errors detected"), std::string::npos);

    const std::string data = patterned(1 << 20);
    // On Linux, /dev/full accepts being opened but fails every write for lack of space. It has to
    // be written in place, because it is a device and not a file to be replaced.
    ZipWriter full(String("/dev/full"), nullptr, ZipWriter::Placement::kWriteInPlace);
    ASSERT_TRUE(full.beginEntry(String("big.bin"), nullptr));
    bool refused = false;
    // The failure may come some parts late, since compressed bytes can wait in buffers before they
    // are written. The mixed letters keep the output large enough to overflow those buffers, which
    // a run of one letter might not. One mebibyte is exactly 256 parts of 4096, so no part reaches
    // past the data.
    for (size_t at = 0; at < data.size() && !refused; at += 4096)
        refused = !full.writeEntryPart(data.data() + at, 4096);
    EXPECT_TRUE(refused);
    // The result is left unchecked here; what counts is that close reports the failure, whatever
    // was called after the refused part.
    full.endEntry();
    EXPECT_FALSE(full.close());
}

} // namespace
} // namespace vantorel::toolkit
