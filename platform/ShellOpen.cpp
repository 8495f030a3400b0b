#include "platform/ShellOpen.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform {

namespace {

std::atomic<ShellOpener*> scripted{nullptr};

// Closes the spawn attributes and file actions however the spawn ends.
struct SpawnSettings {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSettings() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

// How long an open waits for the desktop's answer. `xdg-open` answers at
// once when it finds no program for the target (no browser, no mail or file
// program); when it finds one it may stay until that program ends, so an
// open still running after this long counts as handed over.
constexpr auto kDesktopAnswerPatience = std::chrono::seconds(2);

// What became of a started program, told by the thread that reaps it.
struct ProgramEnd {
    std::mutex lock;
    std::condition_variable told;
    bool ended = false;
    bool succeeded = false;
};

// Starts the program of the command (looked up in PATH) in a session of its
// own, reading nothing of ours; a detached thread waits for it so that it
// leaves no zombie, and tells how it ended. Null when it could not be
// started.
std::shared_ptr<ProgramEnd> spawnDetached(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    SpawnSettings settings;
    if (posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSID) != 0 ||
        posix_spawn_file_actions_addopen(&settings.actions, 0, "/dev/null", O_RDONLY, 0) != 0)
        return nullptr;
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &settings.actions, &settings.attributes, argv.data(), environ) != 0)
        return nullptr;
    auto end = std::make_shared<ProgramEnd>();
    std::thread([child, end] {
        int status = 0;
        pid_t reaped = 0;
        do
            reaped = waitpid(child, &status, 0);
        while (reaped < 0 && errno == EINTR);
        {
            const std::lock_guard<std::mutex> hold(end->lock);
            end->ended = true;
            end->succeeded = reaped == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        end->told.notify_all();
    }).detach();
    return end;
}

// False when the program ended within the patience without success.
bool answeredYes(ProgramEnd& end) {
    std::unique_lock<std::mutex> hold(end.lock);
    if (!end.told.wait_for(hold, kDesktopAnswerPatience, [&end] { return end.ended; }))
        return true;
    return end.succeeded;
}

} // namespace

ShellOpener* setShellOpener(ShellOpener* opener) { return scripted.exchange(opener); }

bool shellOpen(const std::string& target) {
    if (target.empty())
        return false;
    if (ShellOpener* opener = scripted.load())
        return opener->open(target);
    return desktopOpen(target);
}

bool desktopOpen(const std::string& target) {
    if (target.empty())
        return false;
    const std::shared_ptr<ProgramEnd> started = spawnDetached(shellOpenCommand(target));
    return started && answeredYes(*started);
}

std::vector<std::string> shellOpenCommand(const std::string& target) { return {"xdg-open", target}; }

bool RecordingShellOpener::open(const std::string& target) {
    opened_.push_back(target);
    if (answers_.empty())
        return standing_;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

} // namespace platform
