// The application's configuration and its idle procedures.
#include "host/AVApp.h"
#include "host/Error.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace host;

namespace {

// Asks the password database for the effective user's name and gives an empty text when there is
// no entry.
std::string loginNameFromSystem() {
    const passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "";
}

} // namespace

TEST(AVApp, DefaultsFillWhatTheConfigLeavesOut) {
    const char* prefix = std::getenv("VANTOREL_PREFIX");
    // Keeps a copy of the value, since the setenv below may change what getenv pointed to;
    // afterwards prefix is tested only for null.
    const std::string savedPrefix = prefix ? prefix : "";
    setenv("VANTOREL_PREFIX", "/opt/vt/", 1);
    avAppInitialize(AppConfig{});
    EXPECT_EQ(avAppMajorVersion(), 11);
    EXPECT_FALSE(avAppInBrowser());
    EXPECT_EQ(avAppLanguage(), "");
    // A missing login name would be empty on both sides, and the comparison below could then pass
    // without showing anything.
    ASSERT_FALSE(loginNameFromSystem().empty());
    EXPECT_EQ(avAppIdentity(IdentityName), loginNameFromSystem());
    for (int item : {IdentityCorporation, IdentityEmail, IdentityDepartment, IdentityTitle})
        EXPECT_EQ(avAppIdentity(item), "") << item;
    EXPECT_EQ(avAppPluginsFolder(), "/opt/vt/lib/vantorel/plug-ins");
    EXPECT_EQ(avAppViewWidth(), 800);
    EXPECT_EQ(avAppViewHeight(), 600);
    EXPECT_FALSE(avAppWindowsOn());
    if (prefix)
        setenv("VANTOREL_PREFIX", savedPrefix.c_str(), 1);
    else
        unsetenv("VANTOREL_PREFIX");
}

TEST(AVApp, ConfigOverridesEveryDefault) {
    AppConfig config;
    config.majorVersion = 9;
    config.inBrowser = true;
    config.language = "de-DE";
    config.userName = "Ada Ortiz";
    config.corporation = "Plotwise";
    config.email = "ada@example.org";
    config.department = "Survey";
    config.title = "Engineer";
    // The trailing slash is dropped on the way: avAppPluginsFolder gives "/stage/plug-ins".
    config.pluginsFolder = "/stage/plug-ins/";
    config.viewWidth = 640;
    config.viewHeight = 480;
    config.windows = true;
    avAppInitialize(config);
    EXPECT_EQ(avAppMajorVersion(), 9);
    EXPECT_TRUE(avAppInBrowser());
    EXPECT_EQ(avAppLanguage(), "de-DE");
    // Identity items count from 1 in this order, so item 4 is compared with identity[3], "Survey",
    // the department.
    const char* identity[] = {"Ada Ortiz", "Plotwise", "ada@example.org", "Survey", "Engineer"};
    for (int item = 1; item <= 5; ++item)
        EXPECT_EQ(avAppIdentity(item), identity[item - 1]) << item;
    EXPECT_EQ(avAppPluginsFolder(), "/stage/plug-ins");
    EXPECT_EQ(avAppViewWidth(), 640);
    EXPECT_EQ(avAppViewHeight(), 480);
    EXPECT_TRUE(avAppWindowsOn());
}

TEST(AVApp, RejectsBadConfigAndQueries) {
    // 0 and 6 lie just outside the valid items 1 to 5. The failure record is made anew for each
    // item, so a code left by one cannot pass for the next.
    for (int item : {0, 6, -1}) {
        CallFailure failure;
        guardedRun([&] { avAppIdentity(item); }, &failure);
        EXPECT_EQ(failure.code, errors::BadParameter) << item;
    }
    // Each of these configs spoils one field and leaves the others at their defaults, so the error
    // can only come from that field.
    AppConfig emptyView;
    emptyView.viewWidth = 0;
    EXPECT_THROW(avAppInitialize(emptyView), Error);
    AppConfig noVersion;
    noVersion.majorVersion = 0;
    EXPECT_THROW(avAppInitialize(noVersion), Error);
}

namespace {

struct IdleLog {
    std::vector<std::pair<char, std::int64_t>> runs;  // (procedure, clock)
};

// Reading the clock from inside the procedure shows that it has already moved on to the current
// tick: the first run with period 1 logs 1, not 0.
void idleA(void* data) { static_cast<IdleLog*>(data)->runs.emplace_back('A', avAppIdleClock()); }
void idleB(void* data) { static_cast<IdleLog*>(data)->runs.emplace_back('B', avAppIdleClock()); }

} // namespace

TEST(AVAppIdle, PeriodsFifteenAndOneOverFortyFiveTicks) {
    avAppInitialize(AppConfig{});
    IdleLog log;
    avAppRegisterIdleProc(idleA, &log, 15);
    avAppRegisterIdleProc(idleB, &log, 1);
    avAppRunIdle(45);
    EXPECT_EQ(avAppIdleClock(), 45);

    std::vector<std::int64_t> ticksA;
    int countB = 0;
    // B alone fills entries 0 to 13 for ticks 1 to 14; at tick 15 A is entry 14 and B entry 15,
    // both with clock 15.
    for (std::size_t i = 0; i < log.runs.size(); ++i) {
        if (log.runs[i].first == 'A') {
            ticksA.push_back(log.runs[i].second);
            // Registration order within a tick: B, registered later, runs
            // right after A at the same tick.
            ASSERT_LT(i + 1, log.runs.size());
            EXPECT_EQ(log.runs[i + 1], std::make_pair('B', log.runs[i].second));
        } else {
            ++countB;
            EXPECT_EQ(log.runs[i].second, countB);  // every tick, 1 to 45
        }
    }
    EXPECT_EQ(ticksA, (std::vector<std::int64_t>{15, 30, 45}));
    EXPECT_EQ(countB, 45);

    // A procedure registered later counts its period from then on, and the
    // clock runs the same whether the ticks come at once or one by one.
    IdleLog late;
    // The clock stands at 45, so a period of 10 falls due at 55 and 65, the latter on the last of
    // the twenty single ticks. Multiples of 10 on the clock would have given 50 and 60.
    avAppRegisterIdleProc(idleA, &late, 10);
    for (int i = 0; i < 20; ++i)
        avAppRunIdle(1);
    ASSERT_EQ(late.runs.size(), 2u);
    EXPECT_EQ(late.runs[0].second, 55);
    EXPECT_EQ(late.runs[1].second, 65);

    // Initialising again forgets every procedure and restarts the clock.
    avAppInitialize(AppConfig{});
    // The log is emptied first, and 30 ticks would be enough for either old procedure to write to
    // it again if it were still registered.
    log.runs.clear();
    avAppRunIdle(30);
    EXPECT_TRUE(log.runs.empty());
    EXPECT_EQ(avAppIdleClock(), 30);
}

namespace {

struct Unregistering {
    int runs = 0;
    int otherRuns = 0;
};

void otherIdle(void* data) { ++static_cast<Unregistering*>(data)->otherRuns; }
// Takes out itself while it runs and the other procedure before its turn. Both were registered
// with this same data pointer, which has to match for the removal to find them.
void unregistersBoth(void* data) {
    auto* state = static_cast<Unregistering*>(data);
    ++state->runs;
    avAppUnregisterIdleProc(unregistersBoth, data);
    avAppUnregisterIdleProc(otherIdle, data);
}

} // namespace

TEST(AVAppIdle, UnregisteringDuringATickIsSafe) {
    avAppInitialize(AppConfig{});
    Unregistering state;
    // This one must be registered first: procedures due at the same tick run in registration
    // order, and otherIdle would otherwise run once before it is removed.
    avAppRegisterIdleProc(unregistersBoth, &state, 1);
    avAppRegisterIdleProc(otherIdle, &state, 1);  // due at the same tick, unregistered before its turn
    avAppRunIdle(5);
    EXPECT_EQ(state.runs, 1);
    EXPECT_EQ(state.otherRuns, 0);

    // Unregistering takes one registration of the pair; an unknown pair is ignored.
    avAppRegisterIdleProc(otherIdle, &state, 0);
    // Period 0 runs at every tick. One of the two equal registrations is removed below, so three
    // ticks give 3 runs; with both left there would be 6, with neither 0.
    avAppRegisterIdleProc(otherIdle, &state, 0);
    avAppUnregisterIdleProc(otherIdle, &state);
    avAppUnregisterIdleProc(otherIdle, nullptr);
    avAppRunIdle(3);
    EXPECT_EQ(state.otherRuns, 3);

    EXPECT_THROW(avAppRegisterIdleProc(otherIdle, &state, -1), Error);
    EXPECT_THROW(avAppRunIdle(-1), Error);
}
