#include "host/hostrun/Options.h"

#include "host/hostrun/Numbers.h"
#include "host/hostrun/ScriptReader.h"

namespace hostrun {

namespace {

const std::string& valueOf(const std::vector<std::string>& args, std::size_t& i) {
    if (i + 1 >= args.size())
        throw UsageError(args[i] + " needs a value");
    return args[++i];
}

int positive(const std::string& option, const std::string& text) {
    const auto value = parseInteger(text);
    if (!value || *value < 1 || *value > 1000000)
        throw UsageError(option + ": not a positive number: " + text);
    return static_cast<int>(*value);
}

void parseViewSize(const std::string& text, Options& options) {
    const auto x = text.find('x');
    if (x == std::string::npos)
        throw UsageError("--view-size: not WIDTHxHEIGHT: " + text);
    options.viewWidth = positive("--view-size", text.substr(0, x));
    options.viewHeight = positive("--view-size", text.substr(x + 1));
}

} // namespace

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    bool haveScript = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--plugins")
            options.pluginsFolder = valueOf(args, i);
        else if (arg == "--view-size")
            parseViewSize(valueOf(args, i), options);
        else if (arg == "--host-version")
            options.hostVersion = positive(arg, valueOf(args, i));
        else if (arg == "--language")
            options.language = valueOf(args, i);
        else if (arg == "--in-browser")
            options.inBrowser = true;
        else if (arg == "--no-windows")
            options.noWindows = true;
        else if (arg == "--keep-going")
            options.keepGoing = true;
        else if (arg == "--interactive")
            options.interactive = true;
        else if (arg.size() > 1 && arg[0] == '-')
            throw UsageError("unknown option " + arg);
        else if (haveScript)
            throw UsageError("one script only: " + arg);
        else {
            options.script = arg;
            haveScript = true;
        }
    }
    if (!haveScript)
        throw UsageError("no script given");
    return options;
}

const char* usageText() {
    return "usage: hostrun [--plugins DIR] [--view-size WxH] [--host-version N] [--language CODE]\n"
           "               [--in-browser] [--no-windows] [--keep-going] [--interactive] SCRIPT\n";
}

} // namespace hostrun
