#pragma once
// Reads a hostrun script: one command a line, words split at blanks, double
// quotes around a word with blanks in it ("\"" and "\\" inside quotes stand
// for a quote and a backslash), '#' outside quotes starting a comment. The
// words $OUT and $SCRIPT_DIR, and those starting with "$OUT/" or
// "$SCRIPT_DIR/", are replaced by the output folder and the script's folder.
//
// Failure: a script that cannot be read raises UsageError (the program's
// usage is wrong, exit status 2); a line that cannot be split (an unclosed
// quote) raises LineError with its number, as a failing command does.

#include <stdexcept>
#include <string>
#include <vector>

namespace hostrun {

// A mistake in how the program was called: exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command that failed: "line N: reason" and exit status 1.
struct LineError : std::runtime_error {
    LineError(int lineNumber, const std::string& reason)
        : std::runtime_error(reason), line(lineNumber) {}
    int line;
};

// One command of the script: its line number (1-based), its name and the
// words after it, as written (with the variables replaced).
struct ScriptCommand {
    int line = 0;
    std::string name;
    std::vector<std::string> args;
    // The line as written, without its comment and outer blanks, to echo.
    std::string text;
};

class ScriptReader {
public:
    // scriptDir is the folder relative paths are read from; outDir is $OUT.
    ScriptReader(std::string scriptDir, std::string outDir);

    // Reads the script file ("-": standard input) into its commands, blank
    // and comment lines left out. Raises UsageError and LineError as above.
    std::vector<ScriptCommand> readFile(const std::string& path) const;
    std::vector<ScriptCommand> readText(const std::string& text) const;

    // A path of the script: absolute ones as they stand, relative ones from
    // the script's folder.
    std::string resolvePath(const std::string& path) const;

    const std::string& scriptDir() const { return scriptDir_; }

private:
    std::vector<std::string> splitWords(const std::string& line, int number, std::string& text) const;
    std::string expand(const std::string& word) const;

    std::string scriptDir_;
    std::string outDir_;
};

} // namespace hostrun
