#include "host/hostrun/ScriptRunner.h"

#include "host/AVTools.h"
#include "host/Error.h"
#include "host/hostrun/Session.h"

#include <glib.h>

#include <chrono>
#include <utility>

namespace hostrun {

namespace {

// Window events that never stop coming (another program flooding the
// display) hold the next command back no longer than this.
constexpr std::chrono::seconds kLongestEventsWait{1};
constexpr gint kEventsLookAgainMs = 10;

// A GLib source that is ready whenever the runner may run its next command.
struct ScriptSource {
    GSource base;
    ScriptRunner* runner;
};

ScriptRunner& runnerOf(GSource* source) { return *reinterpret_cast<ScriptSource*>(source)->runner; }

gboolean prepareSource(GSource* source, gint* timeout) {
    ScriptRunner& runner = runnerOf(source);
    const bool ready = runner.ready();
    // Held back by events: looked at again soon, even should the loop find
    // nothing to wake it (events GDK holds back for a while).
    *timeout = !ready && runner.heldByEvents() ? kEventsLookAgainMs : -1;
    return ready;
}

gboolean checkSource(GSource* source) { return runnerOf(source).ready(); }

gboolean dispatchSource(GSource* source, GSourceFunc, gpointer) {
    return runnerOf(source).step() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

GSourceFuncs scriptSourceFuncs = {prepareSource, checkSource, dispatchSource, nullptr, nullptr, nullptr};

} // namespace

ScriptRunner::ScriptRunner(Session& session, const CommandTable& table, std::vector<ScriptCommand> commands,
                           std::ostream& errors)
    : session_(session), table_(table), commands_(std::move(commands)), errors_(errors) {
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (commands_[i].name == "expect")
            expectsEnd_ = i + 1;
    }
}

bool ScriptRunner::run(std::function<void()> startUp) {
    startUp_ = std::move(startUp);
    loop_ = g_main_loop_new(nullptr, FALSE);
    GSource* source = g_source_new(&scriptSourceFuncs, sizeof(ScriptSource));
    reinterpret_cast<ScriptSource*>(source)->runner = this;
    // Without recursion a command inside a modal dialog's loop would never run.
    g_source_set_can_recurse(source, TRUE);
    g_source_attach(source, nullptr);
    g_main_loop_run(loop_);
    g_source_destroy(source);
    g_source_unref(source);
    g_main_loop_unref(loop_);
    loop_ = nullptr;
    return !failed_;
}

int ScriptRunner::modalLevel() const {
    return host::avAppModalDepth() + session_.windows().modalWindowCount();
}

bool ScriptRunner::ready() const {
    if (session_.unloadInProgress() || session_.windows().interacting())
        return false;
    // After the end only a window that a step still running opened is left
    // to close; a modal operation without a window cannot be closed here.
    if (finished_)
        return !running_.empty() && !lateWindowStuck_ && session_.windows().modalWindowCount() > 0;
    if (waitsForEvents())
        return false;
    if (nextHandsOver())
        return running_.empty() && !modalOpen();
    return running_.empty() || modalLevel() > running_.back();
}

bool ScriptRunner::waitsForEvents() const {
    if (!session_.windows().eventsWaiting()) {
        eventsWaitingSince_.reset();
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!eventsWaitingSince_)
        eventsWaitingSince_ = now;
    return now - *eventsWaitingSince_ < kLongestEventsWait;
}

bool ScriptRunner::nextHandsOver() const {
    return !startUp_ && !closingModals_ && next_ < commands_.size() && commands_[next_].name == kInteractCommand &&
           session_.windowsOn();
}

bool ScriptRunner::step() {
    if (!ready())
        return !finished_ || !running_.empty();
    if (finished_) {
        closeLateModalWindow();
    } else if (startUp_) {
        runStartUp();
    } else if (closingModals_) {
        // One window a dispatch: its loop ends once this returns to it.
        if (!session_.windows().closeTopModalWindow().empty())
            return true;
        closingModals_ = false;
        finish();
    } else if (next_ >= commands_.size()) {
        finish();
    } else {
        // Taken before it runs, so that a dispatch from inside it runs the next.
        const ScriptCommand& command = commands_[next_++];
        if (next_ > expectsEnd_)
            session_.transcript().stopKeeping();
        running_.push_back(modalLevel());
        runCommand(command);
        running_.pop_back();
        // A command that returns while modal windows are being closed (it
        // opened one of them) leaves the closing to go on.
        if (failed_ && !session_.options().keepGoing && !closingModals_)
            finish();
    }
    // A step still running beneath this dispatch may open a window yet: the
    // source stays until control is back at the top.
    return !finished_ || !running_.empty();
}

void ScriptRunner::runStartUp() {
    const std::function<void()> startUp = std::move(startUp_);
    startUp_ = nullptr;
    running_.push_back(modalLevel());
    try {
        startUp();
    } catch (const std::exception& e) {
        fail(0, e.what());
    }
    running_.pop_back();
}

void ScriptRunner::closeLateModalWindow() {
    const std::string title = session_.windows().closeTopModalWindow();
    // A window that cannot be asked to close is left to its own loop,
    // rather than asked again at every dispatch.
    lateWindowStuck_ = title.empty();
    if (!title.empty()) {
        const int line = commands_.empty() ? 0 : commands_.back().line;
        fail(line, "the script ended with a modal dialog open");
    }
}

void ScriptRunner::runCommand(const ScriptCommand& command) {
    Transcript& transcript = session_.transcript();
    transcript.beginCommand(command.text, command.name != "expect");
    try {
        table_.run(session_, command);
    } catch (const std::exception& e) {
        // CommandFailure, host::Error and the standard library's errors alike.
        fail(command.line, e.what());
    }
    transcript.endCommand();
}

void ScriptRunner::fail(int line, const std::string& reason) {
    failed_ = true;
    // Line 0: the start-up, or a command of the command line.
    if (line > 0)
        errors_ << "line " << line << ": " << reason << std::endl;
    else
        errors_ << "hostrun: " << reason << std::endl;
}

bool ScriptRunner::modalOpen() const {
    return host::avAppModalDepth() > 0 || session_.windows().modalWindowCount() > 0;
}

void ScriptRunner::finish() {
    if (finished_ || closingModals_)
        return;
    // Checked once: after the windows were closed, a modal operation that a
    // plug-in never ended must not keep the program running.
    if (!modalsChecked_) {
        modalsChecked_ = true;
        if (modalOpen()) {
            const int line = commands_.empty() ? 0 : commands_.back().line;
            fail(line, "the script ended with a modal dialog open");
            closingModals_ = true;
            return;
        }
    }
    finished_ = true;
    g_main_loop_quit(loop_);
}

} // namespace hostrun
