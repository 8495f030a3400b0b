/*
 * Exercises the helpers that write files, make folders, keep entry names below a folder, unpack
 * zip packages and build form and data folder names. The tests work on real files in temporary
 * folders. Packages are built by makeZip from lines of Python that write to the archive z, opened
 * with a ZipReader and handed to the extraction, whose result is then compared with the full set
 * of entries on disk. Comparing whole sets shows a stray or temporary file as well as a missing
 * one. Refusals come in two kinds: an unsafe name is skipped while the rest is written, but a
 * broken bound refuses the whole archive.
 */
#include "twx/TwxFiles.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/VersionNumber.h"
#include "toolkit/zip/ZipReader.h"
#include "twx/TwxResource.h"
#include "twx/tests/TwxZipFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::twx {
namespace {

using toolkit::String;
using vantorel::testing::readFile;
using vantorel::testing::TempFolder;
namespace fs = std::filesystem;

// Uses lstat, so a link would be described itself and not its target. If the call fails, the test
// is marked failed but goes on with a zeroed record.
struct stat statusOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(0, lstat(path.c_str(), &st)) << path;
    return st;
}

// Sets the file's times far into the past, so that any write shows.
void makeOld(const std::string& path) {
    // The first pair is the access time, the second the modification time, which the tests
    // compare.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), old, 0));
}

// Every entry below root, relative to it, links not followed.
std::set<std::string> entriesBelow(const std::string& root) {
    // A set, because the iterator gives no fixed order. Folders are listed as well as files, so
    // expected sets must name them too.
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        found.insert(fs::relative(entry.path(), root).string());
    return found;
}

bool write(const std::string& path, const std::string& bytes) {
    return writeFileIfChanged(String(path), reinterpret_cast<const unsigned char*>(bytes.data()),
                              uint32_t(bytes.size()));
}

TEST(TwxFiles, WriteLeavesAnIdenticalFileUntouchedAndReplacesAChangedOne) {
    const TempFolder folder("twx-files");
    const std::string path = folder.write("photo.jpg", "same bytes");
    // A mode that new files rarely get by default, so finding it after the replacement shows that
    // it was carried over.
    ASSERT_EQ(0, chmod(path.c_str(), 0640));
    makeOld(path);
    // Taken after makeOld, since the old time is the one that must survive the first write.
    const struct stat before = statusOf(path);

    EXPECT_TRUE(write(path, "same bytes"));
    const struct stat same = statusOf(path);
    // The same inode rules out a new file renamed into place, and the same time rules out a
    // rewrite in place. Either check alone would miss the other way of writing.
    EXPECT_EQ(before.st_ino, same.st_ino);
    EXPECT_EQ(before.st_mtim.tv_sec, same.st_mtim.tv_sec);

    EXPECT_TRUE(write(path, "other bytes"));
    EXPECT_EQ("other bytes", readFile(path));
    // The mask drops the file type bits: 0100640 & 07777 gives 0640.
    EXPECT_EQ(0640u, statusOf(path).st_mode & 07777) << "the replaced file keeps its permissions";
    EXPECT_EQ(std::set<std::string>{"photo.jpg"}, entriesBelow(folder.path())) << "no temporary file left";
}

TEST(TwxFiles, WriteOverAReadOnlyFileCountsAsWrittenAndLeavesIt) {
    const TempFolder folder("twx-files");
    const std::string path = folder.write("locked.txt", "original");
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    // True does not mean that the new bytes arrived. A caller that must know has to read the file
    // back.
    EXPECT_TRUE(write(path, "replacement"));
    EXPECT_EQ("original", readFile(path));
}

TEST(TwxFiles, WriteMakesMissingFoldersAndReportsFailure) {
    const TempFolder folder("twx-files");
    // Empty content still has to create the file: a missing file is not the same as an identical
    // empty one.
    EXPECT_TRUE(write(folder.pathOf("a/b/new.txt"), ""));
    EXPECT_TRUE(fs::is_regular_file(folder.pathOf("a/b/new.txt")));
    folder.write("file", "x");
    EXPECT_FALSE(write(folder.pathOf("file/below.txt"), "y")) << "a file stands where the folder should be";
}

TEST(TwxFiles, EnsureFolderNeedsTheFinalSlashAndMakesEveryLevel) {
    const TempFolder folder("twx-files");
    EXPECT_FALSE(ensureFolder(String(folder.pathOf("x"))));
    EXPECT_FALSE(fs::exists(folder.pathOf("x")));
    EXPECT_TRUE(ensureFolder(String(folder.pathOf("x/y/z/"))));
    EXPECT_TRUE(fs::is_directory(folder.pathOf("x/y/z")));
    // A folder that already exists is a success, so callers may ask for it again.
    EXPECT_TRUE(ensureFolder(String(folder.pathOf("x/y/z/"))));
}

TEST(TwxFiles, SafePathBelowRefusesNamesThatLeaveTheFolder) {
    const TempFolder outside("twx-files-outside");
    const TempFolder folder("twx-files");
    fs::create_symlink(outside.path(), folder.pathOf("link"));
    fs::create_symlink(folder.pathOf("nowhere"), folder.pathOf("dangling"));
    fs::create_directories(folder.pathOf("sub"));
    // Unlike the two links above, this one leads back into the folder, so names through it are
    // accepted.
    fs::create_symlink(folder.pathOf("sub"), folder.pathOf("inside"));
    const std::string base = folder.path() + "/";
    // Names as deep and as long as zip entries may be, and past that.
    std::string deepest;
    // Starting at 1 leaves room for the final x: with a bound of 4 the name would be
    // inside/inside/inside/x, exactly four parts.
    for (uint32_t i = 1; i < toolkit::ZipBoundsOpts::kMaxNameDepth; ++i)
        deepest += "inside/";
    deepest += "x";
    const std::string tooDeep = "d/" + deepest;
    // One character past the bound and a single part, so its depth cannot be what refuses it.
    const std::string tooLong(toolkit::ZipBoundsOpts::kMaxNameLength + 1, 'n');
    // Backslashes count as separators, and empty and "." parts are dropped, so "./a//b.txt"
    // becomes "a/b.txt". A ".." part is refused even where the name would stay inside, as in
    // "a/../b".
    const struct {
        const char* name;
        const char* expected;  // below the folder; null: refused
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"site\\photos\\gate.jpg", "site/photos/gate.jpg"},
        {"./a//b.txt", "a/b.txt"},
        {"../x", nullptr},
        {"a/../../y", nullptr},
        {"a/../b", nullptr},
        {"/etc/passwd", nullptr},
        {"\\abs", nullptr},
        {"C:\\x", nullptr},
        {"c:x", nullptr},
        {"link/id_rsa", nullptr},
        {"dangling", nullptr},
        {"inside/kept.txt", "inside/kept.txt"},
        {"", nullptr},
        {deepest.c_str(), deepest.c_str()},
        {tooDeep.c_str(), nullptr},
        {tooLong.c_str(), nullptr},
    };
    for (const auto& c : cases) {
        const String path = safePathBelow(String(base), c.name);
        // A refusal is an empty path. Accepted links are kept as written: "inside/kept.txt" is
        // expected under inside, not under sub.
        EXPECT_EQ(c.expected ? base + c.expected : std::string(), path.toStdString()) << c.name;
    }
}

TEST(TwxFiles, ExtractWritesGoodEntriesAndNothingOutsideTheFolder) {
    const TempFolder root("twx-files");
    // The target lies three levels below root so that escapes would still land where the listing
    // sees them: "../../x" would become one/x, and "a/../../y" would become one/two/y.
    const std::string target = root.pathOf("one/two/target");
    fs::create_directories(target);
    const std::string package = root.pathOf("hostile.zip");
    // Unix modes sit in the upper 16 bits of external_attr, which is how the link entry is marked
    // as a symbolic link. Its content, the root path, would be the link's target.
    vantorel::twx::testing::makeZip(package,
                     "    z.writestr('../../x', b'evil')\n"
                     "    z.writestr('/abs-twx-extract-test', b'evil')\n"
                     "    z.writestr('C:\\\\x', b'evil')\n"
                     "    z.writestr('a/../../y', b'evil')\n"
                     "    link = zipfile.ZipInfo('link')\n"
                     "    link.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
                     "    z.writestr(link, '" +
                         root.path() +
                         "')\n"
                         "    z.writestr('good/ok.txt', b'fine')\n"
                         "    z.writestr('folder/', b'')\n");
    // The names as Python stored them: the oracle for what the reader sees.
    const auto listing = vantorel::testing::runCommand(
        vantorel::testing::systemPython() + " -c 'import sys, zipfile; print(*zipfile.ZipFile(sys.argv[1]).namelist(), sep=\"|\")' " +
        vantorel::testing::shellQuoted(package));
    // Stops the test if the package does not hold exactly these names, since the refusals below
    // would then prove nothing.
    ASSERT_EQ("../../x|/abs-twx-extract-test|C:\\x|a/../../y|link|good/ok.txt|folder/\n", listing.output);

    toolkit::ZipReader reader{String(package)};
    // True although four entries have unsafe names: they are passed over without making the
    // extraction a failure.
    EXPECT_TRUE(extractZipEntries(String(target + "/"), reader));
    EXPECT_EQ((std::set<std::string>{"hostile.zip", "one", "one/two", "one/two/target", "one/two/target/good",
                                     "one/two/target/good/ok.txt", "one/two/target/link", "one/two/target/folder"}),
              entriesBelow(root.path()));
    EXPECT_EQ("fine", readFile(target + "/good/ok.txt"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target + "/link"))) << "link entries are written as files";
    // An absolute name would land outside root, where the listing above cannot show it.
    EXPECT_FALSE(fs::exists("/abs-twx-extract-test"));
}

TEST(TwxFiles, ExtractDoesNotWriteThroughALinkAlreadyInTheFolder) {
    const TempFolder outside("twx-files-outside");
    const TempFolder folder("twx-files");
    // The package lies in a folder of its own, apart from the one being extracted into.
    const TempFolder scratch("twx-files-zip");
    fs::create_symlink(outside.path(), folder.pathOf("out"));
    const std::string package = scratch.pathOf("p.zip");
    vantorel::twx::testing::makeZip(package,
                     "    z.writestr('out/planted.txt', b'evil')\n"
                     "    z.writestr('ok.txt', b'fine')\n");
    toolkit::ZipReader reader{String(package)};
    // The entry below the link is skipped, and the one after it must still be written.
    EXPECT_TRUE(extractZipEntries(String(folder.path() + "/"), reader));
    EXPECT_TRUE(entriesBelow(outside.path()).empty());
    EXPECT_EQ("fine", readFile(folder.pathOf("ok.txt")));
}

// An archive with an entry past a bound is refused whole: nothing of it is
// written, the sound entry before the bomb included.
TEST(TwxFiles, ExtractRefusesAnArchivePastABoundAndWritesNothing) {
    const TempFolder folder("twx-files");
    const TempFolder scratch("twx-files-zip");
    const std::string package = scratch.pathOf("bomb.zip");
    vantorel::twx::testing::makeZip(package, "    z.writestr('ok.txt', b'fine')\n" +
                                                 vantorel::testing::zeroEntry("bomb.bin", 200));
    toolkit::ZipReader reader{String(package)};
    EXPECT_FALSE(extractZipEntries(String(folder.path() + "/"), reader));
    EXPECT_TRUE(entriesBelow(folder.path()).empty());
}

// An entry 1200 levels deep (5 KB zipped; its name too long for the bound
// as well) is refused from the archive's directory, before any folder is
// made or checked: the archive is refused
// whole, its sound entry too, and the target stays empty. An entry as deep
// as the bound allows, through a link that stays inside, is written.
TEST(TwxFiles, ExtractRefusesADeepEntryBeforeTouchingTheFolder) {
    const TempFolder folder("twx-files");
    const TempFolder scratch("twx-files-zip");
    std::string deep;
    // Gives 2400 characters, 2409 with the file name. Both bounds are broken, and the reader names
    // the length as the cause.
    for (int i = 0; i < 1200; ++i)
        deep += "d/";
    const std::string package = scratch.pathOf("deep.zip");
    vantorel::twx::testing::makeZip(package, "    z.writestr('ok.txt', b'fine')\n"
                                             "    z.writestr('" + deep + "store.twx', b'<twx/>')\n");
    toolkit::ZipReader reader{String(package)};
    EXPECT_EQ(reader.boundsRefusal().cause, toolkit::ZipRefusalCause::kNameTooLong);
    EXPECT_FALSE(extractZipEntries(String(folder.path() + "/"), reader));
    EXPECT_TRUE(entriesBelow(folder.path()).empty());

    std::string deepest = "sub/";
    // Starts at 2 because sub and x.txt are parts as well: with a bound of 5 the name would be
    // sub/in/in/in/x.txt.
    for (uint32_t i = 2; i < toolkit::ZipBoundsOpts::kMaxNameDepth; ++i)
        deepest += "in/";
    fs::create_directories(folder.pathOf("real"));
    fs::create_symlink(folder.pathOf("real"), folder.pathOf("sub"));
    const std::string bounded = scratch.pathOf("bounded.zip");
    vantorel::twx::testing::makeZip(bounded, "    z.writestr('" + deepest + "x.txt', b'deep')\n");
    toolkit::ZipReader within{String(bounded)};
    EXPECT_TRUE(extractZipEntries(String(folder.path() + "/"), within));
    EXPECT_EQ("deep", readFile(folder.pathOf(deepest + "x.txt")));
    // Shows that the levels were made in the link's target and that the link was not replaced by a
    // folder.
    EXPECT_TRUE(fs::exists(folder.pathOf("real/in/in/in")));
}

// A file that cannot be written whole (here a file-size limit stands in for
// a full disk) is reported with its path and the system's reason, and no
// part of it stays; an existing file of that name keeps its old bytes.
TEST(TwxFiles, EntryFileThatCannotBeWrittenLeavesNoPart) {
    const TempFolder folder("twx-files");
    const std::string package = folder.pathOf("p.zip");
    // Built before the limit applies, because random bytes hardly shrink and the package itself
    // would exceed 100000 bytes.
    vantorel::twx::testing::makeZip(package, "    import os\n    z.writestr('big.bin', os.urandom(300000))\n");
    const std::string fresh = folder.pathOf("fresh.bin");
    const std::string existing = folder.write("existing.bin", "old bytes");
    vantorel::testing::ChildOpts limits;
    limits.fileSizeLimit = 100000;
    // The limit binds a whole process, so the writes run in a child. Its findings come back as the
    // status: 1 for a wrong cause or entry name, 2 for a missing path or reason.
    const int status = vantorel::testing::runInChild(limits, [&] {
        toolkit::ZipReader reader{String(package)};
        for (const std::string& target : {fresh, existing}) {
            const toolkit::ZipRefusal refusal = writeZipEntryFile(reader, 0, String(target));
            const std::string text = refusal.text().c_str();
            if (refusal.cause != toolkit::ZipRefusalCause::kWriteFailed || text.find("\"big.bin\"") == std::string::npos)
                return 1;
            // The new file must be named by its full path. For the existing one only the folder is
            // required in the text.
            if (text.find(target == fresh ? target : std::string(folder.path())) == std::string::npos ||
                text.find("File too large") == std::string::npos)
                return 2;
        }
        return 0;
    });
    EXPECT_EQ(0, status);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ("old bytes", readFile(existing));
    EXPECT_EQ((std::set<std::string>{"existing.bin", "p.zip"}), entriesBelow(folder.path()));

    toolkit::ZipReader reader{String(package)};
    // The same entry without the limit: a refusal that tests false means success, which shows that
    // the limit alone caused the failures above.
    EXPECT_FALSE(writeZipEntryFile(reader, 0, String(fresh)));
    EXPECT_EQ(300000u, fs::file_size(fresh));
}

TEST(TwxFiles, ExtractNeedsAnExistingFolderEndingWithSlash) {
    const TempFolder folder("twx-files");
    const std::string package = folder.pathOf("p.zip");
    // The script adds nothing, so the archive is valid but empty, and the two failures below can
    // only come from the folder argument.
    vantorel::twx::testing::makeZip(package, "    pass\n");
    toolkit::ZipReader reader{String(package)};
    EXPECT_FALSE(extractZipEntries(String(folder.path()), reader));
    EXPECT_FALSE(extractZipEntries(String(folder.pathOf("missing/")), reader));
    EXPECT_TRUE(extractZipEntries(String(folder.path() + "/"), reader)) << "no entries is not a failure";
}

TEST(TwxFiles, FormFileNameShortensLongXmlNamesToXdp) {
    // A long name keeps its first four characters. These are counted as characters, not bytes: the
    // accented name has 20 characters in 23 bytes and keeps f and three accented letters, 7 bytes.
    // The extension matches in either case, and only in the last part of the path, so "dir.xml/"
    // does not count.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"forms/abcdefghijklmnopqrst.xml", "forms/abcd.xdp"},  // 20 characters
        {"abcdefghijklmnopqrst.XML", "abcd.xdp"},
        {"forms/abcdefghijklmnop.xml", "forms/abcdefghijklmnop.xml"},  // 16 characters
        {"abcdefghijklmnopqrst.txt", "abcdefghijklmnopqrst.txt"},
        {"f\xC3\xA9\xC3\xA9\xC3\xA9" "abcdefghijklmnop.xml", "f\xC3\xA9\xC3\xA9\xC3\xA9.xdp"},
        {"dir.xml/abcdefghijklmnopqrst", "dir.xml/abcdefghijklmnopqrst"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(String(c.expected), formFileName(c.path)) << c.path;
}

TEST(TwxFiles, LocalDataFolderEndsWithTheVersionUnlessItIsZero) {
    vantorel::testing::ScopedEnv env;
    env.set("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(String("/data/home/Vantorel Technologies/Markups/"),
              localDataFolder("Markups", toolkit::VersionNumber()));
    EXPECT_EQ(String("/data/home/Vantorel Technologies/Markups/6.0/"),
              localDataFolder("Markups", toolkit::VersionNumber::parse("6.0")));
    EXPECT_EQ(String("/data/home/Vantorel Technologies/Markups/0.0.0.0/"),
              localDataFolder("Markups", toolkit::VersionNumber::parse("0.0.0.0")));
    // The function only puts the path together and creates nothing on disk.
    EXPECT_FALSE(fs::exists("/data/home"));
}

TEST(TwxFiles, ResourceSaveToWritesItsBytes) {
    const TempFolder folder("twx-files");
    TwxResource note(String("text"), String("note.txt"));
    EXPECT_TRUE(note.saveTo(String(folder.pathOf("sub/note.txt"))));
    // Five bytes, because the resource made from a string also saves the terminating zero. The
    // missing sub folder is made on the way.
    EXPECT_EQ(std::string("text", 5), readFile(folder.pathOf("sub/note.txt")));
}

} // namespace
} // namespace vantorel::twx
