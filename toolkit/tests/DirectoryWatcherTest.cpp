#include "toolkit/DirectoryWatcher.h"
#include "toolkit/files/TempDir.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace vantorel::toolkit {
namespace {

using vantorel::testing::writeFile;
using Names = std::vector<std::string>;

// Only matters when a change never arrives.
constexpr auto Patience = std::chrono::seconds(10);

struct Batch {
    Names added, modified, removed, oldNames, newNames;
    int32_t firstAction;
};

Names namesOf(const StringVec& list) {
    Names names;
    for (uint32_t i = 0; i < list.count(); ++i)
        names.push_back(list[i].c_str());
    return names;
}

bool holds(const Names& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether any list of the batch names the file.
bool namesAnywhere(const Batch& batch, const std::string& name) {
    return holds(batch.added, name) || holds(batch.modified, name) || holds(batch.removed, name) ||
           holds(batch.oldNames, name) || holds(batch.newNames, name);
}

// Appends the lists of one batch to those of another.
void append(Batch& into, const Batch& from) {
    for (auto [to, names] : {std::pair{&into.added, &from.added}, std::pair{&into.modified, &from.modified},
                             std::pair{&into.removed, &from.removed}, std::pair{&into.oldNames, &from.oldNames},
                             std::pair{&into.newNames, &from.newNames}})
        to->insert(to->end(), names->begin(), names->end());
}

// Collects the batches on the watcher's thread; the test waits for them.
class Recorder : public Observer {
public:
    void update(Subject*, EventArgs* args) override {
        auto* changes = static_cast<DirectoryChangedEventArgs*>(args)->changes;
        std::unique_lock<std::mutex> lock(mutex_);
        batches_.push_back({namesOf(changes->added), namesOf(changes->modified), namesOf(changes->removed),
                            namesOf(changes->oldNames), namesOf(changes->newNames), changes->firstAction});
        changed_.notify_all();
        if (!holdAt_.empty() && holds(batches_.back().added, holdAt_)) {
            holdAt_.clear();
            held_ = batches_.size();
            changed_.wait(lock, [this] { return held_ == 0; });
        }
    }

    // True once a batch satisfies the test; false after the bound.
    bool waitFor(const std::function<bool(const Batch&)>& test) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, Patience,
                                 [&] { return std::any_of(batches_.begin(), batches_.end(), test); });
    }

    // The batch at the index (counted from 0), once it came; false after
    // the bound.
    bool waitForBatch(size_t index, Batch& batch) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, Patience, [&] { return batches_.size() > index; }))
            return false;
        batch = batches_[index];
        return true;
    }

    // True once everything reported so far, the batches' lists joined in
    // order, satisfies the test; false after the bound. For changes that
    // may share a batch with others or be split over several.
    bool waitUntilSeen(const std::function<bool(const Batch& all)>& test) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, Patience, [&] { return test(allLocked()); });
    }
    Batch all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return allLocked();
    }

    // The notification of the batch that adds the name blocks the watcher's
    // thread until release(), so that the changes made meanwhile wait in
    // the system's queue and arrive together.
    void holdBatchAdding(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        holdAt_ = name;
    }
    // The number of batches up to the held one; 0 when none was held in time.
    size_t waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, Patience, [this] { return held_ != 0; });
        return held_;
    }
    // Lets a held notification return; also drops a hold not yet taken, so
    // that a test that fails before its batch comes does not leave the
    // watcher's thread to block.
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        holdAt_.clear();
        held_ = 0;
        changed_.notify_all();
    }

    // All batches, for failure messages.
    std::string describe() {
        auto list = [](const char* label, const Names& names) {
            std::string text = std::string(" ") + label + "{";
            for (const std::string& name : names)
                text += name + ";";
            return text + "}";
        };
        std::string text;
        for (const Batch& b : batches())
            text += "\n[" + std::to_string(b.firstAction) + list("added", b.added) + list("modified", b.modified) +
                    list("removed", b.removed) + list("old", b.oldNames) + list("new", b.newNames) + "]";
        return text;
    }

    std::vector<Batch> batches() {
        std::lock_guard<std::mutex> lock(mutex_);
        return batches_;
    }

private:
    Batch allLocked() const {
        Batch all{};
        for (const Batch& batch : batches_)
            append(all, batch);
        return all;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Batch> batches_;
    std::string holdAt_;
    size_t held_ = 0;
};

// The worker ends by itself; there is nothing to be notified of.
bool waitUntilStopped(const DirectoryWatcher& watcher) {
    auto deadline = std::chrono::steady_clock::now() + Patience;
    while (watcher.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return !watcher.running();
}

class DirectoryWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.path().c_str();
        watcher_.attach(&recorder_);
        ASSERT_TRUE(watcher_.start());
    }
    void TearDown() override {
        recorder_.release();
        watcher_.stop();
        watcher_.detach(&recorder_);
    }

    std::string at(const std::string& name) const { return folder_ + name; }

    TempDir dir_;
    std::string folder_;
    Recorder recorder_;
    DirectoryWatcher watcher_{Path(dir_.path())};
};

TEST_F(DirectoryWatcherTest, ReportsCreateModifyRenameAndDelete) {
    // Changes that follow each other closely may share a batch, and the
    // records of one write may be split over two: the test waits for the
    // changes, whichever batches they come in.
    writeFile(at("a.txt"), "one");
    ASSERT_TRUE(recorder_.waitUntilSeen([](const Batch& all) {
        return holds(all.added, "a.txt") && holds(all.modified, "a.txt");
    })) << recorder_.describe();
    // Nothing happened before the creation, so it leads the first batch.
    EXPECT_EQ(recorder_.batches().front().firstAction, DirectoryChanges::Added);

    ASSERT_EQ(::rename(at("a.txt").c_str(), at("b.txt").c_str()), 0);
    // Told as a rename; the checks at the end catch it told otherwise.
    ASSERT_TRUE(recorder_.waitUntilSeen([](const Batch& all) {
        return holds(all.newNames, "b.txt") || holds(all.added, "b.txt");
    })) << recorder_.describe();

    ASSERT_EQ(::unlink(at("b.txt").c_str()), 0);
    ASSERT_TRUE(recorder_.waitUntilSeen([](const Batch& all) { return holds(all.removed, "b.txt"); }))
        << recorder_.describe();

    // Subfolders are not reported; the marker file shows their records passed.
    ASSERT_EQ(::mkdir(at("sub").c_str(), 0700), 0);
    ASSERT_EQ(::rmdir(at("sub").c_str()), 0);
    writeFile(at("marker"), "");
    ASSERT_TRUE(recorder_.waitUntilSeen([](const Batch& all) { return holds(all.added, "marker"); }))
        << recorder_.describe();

    // Every change before the marker's creation has been told, each once.
    const Batch all = recorder_.all();
    EXPECT_EQ(all.added, (Names{"a.txt", "marker"})) << recorder_.describe();
    EXPECT_EQ(all.removed, Names{"b.txt"}) << recorder_.describe();
    EXPECT_EQ(all.oldNames, Names{"a.txt"}) << recorder_.describe();
    EXPECT_EQ(all.newNames, Names{"b.txt"}) << recorder_.describe();
    for (const std::string& name : all.modified)
        EXPECT_TRUE(name == "a.txt" || name == "marker") << recorder_.describe();
}

// A batch's first action is that of its first change, whichever change the
// observer looks for. The watcher is held in a notification while a script
// of changes is made, so that the script's changes arrive in one batch.
TEST_F(DirectoryWatcherTest, FirstActionIsThatOfTheBatchsFirstChange) {
    TempDir elsewhere;
    const std::string outside = elsewhere.path().c_str();
    using Script = std::function<void(const std::string& folder)>;
    const struct {
        const char* name;
        Script script;
        int32_t firstAction;
    } cases[] = {
        {"write, then rename",
         [](const std::string& f) {
             writeFile(f + "old", "more");
             ASSERT_EQ(::rename((f + "old").c_str(), (f + "new").c_str()), 0);
         },
         DirectoryChanges::Modified},
        {"rename, then write",
         [](const std::string& f) {
             ASSERT_EQ(::rename((f + "old").c_str(), (f + "new").c_str()), 0);
             writeFile(f + "new", "more");
         },
         DirectoryChanges::RenamedOldName},
        {"delete, then create",
         [](const std::string& f) {
             ASSERT_EQ(::unlink((f + "old").c_str()), 0);
             writeFile(f + "new", "");
         },
         DirectoryChanges::Removed},
        {"create, then delete",
         [](const std::string& f) {
             writeFile(f + "new", "");
             ASSERT_EQ(::unlink((f + "old").c_str()), 0);
         },
         DirectoryChanges::Added},
        {"move out, then create",
         [&](const std::string& f) {
             ASSERT_EQ(::rename((f + "old").c_str(), (outside + "gone").c_str()), 0);
             writeFile(f + "new", "");
         },
         DirectoryChanges::Removed},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Names of their own for each case: "<round>-old" and "<round>-new".
        const std::string prefix = at(std::to_string(++round) + "-");
        writeFile(prefix + "old", "one");
        // Moved in from elsewhere, the trigger is one record: nothing is left
        // in the queue when its batch is held.
        const std::string trigger = std::to_string(round) + "-trigger";
        writeFile(outside + trigger, "");
        recorder_.holdBatchAdding(trigger);
        ASSERT_EQ(::rename((outside + trigger).c_str(), at(trigger).c_str()), 0);
        const size_t held = recorder_.waitUntilHeld();
        ASSERT_NE(held, 0u) << recorder_.describe();
        c.script(prefix);
        recorder_.release();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // The batch after the held one holds the whole script.
        Batch batch;
        ASSERT_TRUE(recorder_.waitForBatch(held, batch)) << recorder_.describe();
        EXPECT_TRUE(namesAnywhere(batch, std::to_string(round) + "-old")) << recorder_.describe();
        EXPECT_TRUE(namesAnywhere(batch, std::to_string(round) + "-new")) << recorder_.describe();
        EXPECT_EQ(batch.firstAction, c.firstAction) << recorder_.describe();
    }
}

TEST_F(DirectoryWatcherTest, NonAsciiNamesArriveInUtf8) {
    const std::string name = "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x97\xBA.txt";
    writeFile(at(name), "x");
    ASSERT_TRUE(recorder_.waitFor([&](const Batch& b) { return b.added == Names{name}; })) << recorder_.describe();
}

TEST_F(DirectoryWatcherTest, MovesAcrossTheFolderEdgeAreAdditionsAndRemovals) {
    TempDir elsewhere;
    const std::string outside = std::string(elsewhere.path().c_str()) + "moving.txt";
    writeFile(outside, "x");
    ASSERT_EQ(::rename(outside.c_str(), at("moved-in.txt").c_str()), 0);
    ASSERT_TRUE(recorder_.waitFor([](const Batch& b) { return b.added == Names{"moved-in.txt"}; })) << recorder_.describe();

    ASSERT_EQ(::rename(at("moved-in.txt").c_str(), outside.c_str()), 0);
    ASSERT_TRUE(recorder_.waitFor([](const Batch& b) {
        return b.removed == Names{"moved-in.txt"} && b.oldNames.empty() &&
               b.firstAction == DirectoryChanges::Removed;
    })) << recorder_.describe();
}

TEST_F(DirectoryWatcherTest, StopsWhileIdleAndStartsAgain) {
    EXPECT_TRUE(watcher_.start()); // already running: no second worker
    watcher_.stop();
    EXPECT_FALSE(watcher_.running());
    EXPECT_EQ(watcher_.lastError(), 0);
    watcher_.stop();

    ASSERT_TRUE(watcher_.start());
    EXPECT_TRUE(watcher_.running());
    writeFile(at("after-restart"), "");
    ASSERT_TRUE(recorder_.waitFor([](const Batch& b) { return holds(b.added, "after-restart"); })) << recorder_.describe();
    // One worker only: the creation was announced once.
    int announced = 0;
    for (const Batch& batch : recorder_.batches())
        announced += holds(batch.added, "after-restart");
    EXPECT_EQ(announced, 1);
}

TEST_F(DirectoryWatcherTest, AnOverflowNamesEveryFileAsModified) {
    recorder_.holdBatchAdding("first");
    writeFile(at("first"), "");
    ASSERT_NE(recorder_.waitUntilHeld(), 0u);
    // Alternating changes are not merged, so they overflow the system's queue
    // while the watcher's thread is held in the observer. Names of this length
    // put the overflow record in the middle of a read, after other records.
    const std::string x = "alternating-one.txt", y = "alternating-two.txt";
    writeFile(at(x), "");
    writeFile(at(y), "");
    long limit = 16384;
    if (FILE* f = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (std::fscanf(f, "%ld", &limit) != 1)
            limit = 16384;
        std::fclose(f);
    }
    for (long i = 0; i <= limit / 2 + 1; ++i) {
        ASSERT_EQ(::chmod(at(x).c_str(), (i & 1) ? 0600 : 0640), 0);
        ASSERT_EQ(::chmod(at(y).c_str(), (i & 1) ? 0600 : 0640), 0);
    }
    recorder_.release();
    ASSERT_TRUE(recorder_.waitFor([](const Batch& b) { return b.firstAction == DirectoryChanges::Overflow; })) << recorder_.describe();
    for (const Batch& batch : recorder_.batches()) {
        if (batch.firstAction != DirectoryChanges::Overflow)
            continue;
        for (const std::string& name : {std::string("first"), x, y})
            EXPECT_TRUE(holds(batch.modified, name)) << name;
    }
    EXPECT_TRUE(watcher_.running());
}

TEST_F(DirectoryWatcherTest, EndsWhenTheFolderIsDeleted) {
    ASSERT_EQ(::rmdir(folder_.c_str()), 0);
    ASSERT_TRUE(waitUntilStopped(watcher_));
    EXPECT_EQ(watcher_.lastError(), ENOENT);
}

// inotifywait -m on the same folder: the system's own account of the
// changes, one "EVENT[,EVENT...]|name" line each.
class InotifywaitMonitor {
public:
    explicit InotifywaitMonitor(const std::string& folder) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        const char* argv[] = {"inotifywait", "-m",          "--format", "%e|%f",        "-e", "create",
                              "-e",          "delete",      "-e",       "modify",       "-e", "attrib",
                              "-e",          "close_write", "-e",       "moved_from",   "-e", "moved_to",
                              folder.c_str(), nullptr};
        if (posix_spawnp(&pid_, "inotifywait", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = out[0];
    }
    ~InotifywaitMonitor() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            ::close(output_);
    }

    // The lines up to and including the first equal to last; false when it
    // does not come.
    bool readUntil(const std::string& last, Names& lines) {
        for (std::string line; nextLine(line);) {
            lines.push_back(line);
            if (line == last)
                return true;
        }
        return false;
    }

private:
    bool nextLine(std::string& line) {
        for (;;) {
            const size_t end = buffered_.find('\n');
            if (end != std::string::npos) {
                line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return true;
            }
            pollfd pfd{output_, POLLIN, 0};
            if (pid_ <= 0 || ::poll(&pfd, 1, int(std::chrono::milliseconds(Patience).count())) != 1)
                return false;
            char chunk[4096];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            buffered_.append(chunk, size_t(n));
        }
    }

    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffered_;
};

// What the watcher should report for inotifywait's lines: files only; a
// MOVED_FROM directly followed by a MOVED_TO is one rename, either half
// alone is a move out of or into the folder.
Batch expectedFromInotifywait(const Names& lines) {
    Batch expected{};
    std::string movedFrom;
    bool pendingMove = false;
    for (const std::string& line : lines) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos || line.find("ISDIR") < bar)
            continue;
        const std::string events = line.substr(0, bar) + ",";
        const std::string name = line.substr(bar + 1);
        auto has = [&](const char* event) { return events.find(std::string(event) + ",") != std::string::npos; };
        if (has("MOVED_TO") && pendingMove) {
            expected.oldNames.push_back(movedFrom);
            expected.newNames.push_back(name);
            pendingMove = false;
            continue;
        }
        if (pendingMove)
            expected.removed.push_back(movedFrom);
        pendingMove = has("MOVED_FROM");
        movedFrom = name;
        if (has("CREATE") || has("MOVED_TO"))
            expected.added.push_back(name);
        else if (has("DELETE"))
            expected.removed.push_back(name);
        else if (has("MODIFY") || has("ATTRIB") || has("CLOSE_WRITE"))
            expected.modified.push_back(name);
    }
    if (pendingMove)
        expected.removed.push_back(movedFrom);
    return expected;
}

std::set<std::string> nameSet(const Names& names, const std::string& leftOut) {
    std::set<std::string> set(names.begin(), names.end());
    set.erase(leftOut);
    return set;
}

// The same script of changes seen by the watcher and by inotifywait: the
// watcher reports every file change the system reports, in the right list.
TEST_F(DirectoryWatcherTest, AgreesWithInotifywait) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("inotifywait")) << vantorel::testing::missingTool("inotifywait");
    InotifywaitMonitor oracle(folder_);
    Names lines;
    ASSERT_TRUE(oracle.readUntil("Watches established.", lines));

    TempDir elsewhere;
    const std::string outside = std::string(elsewhere.path().c_str()) + "outside.txt";
    const std::string nonAscii = "\xC3\xA9t\xC3\xA9 \xE5\x9C\xB0\xE5\x9B\xBE.txt";
    writeFile(at("a.txt"), "one");
    ASSERT_EQ(::chmod(at("a.txt").c_str(), 0600), 0);
    ASSERT_EQ(::rename(at("a.txt").c_str(), at("b.txt").c_str()), 0);
    writeFile(outside, "x");
    ASSERT_EQ(::rename(outside.c_str(), at("in.txt").c_str()), 0);
    ASSERT_EQ(::truncate(at("b.txt").c_str(), 1), 0);
    ASSERT_EQ(::rename(at("in.txt").c_str(), outside.c_str()), 0);
    ASSERT_EQ(::mkdir(at("sub").c_str(), 0700), 0);
    ASSERT_EQ(::rmdir(at("sub").c_str()), 0);
    writeFile(at(nonAscii), "");
    ASSERT_EQ(::rename(at(nonAscii).c_str(), at("c.txt").c_str()), 0);
    ASSERT_EQ(::unlink(at("b.txt").c_str()), 0);
    const std::string marker = "zz-end";
    writeFile(at(marker), "");

    lines.clear();
    ASSERT_TRUE(oracle.readUntil("CREATE|" + marker, lines));
    ASSERT_TRUE(recorder_.waitFor([&](const Batch& b) { return holds(b.added, marker); })) << recorder_.describe();
    const Batch expected = expectedFromInotifywait(lines);
    const Batch seen = recorder_.all();
    EXPECT_EQ(nameSet(seen.added, marker), nameSet(expected.added, marker)) << recorder_.describe();
    EXPECT_EQ(nameSet(seen.modified, marker), nameSet(expected.modified, marker)) << recorder_.describe();
    EXPECT_EQ(seen.removed, expected.removed) << recorder_.describe();
    EXPECT_EQ(seen.oldNames, expected.oldNames) << recorder_.describe();
    EXPECT_EQ(seen.newNames, expected.newNames) << recorder_.describe();
    // The script's own account, so that an oracle that saw nothing fails too.
    EXPECT_EQ(expected.oldNames, (Names{"a.txt", nonAscii}));
    EXPECT_EQ(expected.newNames, (Names{"b.txt", "c.txt"}));
    EXPECT_EQ(expected.removed, (Names{"in.txt", "b.txt"}));
}

TEST(DirectoryWatcherStartTest, NeverStartedWatcherStopsQuietly) {
    DirectoryWatcher watcher(Path("/nonexistent"));
    watcher.stop();
    EXPECT_FALSE(watcher.running());
    EXPECT_EQ(watcher.lastError(), 0);
}

TEST(DirectoryWatcherStartTest, MissingOrUnsuitableFolderEndsTheWorker) {
    TempDir dir;
    const std::string file = std::string(dir.path().c_str()) + "plain";
    writeFile(file, "");
    const struct {
        std::string folder;
        int error;
    } cases[] = {{std::string(dir.path().c_str()) + "missing", ENOENT}, {file, ENOTDIR}};
    for (const auto& c : cases) {
        DirectoryWatcher watcher{Path(c.folder.c_str())};
        EXPECT_TRUE(watcher.start()) << c.folder; // the thread itself started
        ASSERT_TRUE(waitUntilStopped(watcher)) << c.folder;
        EXPECT_EQ(watcher.lastError(), c.error) << c.folder;
    }
}

} // namespace
} // namespace vantorel::toolkit
