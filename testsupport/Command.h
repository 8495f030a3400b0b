#pragma once
// Running a command-line oracle (GDAL and PROJ tools, GeoConvert, Python,
// xmllint, ...) and reading what it printed.

#include <string>

namespace vantorel::testing {

// What a command printed and how it ended.
struct CommandResult {
    // The exit status; 128 + the signal's number when a signal ended it, as
    // the shell reports it; -1 when it could not be started at all.
    int status = -1;
    // Its standard output. Standard error stays the test program's own
    // unless the command redirects it ("2>&1").
    std::string output;

    bool ok() const { return status == 0; }
};

// Runs the command with /bin/sh -c and waits for it. Its standard input is
// `input` (empty: no input at all, never the test program's own), given
// through an unlinked temporary file, so that neither side can block the
// other however much either writes. Safe to call from several threads.
CommandResult runCommand(const std::string& command, const std::string& input = std::string());

// The argument as one shell word that the shell passes on unchanged, spaces,
// quotes, '$', '\' and all. A leading '-' stays: a program may still read
// such a word as an option, which "--" or standard input avoids.
std::string shellQuoted(const std::string& argument);

// Whether a program of that name is on the PATH (given with a '/', whether
// that file is there).
bool toolAvailable(const std::string& program);

// The distribution's Python 3 interpreter, /usr/bin/python3: tests start
// Python by this path, never through the PATH. It is the interpreter that
// has the Python packages scripts/packages.txt installs; another python3 may
// come first on the PATH, and a version manager's shim there costs many
// times the interpreter's own start on each of the hundreds of starts.
std::string systemPython();

// Why an oracle test cannot run: the program is missing. Names the Debian
// package that brings it, found by the program's file name, so that a path
// such as systemPython() names its package too; scripts/packages.txt lists
// every such package and scripts/setup.sh installs them, so a missing
// oracle is a broken set-up and the test fails.
std::string missingTool(const std::string& program);

// The path of the running test program (/proc/self/exe); throws
// std::runtime_error when it cannot be read.
std::string thisProgramPath();

// Runs the test program again for the one test named ("Suite.Name") alone,
// with `environment` before it (words for env(1): NAME=VALUE, -u NAME) and
// runningAlone() true in it, for a test whose subject is fixed at its
// first use in a process (the temporary folder, a process-wide client) when
// other tests of the program came first. Empty when that run passed the
// test; else why not, with what the run printed on both streams.
std::string failureOfTestAlone(const std::string& test, const std::string& environment = std::string());
// Whether this program is such a run of a test alone.
bool runningAlone();

} // namespace vantorel::testing
