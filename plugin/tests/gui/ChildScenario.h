#pragma once
// A scenario run in a child process of its own: wx starts once per process,
// so each scenario starts the test program afresh ("threadsafe" death tests
// run the program again for the one test) and nothing a previous test
// started is inherited. The child gathers what it found wrong and exits with
// 1 when anything was, printing the lines.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace child_scenario {

// What a child found wrong, one line each.
class Problems {
public:
    void check(const std::string& what, bool condition) {
        if (!condition)
            lines_.push_back("not true: " + what);
    }
    template <class A, class B>
    void equal(const std::string& what, const A& actual, const B& expected) {
        if (!(actual == expected)) {
            std::ostringstream line;
            line << what << ": got \"" << actual << "\", expected \"" << expected << "\"";
            lines_.push_back(line.str());
        }
    }
    void near(const std::string& what, double actual, double expected, double tolerance) {
        if (!(std::fabs(actual - expected) <= tolerance)) {
            std::ostringstream line;
            line.precision(17);
            line << what << ": got " << actual << ", expected " << expected << " within " << tolerance;
            lines_.push_back(line.str());
        }
    }
    [[noreturn]] void exit() {
        for (const std::string& line : lines_)
            std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        _exit(lines_.empty() ? 0 : 1);
    }

private:
    std::vector<std::string> lines_;
};

inline void inChild(const std::function<void(Problems&)>& scenario) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Problems problems;
            scenario(problems);
            problems.exit();
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace child_scenario
