/*
 * Turns the command-line words into an Options and prints the two help texts. parseOptions looks
 * each word up in one table, whose entries carry the function that sets the matching field; the
 * same table feeds optionsHelpText, while usageText is written out by hand and has to be kept in
 * step with it. Maps are stored as they are met, but other plain words are held until the whole
 * line is read, because whether one may be the script depends on what else was given. Mistakes
 * leave as UsageError.
 */
#include "host/hostrun/Options.h"

#include "host/hostrun/Numbers.h"
#include "host/hostrun/ScriptReader.h"

#include <algorithm>
#include <cctype>

namespace hostrun {

namespace {

// Accepts 1 to 1000000. The upper bound also keeps the narrowing to int from losing digits, since
// parseInteger answers a long long.
int positive(const std::string& option, const std::string& text) {
    const auto value = parseInteger(text);
    if (!value || *value < 1 || *value > 1000000)
        throw UsageError(option + ": not a positive number: " + text);
    return static_cast<int>(*value);
}

// Splits at the first 'x': "800x600" gives "800" and "600". In "800x600x2" the second part is
// "600x2", which parseInteger refuses, and so is the empty part of "x600". The width is stored
// before the height is checked, which does no harm as the error abandons the Options.
void parseViewSize(const std::string& text, Options& options) {
    const auto x = text.find('x');
    if (x == std::string::npos)
        throw UsageError("--view-size: not WIDTHxHEIGHT: " + text);
    options.viewWidth = positive("--view-size", text.substr(0, x));
    options.viewHeight = positive("--view-size", text.substr(x + 1));
}

void addMap(const std::string& file, Options& options) {
    if (file.empty())
        throw UsageError("--map: the file name is empty");
    options.maps.push_back(file);
}

// The test for an earlier script comes first, so a second --script fails whatever its value. An
// empty name is refused because an empty options.script means that there is none.
void setScript(const std::string& file, Options& options) {
    if (!options.script.empty())
        throw UsageError("one script only: " + options.script + " and " + file);
    if (file.empty())
        throw UsageError("--script: the file name is empty");
    options.script = file;
}

// One option: its name, the word of its value (empty: it takes none), what
// it does, and how it sets the options.
struct OptionSpec {
    const char* name;
    // parseOptions takes the next word as a value exactly when this is not empty, and the help
    // prints it after the name.
    const char* value;
    const char* description;
    // A plain function pointer, so the lambdas in the table must capture nothing; all they need
    // comes in as arguments. An option without a value is handed an empty string.
    void (*apply)(const std::string& value, Options& options);
};

// The order here is the order of the help text. A new option needs an entry here and a mention in
// usageText.
const OptionSpec optionSpecs[] = {
    {"--script", "FILE", "run the script FILE (\"-\": standard input) once the maps are open, then exit",
     [](const std::string& v, Options& o) { setScript(v, o); }},
    {"--map", "FILE", "open FILE as a map whatever its name ends in (maps open in the order given)",
     [](const std::string& v, Options& o) { addMap(v, o); }},
    {"--interactive", "", "after the script, hand the session to the person at the display",
     [](const std::string&, Options& o) { o.interactive = true; }},
    {"--plugins", "DIR", "load the plug-ins from DIR (default: the installed folder beside the program)",
     [](const std::string& v, Options& o) { o.pluginsFolder = v; }},
    {"--view-size", "WxH", "the page view's size in pixels (default 800x600)",
     [](const std::string& v, Options& o) { parseViewSize(v, o); }},
    {"--host-version", "N", "the viewer version the host reports to the plug-ins (default 11)",
     [](const std::string& v, Options& o) { o.hostVersion = positive("--host-version", v); }},
    {"--language", "CODE", "the user-interface language the host reports, such as en-US (default none)",
     [](const std::string& v, Options& o) { o.language = v; }},
    {"--in-browser", "", "the host reports that it runs inside a web browser",
     [](const std::string&, Options& o) { o.inBrowser = true; }},
    {"--no-windows", "", "put no windows on screen, even with a display",
     [](const std::string&, Options& o) { o.noWindows = true; }},
    {"--keep-going", "", "run the rest of the script after a command fails (the exit status is still 1)",
     [](const std::string&, Options& o) { o.keepGoing = true; }},
    {"--help", "", "print this help and exit",
     [](const std::string&, Options& o) { o.help = true; }},
};

// Matches the whole word only: neither "--map=a.pdf" nor a shortened name is found, and
// parseOptions then reports an unknown option. The pointer stays valid, as the table is static.
const OptionSpec* findOption(const std::string& name) {
    for (const OptionSpec& spec : optionSpecs) {
        if (name == spec.name)
            return &spec;
    }
    return nullptr;
}

// Compares from the end backwards, so "Plan.PDF" is a map. A bare ".pdf" is not, since a name must
// precede the suffix; the size test also keeps the comparison from running past the start of a
// short word. tolower needs the unsigned char cast for bytes outside ASCII.
bool isMapName(const std::string& word) {
    const std::string suffix = ".pdf";
    if (word.size() <= suffix.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), word.rbegin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The words that are neither options, their values nor maps: the one
// script of the older form, if any.
void placeScriptOperand(const std::vector<std::string>& others, Options& options) {
    if (others.empty())
        return;
    // The tests run from the most specific message to the most general: a script already named,
    // then two stray words, then a stray word beside maps. Only a single word with neither script
    // nor maps gets through.
    if (!options.script.empty())
        throw UsageError(others[0] + ": not a map (maps end in .pdf), and the script is " + options.script);
    if (others.size() > 1)
        throw UsageError("one script only: " + others[0] + " and " + others[1]);
    if (!options.maps.empty())
        throw UsageError(others[0] + ": not a map (maps end in .pdf); with maps, give the script with --script");
    options.script = others[0];
}

} // namespace

// Later options overwrite earlier ones, except that --map adds up and a second --script is an
// error.
Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    // Maps are taken as they come, so that the two forms keep one order.
    std::vector<std::string> others;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const OptionSpec* spec = findOption(arg);
        // Tests the first character of the value word: an empty string marks a flag.
        if (spec && *spec->value) {
            if (i + 1 >= args.size())
                throw UsageError(arg + " needs a value: " + spec->value);
            // The increment consumes the value, so it is never looked at as an option or a map
            // itself. "--script -" therefore works, and "--script --help" names a file called
            // "--help".
            spec->apply(args[++i], options);
        } else if (spec) {
            spec->apply(std::string(), options);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not come here, having only one character; it is kept as a plain word
            // and can become the script read from standard input.
            throw UsageError("unknown option " + arg);
        } else {
            (isMapName(arg) ? options.maps : others).push_back(arg);
        }
    }
    // Help skips the checks below, so --help alone is valid. An unknown option or a bad value
    // anywhere on the line has already raised its error in the loop.
    if (options.help)
        return options;
    placeScriptOperand(others, options);
    if (options.script.empty() && options.maps.empty())
        throw UsageError("no map and no script given");
    return options;
}

std::string usageText() {
    return "usage: hostrun [options] [--script FILE] [MAP.pdf ...] [--map FILE ...]\n"
           "       hostrun [options] SCRIPT\n"
           "options: --script FILE --map FILE --interactive --plugins DIR --view-size WxH --host-version N\n"
           "         --language CODE --in-browser --no-windows --keep-going --help\n";
}

std::string optionsHelpText() {
    std::string text;
    for (const OptionSpec& spec : optionSpecs) {
        std::string head = std::string("  ") + spec.name + (*spec.value ? std::string(" ") + spec.value : "");
        // Pads to column 22 so that the descriptions line up: "  --help" has 8 characters and gets
        // 14 blanks. A longer head would still be followed by one blank.
        head.resize(std::max<std::size_t>(head.size() + 1, 22), ' ');
        text += head + spec.description + "\n";
    }
    return text;
}

} // namespace hostrun
