// Compiled into every test program (vantorel_gtest_executable): stops the
// program when one test case runs longer than its limit, naming the case.
// ./test.sh runs most programs whole, every suite in one process, and ctest's
// limit for such a run is the sum of its suites' times with a wide margin:
// a case that hangs would hold the run for that long. This limit stops it
// within minutes instead, whatever the program's length.
//
// The limit is VANTOREL_CASE_TIMEOUT seconds (a whole number; default
// defaultCaseSeconds) times VANTOREL_TIME_SCALE (a whole number, default 1),
// the scale ctest applies to its own limits on a slow or busy machine.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The longest window cases took up to three minutes on two cores that four
// busy loops shared (scripts/loaded-run.sh -n 4, December 2026); a case
// still running after ten has hung.
constexpr long defaultCaseSeconds = 600;

// A whole number of at least 1 from the environment, or fallback.
long wholeNumberFromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1) {
        std::fprintf(stderr, "%s must be a whole number of at least 1, not '%s'\n", name, text);
        std::exit(2);
    }
    return value;
}

class CaseTimeLimit : public testing::EmptyTestEventListener {
public:
    explicit CaseTimeLimit(std::chrono::seconds limit) : limit_(limit) {}

    void OnTestProgramStart(const testing::UnitTest&) override {
        watcher_ = std::thread([this] { watch(); });
    }

    void OnTestStart(const testing::TestInfo& info) override {
        std::lock_guard<std::mutex> lock(mutex_);
        caseName_ = std::string(info.test_suite_name()) + "." + info.name();
        deadline_ = std::chrono::steady_clock::now() + limit_;
        running_ = true;
        changed_.notify_one();
    }

    void OnTestEnd(const testing::TestInfo&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        changed_.notify_one();
    }

    void OnTestProgramEnd(const testing::UnitTest&) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
            changed_.notify_one();
        }
        if (watcher_.joinable()) watcher_.join();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!finished_) {
            if (!running_) {
                changed_.wait(lock);
                continue;
            }
            const auto deadline = deadline_;
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && running_ &&
                deadline_ == deadline) {
                std::fprintf(stderr, "\n%s ran longer than %lld s: stopping the program\n", caseName_.c_str(),
                             static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread watcher_;
    std::string caseName_;
    std::chrono::steady_clock::time_point deadline_;
    bool running_ = false;
    bool finished_ = false;
};

// Registered before main: GoogleTest's own main only initialises and runs.
// The listener list owns it.
const bool caseTimeLimitRegistered = [] {
    const long seconds = wholeNumberFromEnvironment("VANTOREL_CASE_TIMEOUT", defaultCaseSeconds) *
                         wholeNumberFromEnvironment("VANTOREL_TIME_SCALE", 1);
    testing::UnitTest::GetInstance()->listeners().Append(new CaseTimeLimit(std::chrono::seconds(seconds)));
    return true;
}();

} // namespace
