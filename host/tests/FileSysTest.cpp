// File systems, paths, files and read streams.
#include "host/Error.h"
#include "host/FileSys.h"
#include "host/Stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

namespace {

// Exercises file systems, paths, files and read streams against real temporary files, mostly
// through the default file system. A path handle is made first, then files are opened on it,
// closed and removed, and the path is released separately because it outlives both the open file
// and the file on disk. The existence helper asks the operating system directly, so results do not
// depend on the code under test. A forwarding file system that counts removals shows how one
// operation can be replaced, and how a file system is registered by name.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A file system that keeps a file the default remove would leave, to show
// that overriding one operation leaves the others forwarded.
class CountingFileSys : public ForwardingFileSys {
public:
    CountingFileSys() : ForwardingFileSys(defaultFileSys()) {}
    // The registry finds file systems by this name, so it must differ from the default one's for
    // both to be found.
    Atom name() override { return atomFromString("Test:CountingFileSys"); }
    void remove(Path path) override {
        // Counted before forwarding, so a removal that then fails would count as well.
        ++removes;
        ForwardingFileSys::remove(path);
    }
    int removes = 0;
};

} // namespace

TEST(FileSys, WriteReadRemoveThroughTextPaths) {
    IFileSys& fs = defaultFileSys();
    Path path = fs.tempPathName();
    const std::string text = fs.displayText(path);
    EXPECT_FALSE(exists(text));
    Path other = fs.tempPathName();
    EXPECT_NE(fs.displayText(other), text);
    fs.releasePath(other);

    File out = fs.open(path, OpenWrite | OpenCreate);
    EXPECT_EQ(fs.write(out, "hello world", 11), 11u);
    EXPECT_EQ(fs.endOfFile(out), 11);
    fs.close(out);

    File in = fs.open(path, OpenRead);
    // Zero-filled, so the 5 bytes read below are followed by a terminator and can be compared as a
    // C string.
    char buffer[16] = {};
    // Position 6 is just after "hello ", which leaves 5 of the 11 bytes. Asking for 16 returns 5
    // without an error.
    fs.setPosition(in, 6);
    EXPECT_EQ(fs.read(in, buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(fs.position(in), 11);
    // This path is acquired from the file and needs its own release at the end, although it names
    // the same file.
    Path again = fileAcquirePath(in);
    EXPECT_EQ(fs.displayText(again), text);
    EXPECT_EQ(&fileFileSys(in), &fs);
    EXPECT_THROW(fs.write(in, "x", 1), Error);
    fs.close(in);

    fs.remove(path);
    EXPECT_FALSE(exists(text));
    CallFailure failure;
    // The second removal finds nothing. guardedRun turns the raised error into a false result and
    // a code that can be inspected.
    EXPECT_FALSE(guardedRun([&] { fs.remove(path); }, &failure));
    EXPECT_EQ(failure.code, errors::FileNotFound);
    EXPECT_FALSE(guardedCall<File>([&] { return fs.open(path, OpenRead); }, File{}, &failure));
    EXPECT_EQ(failure.code, errors::FileNotFound);
    fs.releasePath(path);
    fs.releasePath(again);
}

TEST(FileSys, PathTypesAndNames) {
    IFileSys& fs = defaultFileSys();
    TextObj text = textFromUtf8("relative/\xC3\xA9t\xC3\xA9.pdf");
    Path path = fs.createPathName(textPathType(), text);
    // A relative path comes back absolute, with its two-byte UTF-8 letters unchanged.
    EXPECT_EQ(fs.displayText(path).front(), '/');
    EXPECT_NE(fs.displayText(path).find("relative/\xC3\xA9t\xC3\xA9.pdf"), std::string::npos);
    EXPECT_THROW(fs.createPathName(atomFromString("OtherPath"), text), Error);
    textSetUtf8(text, "");
    EXPECT_THROW(fs.createPathName(textPathType(), text), Error);
    textDestroy(text);
    fs.releasePath(path);
    EXPECT_EQ(atomToString(textPathType()), "ASTextPath");
}

TEST(FileSys, CustomFileSystemsForwardAndRegister) {
    CountingFileSys custom;
    registerFileSys(custom);
    EXPECT_EQ(findFileSys(atomFromString("Test:CountingFileSys")), &custom);
    EXPECT_EQ(findFileSys(defaultFileSys().name()), &defaultFileSys());
    // The same file system cannot be registered twice.
    EXPECT_THROW(registerFileSys(custom), Error);

    // The process id keeps runs at the same time from using one file.
    Path path = pathFromText(custom, "/tmp/" + std::to_string(::getpid()) + "-host-forward");
    custom.close(custom.open(path, OpenWrite | OpenCreate | OpenTruncate));
    EXPECT_TRUE(exists(pathText(path)));
    custom.remove(path);
    EXPECT_EQ(custom.removes, 1);
    EXPECT_FALSE(exists(pathText(path)));
    custom.releasePath(path);

    // The object is a local, so it leaves the registry before it is destroyed.
    unregisterFileSys(custom);
    EXPECT_EQ(findFileSys(atomFromString("Test:CountingFileSys")), nullptr);
}

TEST(ReadStream, ReadsInChunksToTheEnd) {
    const std::string bytes(600, 'x');
    struct Source { const char* name; ReadStream stream; } sources[] = {
        {"memory", streamOpenMemory(bytes)},
        {"file", ReadStream{}},
    };
    IFileSys& fs = defaultFileSys();
    Path path = fs.tempPathName();
    File out = fs.open(path, OpenWrite | OpenCreate);
    fs.write(out, bytes.data(), bytes.size());
    fs.close(out);
    File in = fs.open(path, OpenRead);
    // The size given here, 100, is smaller than the 256-byte chunk, yet the file stream must fill
    // whole chunks like the memory stream.
    sources[1].stream = streamOpenFile(in, 100);

    for (Source& s : sources) {
        char chunk[256];
        std::size_t sizes[4] = {}, total = 0;
        // 600 bytes arrive as 256, 256, 88 and 0, so the end shows first as a short read and then
        // as an empty one.
        for (int i = 0; i < 4; ++i)
            total += sizes[i] = streamRead(chunk, 1, sizeof chunk, s.stream);
        EXPECT_EQ(sizes[0], 256u) << s.name;
        EXPECT_EQ(sizes[2], 88u) << s.name;
        EXPECT_EQ(sizes[3], 0u) << s.name;
        EXPECT_EQ(total, 600u) << s.name;
        streamClose(s.stream);
    }
    // The file is closed here after its stream has already been closed in the loop.
    fs.close(in);
    fs.remove(path);
    fs.releasePath(path);

    ReadStream items = streamOpenMemory("abcdefg", 7);
    char three[6];
    // Counts are in items, not bytes: two items of 3 use 6 of the 7 bytes.
    EXPECT_EQ(streamRead(three, 3, 2, items), 2u);
    EXPECT_EQ(streamRead(three, 3, 2, items), 0u);  // one byte left: no whole item
    streamClose(items);
}
