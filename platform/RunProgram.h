#pragma once
// Running a program and waiting for it: posix_spawnp with an argument
// vector (looked up in PATH, no shell, so no argument is ever read as a
// command), standard input from /dev/null, the caller's environment.
//
// Failure: -1 when the program could not be started or did not exit
// normally (a signal ended it); nothing throws but std::bad_alloc.
// Threads: safe from any thread; the caller blocks until the program ends.

#include <string>
#include <vector>

namespace platform {

// The program's exit status; arguments[0] names the program.
int runProgramAndWait(const std::vector<std::string>& arguments);

} // namespace platform
