#include "host/hostrun/ScriptRunner.h"

#include "host/AVTools.h"
#include "host/Error.h"
#include "host/hostrun/Session.h"

#include <glib.h>

#include <utility>

namespace hostrun {

ScriptRunner::ScriptRunner(Session& session, const CommandTable& table, std::vector<ScriptCommand> commands,
                           std::ostream& errors)
    : session_(session), table_(table), commands_(std::move(commands)), errors_(errors) {}

// An idle source that is ready only when the runner is: an idle source that
// answered "nothing to do" each time would keep the loop spinning.
struct ScriptRunner::Source {
    GSource base;
    ScriptRunner* runner;

    static gboolean prepare(GSource* source, gint* timeout) {
        *timeout = -1;
        return reinterpret_cast<Source*>(source)->runner->ready();
    }
    static gboolean check(GSource* source) { return reinterpret_cast<Source*>(source)->runner->ready(); }
    static gboolean dispatchIt(GSource*, GSourceFunc callback, gpointer data) {
        return callback(data);
    }
};

bool ScriptRunner::ready() const {
    return finished_ || !(session_.unloadInProgress() || session_.windows().interacting());
}

bool ScriptRunner::run() {
    loop_ = g_main_loop_new(nullptr, FALSE);
    static GSourceFuncs funcs = {&Source::prepare, &Source::check, &Source::dispatchIt, nullptr, nullptr, nullptr};
    GSource* source = g_source_new(&funcs, sizeof(Source));
    reinterpret_cast<Source*>(source)->runner = this;
    g_source_set_priority(source, G_PRIORITY_DEFAULT_IDLE);
    // Without recursion a command inside a modal dialog's loop would never run.
    g_source_set_can_recurse(source, TRUE);
    g_source_set_callback(source, &ScriptRunner::dispatch, this, nullptr);
    g_source_attach(source, nullptr);
    g_main_loop_run(loop_);
    g_source_destroy(source);
    g_source_unref(source);
    g_main_loop_unref(loop_);
    loop_ = nullptr;
    return !failed_;
}

int ScriptRunner::dispatch(void* self) {
    return static_cast<ScriptRunner*>(self)->step() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool ScriptRunner::step() {
    if (finished_)
        return false;
    // Unloading may drain the loop, which comes back here: wait for it.
    if (!ready())
        return true;
    if (closingModals_) {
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
        runCommand(command);
        // A command that returns while modal windows are being closed (it
        // opened one of them) leaves the closing to go on.
        if (failed_ && !session_.options().keepGoing && !closingModals_)
            finish();
    }
    return !finished_;
}

void ScriptRunner::runCommand(const ScriptCommand& command) {
    Transcript& transcript = session_.transcript();
    transcript.beginCommand(command.text, command.name != "expect");
    try {
        table_.run(session_, command);
    } catch (const CommandFailure& e) {
        fail(command.line, e.what());
    } catch (const host::Error& e) {
        fail(command.line, e.what());
    } catch (const std::exception& e) {
        fail(command.line, e.what());
    }
    transcript.endCommand();
}

void ScriptRunner::fail(int line, const std::string& reason) {
    failed_ = true;
    errors_ << "line " << line << ": " << reason << std::endl;
}

bool ScriptRunner::modalOpen() const {
    return host::avAppModalDepth() > 0 || session_.windows().modalWindowOpen();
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
