/*
 * Checks how a resource gets its name, kind, id and bytes from each of its sources: a text in
 * memory, a file read whole, a mapped file and an entry of a zip package. Bytes are compared
 * through bytesOf, which drains the stream that the resource hands out. Change notices are
 * gathered by a Recorder attached to the resource and looked at once the renames are done. Tests
 * that need a file or a package write it into a TempFolder declared first, which is therefore
 * destroyed after the resources that read from it.
 */
#include "twx/TwxResource.h"

#include "testsupport/TempFolder.h"
#include "toolkit/files/MemFile.h"
#include "toolkit/zip/ZipEntry.h"
#include "toolkit/zip/ZipReader.h"
#include "twx/tests/TwxZipFixture.h"

#include <gtest/gtest.h>

#include <istream>
#include <iterator>
#include <string>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::String;
using vantorel::testing::TempFolder;

// The iterators take raw characters from the stream buffer, so white space and zero bytes come
// through and the length of the result is the true byte count.
std::string bytesOf(TwxResource& resource) {
    return std::string(std::istreambuf_iterator<char>(resource.stream()), std::istreambuf_iterator<char>());
}

// Records every notice: its code, the new text and the old one.
struct Recorder : toolkit::Observer {
    // Holds copies of the texts, so a notice can still be checked after the update call that
    // brought it has returned.
    struct Notice {
        int code;
        std::string now;
        std::string before;
    };
    std::vector<Notice> notices;
    void update(toolkit::Subject*, toolkit::EventArgs* args) override {
        // A notice that is not about a String gives null here, and the assertion then leaves
        // update before anything is dereferenced.
        auto* changed = dynamic_cast<toolkit::ChangedEventArgs<String>*>(args);
        ASSERT_NE(nullptr, changed);
        // The old text needs a cast of its own, which holds only while the sender passes a String
        // as the old value too.
        notices.push_back({changed->code, changed->value->toStdString(),
                           static_cast<String*>(changed->changed)->toStdString()});
    }
};

// Every resource starts as image/jpeg, so a case that expects image/jpeg shows that the name left
// the type alone: "photo.JPG" and "clip.AVI" fail on case, and "notes" has no extension.
TEST(TwxResource, NameExtensionSetsTheKindWithExactCase) {
    const struct {
        const char* name;
        const char* contentType;
    } cases[] = {
        {"site/photo.jpg", resource_kinds::kPhoto},
        {"Stamps/approved.jpg", "image/jpeg"},  // stamp images stay pictures
        {"photo.JPG", "image/jpeg"},
        {"clip.AVI", "image/jpeg"},
        {"clip.avi", resource_kinds::kVideo},
        {"clip.3g2", resource_kinds::kVideo},
        {"clip.asf", resource_kinds::kVideo},
        {"voice.wav", resource_kinds::kAudio},
        {"notes", "image/jpeg"},
    };
    for (const auto& c : cases) {
        TwxResource resource("old", "image/jpeg", TwxUuid());
        resource.setName(c.name);
        EXPECT_EQ(String(c.name), resource.getName());
        EXPECT_EQ(String(c.contentType), resource.contentType()) << c.name;
    }
}

// The first rename turns text/plain into the photo kind and sends two notices; the second, to
// "c.txt", leaves the kind as it is and sends one, which makes three.
TEST(TwxResource, RenamingNotifiesTheKindFirstThenTheNameWithOldAndNewTexts) {
    TwxResource resource("a.txt", "text/plain", TwxUuid());
    Recorder recorder;
    resource.attach(&recorder);
    resource.setName("b.jpg");
    resource.setName("c.txt");
    // The recorder is declared after the resource and so is destroyed first; detaching it leaves
    // the resource no pointer to a dead observer.
    resource.detach(&recorder);
    ASSERT_EQ(3u, recorder.notices.size());
    EXPECT_EQ(TwxResource::kContentTypeChanged, recorder.notices[0].code);
    // The kind is spelled out rather than taken from resource_kinds, so a change of the constant's
    // text fails here.
    EXPECT_EQ("Quillon", recorder.notices[0].now);
    EXPECT_EQ("text/plain", recorder.notices[0].before);
    EXPECT_EQ(TwxResource::kNameChanged, recorder.notices[1].code);
    EXPECT_EQ("b.jpg", recorder.notices[1].now);
    EXPECT_EQ("a.txt", recorder.notices[1].before);
    EXPECT_EQ(TwxResource::kNameChanged, recorder.notices[2].code);
    EXPECT_EQ("b.jpg", recorder.notices[2].before);
}

// The size counts the closing zero: the empty text takes 1 byte, and "Gate closed" takes 11 + 1 =
// 12. The expected strings are built with the length 12 so that they take in the literal's
// terminator.
TEST(TwxResource, TextNoteHoldsTheTextWithItsTerminator) {
    TwxResource empty(String(""), String("empty.txt"));
    EXPECT_EQ(1u, empty.size());
    EXPECT_TRUE(empty.isLoaded());
    TwxResource note(String("Gate closed"), String("note.txt"));
    EXPECT_EQ(12u, note.size());
    EXPECT_EQ(std::string("Gate closed", 12), bytesOf(note));
    EXPECT_EQ(std::string("Gate closed", 12), bytesOf(note)) << "the stream starts over on each request";
    EXPECT_TRUE(isNoteContentType(note.contentType()));
    EXPECT_TRUE(isNoteContentType("RovUder"));
    EXPECT_FALSE(isNoteContentType("text/plain"));
}

// Equal bytes at different addresses show that the clone has a buffer of its own. The id is
// carried over, not made anew.
TEST(TwxResource, CloneCopiesBytesIdNameAndType) {
    TwxResource note(String("abc"), String("note.txt"));
    std::unique_ptr<TwxResource> copy(note.clone());
    EXPECT_TRUE(copy->id().equals(note.id()));
    EXPECT_EQ(note.getName(), copy->getName());
    EXPECT_EQ(note.contentType(), copy->contentType());
    EXPECT_NE(note.data(), copy->data());
    EXPECT_EQ(bytesOf(note), bytesOf(*copy));
}

TEST(TwxResource, FileResourceReadsTheWholeFileOrStaysEmpty) {
    const TempFolder folder("twx-resource");
    // The length is given because the content starts with a zero byte, at which a plain literal
    // would end: 3 control bytes and 5 letters make 8.
    const std::string path = folder.write("clip.bin", std::string("\0\1\2bytes", 8));
    TwxResource read("clip.bin", String(path), "application/octet-stream");
    EXPECT_EQ(8u, read.size());
    EXPECT_EQ(std::string("\0\1\2bytes", 8), bytesOf(read));
    TwxResource missing("gone.bin", String(folder.pathOf("gone.bin")), "application/octet-stream");
    EXPECT_EQ(0u, missing.size());
    EXPECT_FALSE(missing.isLoaded());
}

TEST(MemFileTwxResource, MapsOnFirstUseAndReportsAMissingFileAsNotLoaded) {
    const TempFolder folder("twx-resource");
    const std::string path = folder.write("photo.jpg", "jpeg bytes");
    MemFileTwxResource present{String(path)};
    // With only a path given, the whole path becomes the name, and its extension decides the kind.
    EXPECT_EQ(String(path), present.getName());
    EXPECT_EQ(String(resource_kinds::kPhoto), present.contentType());
    EXPECT_TRUE(present.isLoaded());
    EXPECT_EQ(10u, present.size());
    EXPECT_EQ("jpeg bytes", bytesOf(present));
    std::unique_ptr<TwxResource> copy(present.clone());
    EXPECT_TRUE(copy->id().equals(present.id()));
    EXPECT_EQ("jpeg bytes", bytesOf(*copy));

    // A missing file does not fail the constructor; it shows only in the answers, so callers have
    // to ask isLoaded or check data for null.
    MemFileTwxResource missing{String(folder.pathOf("gone.jpg"))};
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(0u, missing.size());
    EXPECT_EQ(nullptr, missing.data());

    // The resource takes over the MemFile and goes by that file's path.
    MemFileTwxResource fromFile(std::make_unique<toolkit::MemFile>(String(path)));
    EXPECT_EQ(String(path), fromFile.path());
    EXPECT_EQ("jpeg bytes", bytesOf(fromFile));
}

TEST(ZipTwxResource, TakesIdAndContentTypeFromTheEntryComment) {
    const TempFolder folder("twx-resource");
    const std::string package = folder.pathOf("package.twz");
    // The statements are calls of Python's zipfile module. Entry comments live in the central
    // directory, which is written when the package is closed, so a comment set after writestr
    // still gets in.
    vantorel::twx::testing::makeZip(package,
                     "    z.writestr('photos/gate.jpg', b'gate photo')\n"
                     "    z.getinfo('photos/gate.jpg').comment = "
                     "b'TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF@image/png'\n"
                     "    z.writestr('plain.txt', b'no comment')\n"
                     "    z.writestr('idonly.txt', b'id only')\n"
                     "    z.getinfo('idonly.txt').comment = b'TWXUUID-00000000-0000-0000-0000-0000000000AB'\n");
    toolkit::ZipReader reader{String(package)};
    ASSERT_EQ(3u, reader.entryCount());

    ZipTwxResource gate(reader.entry(0));
    EXPECT_EQ(String("photos/gate.jpg"), gate.getName());
    EXPECT_EQ(String("TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF"), gate.id().toText());
    EXPECT_EQ(String("image/png"), gate.contentType()) << "the comment's type comes after the kind of the name";
    EXPECT_TRUE(gate.isLoaded());
    EXPECT_EQ(10u, gate.size());
    EXPECT_EQ("gate photo", bytesOf(gate));
    std::unique_ptr<TwxResource> copy(gate.clone());
    EXPECT_TRUE(copy->isLoaded());
    EXPECT_EQ("gate photo", bytesOf(*copy));

    ZipTwxResource plain(reader.entry(1));
    ZipTwxResource plainAgain(reader.entry(1));
    EXPECT_FALSE(plain.id().equals(TwxUuid::nil()));
    EXPECT_FALSE(plain.id().equals(plainAgain.id())) << "no comment: a new id each time";
    EXPECT_TRUE(plain.contentType().isEmpty());

    ZipTwxResource idOnly(reader.entry(2));
    // Without an "@" the whole comment is the id. The type stays empty, since ".txt" sets no kind
    // either.
    EXPECT_EQ(String("TWXUUID-00000000-0000-0000-0000-0000000000AB"), idOnly.id().toText());
    EXPECT_TRUE(idOnly.contentType().isEmpty());
}

} // namespace
} // namespace vantorel::twx
