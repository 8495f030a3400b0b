#pragma once
// hostrun's command line:
//   hostrun [options] [--script FILE] [MAP.pdf ...] [--map FILE ...]
//   hostrun [options] SCRIPT
// The maps open first, in the order given, their paths read from the
// working folder. A script (FILE "-": standard input) runs after them and
// the program ends with it, unless --interactive hands the session to the
// person at the display afterwards; without a script the session is handed
// over once the maps are open.
//
// Telling maps from a script: a word that is not an option and ends in
// ".pdf" (in any case) is a map, and so is the value of --map whatever its
// name (a PDF that the desktop hands over under another name). Any other
// such word is the script, allowed only as the one word besides the options
// (the older form); with maps, or for a script whose name ends in ".pdf",
// the script is given with --script.
// --help asks for the help text and nothing else. Every other mistake
// raises UsageError (host/hostrun/ScriptReader.h): exit status 2.

#include <string>
#include <vector>

namespace hostrun {

struct Options {
    std::string pluginsFolder;  // empty: the staged plug-ins folder beside the program
    int viewWidth = 800;
    int viewHeight = 600;
    int hostVersion = 11;
    std::string language;
    bool inBrowser = false;
    bool noWindows = false;
    bool keepGoing = false;
    bool interactive = false;
    bool help = false;
    std::string script;             // empty: none
    std::vector<std::string> maps;  // as given
};

// The options of the arguments (without the program's name).
Options parseOptions(const std::vector<std::string>& args);

// How to call the program, for usage errors.
std::string usageText();
// Every option with what it does, one line each, for --help.
std::string optionsHelpText();

} // namespace hostrun
