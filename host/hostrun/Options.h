#pragma once
// hostrun's command line:
//   hostrun [--plugins DIR] [--view-size WxH] [--host-version N]
//           [--language CODE] [--in-browser] [--no-windows] [--keep-going]
//           [--interactive] SCRIPT
// SCRIPT "-" reads standard input. Anything else raises UsageError
// (host/hostrun/ScriptReader.h): exit status 2.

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
    std::string script;
};

// The options of the arguments (without the program's name).
Options parseOptions(const std::vector<std::string>& args);

// How to call the program, for usage errors.
const char* usageText();

} // namespace hostrun
