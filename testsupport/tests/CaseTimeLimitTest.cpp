// The per-case time limit every test program carries
// (testsupport/programs/CaseTimeLimit.cpp), seen from outside: this program
// run again on a case that never ends, and on limits that are not numbers.

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::thisProgramPath;

namespace {

// The program run again on the probe below, with `environment` (words for
// env(1)) before it.
vantorel::testing::CommandResult runProbe(const std::string& environment) {
    return runCommand("env " + environment + " " + shellQuoted(thisProgramPath()) +
                      " --gtest_also_run_disabled_tests --gtest_filter=CaseTimeLimit.DISABLED_ProbeNeverEnds 2>&1");
}

} // namespace

// A case that hangs, run only by the tests below: it waits for a promise
// nothing keeps. Disabled, in the suite of the tests that run it: a suite
// of disabled cases only would have an entry that runs nothing.
TEST(CaseTimeLimit, DISABLED_ProbeNeverEnds) {
    std::promise<void> never;
    never.get_future().wait();
}

TEST(CaseTimeLimit, StopsTheProgramAtACaseThatOutrunsItAndNamesIt) {
    // One second, scaled twice as ctest's own limits are.
    const auto run = runProbe("VANTOREL_CASE_TIMEOUT=1 VANTOREL_TIME_SCALE=2");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("CaseTimeLimit.DISABLED_ProbeNeverEnds ran longer than 2 s: stopping the program"),
              std::string::npos)
        << run.output;
}

TEST(CaseTimeLimit, RefusesALimitThatIsNotAWholeNumber) {
    for (const std::string value : {"abc", "0", "3s"}) {
        const auto run = runProbe("VANTOREL_CASE_TIMEOUT=" + value);
        EXPECT_EQ(run.status, 2) << value << ": " << run.output;
        EXPECT_NE(run.output.find("VANTOREL_CASE_TIMEOUT must be a whole number of at least 1, not '" + value + "'"),
                  std::string::npos)
            << run.output;
    }
}
