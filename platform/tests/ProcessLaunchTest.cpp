// Detached starts of a recording script: its arguments arrive in order and
// the caller keeps no child; failures give the errno of the spawn.
#include "platform/ProcessLaunch.h"
#include "testsupport/RecordingProgram.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
namespace vt = vantorel::testing;

TEST(ProcessLaunch, StartsTheProgramDetachedWithItsArgumentsAndKeepsNoChild) {
    vt::TempFolder folder("launch");
    vt::RecordingProgram program(folder.pathOf("my manager"));
    ASSERT_EQ(launchDetached({program.path(), "-minimized", "two words", "&;$x"}), 0);
    // The intermediate child is reaped before the call returns, and the
    // program belongs to init: nothing is left to become a zombie here.
    EXPECT_TRUE(vt::childrenOf(getpid()).empty());
    EXPECT_EQ(program.nextArguments(), (std::vector<std::string>{"-minimized", "two words", "&;$x"}));
}

TEST(ProcessLaunch, FailuresGiveTheErrnoOfTheSpawn) {
    vt::TempFolder folder("launch-fail");
    const std::string plain = folder.write("not-executable", "#!/bin/sh\n");
    ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
    EXPECT_EQ(launchDetached({folder.pathOf("missing")}), ENOENT);
    EXPECT_EQ(launchDetached({plain}), EACCES);
    EXPECT_EQ(launchDetached({}), EINVAL);
    EXPECT_TRUE(vt::childrenOf(getpid()).empty());
}

TEST(ProcessLaunch, SplitsCommandTextsKeepingQuotedSpansAndDashes) {
    const struct {
        const char* text;
        std::vector<std::string> arguments;
    } cases[] = {
        {"\"/opt/a b/m.exe\"", {"/opt/a b/m.exe"}},
        {"\"/opt/m\" -x --y=1 plain", {"/opt/m", "-x", "--y=1", "plain"}},
        {"  a   b  ", {"a", "b"}},
        {"a \"\" b", {"a", "", "b"}},
        {"a \"open to the end", {"a", "open to the end"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(c.text), c.arguments) << c.text;
}
