/*
 * Tests the helpers that other tests lean on, by running real shell commands, files, environment
 * variables and a terminal device through them and comparing the results with values written out
 * here. Running a command comes first, because the quoting test builds on it and the qpdf helpers
 * report through the same result type. One test starts this very program again and takes a
 * different path in that second run. Where a helper has many edge cases, a table lists each input
 * with its expected result, and the failure message names the row.
 */
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/PdfText.h"
#include "testsupport/PseudoTerminal.h"
#include "testsupport/QpdfJson.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/StressRounds.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using vantorel::testing::CommandResult;
using vantorel::testing::linesOf;
using vantorel::testing::numbersOf;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::stressRounds;
using vantorel::testing::TempFolder;

TEST(RunCommand, ReportsTheExitStatusAndTheOutput) {
    // Standard error stays out of the output unless the command redirects it, so the second row
    // expects "out" alone. A command killed by a signal reports 128 plus the signal's number, here
    // 143 for SIGTERM, and 127 is the shell's status for a program it cannot find.
    const struct {
        const char* command;
        int status;
        const char* output;
    } cases[] = {
        {"printf 'a\\nb'", 0, "a\nb"},
        {"echo out; echo err >&2; exit 3", 3, "out\n"},
        {"kill -TERM $$", 128 + 15, ""},
        {"exec /nonexistent/program 2>/dev/null", 127, ""},
    };
    for (const auto& c : cases) {
        const CommandResult result = runCommand(c.command);
        EXPECT_EQ(result.status, c.status) << c.command;
        EXPECT_EQ(result.ok(), c.status == 0) << c.command;
        EXPECT_EQ(result.output, c.output) << c.command;
    }
}

// The input arrives byte for byte, a first '-' included, and a large input
// to a command that answers as much never blocks either side.
TEST(RunCommand, FeedsStandardInputFromTheString) {
    EXPECT_EQ(runCommand("cat", "-1.5 2\n'$x' \\n\n").output, "-1.5 2\n'$x' \\n\n");
    // No input is an empty input, never the test program's own.
    EXPECT_EQ(runCommand("cat").output, "");
    // 3 MiB is far more than a pipe holds, so cat stalls on its own output unless that is read
    // while the input is still being written.
    const std::string large(3 << 20, 'x');
    EXPECT_EQ(runCommand("cat", large).output, large);
    // A command that reads nothing still ends.
    EXPECT_TRUE(runCommand("true", large).ok());
}

TEST(RunCommand, RunsFromSeveralThreadsAtOnce) {
    // Sized before the threads start, so the vector never moves its strings; each thread writes
    // only its own element, and they are read only after the joins.
    std::vector<std::string> outputs(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < outputs.size(); ++i)
        threads.emplace_back([&outputs, i] { outputs[i] = runCommand("cat", std::to_string(i)).output; });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < outputs.size(); ++i)
        EXPECT_EQ(outputs[i], std::to_string(i));
}

TEST(ShellQuoted, PassesAwkwardArgumentsUnchanged) {
    const std::vector<std::string> arguments = {"-n", "--", "-1.5", "a b", "", "it's", "''", "$HOME", "`id`",
                                                "\\n", "a\nb", "*", ";", "\"x\""};
    // printf repeats its format for each argument, so the bars show where arguments end: "a b"
    // passed whole gives "a b|", split it would give "a|b|", and an empty argument leaves a bar of
    // its own.
    std::string command = "printf '%s|'";
    std::string expected;
    for (const std::string& argument : arguments) {
        command += " " + shellQuoted(argument);
        expected += argument + "|";
    }
    const CommandResult result = runCommand(command);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.output, expected);
}

// The program runs again for the one test, which knows it runs alone
// there and sees the environment given; a test that is not there, or one
// that fails alone, is reported with what the run printed.
TEST(TestAlone, RunsTheOneTestAgainInAProgramOfItsOwn) {
    // Taken only in the second run; the return at its end keeps that run from starting the program
    // yet again.
    if (vantorel::testing::runningAlone()) {
        EXPECT_STREQ(std::getenv("VANTOREL_ALONE_CHECK"), "given");
        if (std::getenv("VANTOREL_ALONE_FAIL"))
            ADD_FAILURE() << "failing alone as asked";
        return;
    }
    // Must stay equal to this test's own suite and name, or the runs below would not find it.
    const char* const self = "TestAlone.RunsTheOneTestAgainInAProgramOfItsOwn";
    EXPECT_EQ(vantorel::testing::failureOfTestAlone(self, "VANTOREL_ALONE_CHECK=given"), "");
    const std::string failing =
        vantorel::testing::failureOfTestAlone(self, "VANTOREL_ALONE_CHECK=given VANTOREL_ALONE_FAIL=1");
    EXPECT_NE(failing.find("ended with status 1:"), std::string::npos) << failing;
    EXPECT_NE(failing.find("failing alone as asked"), std::string::npos) << failing;
    // A filter that matches no test still lets the program end with status 0, so the status alone
    // cannot show that the test ran.
    const std::string missing = vantorel::testing::failureOfTestAlone("TestAlone.NoSuchTest");
    EXPECT_NE(missing.find("TestAlone.NoSuchTest run alone ended with status 0:"), std::string::npos) << missing;
}

TEST(NumbersOf, ReadsInTheCLocaleUpToTheFirstWord) {
    // Reading stops at "x", so the 7 after it is not returned.
    EXPECT_EQ(numbersOf("1.5 -2e3\n\t0.25 x 7"), (std::vector<double>{1.5, -2000, 0.25}));
    EXPECT_EQ(linesOf("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(TempFolder, IsRemovedWithItsContents) {
    // Declared outside the block, so that the path can still be checked once the folder object is
    // destroyed.
    std::string path;
    {
        const TempFolder folder("testsupport");
        path = folder.path();
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("testsupport-", 0), 0u);
        // The explicit length keeps the zero byte, at which a plain literal would end; the folders
        // deep/er do not exist before this call.
        const std::string file = folder.write("deep/er/file.bin", std::string("a\0b", 3));
        EXPECT_EQ(file, folder.pathOf("deep/er/file.bin"));
        EXPECT_EQ(vantorel::testing::readFile(file), std::string("a\0b", 3));
        const TempFolder other("testsupport");
        EXPECT_NE(other.path(), path);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A soak must run the rounds it asked for or stop: a scale that is not a
// whole number of at least 1, or that overflows, is an error naming it.
// The script sees the first page through the catalog, follows references
// (a stream giving its dictionary) and reads strings without qpdf's prefix;
// a file qpdf cannot read is no result.
TEST(QpdfJson, ReadsTheFirstPageThroughReferences) {
    TempFolder folder;
    // References count the objects from 1 in the order listed. Kids names object 4 before object
    // 3, so the first page is the one with the 20 by 20 box, although the other stands earlier in
    // the file.
    const std::string pdf = folder.write(
        "two-pages.pdf",
        vantorel::testing::pdfText(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 20] /Annots 5 0 R /Note (kept) >>", "[6 0 R 6 0 R]",
             "<< /Length 0 /Kind /Stream >>\nstream\n\nendstream"},
            "/Root 1 0 R"));
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"page['/MediaBox']", "[0, 0, 20, 20]"},
        {"[deref(a)['/Kind'] for a in deref(page['/Annots'])]", "['/Stream', '/Stream']"},
        {"text(page['/Note'])", "kept"},
    };
    for (const auto& c : cases) {
        const CommandResult result = vantorel::testing::qpdfJsonValue(pdf, c.expression);
        ASSERT_TRUE(result.ok()) << result.output;
        EXPECT_EQ(result.output, c.value) << c.expression;
    }
    const CommandResult lines = vantorel::testing::qpdfJson(pdf, "print(1)\nprint(2)\n");
    EXPECT_EQ(lines.output, "1\n2\n");
    EXPECT_FALSE(vantorel::testing::qpdfJsonValue(folder.pathOf("absent.pdf"), "1").ok());
}

TEST(StressRounds, ScalesTheCiRoundsByTheEnvironment) {
    // The largest scale that fits is 7158278, as 300 times it is 2147483400; one more gives
    // 2147483700, above the int limit of 2147483647. An empty value counts as unset, leading zeros
    // are read as decimal, and signs and spaces are refused.
    const struct {
        std::optional<std::string> scale;
        int rounds;  // 0: the value is refused
    } cases[] = {
        {std::nullopt, 300}, {"", 300}, {"1", 300}, {"4", 1200}, {"007", 2100}, {"7158278", 2147483400},
        {"7158279", 0},      {"0", 0},  {"-2", 0},  {"+2", 0},   {"2x", 0},     {" 2", 0},
        {"1.5", 0},          {"99999999999999999999", 0},
    };
    vantorel::testing::ScopedEnv env;
    for (const auto& c : cases) {
        env.set(vantorel::testing::kStressScaleVariable, c.scale);
        const std::string label = c.scale ? "\"" + *c.scale + "\"" : "unset";
        if (c.rounds) {
            EXPECT_EQ(stressRounds(300), c.rounds) << label;
            continue;
        }
        try {
            // Must throw; the line after it is reached only when a bad scale was accepted.
            stressRounds(300);
            ADD_FAILURE() << label << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("VANTOREL_STRESS_SCALE"), std::string::npos) << error.what();
        }
    }
}

TEST(PseudoTerminal, CarriesChunkedBytesToTheDeviceAndShowsItsSettings) {
    vantorel::testing::PseudoTerminal pty;
    const int fd = open(pty.devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << pty.devicePath();
    termios raw = pty.settings();
    const termios before = raw;
    // Raw mode has to be set before bytes are sent: otherwise the terminal would echo them,
    // translate line ends and act on control characters.
    cfmakeraw(&raw);
    cfsetispeed(&raw, B4800);
    cfsetospeed(&raw, B4800);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &raw), 0);
    EXPECT_TRUE(vantorel::testing::sameTerminalSettings(pty.settings(), raw));
    // The settings saved before the change must now differ, which shows that the comparison can
    // also say no.
    EXPECT_FALSE(vantorel::testing::sameTerminalSettings(pty.settings(), before));

    std::string sent;
    // As 7 is odd, its multiples run through all 256 byte values before repeating, so 3000 bytes
    // hold each value at least 11 times, control characters included.
    for (int i = 0; i < 3000; ++i)
        sent += static_cast<char>(i * 7);
    // A fixed seed gives the same random sequence in each run, so a failure can be repeated.
    std::mt19937 random(5);
    pty.writeInChunks(sent, random, 97);
    std::string received;
    ASSERT_TRUE(vantorel::testing::pollUntil([&] {
        char block[4096];
        const ssize_t n = read(fd, block, sizeof block);
        if (n > 0)
            received.append(block, static_cast<size_t>(n));
        // One read may return only part of the bytes, so blocks are gathered until the full length
        // is there; surplus bytes also end the wait and then fail the comparison.
        return received.size() >= sent.size();
    }));
    EXPECT_EQ(received, sent);
    close(fd);
}
