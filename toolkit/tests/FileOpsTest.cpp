// File operations, listing and temporary folders against the real file
// system, in a private folder below the temporary folder.

#include "toolkit/files/DirectoryListing.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::toolkit {

// Reaches the constructor that takes a base folder.
class TempDirTestAccess {
public:
    static TempDir* make(bool owned, const String& base) { return new TempDir(owned, base); }
};

namespace {

// Uses lstat, so a symbolic link counts as an entry itself, even when its target is gone. The link
// tests depend on this to see that a link was removed.
bool exists(const String& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Takes a std::string so that zero bytes inside the content are written too. The stream closes on
// return, so the next call finds the complete file.
void writeFile(const String& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary);
    out << bytes;
}

// A file that cannot be opened also reads as an empty string, so a comparison with "" needs a
// separate check that the file exists.
std::string readFile(const String& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A failed ASSERT returns from this helper only; the calling test records the failure and carries
// on.
void makeReadOnly(const String& path) { ASSERT_EQ(chmod(path.c_str(), 0444), 0); }

class FileOpsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with a folder of its
    // own. Its path ends with a slash, which lets at() append the relative name directly.
    TempDir dir;
    String at(const char* relative) const { return dir.path() + relative; }
};

TEST_F(FileOpsTest, FailuresMapToFourErrnoValues) {
    writeFile(at("file"), "x");
    // Pairs of system value and expected result. Several causes share one result: a path through a
    // non-folder (ENOTDIR) becomes ENOENT, and ENOTEMPTY becomes EINVAL. Zero stays zero.
    const struct {
        int systemErrno;
        int mapped;
    } cases[] = {{ENOENT, ENOENT}, {ENOTDIR, ENOENT}, {EACCES, EPERM}, {EPERM, EPERM},
                 {EEXIST, EEXIST}, {EISDIR, EINVAL}, {ENOTEMPTY, EINVAL}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(mapFileError(c.systemErrno), c.mapped) << c.systemErrno;

    // Seeds errno with a value that no check below expects, so the ENOENT has to come from
    // removeFile.
    errno = 99;
    EXPECT_EQ(removeFile(at("missing")), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(checkAccess(at("file/below"), 0), -1);
    EXPECT_EQ(errno, ENOENT) << "not a folder counts as not found";
    EXPECT_EQ(makeDirectories(at("file"), false), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(removeDirectoryTree(at("file"), false), -1);
    EXPECT_EQ(errno, ENOENT);
    // Mode 4 is refused with EINVAL although the file exists; the modes accepted in these tests
    // are 0 for existence and 2 for writing.
    EXPECT_EQ(checkAccess(at("file"), 4), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(removeFile(at("file")), 0);
    // The failed call before left EINVAL behind, so a zero here shows that success resets errno.
    EXPECT_EQ(errno, 0);
}

TEST_F(FileOpsTest, CheckAccessReportsReadOnlyEntries) {
    ASSERT_EQ(makeDirectories(at("tree/sub/deeper"), true), 0);
    writeFile(at("tree/a"), "a");
    writeFile(at("tree/sub/deeper/b"), "b");
    EXPECT_EQ(checkAccess(at("tree"), 0), 0);
    EXPECT_EQ(checkAccess(at("tree/"), 2, true), 0);

    // The read-only file lies three levels below "tree". Without the recursive flag only the
    // folder itself is judged and the check passes; with it, this one file makes the whole tree
    // fail.
    makeReadOnly(at("tree/sub/deeper/b"));
    EXPECT_EQ(checkAccess(at("tree"), 2, false), 0);
    errno = 0;
    EXPECT_EQ(checkAccess(at("tree"), 2, true), -1);
    // EACCES comes back unchanged here, whereas mapFileError turns it into EPERM. Callers can
    // therefore tell a read-only entry by this value.
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(checkAccess(at("tree/sub/deeper/b"), 2), -1);
    EXPECT_EQ(errno, EACCES);

    EXPECT_EQ(clearReadOnly(at("tree/sub/deeper/b")), 0);
    EXPECT_EQ(checkAccess(at("tree"), 2, true), 0);
    EXPECT_EQ(clearReadOnly(at("tree/missing")), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileOpsTest, MakeDirectoriesCreatesMissingLevels) {
    // Without the recursive flag only the last level may be missing; here "t" is missing as well.
    EXPECT_EQ(makeDirectories(at("t/a/b/c"), false), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(makeDirectories(at("t/a/b/c"), true), 0);
    EXPECT_TRUE(exists(at("t/a/b/c")));
    // A path that is already complete is an error even with the recursive flag, so callers that
    // accept an existing folder have to allow for EEXIST.
    EXPECT_EQ(makeDirectories(at("t/a/b/c"), true), -1);
    EXPECT_EQ(errno, EEXIST);
    // A backslash separates levels just as a slash does, and a trailing slash adds no extra level.
    EXPECT_EQ(makeDirectories(at("u\\v/w/"), true), 0);
    EXPECT_TRUE(exists(at("u/v/w")));

    writeFile(at("blocker"), "");
    EXPECT_EQ(makeDirectories(at("blocker/x/y"), true), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileOpsTest, CopyFileReplacesTargetAndLeavesNoTemporaries) {
    // The length is given because the literal holds a zero byte: 5 + 1 + 8 = 14 bytes. Without it
    // the string would end after "bytes".
    writeFile(at("from"), std::string("bytes\0and more", 14));
    // At 22 bytes the old content is longer than the 14 copied over it, so a target that was not
    // cut or replaced would show a leftover tail.
    writeFile(at("to"), "old and longer content");
    EXPECT_EQ(copyFile(at("from"), at("to")), 0);
    EXPECT_EQ(readFile(at("to")), std::string("bytes\0and more", 14));

    EXPECT_EQ(copyFile(at("missing"), at("to2")), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(exists(at("to2")));
    EXPECT_EQ(copyFile(at("from"), at("nofolder/to")), -1);
    EXPECT_EQ(errno, ENOENT);

    // Only "from" and "to" may remain. A working file left by the good copy or by either failed
    // one would raise the count.
    StringVec files, folders;
    listDirectory(files, folders, dir.path());
    EXPECT_EQ(files.count(), 2u);
}

TEST_F(FileOpsTest, RemoveDirectoryTreeDeletesReadOnlyFilesAndFolders) {
    ASSERT_EQ(makeDirectories(at("r/s/t"), true), 0);
    writeFile(at("r/ro"), "x");
    makeReadOnly(at("r/ro"));
    writeFile(at("r/s/t/f"), "y");
    // Without the recursive flag a folder with content is refused, and the read-only file inside
    // must still be there.
    EXPECT_EQ(removeDirectoryTree(at("r"), false), -1);
    EXPECT_TRUE(exists(at("r/ro")));
    EXPECT_EQ(removeDirectoryTree(at("r/"), true), 0);
    EXPECT_FALSE(exists(at("r")));
    EXPECT_EQ(removeDirectoryTree(at("r"), true), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileOpsTest, RecursiveRemovalDoesNotFollowLinks) {
    // The outside folder and file are reached only through links inside the
    // removed tree; both must survive, the links must go.
    TempDir outside;
    writeFile(outside.path() + "precious", "keep");
    // The mode matters as much as the content: recursive removal deletes read-only files, and
    // clearing that state through a link would change this file's 0444.
    makeReadOnly(outside.path() + "precious");
    ASSERT_EQ(makeDirectories(at("doomed/sub"), true), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), at("doomed/sub/folderlink").c_str()), 0);
    ASSERT_EQ(symlink((outside.path() + "precious").c_str(), at("doomed/filelink").c_str()), 0);

    EXPECT_EQ(removeDirectoryTree(at("doomed"), true), 0);
    EXPECT_FALSE(exists(at("doomed")));
    EXPECT_EQ(readFile(outside.path() + "precious"), "keep");
    struct stat st;
    ASSERT_EQ(stat((outside.path() + "precious").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "the link's target kept its mode";

    // A link named as the folder to remove is refused, not followed.
    ASSERT_EQ(symlink(outside.path().c_str(), at("toplink").c_str()), 0);
    // The trailing slash is the harder spelling, since the system resolves a link that is followed
    // by a slash.
    EXPECT_EQ(removeDirectoryTree(at("toplink/"), true), -1);
    EXPECT_TRUE(exists(outside.path() + "precious"));

    // Emptying a folder behaves the same.
    ASSERT_EQ(makeDirectories(at("emptied"), false), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), at("emptied/link").c_str()), 0);
    EXPECT_TRUE(removeTree(at("emptied")));
    EXPECT_TRUE(exists(at("emptied")));
    EXPECT_FALSE(exists(at("emptied/link")));
    EXPECT_TRUE(exists(outside.path() + "precious"));
}

TEST_F(FileOpsTest, RemoveTreeEmptiesButKeepsTheFolder) {
    ASSERT_EQ(makeDirectories(at("e/f/g"), true), 0);
    writeFile(at("e/x"), "1");
    writeFile(at("e/f/g/y"), "2");
    EXPECT_TRUE(removeTree(at("e/")));
    StringVec files, folders;
    listDirectory(files, folders, at("e/"));
    EXPECT_EQ(files.count() + folders.count(), 0u);
    // A folder that does not exist counts as emptied, unlike removeDirectoryTree, which reports
    // ENOENT for it.
    EXPECT_TRUE(removeTree(at("nothing-here")));
}

TEST_F(FileOpsTest, OpenFileClosesOnExec) {
    FILE* stream = openFile(at("f.txt"), "w");
    ASSERT_NE(stream, nullptr);
    // With this flag the descriptor is closed when the process runs another program through exec,
    // so the child does not inherit the open file.
    EXPECT_TRUE(fcntl(fileno(stream), F_GETFD) & FD_CLOEXEC);
    fputs("text", stream);
    closeFile(stream);
    closeFile(nullptr);
    EXPECT_EQ(readFile(at("f.txt")), "text");
    EXPECT_EQ(openFile(at("missing/f.txt"), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileOpsTest, ListsEntriesByKindAndExtension) {
    // Near misses for the "txt" filter: a folder with a matching ending, a file whose last
    // extension is "bak", and a file named "txt" with no dot. Matching ignores case, so "a.TxT" is
    // listed.
    ASSERT_EQ(makeDirectories(at("list/folder.TXT"), true), 0);
    writeFile(at("list/b.txt"), "");
    writeFile(at("list/a.TxT"), "");
    writeFile(at("list/c.txt.bak"), "");
    writeFile(at("list/txt"), "");

    StringVec names;
    // The list is replaced, not extended: this entry must be gone after the call.
    names.add("stale");
    listFiles("txt", names, at("list/"));
    ASSERT_EQ(names.count(), 2u);
    EXPECT_EQ(names[0], "a.TxT");
    EXPECT_EQ(names[1], "b.txt");

    StringVec files, folders;
    listDirectory(files, folders, at("list/"));
    EXPECT_EQ(files.count(), 4u);
    ASSERT_EQ(folders.count(), 1u);
    EXPECT_EQ(folders[0], "folder.TXT/");

    unsigned visited = 0;
    // The counter travels through the untyped pointer, so the lambda captures nothing. Returning
    // false ends the walk, which leaves the count at 1 although the folder holds five entries.
    auto stopAtFirst = [](void* count, const String&, const String&) {
        ++*static_cast<unsigned*>(count);
        return false;
    };
    EXPECT_FALSE(collectEntries(at("list/"), stopAtFirst, &visited));
    EXPECT_EQ(visited, 1u);
    // A missing folder gives the same false as a callback that stops the walk; errno carries the
    // reason.
    EXPECT_FALSE(collectEntries(at("none/"), stopAtFirst, &visited));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileOpsTest, FileEntryMarksExistingFolders) {
    writeFile(at("plain"), "");
    // Cuts off the trailing slash. For an existing folder FileEntry puts it back, so its path
    // equals dir.path() again.
    FileEntry folder(dir.path().toStdString().substr(0, dir.path().toStdString().size() - 1));
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(folder.path().text(), dir.path());
    FileEntry file(at("plain"));
    EXPECT_FALSE(file.isDirectory());
    EXPECT_FALSE(FileEntry(at("missing")).isDirectory());
}

// A fresh base folder of the test's own: names below the shared temporary
// folder may be left over from an earlier process that had the same id.
String privateBase() {
    // mkdtemp overwrites the six X characters in place and therefore needs a writable buffer. On
    // failure the result is an empty string, which callers must check.
    std::string pattern = (tempDirectory() + "tempdir-test-XXXXXX").toStdString();
    if (!mkdtemp(&pattern[0]))
        return String();
    return String(pattern) + "/";
}

// Cuts the number out between prefix and final slash. With a prefix of 20 characters and a path of
// 23 ending in "42/", the length is 23 - 20 - 1 = 2, giving "42". The path must start with the
// prefix.
long folderNumber(const String& path, const String& prefix) {
    long n = -1;
    String(path.substring(prefix.length(), path.length() - prefix.length() - 1)).toLong(n);
    return n;
}

TEST(TempDirTest, MakesNumberedPrivateFoldersAndRemovesThem) {
    const String& base = tempDirectory();
    ASSERT_TRUE(base.endsWith("/"));
    {
        TempDir inTemp;
        const String prefix = base + "." + String::fromUnsigned(unsigned(getpid())) + "-";
        EXPECT_TRUE(inTemp.path().startsWith(prefix)) << inTemp.path();
    }
    const String own = privateBase();
    ASSERT_FALSE(own.isEmpty());
    const String prefix = own + "." + String::fromUnsigned(unsigned(getpid())) + "-";
    String first, second;
    {
        std::unique_ptr<TempDir> a(TempDirTestAccess::make(true, own));
        std::unique_ptr<TempDir> b(TempDirTestAccess::make(true, own));
        first = a->path();
        second = b->path();
        EXPECT_TRUE(a->owned());
        ASSERT_TRUE(first.startsWith(prefix)) << first;
        ASSERT_TRUE(second.startsWith(prefix)) << second;
        // Consecutive numbers can be expected only because the base is fresh; a name already taken
        // would be skipped.
        EXPECT_EQ(folderNumber(second, prefix), folderNumber(first, prefix) + 1);
        EXPECT_TRUE(second.endsWith("/"));
        struct stat st;
        ASSERT_EQ(stat(first.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // Gives the folder content, so the destructor has to remove a tree and not just an empty
        // folder.
        writeFile(first + "inside", "x");
    }
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(second));
    {
        // An unowned folder is created all the same, but outlives its object.
        std::unique_ptr<TempDir> kept(TempDirTestAccess::make(false, own));
        first = kept->path();
    }
    EXPECT_TRUE(exists(first));
    EXPECT_EQ(removeDirectoryTree(own, true), 0);
}

TEST(TempDirTest, SkipsNamesThatAreTaken) {
    const String own = privateBase();
    ASSERT_FALSE(own.isEmpty());
    const String prefix = own + "." + String::fromUnsigned(unsigned(getpid())) + "-";
    long n = 0;
    {
        std::unique_ptr<TempDir> probe(TempDirTestAccess::make(true, own));
        // The probe's number is not handed out again after its folder goes. If it was 4, the next
        // would be 5; the squatter holds 5, so the new folder must get 6.
        n = folderNumber(probe->path(), prefix);
    }
    String squatter = prefix + String::fromUnsigned(unsigned(n + 1));
    ASSERT_EQ(makeDirectories(squatter, false), 0);
    {
        std::unique_ptr<TempDir> next(TempDirTestAccess::make(true, own));
        EXPECT_EQ(next->path(), prefix + String::fromUnsigned(unsigned(n + 2)) + "/");
    }
    EXPECT_TRUE(exists(squatter));
    EXPECT_EQ(removeDirectoryTree(own, true), 0);
}

TEST(TempDirTest, FailureRefersToTheBaseAndNeverRemovesIt) {
    EXPECT_TRUE(makeTempFolder("/nonexistent-folder-for-test/").isEmpty());
    // Ownership is asked for but creation fails, so the object falls back to the shared temporary
    // folder and gives up ownership. Otherwise its destructor would delete everything in there.
    TempDir* failed = TempDirTestAccess::make(true, "/nonexistent-folder-for-test/");
    EXPECT_EQ(failed->path(), tempDirectory());
    EXPECT_FALSE(failed->owned());
    TempFile marker(tempDirectory(), "");
    ASSERT_FALSE(marker.path().isEmpty());
    delete failed;
    EXPECT_TRUE(exists(tempDirectory()));
    EXPECT_TRUE(exists(marker.path()));
}

TEST(TempFileTest, NamedAndSystemChosenFilesGoWithTheObject) {
    TempDir dir;
    String named, unique;
    {
        // With a name given, only the path is set and the caller creates the file; with an empty
        // name the file is created at once. Both are deleted with their object.
        TempFile a(dir.path(), "given.txt");
        named = a.path();
        EXPECT_EQ(named, dir.path() + "given.txt");
        EXPECT_FALSE(exists(named)) << "a named temporary file is not created";
        writeFile(named, "x");
        TempFile b(dir.path(), "");
        unique = b.path();
        EXPECT_TRUE(unique.startsWith(dir.path() + "KVX")) << unique;
        EXPECT_TRUE(exists(unique));
        EXPECT_EQ(readFile(unique), "");
        TempFile c(dir.path(), "");
        EXPECT_NE(c.path(), unique);
    }
    EXPECT_FALSE(exists(named));
    EXPECT_FALSE(exists(unique));
    TempFile nowhere("/nonexistent-folder-for-test/", "");
    EXPECT_TRUE(nowhere.path().isEmpty());
}

} // namespace
} // namespace vantorel::toolkit

// A folder held by a static made before the temporary folder's own name was
// first asked for still finds that name when the process exits, and goes.
TEST(TempDirDeathTest, StaticFolderMadeFirstIsRemovedAtExit) {
    // This style runs the test binary again for the child, so its statics start out fresh,
    // whatever earlier tests have set up in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Uses GoogleTest's own temporary folder, because asking the toolkit for its folder here would
    // spoil the order under test. The file carries the path from the child process to the parent.
    const std::string marker = std::string(::testing::TempDir()) + "vantorel-static-tempdir";
    std::remove(marker.c_str());
    // Statics are destroyed in reverse order of construction. The empty pointer is constructed
    // first, so it is released after any static that making the folder sets up. std::exit runs
    // those destructors.
    EXPECT_EXIT(
        {
            static std::shared_ptr<vantorel::toolkit::TempDir> held;
            held = std::make_shared<vantorel::toolkit::TempDir>();
            std::ofstream(marker) << held->path().c_str();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(marker);
    std::string path;
    std::getline(in, path);
    // An empty path would make the stat below fail and the test pass without having checked a
    // folder.
    ASSERT_FALSE(path.empty());
    struct stat info;
    EXPECT_NE(stat(path.c_str(), &info), 0) << path;
    std::remove(marker.c_str());
}
