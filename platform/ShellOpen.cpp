/*
 * Hands a target to the installed opener or, without one, starts a child process and returns while
 * a detached thread waits for it. shellOpen chooses on each call from one atomic pointer;
 * desktopOpen skips that choice, so an installed opener can pass a target on without being called
 * again itself.
 */
#include "platform/ShellOpen.h"

#include "platform/RunProgram.h"

#include <atomic>
#include <memory>
#include <thread>

namespace platform {

namespace {

std::atomic<ShellOpener*> scripted{nullptr};

// Waits for the started opener on a thread of its own, which reaps it (no
// zombie stays) and tells the caller how it ended.
void watchDetached(std::shared_ptr<WatchedProgram> program, OpenerEnded ended) {
    // The lambda owns the program and the callback, because the caller's frame may be gone before
    // wait() returns.
    std::thread([program = std::move(program), ended = std::move(ended)] {
        const ProgramEnd end = program->wait();
        if (ended)
            ended(OpenerEnd{end.status == 0, end.status, end.errorLine});
    }).detach();
}

} // namespace

bool ShellOpener::openWatched(const std::string& target, const OpenerEnded&) { return open(target); }

ShellOpener* setShellOpener(ShellOpener* opener) { return scripted.exchange(opener); }

bool shellOpen(const std::string& target, const OpenerEnded& ended) {
    if (target.empty())
        return false;
    // Loaded once, so the pointer tested is the pointer used even if another thread swaps it.
    if (ShellOpener* opener = scripted.load())
        return opener->openWatched(target, ended);
    return desktopOpen(target, ended);
}

bool desktopOpen(const std::string& target, const OpenerEnded& ended) {
    if (target.empty())
        return false;
    auto program = std::make_shared<WatchedProgram>(shellOpenCommand(target), true);
    if (!program->started())
        return false;
    watchDetached(std::move(program), ended);
    return true;
}

std::vector<std::string> shellOpenCommand(const std::string& target) { return {"xdg-open", target}; }

// Queued answers go first: with false queued and true standing, two opens answer false, then true,
// and both targets are recorded.
bool RecordingShellOpener::open(const std::string& target) {
    opened_.push_back(target);
    if (answers_.empty())
        return standing_;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

} // namespace platform
