#include "ruskel/tests/support/RuskelFixture.h"

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel::ruskel::testing {
namespace {

using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::toolAvailable;

using LauncherWindowsTest = RuskelFixture;

// Starts the launcher on the display and answers each of its boxes with
// Return as it appears (a new window with the launcher's title), until the
// launcher ends. Prints "boxes=N status=S", then what the launcher wrote
// to standard error. Each search is an X client of a moment; the virtual
// display serves the launcher's own connection however these come and go
// (it never starts afresh when its last client leaves). The pause between
// searches only spares the processor: nothing waits on it.
std::string answerBoxesScript(const std::string& launcher, const std::string& errors) {
    return launcher + " 2>" + shellQuoted(errors) + " &\n"
           "pid=$!\nseen=0\nlast=\n"
           "while :; do\n"
           "  w=$(xdotool search --onlyvisible --name '^Vantorel Collaboration Launcher$' 2>/dev/null | head -1)\n"
           "  if [ -n \"$w\" ] && [ \"$w\" != \"$last\" ]; then\n"
           "    seen=$((seen + 1)); last=$w\n"
           "    xdotool windowfocus --sync \"$w\" key Return\n"
           "  fi\n"
           "  kill -0 $pid 2>/dev/null || break\n"
           "  sleep 0.05\n"
           "done\n"
           "wait $pid\necho \"boxes=$seen status=$?\"\ncat " + shellQuoted(errors) + "\n";
}

TEST_F(LauncherWindowsTest, boxesAreWindowsAndTheMapStillOpens) {
    ASSERT_TRUE(toolAvailable("xdotool")) << missingTool("xdotool");
    const std::string package = pythonPackage(
        "two-maps.twz", twxEntry("a.twx") + "    z.writestr('a.pdf', 'a')\n    z.writestr('b.pdf', 'b')\n");
    const auto refused = runCommand(
        "sh", answerBoxesScript(launcherCommand({package}, "", true), home_.pathOf("refused-errors.txt")));
    EXPECT_EQ("boxes=2 status=1\n", refused.output);
    EXPECT_TRUE(workingFolders().empty());

    const std::string sample = storePackage("sample.twz", VANTOREL_RUSKEL_SAMPLE_MAP);
    const auto opening = runCommand(
        "sh", answerBoxesScript(launcherCommand({sample}, "", true), home_.pathOf("sample-errors.txt")));
    EXPECT_EQ("boxes=0 status=0\n", opening.output);
    ASSERT_EQ(1u, workingFolders().size());
    EXPECT_EQ(std::vector<std::string>{workingFolders()[0] + "/map.pdf"}, opened());
}

} // namespace
} // namespace vantorel::ruskel::testing
