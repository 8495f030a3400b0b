#include "platform/ShellOpen.h"

#include <atomic>
#include <fcntl.h>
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

// Starts the program of the command (looked up in PATH) in a session of its
// own, reading nothing of ours; a detached thread waits for it so that it
// leaves no zombie. False when it could not be started.
bool spawnDetached(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    SpawnSettings settings;
    if (posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSID) != 0 ||
        posix_spawn_file_actions_addopen(&settings.actions, 0, "/dev/null", O_RDONLY, 0) != 0)
        return false;
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &settings.actions, &settings.attributes, argv.data(), environ) != 0)
        return false;
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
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

bool desktopOpen(const std::string& target) { return !target.empty() && spawnDetached(shellOpenCommand(target)); }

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
