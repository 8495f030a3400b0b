// Programs run with their error output read: what they said last, within
// its bound, however much they wrote, and their exit status.
#include "platform/RunProgram.h"

#include <gtest/gtest.h>

#include <string>

using platform::kMostErrorLineBytes;
using platform::ProgramEnd;
using platform::runProgramReadingErrors;

namespace {

ProgramEnd runShell(const std::string& script) { return runProgramReadingErrors({"/bin/sh", "-c", script}); }

} // namespace

TEST(RunProgram, KeepsTheLastLineSaidWithinItsBound) {
    const std::string bound = std::to_string(kMostErrorLineBytes);
    const std::string past = std::to_string(kMostErrorLineBytes + 1);
    const struct {
        std::string script;
        int status;
        std::string line;
    } cases[] = {
        {"echo one >&2; echo ' ' >&2; printf 'two\\n\\n' >&2; exit 3", 3, "two"},
        {"printf 'no line end' >&2", 0, "no line end"},
        {"echo only on standard output", 0, ""},
        {"head -c " + bound + " /dev/zero | tr '\\0' a >&2", 0, std::string(kMostErrorLineBytes, 'a')},
        {"head -c " + past + " /dev/zero | tr '\\0' b >&2", 0, std::string(kMostErrorLineBytes, 'b')},
        // Far more than a pipe holds: read as it comes, the program ends.
        {"head -c 1000000 /dev/zero | tr '\\0' '\\n' >&2; echo last >&2; exit 5", 5, "last"},
        {"kill -9 $$", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.substr(0, 80));
        const ProgramEnd end = runShell(c.script);
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(end.errorLine, c.line);
    }
    EXPECT_EQ(runProgramReadingErrors({"/nonexistent/program"}).status, -1);
}
