/*
 * Checks the wrappers that turn raised host errors into null handles, false or shortened results.
 * A file system wrapper counts the calls it passes on to the default one, and a byte source
 * records the size of its reads and can raise at a chosen position, so the tests see how the host
 * is driven as well as what comes back. Files live in a temporary folder; the chunk tests feed the
 * source through readStreamToString and compare the text with known bytes.
 */
#include "pdfgeo/HostCalls.h"

#include "host/Error.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace toolkit = vantorel::toolkit;
namespace vt = vantorel::testing;
using namespace vantorel::pdflkit;

namespace {

// Counts what reaches the file system it wraps.
class CountingFileSys : public host::ForwardingFileSys {
public:
    CountingFileSys() : host::ForwardingFileSys(host::defaultFileSys()) {}
    host::Path createPathName(host::Atom type, host::TextObj spec) override {
        ++calls;
        return ForwardingFileSys::createPathName(type, spec);
    }
    host::File open(host::Path path, unsigned mode) override {
        ++calls;
        return ForwardingFileSys::open(path, mode);
    }
    int calls = 0;
};

// Hands out its bytes and records the size of every read that returned some.
class CountingSource : public host::IStreamSource {
public:
    // The vector belongs to the test and has to outlive the stream that holds this source.
    CountingSource(std::string bytes, std::vector<std::size_t>& reads, std::size_t failAfter = std::string::npos)
        : bytes_(std::move(bytes)), reads_(reads), failAfter_(failAfter) {}
    std::size_t readSome(void* buffer, std::size_t size) override {
        // Checked only where a read starts: with failAfter 300, the read at 256 still returns its
        // whole chunk and the one at 512 raises.
        if (at_ >= failAfter_)
            host::raiseError(host::errors::FileRead);
        const std::size_t n = std::min(size, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        // The empty read that marks the end is left out, so 600 bytes are recorded as 256, 256 and
        // 88.
        if (n)
            reads_.push_back(n);
        return n;
    }

private:
    std::string bytes_;
    std::vector<std::size_t>& reads_;
    std::size_t failAfter_;
    std::size_t at_ = 0;
};

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // 26 does not divide 256, so a chunk repeated, dropped or swapped changes the text.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

} // namespace

TEST(HostCalls, OpenFileOnMissingFileNeverReachesTheHost) {
    vt::TempFolder folder("pdfgeo");
    CountingFileSys counting;
    // Starts as a value that is not null, to show that a failed open clears the slot and does not
    // merely leave it.
    host::File file{reinterpret_cast<void*>(1)};
    EXPECT_FALSE(openFile(toolkit::String(folder.pathOf("absent.bin")), file, &counting));
    EXPECT_FALSE(file);
    EXPECT_EQ(counting.calls, 0);

    const std::string present = folder.write("present.bin", "hello");
    ASSERT_TRUE(openFile(toolkit::String(present), file, &counting));
    EXPECT_EQ(counting.calls, 2);  // the path, then the open
    host::ReadStream stream = fileReadStream(file);
    EXPECT_STREQ(readStreamToString(stream).c_str(), "hello");
    closeStream(stream);
    EXPECT_FALSE(stream);
    EXPECT_TRUE(closeFile(file));
    EXPECT_FALSE(file);
    EXPECT_TRUE(closeFile(file));  // an empty slot is left alone
}

TEST(HostCalls, OpenFileForWritingCreatesAndReportsFailureAsNull) {
    vt::TempFolder folder("pdfgeo");
    const std::string path = folder.pathOf("made.bin");
    host::File file = openFileForWriting(toolkit::String(path));
    ASSERT_TRUE(file);
    host::fileFileSys(file).write(file, "abc", 3);
    EXPECT_TRUE(closeFile(file));
    EXPECT_EQ(vt::readFile(path), "abc");

    EXPECT_FALSE(openFileForWriting(toolkit::String(folder.pathOf("no/such/folder/x.bin"))));
}

TEST(HostCalls, ReadStreamToStringReadsChunksOf256) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> reads;
    } cases[] = {
        {600, {256, 256, 88}},
        {256, {256}},
        {0, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> reads;
        const std::string bytes = pattern(c.size);
        host::ReadStream stream = host::streamOpenSource(new CountingSource(bytes, reads));
        const toolkit::String text = readStreamToString(stream);
        EXPECT_EQ(text.toStdString(), bytes) << c.size;
        EXPECT_EQ(reads, c.reads) << c.size;
        closeStream(stream);
    }
}

TEST(HostCalls, ReadStreamToStringStopsAtAHostErrorKeepingWhatWasRead) {
    std::vector<std::size_t> reads;
    host::ReadStream stream = host::streamOpenSource(new CountingSource(pattern(600), reads, 300));
    const toolkit::String text = readStreamToString(stream);
    // Two whole chunks came back before the source raised on the third.
    EXPECT_EQ(text.toStdString(), pattern(512));
    closeStream(stream);

    // A null stream reads as an empty string.
    host::ReadStream none;
    EXPECT_TRUE(readStreamToString(none).isEmpty());
}

TEST(HostCalls, StringReadStreamGivesTheUtf8BytesWithoutTerminator) {
    host::ReadStream stream = stringReadStream(toolkit::String("Z\xc3\xbcrich"));
    ASSERT_TRUE(stream);
    // The u with its dots takes two bytes, so seven bytes come back for six letters.
    EXPECT_EQ(host::streamReadAll(stream), "Z\xc3\xbcrich");
    closeStream(stream);
}

TEST(HostCalls, WrappersTurnHostErrorsIntoNull) {
    // An error raised past a wrapper would end the test here, so returning at all is part of what
    // is checked.
    EXPECT_FALSE(fileReadStream(host::File{}));
    EXPECT_FALSE(cosStreamReadStream(host::CosObj{}));
    PdflError::ErrorDesc desc;
    EXPECT_TRUE(desc.description.isEmpty());
    EXPECT_EQ(desc.code, 0);
}
