// Files replaced only once whole, alone and in sets, against the real file
// system in a private temporary folder.

#include "toolkit/files/ReplaceFile.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/SavedFileShapes.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vantorel::testing::TempFolder;
using vantorel::toolkit::FileReplaceError;
using vantorel::toolkit::FileSetReplacement;
using vantorel::toolkit::replaceFileWhenWhole;
using vantorel::toolkit::String;

std::set<std::string> entryNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t permissionBits(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(ReplaceFileWhenWhole, WritesAHiddenTemporaryBesideTheTargetAndRenamesIt) {
    const TempFolder folder("replace-file");
    const std::string target = folder.pathOf("data.txt");
    replaceFileWhenWhole(String(target), [&](const String& temporary) {
        const std::string path = temporary.toStdString();
        EXPECT_EQ(path.rfind(folder.path() + "/.data.txt", 0), 0u) << path;
        EXPECT_EQ(vantorel::testing::readFile(path), "");
        vantorel::testing::writeFile(path, "new");
    });
    EXPECT_EQ(vantorel::testing::readFile(target), "new");
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(permissionBits(target), 0666 & ~mask);

    // A read-only file is replaced, and its other bits are kept.
    chmod(target.c_str(), 0440);
    replaceFileWhenWhole(String(target), [](const String& temporary) {
        vantorel::testing::writeFile(temporary.toStdString(), "newer");
    });
    EXPECT_EQ(vantorel::testing::readFile(target), "newer");
    EXPECT_EQ(permissionBits(target), mode_t(0640));
    EXPECT_EQ(entryNames(folder.path()), std::set<std::string>{"data.txt"});
}

TEST(ReplaceFileWhenWhole, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const TempFolder folder("replace-file");
    const std::string target = folder.write("data.txt", "old");
    EXPECT_THROW(replaceFileWhenWhole(String(target),
                                      [](const String& temporary) {
                                          vantorel::testing::writeFile(temporary.toStdString(), "half");
                                          throw std::runtime_error("disk full");
                                      }),
                 std::runtime_error);
    EXPECT_EQ(vantorel::testing::readFile(target), "old");
    EXPECT_EQ(entryNames(folder.path()), std::set<std::string>{"data.txt"});

    const std::string missing = folder.pathOf("no-folder/data.txt");
    try {
        replaceFileWhenWhole(String(missing), [](const String&) { FAIL() << "written without a file"; });
        FAIL() << "no exception";
    } catch (const FileReplaceError& failure) {
        EXPECT_NE(std::string(failure.what()).find(missing), std::string::npos) << failure.what();
    }
}

// Targets "a", which holds an old file, and new names.
class FileSetReplacementTest : public ::testing::Test {
protected:
    void SetUp() override { folder_.write("a", "old a"); }

    std::vector<std::string> fill(FileSetReplacement& set, const std::vector<std::string>& names) {
        std::vector<std::string> temporaries;
        for (const std::string& name : names) {
            const std::string temporary = set.temporaryFor(String(folder_.pathOf(name))).toStdString();
            vantorel::testing::writeFile(temporary, "new " + name);
            temporaries.push_back(temporary);
        }
        return temporaries;
    }

    TempFolder folder_{"replace-set"};
};

TEST_F(FileSetReplacementTest, ARenameThatFailsPartWayGivesTheOldFilesBack) {
    std::vector<std::string> steps;
    {
        FileSetReplacement set;
        set.setStepHook([&](FileSetReplacement::Step step, const String& target) {
            const std::string name = std::filesystem::path(target.toStdString()).filename().string();
            steps.push_back(std::to_string(int(step)) + name);
            // A folder that no file can replace takes the third name once
            // two renames went through.
            if (step == FileSetReplacement::Step::kRenamed && name == "b")
                folder_.write("c/inside", "kept");
        });
        fill(set, {"a", "b", "c"});
        try {
            set.commit();
            FAIL() << "no exception";
        } catch (const FileReplaceError& failure) {
            EXPECT_EQ(std::string(failure.what()).rfind("Cannot replace " + folder_.pathOf("c") + ": ", 0), 0u)
                << failure.what();
        }
    }
    // Made, committing, two renamed, put back in reverse, discarded.
    EXPECT_EQ(steps, (std::vector<std::string>{"0a", "0b", "0c", "1", "2a", "2b", "3b", "3a", "4"}));
    EXPECT_EQ(vantorel::testing::readFile(folder_.pathOf("a")), "old a");
    EXPECT_EQ(vantorel::testing::readFile(folder_.pathOf("c/inside")), "kept");
    EXPECT_EQ(entryNames(folder_.path()), (std::set<std::string>{"a", "c"}));
}

TEST_F(FileSetReplacementTest, AWholeSetReplacesEveryTargetAndLeavesNothingElse) {
    FileSetReplacement set;
    fill(set, {"a", "b"});
    // A target named again keeps its temporary file; a dropped one goes.
    EXPECT_EQ(set.temporaryFor(String(folder_.pathOf("a"))), set.findTemporary(String(folder_.pathOf("a"))));
    const std::vector<std::string> dropped = fill(set, {"d"});
    set.drop(String(folder_.pathOf("d")));
    EXPECT_FALSE(std::filesystem::exists(dropped[0]));
    EXPECT_EQ(set.count(), 2u);
    set.commit();
    EXPECT_EQ(vantorel::testing::readFile(folder_.pathOf("a")), "new a");
    EXPECT_EQ(vantorel::testing::readFile(folder_.pathOf("b")), "new b");
    EXPECT_EQ(entryNames(folder_.path()), (std::set<std::string>{"a", "b"}));
}

TEST_F(FileSetReplacementTest, ASetNotCommittedRemovesItsTemporaryFiles) {
    {
        FileSetReplacement set;
        fill(set, {"a", "b"});
    }
    EXPECT_EQ(vantorel::testing::readFile(folder_.pathOf("a")), "old a");
    EXPECT_EQ(entryNames(folder_.path()), std::set<std::string>{"a"});
}

} // namespace

namespace {

using vantorel::testing::SavedFileShape;

// A name a crashed writer of "out.kml" would have left, from process pid.
std::string leftoverName(long pid, const char* random = "aB3dE9") {
    return ".out.kml.new-" + std::to_string(pid) + "-" + random;
}

} // namespace

// The user's file stays what it was: its permissions, a link stays a link
// and its target gets the contents, every hard link sees them.
TEST(ReplaceFileShapes, KeepsPermissionsLinksAndHardLinks) {
    for (SavedFileShape shape : vantorel::testing::allSavedFileShapes()) {
        const TempFolder folder("replace-shape");
        const auto file = vantorel::testing::makeShapedFile(folder, shape, "old contents");
        const std::string bytes = "new contents";
        vantorel::toolkit::replaceFileContents(String(file.path), bytes.data(), bytes.size());
        EXPECT_EQ(vantorel::testing::checkReplaced(file, bytes), "") << vantorel::testing::savedFileShapeName(shape);
    }
}

// A set whose later rename fails gives a hard-linked target its old
// contents back, under both its names.
TEST_F(FileSetReplacementTest, AHardLinkedTargetGetsItsOldContentsBack) {
    const std::string partner = folder_.pathOf("partner");
    ASSERT_EQ(link(folder_.pathOf("a").c_str(), partner.c_str()), 0);
    {
        FileSetReplacement set;
        fill(set, {"a", "c"});
        folder_.write("c/inside", "kept");
        EXPECT_THROW(set.commit(), FileReplaceError);
    }
    EXPECT_EQ(vantorel::testing::readFile(folder_.pathOf("a")), "old a");
    EXPECT_EQ(vantorel::testing::readFile(partner), "old a");
    EXPECT_EQ(entryNames(folder_.path()), (std::set<std::string>{"a", "c", "partner"}));
}

// What crashed writers left beside the target goes at its next
// replacement; files of writers that may still be at work, and every other
// name, stay.
TEST(ReplaceFileLeftovers, RemovesOnlyTheTargetsOwnFilesOfEndedWriters) {
    const TempFolder folder("replace-leftover");
    const long ended = vantorel::testing::endedProcessId();
    const std::vector<std::string> removed = {leftoverName(ended), ".out.kml.newQx81Zz"};
    const std::string locked = leftoverName(ended, "LOCKED");
    const std::vector<std::string> kept = {
        "out.kml", leftoverName(long(getpid())), locked, ".other.kml.new-" + std::to_string(ended) + "-aB3dE9",
        ".out.kml.old-" + std::to_string(ended) + "-aB3dE9", ".out.kml.new-" + std::to_string(ended) + "-short",
        "out.kml.new-" + std::to_string(ended) + "-aB3dE9", ".out.kml.new-x" + std::to_string(ended) + "-aB3dE9"};
    for (const std::string& name : removed)
        folder.write(name, "left by a crash");
    for (const std::string& name : kept)
        folder.write(name, "other");
    // A writer still at work holds its file's lock.
    const int lock = open(folder.pathOf(locked).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    const std::string bytes = "new";
    vantorel::toolkit::replaceFileContents(String(folder.pathOf("out.kml")), bytes.data(), bytes.size());
    close(lock);
    EXPECT_EQ(entryNames(folder.path()), std::set<std::string>(kept.begin(), kept.end()));
    EXPECT_EQ(vantorel::testing::readFile(folder.pathOf("out.kml")), "new");
}

// Through a link, the leftovers beside the link's target are the ones
// that go.
TEST(ReplaceFileLeftovers, BesideTheTargetOfALink) {
    const TempFolder folder("replace-leftover");
    const auto file = vantorel::testing::makeShapedFile(folder, SavedFileShape::kLinkElsewhere, "old");
    folder.write("maps/.map.pdf.new-" + std::to_string(vantorel::testing::endedProcessId()) + "-aB3dE9", "x");
    vantorel::toolkit::replaceFileContents(String(file.path), "new", 3);
    EXPECT_EQ(vantorel::testing::checkReplaced(file, "new"), "");
}

// A read-only file with a second hard link cannot be written into: it is
// replaced as any read-only file is, even for a process that file
// permissions bind.
TEST(ReplaceFileShapes, AReadOnlyHardLinkedFileIsReplaced) {
    const TempFolder folder("replace-shape");
    const std::string target = folder.write("map.pdf", "old");
    const std::string partner = folder.pathOf("partner.pdf");
    ASSERT_EQ(link(target.c_str(), partner.c_str()), 0);
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    vantorel::testing::ChildOpts opts;
    opts.obeyPermissions = true;
    EXPECT_EQ(vantorel::testing::runInChild(opts,
                                            [&] {
                                                vantorel::toolkit::replaceFileContents(String(target), "new", 3);
                                                return 0;
                                            }),
              0);
    EXPECT_EQ(vantorel::testing::readFile(target), "new");
    EXPECT_EQ(permissionBits(target), mode_t(0644));
    EXPECT_EQ(entryNames(folder.path()), (std::set<std::string>{"map.pdf", "partner.pdf"}));
}
