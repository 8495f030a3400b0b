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

bool ScriptRunner::run() {
    loop_ = g_main_loop_new(nullptr, FALSE);
    GSource* source = g_idle_source_new();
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
    if (session_.unloadInProgress())
        return true;
    if (next_ >= commands_.size()) {
        finish();
        return false;
    }
    // Taken before it runs, so that a dispatch from inside it runs the next.
    const ScriptCommand& command = commands_[next_++];
    runCommand(command);
    if (failed_ && !session_.options().keepGoing)
        finish();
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

void ScriptRunner::finish() {
    if (finished_)
        return;
    finished_ = true;
    if (host::avAppModalDepth() > 0) {
        const int line = commands_.empty() ? 0 : commands_.back().line;
        fail(line, "the script ended with a modal dialog open");
        session_.windows().closeModalWindows();
    }
    g_main_loop_quit(loop_);
}

} // namespace hostrun
