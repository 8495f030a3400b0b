/*
 * Feeds short scripts as text to a reader built with a script directory and an output directory,
 * then checks the parsed commands, the path resolution and the error raised for bad input. No
 * script file is needed on disk.
 */
#include "host/hostrun/ScriptReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hostrun::LineError;
using hostrun::ScriptReader;

struct SplitCase {
    const char* line;
    std::vector<std::string> words;  // name first
};

TEST(ScriptReader, SplitsWordsQuotesCommentsAndVariables) {
    const ScriptReader reader("/scripts", "/out");
    // The $OUTSIDE row expects no change: $OUT must not match as the prefix of a longer name. The
    // last row keeps "" as an empty argument rather than dropping it.
    const SplitCase cases[] = {
        {"open map.pdf", {"open", "map.pdf"}},
        {"  echo \"two words\"  # a comment", {"echo", "two words"}},
        {"echo \"a # inside\" b", {"echo", "a # inside", "b"}},
        {"echo \"say \\\"hi\\\"\"", {"echo", "say \"hi\""}},
        {"save-as $OUT/copy.pdf", {"save-as", "/out/copy.pdf"}},
        {"open \"$SCRIPT_DIR/my map.pdf\"", {"open", "/scripts/my map.pdf"}},
        {"echo $OUTSIDE", {"echo", "$OUTSIDE"}},
        {"echo \"\"", {"echo", ""}},
    };
    for (const auto& c : cases) {
        const auto commands = reader.readText(c.line);
        // Must be an ASSERT, since commands[0] below is invalid on an empty result.
        ASSERT_EQ(commands.size(), 1u) << c.line;
        std::vector<std::string> words{commands[0].name};
        words.insert(words.end(), commands[0].args.begin(), commands[0].args.end());
        EXPECT_EQ(words, c.words) << c.line;
    }
}

TEST(ScriptReader, KeepsLineNumbersAndSkipsBlankLines) {
    const ScriptReader reader("/s", "/o");
    // Skipped lines still count: the heading is 1, the blanks are 2 and 4, so the commands land on
    // 3 and 5.
    const auto commands = reader.readText("# heading\n\nopen a.pdf\n   \ndraw # now\n");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[1].line, 5);
    EXPECT_EQ(commands[1].text, "draw");
    EXPECT_EQ(reader.resolvePath("a.pdf"), "/s/a.pdf");
    EXPECT_EQ(reader.resolvePath("/abs/a.pdf"), "/abs/a.pdf");
}

TEST(ScriptReader, UnclosedQuoteIsAnErrorOfItsLine) {
    const ScriptReader reader("/s", "/o");
    try {
        // The valid first line shows that the error carries the failing line's number, 2.
        reader.readText("draw\necho \"open\n");
        FAIL() << "no error";
    } catch (const LineError& e) {
        EXPECT_EQ(e.line, 2);
    }
}

} // namespace
