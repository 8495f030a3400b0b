// The default opener from several threads at once: each open starts the
// stand-in `xdg-open` found first in PATH and leaves a thread of the seam
// waiting for it. Every target reaches a program of its own, every program
// is reaped by its waiter (none stays a zombie of the test), and every
// open's end is told once, as its program ended (the stand-in fails for
// the targets ending in an odd digit, saying so).
#include "platform/ShellOpen.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/StressRounds.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace shell_open_waiter_test {

// How long the test waits for the programs; never reached when things work.
constexpr auto kProgramPatience = std::chrono::seconds(30);

// A FIFO the stand-in programs write their lines into. The test holds it
// open for reading and writing, so that a program's open never waits for a
// reader and the reads never see its end between two programs.
class LineFifo {
public:
    explicit LineFifo(const std::string& path) {
        if (mkfifo(path.c_str(), 0600) == 0)
            fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~LineFifo() {
        if (fd_ >= 0)
            close(fd_);
    }
    LineFifo(const LineFifo&) = delete;
    LineFifo& operator=(const LineFifo&) = delete;

    bool ok() const { return fd_ >= 0; }
    // The next count lines; fewer when the patience ran out first.
    std::vector<std::string> readLines(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kProgramPatience;
        std::vector<std::string> lines;
        while (lines.size() < count) {
            const size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                lines.push_back(pending_.substr(0, end));
                pending_.erase(0, end + 1);
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                     std::chrono::steady_clock::now());
            pollfd ready{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0)
                break;
            char buffer[4096];
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            pending_.append(buffer, size_t(got));
        }
        return lines;
    }

private:
    int fd_ = -1;
    std::string pending_;
};

// True once the child is gone and reaped by someone else; false when it is
// still unreaped when the patience runs out. Waiting without reaping
// (WNOWAIT) leaves the reaping to the seam's waiter.
bool reapedByItsWaiter(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + kProgramPatience;
    siginfo_t info{};
    while (waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return errno == ECHILD;
}

// The ends told, by target, as the seam's waiting threads tell them.
class EndsTold {
public:
    platform::OpenerEnded receiver(const std::string& target) {
        // Told while holding the lock: the test may destroy this as soon as
        // it sees the last end.
        return [this, target](const platform::OpenerEnd& end) {
            const std::lock_guard<std::mutex> hold(lock_);
            ends_[target].push_back(end.succeeded ? "ok" : std::to_string(end.status) + " " + end.reason);
            told_.notify_all();
        };
    }
    // The ends once count targets have one, or when the patience ran out.
    std::map<std::string, std::vector<std::string>> await(size_t count) {
        std::unique_lock<std::mutex> hold(lock_);
        told_.wait_for(hold, kProgramPatience, [&] { return ends_.size() >= count; });
        return ends_;
    }

private:
    std::mutex lock_;
    std::condition_variable told_;
    std::map<std::string, std::vector<std::string>> ends_;
};

// Four threads open targets of their own through the default opener, round
// after round, half of them through shellOpen and half through desktopOpen.
TEST(ShellOpenWaiters, OpensFromManyThreadsEachReachAProgramThatIsReaped) {
    const vantorel::testing::TempFolder folder("shell-open-waiters");
    LineFifo said(folder.pathOf("said"));
    ASSERT_TRUE(said.ok());
    // One write of one short line: the lines of programs running at once
    // do not mix.
    const std::string script = folder.write("bin/xdg-open", "#!/bin/sh\nprintf '%s %s\\n' \"$$\" \"$1\" > '" +
                                                                folder.pathOf("said") +
                                                                "'\ncase \"$1\" in *[13579]) echo \"no $1\" >&2; exit 3;; esac\n");
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    vantorel::testing::ScopedEnv env;
    env.set("PATH", folder.pathOf("bin"));

    constexpr int kOpeners = 4;
    constexpr int kOpensEach = 12;
    const int rounds = vantorel::testing::stressRounds(2);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<int> answers(kOpeners * kOpensEach, -1);
        EndsTold ends;
        std::vector<std::thread> openers;
        std::set<std::string> targets;
        for (int t = 0; t < kOpeners; ++t) {
            for (int i = 0; i < kOpensEach; ++i)
                targets.insert("http://example.invalid/r" + std::to_string(round) + "/t" + std::to_string(t) + "/" +
                               std::to_string(i));
            openers.emplace_back([&, t] {
                for (int i = 0; i < kOpensEach; ++i) {
                    const std::string target = "http://example.invalid/r" + std::to_string(round) + "/t" +
                                               std::to_string(t) + "/" + std::to_string(i);
                    answers[size_t(t * kOpensEach + i)] = i % 2 ? platform::desktopOpen(target, ends.receiver(target))
                                                                : platform::shellOpen(target, ends.receiver(target));
                }
            });
        }
        for (std::thread& opener : openers)
            opener.join();
        EXPECT_EQ(answers, std::vector<int>(answers.size(), 1));

        const std::vector<std::string> lines = said.readLines(targets.size());
        ASSERT_EQ(lines.size(), targets.size());
        std::set<std::string> reached;
        std::vector<pid_t> programs;
        for (const std::string& line : lines) {
            std::istringstream fields(line);
            long pid = 0;
            std::string target;
            fields >> pid >> target;
            programs.push_back(pid_t(pid));
            reached.insert(target);
        }
        EXPECT_EQ(reached, targets);
        for (pid_t program : programs)
            EXPECT_TRUE(reapedByItsWaiter(program)) << program;
        const std::map<std::string, std::vector<std::string>> told = ends.await(targets.size());
        ASSERT_EQ(told.size(), targets.size());
        for (const auto& [target, endsOfTarget] : told) {
            const bool fails = std::string("13579").find(target.back()) != std::string::npos;
            EXPECT_EQ(endsOfTarget, std::vector<std::string>{fails ? "3 no " + target : "ok"}) << target;
        }
    }
}

} // namespace shell_open_waiter_test
