#include "toolkit/DirectoryWatcher.h"
#include "toolkit/files/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::toolkit {
namespace {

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

// Collects the batches on the watcher's thread; the test waits for them.
class Recorder : public Observer {
public:
    void update(Subject*, EventArgs* args) override {
        auto* changes = static_cast<DirectoryChangedEventArgs*>(args)->changes;
        std::unique_lock<std::mutex> lock(mutex_);
        batches_.push_back({namesOf(changes->added), namesOf(changes->modified), namesOf(changes->removed),
                            namesOf(changes->oldNames), namesOf(changes->newNames), changes->firstAction});
        changed_.notify_all();
        if (holdNext_) {
            holdNext_ = false;
            held_ = true;
            changed_.wait(lock, [this] { return !held_; });
        }
    }

    // True once a batch satisfies the test; false after the bound.
    bool waitFor(const std::function<bool(const Batch&)>& test) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, Patience,
                                 [&] { return std::any_of(batches_.begin(), batches_.end(), test); });
    }

    // The next notification blocks the watcher's thread until release().
    void holdNext() {
        std::lock_guard<std::mutex> lock(mutex_);
        holdNext_ = true;
    }
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, Patience, [this] { return held_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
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
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Batch> batches_;
    bool holdNext_ = false;
    bool held_ = false;
};

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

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
    writeFile(at("a.txt"), "one");
    ASSERT_TRUE(recorder_.waitFor([](const Batch& b) { return holds(b.added, "a.txt"); })) << recorder_.describe();
    EXPECT_EQ(recorder_.batches().front().firstAction, DirectoryChanges::Added);
    ASSERT_TRUE(recorder_.waitFor([](const Batch& b) { return holds(b.modified, "a.txt"); })) << recorder_.describe();

    ASSERT_EQ(::rename(at("a.txt").c_str(), at("b.txt").c_str()), 0);
    ASSERT_TRUE(recorder_.waitFor([](const Batch& b) {
        return b.oldNames == Names{"a.txt"} && b.newNames == Names{"b.txt"} &&
               b.firstAction == DirectoryChanges::RenamedOldName;
    })) << recorder_.describe();

    ASSERT_EQ(::unlink(at("b.txt").c_str()), 0);
    ASSERT_TRUE(recorder_.waitFor([](const Batch& b) { return holds(b.removed, "b.txt"); })) << recorder_.describe();

    // Subfolders are not reported; the marker file shows their records passed.
    ASSERT_EQ(::mkdir(at("sub").c_str(), 0700), 0);
    ASSERT_EQ(::rmdir(at("sub").c_str()), 0);
    writeFile(at("marker"), "");
    ASSERT_TRUE(recorder_.waitFor([](const Batch& b) { return holds(b.added, "marker"); })) << recorder_.describe();
    for (const Batch& batch : recorder_.batches()) {
        EXPECT_FALSE(holds(batch.added, "sub"));
        EXPECT_FALSE(holds(batch.removed, "sub"));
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
    recorder_.holdNext();
    writeFile(at("first"), "");
    ASSERT_TRUE(recorder_.waitUntilHeld());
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
