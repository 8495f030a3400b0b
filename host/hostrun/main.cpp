// hostrun: the stand-in viewer program. Loads the plug-ins, opens the maps
// named on the command line, then runs a command script against the host
// and prints what happened, or hands the session to the person at the
// display (Options.h, ScriptReader.h and Commands.h describe the command
// line and the script; --help prints them).
// Exit status: 0 when every command succeeded, 1 when one failed (or the
// session could not be handed over for want of a display), 2 for a usage
// error.

#include "host/hostrun/Commands.h"
#include "host/hostrun/Options.h"
#include "host/hostrun/ScriptRunner.h"
#include "host/hostrun/Session.h"
#include "host/hostrun/StagedLayout.h"
#include "host/hostrun/Transcript.h"

#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

namespace {

using namespace hostrun;

// A word as a script line writes it, so that the echo of a command the
// command line adds reads as the line that would do the same.
std::string scriptWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\"\\#") == std::string::npos)
        return word;
    std::string quoted = "\"";
    for (const char c : word)
        quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return quoted + "\"";
}

// An `open` of each map, its path read from the working folder (the
// script's folder may be another).
std::vector<ScriptCommand> mapCommands(const std::vector<std::string>& maps) {
    std::vector<ScriptCommand> commands;
    for (const std::string& map : maps) {
        ScriptCommand open;
        open.name = "open";
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(map, error);
        open.args = {error ? map : path.lexically_normal().string()};
        open.text = "open " + scriptWord(map);
        commands.push_back(open);
    }
    return commands;
}

ScriptCommand interactCommand(int line) {
    ScriptCommand interact;
    interact.line = line;
    interact.name = interact.text = kInteractCommand;
    return interact;
}

std::string helpText() {
    return usageText() +
           "\nOpens the maps (words ending in .pdf, read from the working folder) in order, then\n"
           "runs the script and exits, or, without a script, hands the session to you: move the\n"
           "pointer over the map and close the window to end (this needs a display). A single\n"
           "word that is not a map is the script; with maps, or for a script named *.pdf, use\n"
           "--script. Exit status: 0 when every command succeeded, 1 when one failed, 2 for a\n"
           "usage error.\n"
           "\noptions:\n" +
           optionsHelpText() +
           "\nscript commands (one a line; blanks split words, \"double quotes\" keep blanks in one,\n"
           "# starts a comment; relative paths are read from the script's folder, which $SCRIPT_DIR\n"
           "names; $OUT is a private folder removed at the end):\n" +
           CommandTable().helpText() +
           "\nexamples:\n"
           "  hostrun my-map.pdf                          read my-map.pdf with the mouse\n"
           "  hostrun --script tour.hostrun my-map.pdf    open my-map.pdf, then run tour.hostrun\n"
           "  printf 'zoom 2\\nmove 100.5 100.5\\nshow windows\\n' | hostrun --script - my-map.pdf\n";
}

int runHostrun(const std::vector<std::string>& args) {
    const Options options = parseOptions(args);
    if (options.help) {
        std::cout << helpText();
        return 0;
    }
    Transcript transcript(std::cout);
    Session session(options, transcript);
    const bool scripted = !options.script.empty();
    if (!scripted && !session.windowsOn()) {
        std::cerr << "hostrun: a display is needed to hand the session to you, and there is none"
                  << (options.noWindows ? " (--no-windows)" : " (DISPLAY is unset or cannot be opened)")
                  << "; give a script with --script to run without one\n";
        return 1;
    }
    std::vector<ScriptCommand> commands = mapCommands(options.maps);
    if (scripted) {
        std::vector<ScriptCommand> script = session.reader().readFile(options.script);
        commands.insert(commands.end(), script.begin(), script.end());
    }
    // Lines the command line adds have no number (0).
    if (!scripted)
        commands.push_back(interactCommand(0));
    else if (options.interactive)
        commands.push_back(interactCommand(commands.empty() ? 1 : commands.back().line + 1));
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
    // Before anything loads: the plug-ins read these variables as they start.
    hostrun::adoptInstalledLayout(hostrun::programFolder());
    try {
        return runHostrun(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const hostrun::UsageError& e) {
        std::cerr << "hostrun: " << e.what() << "\n" << hostrun::usageText() << "(hostrun --help tells more)\n";
        return 2;
    } catch (const hostrun::LineError& e) {
        std::cerr << "line " << e.line << ": " << e.what() << "\n";
        return 1;
    }
}
