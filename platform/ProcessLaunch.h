#pragma once
// Starting a program detached from the caller, as a desktop launcher would:
// the program runs in a session of its own, with the caller's environment,
// current folder and open descriptors, and the caller keeps no child of it.
//
// A double fork does this: an intermediate child starts the program with
// posix_spawn (POSIX_SPAWN_SETSID), reports how that went through a pipe and
// exits at once; the caller reaps the intermediate child before returning,
// so the program is adopted by init and no zombie stays in the caller.
//
// Failure: the errno of the failed step (fork, pipe, or the spawn itself:
// ENOENT for a missing program, EACCES for one that may not be executed),
// EINVAL for an empty argument list; 0 when the program started. Nothing
// throws. Threads: callable from any thread; no shared state.

#include <string>
#include <vector>

namespace platform {

// Starts arguments[0] (a path, not searched in PATH) with arguments[1...]
// as its arguments; 0 or an errno as above.
int launchDetached(const std::vector<std::string>& arguments);

// Splits a command text at blanks into arguments in order; a double-quoted
// span is kept together and loses its quotes ("a b" c -> {a b, c}); a quote
// that is never closed runs to the end of the text. Every token stays an
// argument, those beginning with '-' included.
std::vector<std::string> splitCommandLine(const std::string& text);

} // namespace platform
