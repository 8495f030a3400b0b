// hostrun: the stand-in viewer program. Loads the plug-ins, then runs a
// command script against the host and prints what happened (Options.h,
// ScriptReader.h and Commands.h describe the command line and the script).
// Exit status: 0 when every command succeeded, 1 when one failed, 2 for a
// usage error.

#include "host/hostrun/Commands.h"
#include "host/hostrun/Options.h"
#include "host/hostrun/ScriptRunner.h"
#include "host/hostrun/Session.h"
#include "host/hostrun/Transcript.h"

#include <iostream>
#include <vector>

namespace {

int runHostrun(const std::vector<std::string>& args) {
    using namespace hostrun;
    const Options options = parseOptions(args);
    Transcript transcript(std::cout);
    Session session(options, transcript);
    std::vector<ScriptCommand> commands = session.reader().readFile(options.script);
    if (options.interactive) {
        ScriptCommand interact;
        interact.line = commands.empty() ? 1 : commands.back().line + 1;
        interact.name = interact.text = "interact";
        commands.push_back(interact);
    }
    const CommandTable table;
    ScriptRunner runner(session, table, std::move(commands), std::cerr);
    // The plug-ins load inside the loop, so that the boxes they show while
    // they start are answered by the script's first commands.
    const bool ok = runner.run([&session] { session.loadPlugIns(); });
    session.finish();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return runHostrun(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const hostrun::UsageError& e) {
        std::cerr << "hostrun: " << e.what() << "\n" << hostrun::usageText();
        return 2;
    } catch (const hostrun::LineError& e) {
        std::cerr << "line " << e.line << ": " << e.what() << "\n";
        return 1;
    }
}
