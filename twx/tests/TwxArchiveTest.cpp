/*
 * Checks how an archive holds a document's resources: by name in memory, loaded on request from a
 * folder or a zip package, and written back to a folder. The tests build their input in temporary
 * folders, open an archive on it or fill one by hand, and compare names, pointers and bytes. An
 * accepted resource belongs to the archive and stays a raw pointer here; a refused or removed one
 * belongs to the test, which deletes it. A resource reports its own renaming to the archive that
 * observes it, so name list and lookup must change together.
 */
#include "twx/TwxArchive.h"

#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/files/MemFile.h"
#include "toolkit/files/Path.h"
#include "twx/TwxResource.h"
#include "twx/TwxConverter.h"
#include "twx/TwxStore.h"
#include "twx/TwxTwzConverter.h"
#include "twx/tests/TwxLogCapture.h"
#include "twx/tests/TwxZipFixture.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cstring>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

namespace vantorel::twx {
namespace {

using toolkit::String;
using vantorel::testing::readFile;
using vantorel::testing::TempFolder;
namespace fs = std::filesystem;

// Joins the names in list order, so tests can check places as well as contents: two resources give
// "a.txt|b.txt", an empty archive gives "".
std::string namesOf(const TwxArchive& archive) {
    std::string text;
    for (const String* name : archive.names())
        text += (text.empty() ? "" : "|") + name->toStdString();
    return text;
}

// A resource's bytes; empty when it has none.
std::string archivedBytes(const TwxResource& resource) {
    // The pointer is fetched before the size on purpose: reading a zip entry can fail, and its
    // size then drops from the recorded one to 0. The explicit length keeps zero bytes inside
    // binary data such as a PNG.
    const auto* bytes = reinterpret_cast<const char*>(resource.data());
    return bytes ? std::string(bytes, resource.size()) : std::string();
}

// The arguments are swapped on the way: the constructor takes the text first and the name second.
// The caller owns the result until an archive accepts it.
TwxResource* note(const char* name, const char* text) {
    return new TwxResource(String(text), String(name));
}

// Follows one list through its changes: a, b, c becomes renamed.jpg, b, c, and removing the first
// entry moves c into its place, giving c, b. The order of names is therefore not stable across
// removals.
TEST(TwxArchive, AddRemoveAndRenameKeepNamesAndKeysInStep) {
    const TempFolder folder("twx-archive");
    FileTwxArchive archive{String(folder.path() + "/")};
    TwxResource* first = note("a.txt", "first");
    ASSERT_TRUE(archive.addResource(first));
    ASSERT_TRUE(archive.addResource(note("b.txt", "b")));
    ASSERT_TRUE(archive.addResource(note("c.txt", "c")));
    // Held by a unique_ptr because a refused resource is not taken over by the archive.
    std::unique_ptr<TwxResource> duplicate(note("a.txt", "second"));
    EXPECT_FALSE(archive.addResource(duplicate.get()));
    EXPECT_FALSE(archive.addResource(nullptr));
    // A refused resource must not stay observed, or renaming it later would reach an archive that
    // does not hold it.
    EXPECT_EQ(0u, duplicate->observerCount());
    EXPECT_EQ(first, archive.getResource("a.txt"));

    // The rename is made on the resource, not through the archive, which has to learn of it as an
    // observer and move its lookup key while the name keeps its place.
    first->setName("renamed.jpg");
    EXPECT_EQ(first, archive.getResource("renamed.jpg"));
    EXPECT_FALSE(archive.hasResource("a.txt"));
    EXPECT_EQ(nullptr, archive.getResource("a.txt"));
    EXPECT_EQ("renamed.jpg|b.txt|c.txt", namesOf(archive));

    // Removal hands the resource to the caller and ends the observation; a second removal under
    // the same name gives null.
    std::unique_ptr<TwxResource> removed(archive.removeResource("renamed.jpg"));
    EXPECT_EQ(first, removed.get());
    EXPECT_EQ(0u, removed->observerCount());
    EXPECT_EQ("c.txt|b.txt", namesOf(archive)) << "the last name takes the removed one's place";
    EXPECT_EQ(nullptr, archive.removeResource("renamed.jpg"));
    removed->setName("again.txt");  // no longer observed: nothing moves
    EXPECT_FALSE(archive.hasResource("again.txt"));
}

// A rename onto a name the archive holds leaves the name twice in the
// list: the first place stays the one found, and removing goes in order.
TEST(TwxArchive, ARenameOntoAHeldNameKeepsBothPlaces) {
    const TempFolder folder("twx-archive");
    FileTwxArchive archive{String(folder.path() + "/")};
    TwxResource* a = note("a.txt", "a");
    TwxResource* b = note("b.txt", "b");
    ASSERT_TRUE(archive.addResource(a));
    ASSERT_TRUE(archive.addResource(b));
    ASSERT_TRUE(archive.addResource(note("c.txt", "c")));
    b->setName("a.txt");
    EXPECT_EQ("a.txt|a.txt|c.txt", namesOf(archive));
    // The lookup now finds b, which took the name last, although the first place in the list was
    // a's.
    EXPECT_EQ(b, archive.getResource("a.txt"));
    // Removing takes b out and frees the first place, which the last name fills: a, a, c becomes
    // c, a. The name a.txt must then lead to the resource a again, not to nothing.
    std::unique_ptr<TwxResource> removed(archive.removeResource("a.txt"));
    EXPECT_EQ(b, removed.get());
    EXPECT_EQ("c.txt|a.txt", namesOf(archive));
    EXPECT_EQ(a, archive.getResource("a.txt"));
    // c.txt moved from the third place to the first during the removal. This rename shows that the
    // index followed the move: with the old place remembered, the wrong entry or none would
    // change.
    archive.getResource("c.txt")->setName("d.txt");
    EXPECT_EQ("d.txt|a.txt", namesOf(archive));
    // The name is still held by a, so b is refused and stays with the unique_ptr.
    EXPECT_FALSE(archive.addResource(removed.get()));
}

// A package holds up to 10 000 entries, each a resource, and old packages
// rename every resource when read. Adding, renaming and removing find a
// name by its index, not by comparing it with every other: with 10 000
// names that share a 2 000-byte start, comparing each with the others took
// three minutes under the sanitizers, past the suite's time limit (TIMEOUT
// in CMakeLists.txt, one minute); indexed, it takes a few seconds.
TEST(TwxArchiveScale, TenThousandLongNamesAreAddedRenamedAndRemovedByTheirIndex) {
    const TempFolder folder("twx-archive");
    FileTwxArchive archive{String(folder.path() + "/")};
    // The names differ only after 2012 bytes, 12 of "attachments/" and 2000 of padding, so every
    // full comparison of two of them is costly.
    const std::string start = "attachments/" + std::string(2000, 'p');
    constexpr int kCount = 10000;
    std::vector<TwxResource*> resources;
    for (int i = 0; i < kCount; ++i) {
        resources.push_back(note((start + std::to_string(i)).c_str(), "x"));
        ASSERT_TRUE(archive.addResource(resources.back()));
    }
    // The name ending in 17 was added by the loop above, so this must be refused with the index at
    // its full size.
    std::unique_ptr<TwxResource> duplicate(note((start + "17").c_str(), "x"));
    EXPECT_FALSE(archive.addResource(duplicate.get()));
    // The dash keeps new names apart from old ones: without it each resource would be renamed to
    // the name it already has.
    for (int i = 0; i < kCount; ++i)
        resources[size_t(i)]->setName(String((start + "-" + std::to_string(i)).c_str()));
    ASSERT_EQ(uint32_t(kCount), archive.names().count());
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(resources[size_t(i)], archive.getResource(String((start + "-" + std::to_string(i)).c_str())));
    // Takes out the even numbers. Each removal moves the last name into the gap, so the 5000 names
    // left are no longer in the order they were added.
    for (int i = 0; i < kCount; i += 2)
        delete archive.removeResource(String((start + "-" + std::to_string(i)).c_str()));
    ASSERT_EQ(uint32_t(kCount / 2), archive.names().count());
    // Looks up the names as the list gives them, which proves that list and index still agree
    // after all those moves.
    for (const String* name : archive.names())
        EXPECT_NE(nullptr, archive.getResource(*name));
    // Deleting null does nothing, so a name that was not found would pass unnoticed here; the
    // count of 0 below is what catches it.
    for (int i = 1; i < kCount; i += 2)
        delete archive.removeResource(String((start + "-" + std::to_string(i)).c_str()));
    EXPECT_EQ(0u, archive.names().count());
}

// A package of 10 000 entries, the most the zip reader takes, in the store
// format whose reading renames every resource: each entry is a resource
// under its new name.
TEST(ZipTwxArchive, APackageOfTenThousandEntriesReadsEveryOne) {
    const TempFolder folder("twx-archive");
    const std::string package = folder.pathOf("many.twz");
    // One document and 9999 attachments make exactly 10000 entries. The document does not count as
    // a resource, hence the 9999 names expected below.
    testing::makeZip(package, "    z.writestr('many.twx', '<twx version=\"1.0\"><Document/></twx>')\n"
                              "    for i in range(9999):\n"
                              "        z.writestr('attachments/entry%d.png' % i, b'x')\n");
    // The import relies on the converters registered here, so this has to come before
    // importStore().
    ensureDefaultConverters();
    TwxStore store;
    TwxImporter::Opts options{toolkit::Path(package)};
    TwxTwzConverter converter;
    const bool read = converter.importStore(options, store);
    // The registries are shared by the whole process. They are cleared before the result is
    // asserted, because a failing ASSERT returns at once and would leave them filled for later
    // tests.
    clearExporterRegistry();
    clearImporterRegistry();
    ASSERT_TRUE(read) << options.message.c_str();
    ASSERT_EQ(9999u, store.archive().names().count());
    for (const String* name : store.archive().names())
        ASSERT_NE(nullptr, store.archive().getResource(*name)) << name->c_str();
}

// The icon is not in the archive's folder but under the installation prefix, which the test points
// at its own tree. Asking for it makes it a held resource, listed under its reserved name.
TEST(TwxArchive, DefaultIconIsOneResourceWithTheNilId) {
    vantorel::testing::ScopedEnv env;
    env.set("VANTOREL_PREFIX", std::string(VANTOREL_TEST_PREFIX_DIR));
    const std::string iconPath =
        std::string(VANTOREL_TEST_PREFIX_DIR) + "/share/vantorel/common-files/Vantorel/Symbology/default_icon.png";
    const std::string iconBytes = readFile(iconPath);
    // Makes sure the expected file was really read: an empty string on both sides would make the
    // byte comparison below pass. The hex escape ends at P, which is no hex digit.
    ASSERT_EQ("\x89PNG", iconBytes.substr(0, 4)) << iconPath;

    FileTwxArchive archive{String(".")};
    TwxResource* icon = archive.getResource(TwxArchive::kDefaultIconName);
    ASSERT_NE(nullptr, icon);
    // The second request must give the same object, not load another copy.
    EXPECT_EQ(icon, archive.getResource(TwxArchive::kDefaultIconName));
    EXPECT_TRUE(icon->id().equals(TwxUuid::nil()));
    EXPECT_EQ(String(resource_kinds::kPhoto), icon->contentType());
    EXPECT_EQ(iconBytes, archivedBytes(*icon));
    EXPECT_EQ("__defaulticon.png", namesOf(archive));
}

TEST(FileTwxArchive, LoadsNamesFromTheDocumentsFolderOnly) {
    const TempFolder outside("twx-archive-outside");
    const std::string secret = outside.write("id_rsa", "private key");
    const TempFolder folder("twx-archive");
    folder.write("store.twx", "<TWX/>");
    folder.write("photos/gate.jpg", "gate photo");
    // The link lies inside the document's folder but leads out of it. A name through it contains
    // no "..", so looking at the name's text alone would not refuse it.
    fs::create_symlink(outside.path(), folder.pathOf("linked"));
    FileTwxArchive archive{String(folder.pathOf("store.twx"))};
    EXPECT_TRUE(archive.isOpen());
    EXPECT_EQ(String(folder.pathOf("store.twx")), archive.sourcePath());

    // True for a file that is on disk but not loaded yet; asking does not add the name to the
    // list.
    EXPECT_TRUE(archive.hasResource("photos/gate.jpg"));
    // A backslash separates folders like a slash when the file is looked up, yet the resource
    // keeps the name as it was asked for, and that spelling is what the list shows later.
    TwxResource* gate = archive.getResource("photos\\gate.jpg");
    ASSERT_NE(nullptr, gate);
    EXPECT_EQ(String("photos\\gate.jpg"), gate->getName());
    EXPECT_EQ(String(resource_kinds::kPhoto), gate->contentType());
    EXPECT_EQ("gate photo", archivedBytes(*gate));

    const std::string relativeSecret = fs::relative(secret, folder.path()).string();
    // Four ways out of the folder: an absolute path, a path climbing with "..", a path through the
    // link and one with a drive letter.
    for (const std::string& hostile : {secret, relativeSecret, std::string("linked/id_rsa"), std::string("C:/x")}) {
        EXPECT_FALSE(archive.hasResource(String(hostile))) << hostile;
        EXPECT_EQ(nullptr, archive.getResource(String(hostile))) << hostile;
    }
    EXPECT_EQ(nullptr, archive.getResource("missing.jpg"));
    // Only the one successful load left a name; failed lookups must not add entries.
    EXPECT_EQ("photos\\gate.jpg", namesOf(archive));

    TiXmlDocument* document = archive.getDocument();
    ASSERT_NE(nullptr, document);
    ASSERT_NE(nullptr, document->RootElement());
    EXPECT_STREQ("TWX", document->RootElement()->Value());
    // The document is parsed once and kept by the archive, so callers get the same pointer and
    // must not delete it.
    EXPECT_EQ(document, archive.getDocument());
}

// site.twz picks review/site.twx although first.twx comes earlier in the package. The document's
// folder, review, then becomes the base for short names: gate.jpg is found as review/gate.jpg.
TEST(ZipTwxArchive, TakesTheDocumentNamedLikeThePackageAndResolvesNamesBesideIt) {
    const TempFolder folder("twx-archive");
    const std::string package = folder.pathOf("site.twz");
    vantorel::twx::testing::makeZip(package,
                     "    z.writestr('first.twx', b'<Other/>')\n"
                     "    z.writestr('review/', b'')\n"
                     "    z.writestr('review/site.twx', b'<TWX version=\"6\"/>')\n"
                     "    z.writestr('review/gate.jpg', b'gate photo')\n"
                     "    z.getinfo('review/gate.jpg').comment = "
                     "b'TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF@image/jpeg'\n");
    ZipTwxArchive archive{String(package)};
    EXPECT_TRUE(archive.isOpen());
    EXPECT_TRUE(archive.message().isEmpty());
    EXPECT_EQ(String(package), archive.sourcePath());
    EXPECT_EQ(String(package), archive.zipPath());
    EXPECT_EQ(String("review/site.twx"), archive.path());
    EXPECT_EQ(String("review"), archive.baseLocation());
    TiXmlDocument* document = archive.getDocument();
    ASSERT_NE(nullptr, document);
    ASSERT_NE(nullptr, document->RootElement());
    EXPECT_STREQ("6", document->RootElement()->Attribute("version"));
    EXPECT_STREQ("review/site.twx", document->Value());
    // Neither the folder entry nor the main document is listed as a resource.
    EXPECT_EQ("first.twx|review/gate.jpg", namesOf(archive));

    EXPECT_TRUE(archive.hasResource("gate.jpg"));
    TwxResource* gate = archive.getResource("gate.jpg");
    ASSERT_NE(nullptr, gate);
    EXPECT_EQ(gate, archive.getResource("review/gate.jpg"));
    // Both values come from the entry's zip comment: the id stands before the @ and the content
    // type after it.
    EXPECT_EQ(String("TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF"), gate->id().toText());
    EXPECT_EQ(String("image/jpeg"), gate->contentType());
    // This holds although the test has not asked for the bytes, so isLoaded() does not tell
    // whether an entry was decompressed; wasRead() does.
    EXPECT_TRUE(gate->isLoaded());

    std::unique_ptr<TwxArchive> copy(archive.clone());
    EXPECT_EQ("first.twx|review/gate.jpg", namesOf(*copy));
}

// A document that names no encoding is UTF-8, in a folder or in a package:
// references beyond ASCII give their characters, not one byte each.
TEST(TwxArchive, DocumentsWithoutDeclarationReadReferencesAsUtf8) {
    const TempFolder folder("twx-archive");
    const std::string document = folder.write("store.twx", "<TWX name=\"&#xE9;&#x1F600;\">caf&#xE9; &#x1F600;</TWX>");
    const std::string package = folder.pathOf("store.twz");
    // Packs the very file written above, so both archives parse the same bytes and can differ only
    // in how they read them.
    vantorel::twx::testing::makeZip(package,
                                    "    z.write(" + vantorel::testing::shellQuoted(document) + ", 'store.twx')\n");
    FileTwxArchive loose{String(document)};
    ZipTwxArchive packed{String(package)};
    for (XmlTwxArchive* archive : {static_cast<XmlTwxArchive*>(&loose), static_cast<XmlTwxArchive*>(&packed)}) {
        const TiXmlDocument* document = archive->getDocument();
        ASSERT_NE(nullptr, document);
        ASSERT_NE(nullptr, document->RootElement()) << document->ErrorDesc();
        // U+00E9 becomes the two bytes C3 A9 and U+1F600 the four bytes F0 9F 98 80, in text and
        // in attributes alike.
        EXPECT_STREQ("caf\xC3\xA9 \xF0\x9F\x98\x80", document->RootElement()->GetText());
        EXPECT_STREQ("\xC3\xA9\xF0\x9F\x98\x80", document->RootElement()->Attribute("name"));
    }
}

TEST(ZipTwxArchive, ReadsNothingFromDisk) {
    // Files beside the package, and below the current folder where the main
    // document's folder would lie, are not the package's.
    const TempFolder folder("twx-archive");
    folder.write("beside.txt", "beside the package");
    fs::create_directories(folder.pathOf("review"));
    folder.write("review/loose.txt", "below the current folder");
    const std::string package = folder.pathOf("site.twz");
    vantorel::twx::testing::makeZip(package, "    z.writestr('review/site.twx', b'<TWX/>')\n");
    // The current folder belongs to the whole process and is put back at the end. The checks in
    // between are EXPECTs, which do not return early and so cannot skip that.
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    // The document's folder is review, so "loose.txt" stands for "review/loose.txt", a path that
    // does exist below the current folder.
    ZipTwxArchive opened{String(package)};
    ZipTwxArchive missing{String(folder.pathOf("gone.twz"))};
    for (const char* name : {"loose.txt", "review/loose.txt"}) {
        EXPECT_FALSE(opened.hasResource(name)) << name;
        EXPECT_EQ(nullptr, opened.getResource(name)) << name;
    }
    EXPECT_FALSE(missing.hasResource("beside.txt"));
    EXPECT_EQ(nullptr, missing.getResource("beside.txt"));
    fs::current_path(previous);
}

// No entry is named like a.twz or b.twz, so the ending decides. In the first package one.twx wins
// over the earlier doc.kml.
TEST(ZipTwxArchive, FirstTwxThenFirstKmlWhenNoneIsNamedLikeThePackage) {
    const TempFolder folder("twx-archive");
    const std::string twx = folder.pathOf("a.twz");
    vantorel::twx::testing::makeZip(twx,
                     "    z.writestr('doc.kml', b'<kml/>')\n"
                     "    z.writestr('one.twx', b'<One/>')\n"
                     "    z.writestr('two.twx', b'<Two/>')\n");
    EXPECT_EQ(String("one.twx"), ZipTwxArchive(String(twx)).path());
    const std::string kml = folder.pathOf("b.twz");
    vantorel::twx::testing::makeZip(kml,
                     "    z.writestr('doc.TWX', b'<Upper/>')\n"
                     "    z.writestr('doc.kml', b'<kml/>')\n");
    ZipTwxArchive archive{String(kml)};
    // The ending is matched by case: doc.TWX does not count as a .twx document, so the KML file is
    // taken and doc.TWX is listed as a plain resource.
    EXPECT_EQ(String("doc.kml"), archive.path());
    EXPECT_EQ("doc.TWX", namesOf(archive));
}

TEST(ZipTwxArchive, MissingPackageStaysOpenAndAnUnreadableOneDoesNot) {
    const TempFolder folder("twx-archive");
    ZipTwxArchive missing{String(folder.pathOf("gone.twz"))};
    EXPECT_EQ(String("File not found"), missing.message());
    // Open does not mean that the file exists: only the message tells a missing package from one
    // that was read.
    EXPECT_TRUE(missing.isOpen());
    EXPECT_EQ(nullptr, missing.getDocument());
    EXPECT_EQ(0u, missing.names().count());

    ZipTwxArchive broken{String(folder.write("broken.twz", "not a zip at all"))};
    EXPECT_EQ(String("The application could not open the archive file"), broken.message());
    EXPECT_FALSE(broken.isOpen());
    EXPECT_EQ(nullptr, broken.getDocument());
    EXPECT_EQ(0u, broken.names().count());
}

// A package's entries are decompressed when their bytes are first asked
// for, not when the package opens: the map PDF of a package is often tens
// of megabytes and rarely used.
TEST(ZipTwxArchive, ReadsAnEntryOnlyWhenItsBytesAreAskedFor) {
    const TempFolder folder("twx-archive");
    const std::string package = folder.pathOf("site.twz");
    const std::string expected = folder.pathOf("map.expected");
    // 40 MiB, one random byte in 64: it deflates about 25 times, well
    // within the ratio bound. Python keeps a copy of the bytes it zipped.
    vantorel::twx::testing::makeZip(package,
                     "    import os\n"
                     "    z.writestr('site.twx', b'<TWX/>')\n"
                     "    big = bytearray(40 << 20)\n"
                     "    big[::64] = os.urandom(len(big) // 64)\n"
                     "    z.writestr('map.pdf', bytes(big))\n"
                     "    z.writestr('icon.png', b'icon bytes')\n"
                     "    open('" + expected + "', 'wb').write(big)\n");
    ZipTwxArchive archive{String(package)};
    ASSERT_TRUE(archive.isOpen());
    ASSERT_NE(nullptr, archive.getDocument());
    // wasRead() is asked through the zip resource type; the cast also proves that the archive made
    // such a resource.
    auto* map = dynamic_cast<ZipTwxResource*>(archive.getResource("map.pdf"));
    auto* icon = dynamic_cast<ZipTwxResource*>(archive.getResource("icon.png"));
    ASSERT_NE(nullptr, map);
    ASSERT_NE(nullptr, icon);
    EXPECT_FALSE(map->wasRead());
    EXPECT_EQ(40u << 20, map->size()) << "the size comes from the directory";
    // Asked again because size() must not trigger the reading either.
    EXPECT_FALSE(map->wasRead());

    EXPECT_EQ("icon bytes", archivedBytes(*icon));
    EXPECT_TRUE(icon->wasRead());
    EXPECT_FALSE(map->wasRead()) << "reading one entry reads no other";

    ASSERT_NE(nullptr, map->data());
    EXPECT_TRUE(map->wasRead());
    EXPECT_TRUE(map->isLoaded());
    const toolkit::MemFile want{String(expected)};
    ASSERT_NE(nullptr, want.data());
    // An ASSERT, since memcmp over want.size() bytes would run past a shorter result.
    ASSERT_EQ(want.size(), map->size());
    EXPECT_EQ(0, std::memcmp(want.data(), map->data(), want.size()));
}

TEST(ZipTwxArchive, DetachedResourcesReadAfterTheArchiveAndThePackageFileAreGone) {
    const TempFolder folder("twx-archive");
    const std::string package = folder.pathOf("site.twz");
    vantorel::twx::testing::makeZip(package,
                     "    z.writestr('site.twx', b'<TWX/>')\n"
                     "    z.writestr('photo.jpg', b'photo bytes')\n"
                     "    z.writestr('note.txt', b'note text')\n");
    auto archive = std::make_unique<ZipTwxArchive>(String(package));
    std::unique_ptr<TwxResource> photo(archive->removeResource("photo.jpg"));
    ASSERT_NE(nullptr, photo);
    // The clone has to be made while the package file still exists. It lists photo.jpg too,
    // although that was removed from this archive, because it takes its names from the package.
    std::unique_ptr<TwxArchive> copy(archive->clone());
    archive.reset();
    // A package imported from a scratch file is read after the file is gone.
    ASSERT_TRUE(fs::remove(package));
    EXPECT_EQ(11u, photo->size());
    EXPECT_EQ("photo bytes", archivedBytes(*photo));

    // The clone opened the package afresh; its resources, and copies of
    // them, read on their own.
    EXPECT_EQ("photo.jpg|note.txt", namesOf(*copy));
    TwxResource* note = copy->getResource("note.txt");
    ASSERT_NE(nullptr, note);
    std::unique_ptr<TwxResource> noteCopy(note->clone());
    // Destroys the resource the copy was made from as well. Neither had been read before, so the
    // copy must hold what it needs to reach the entry.
    copy.reset();
    EXPECT_EQ("note text", archivedBytes(*noteCopy));
}

// A damaged entry is found only when it is read: it is then a missing
// resource (no bytes, logged), and the other entries still read.
TEST(ZipTwxArchive, AnEntryFoundDamagedWhenReadIsAMissingResource) {
    const TempFolder folder("twx-archive");
    const std::string package = folder.pathOf("site.twz");
    vantorel::twx::testing::makeZip(package,
                     "    z.writestr('site.twx', b'<TWX/>')\n"
                     "    z.writestr('broken.txt', b'these bytes will be damaged ' * 20)\n"
                     "    z.writestr('fine.txt', b'fine')\n");
    // The local header lies before the directory: the first occurrence of
    // the name. Its data follows the name and the extra field.
    std::string bytes = readFile(package);
    const size_t name = bytes.find("broken.txt");
    ASSERT_NE(std::string::npos, name);
    // In a zip local header the two bytes before the name give the length of the extra field, low
    // byte first. The casts keep bytes from 0x80 up from turning negative.
    const size_t extra = uint8_t(bytes[name - 2]) | uint8_t(bytes[name - 1]) << 8;
    // Changes the fifth byte of the entry's data. XOR with a value other than zero is sure to
    // alter it, while the directory, and so the recorded size, stays as it was.
    bytes[name + std::strlen("broken.txt") + extra + 4] ^= 0x5A;
    ASSERT_TRUE(vantorel::testing::writeFile(package, bytes));

    const vantorel::twx::testing::LogCapture log({""});
    ZipTwxArchive archive{String(package)};
    ASSERT_TRUE(archive.isOpen());
    EXPECT_TRUE(archive.message().isEmpty());
    EXPECT_EQ("broken.txt|fine.txt", namesOf(archive));
    TwxResource* broken = archive.getResource("broken.txt");
    ASSERT_NE(nullptr, broken);
    // The text is 28 bytes long and repeated 20 times: 28 * 20 = 560.
    EXPECT_EQ(560u, broken->size()) << "unread, the size is the recorded one";
    // The stream is asked first: it reads the entry, then takes the size.
    std::istream& stream = broken->stream();
    EXPECT_EQ(std::char_traits<char>::eof(), stream.get());
    EXPECT_EQ(nullptr, broken->data());
    // The failed read replaces the recorded 560 with 0, so pointer and size agree again.
    EXPECT_EQ(0u, broken->size());
    EXPECT_FALSE(broken->isLoaded());
    EXPECT_NE(std::string::npos, log.all().find("broken.txt")) << log.all();
    TwxResource* fine = archive.getResource("fine.txt");
    ASSERT_NE(nullptr, fine);
    EXPECT_EQ("fine", archivedBytes(*fine));
}

// saveResources attaches every resource to the store and then writes them
// as writeResources does, skipping the store's own document; a store cannot
// be linked into these tests on its own, so the writing half is tested here.
TEST(FileTwxArchive, WriteResourcesWritesOnceSkipsTheSourceAndRefusesNamesOutsideTheFolder) {
    const TempFolder source("twx-archive");
    const TempFolder target("twx-archive-out");
    // One level below the temporary folder, so that "../escape.txt" would still land inside it,
    // where the test can look for it.
    const std::string folder = target.path() + "/nested/";
    FileTwxArchive archive{String(source.pathOf("store.twx"))};
    ASSERT_TRUE(archive.addResource(note("notes/a.txt", "alpha")));
    ASSERT_TRUE(archive.addResource(note("store.twx", "<TWX/>")));
    ASSERT_TRUE(archive.addResource(note("../escape.txt", "evil")));
    // A placeholder of a missing linked file (no bytes) writes nothing.
    ASSERT_TRUE(archive.addResource(new TwxResource(String("photo.jpg"), String("Quillon"), TwxUuid())));
    fs::create_directories(folder);
    ASSERT_TRUE(vantorel::testing::writeFile(folder + "photo.jpg", "real photo"));

    std::unique_ptr<TwxCollection<String>> errors(archive.writeResources(String(folder), "store.twx"));
    // Only the name leading out of the folder is an error. The skipped document and the
    // placeholder without bytes are passed over silently.
    ASSERT_EQ(1u, errors->count());
    EXPECT_EQ(String("Error saving: " + folder + "../escape.txt"), *errors->itemAt(0));
    EXPECT_FALSE(fs::exists(target.pathOf("escape.txt")));
    EXPECT_FALSE(fs::exists(folder + "store.twx")) << "the store's own document is not written";
    // Six bytes for five letters: a resource made from text is written with its terminating zero.
    // The notes folder did not exist before and was made by the writing.
    EXPECT_EQ(std::string("alpha", 6), readFile(folder + "notes/a.txt"));
    EXPECT_EQ("real photo", readFile(folder + "photo.jpg"));

    // Again over the identical files: nothing is written.
    std::unique_ptr<TwxResource> escaped(archive.removeResource("../escape.txt"));
    ASSERT_NE(nullptr, escaped);
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // Sets a time long past, so that a rewrite would show in the time stamp even within the same
    // second.
    ASSERT_EQ(0, utimensat(AT_FDCWD, (folder + "notes/a.txt").c_str(), old, 0));
    struct stat before {};
    ASSERT_EQ(0, stat((folder + "notes/a.txt").c_str(), &before));
    errors.reset(archive.writeResources(String(folder), "store.twx"));
    EXPECT_EQ(0u, errors->count());
    struct stat after {};
    ASSERT_EQ(0, stat((folder + "notes/a.txt").c_str(), &after));
    // The inode shows that the file was not replaced by a new one, the time that it was not
    // rewritten in place; both are needed.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
}

} // namespace
} // namespace vantorel::twx
