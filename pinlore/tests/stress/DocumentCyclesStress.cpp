// Opening, reading and closing the sample map many times in one hostrun
// session with geo and pinlore loaded, on a virtual display (the
// per-document windows included), leaves nothing behind: with the map
// closed again the host holds the same registrations as after the first
// close, and once the first cycles have filled what is made on first use,
// the heap grows by far less than a document's worth a cycle. The cycles
// follow one another without idle time, as a script runs them: what a
// document keeps until the loop next runs dry (windows left to deferred
// deletion, window events left queued) would pile up here. The heap,
// resident size and processor time are printed every hundred cycles and at
// the end, so that a soak (scripts/stress.sh SCALE runs SCALE times the
// measured cycles) shows how they go.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/StressRounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
namespace hr = pinlore_hostrun_test;

// Cycles before the heap is measured, and cycles measured in CI.
constexpr int kWarmUpCycles = 20;
constexpr int kCiMeasuredCycles = 80;
constexpr int kReportEvery = 100;
// The heap may grow over the measured cycles by this much a cycle:
// allocator and window-system noise stay well below it, a document's state
// kept on every close (about a quarter megabyte for the sample map) far
// above.
constexpr std::int64_t kGrowthPerCycleBound = 8 * 1024;

// What `show registrations memory` printed after one cycle.
struct Checkpoint {
    std::vector<std::string> registrations;
    std::int64_t heapBytes = -1;
    std::int64_t residentKb = -1;
    std::int64_t processorMs = -1;
};

bool isCheckpoint(int cycle, int cycles) {
    return cycle == 1 || cycle == kWarmUpCycles || cycle == cycles || cycle % kReportEvery == 0;
}

std::string cycleScript(int cycles) {
    std::string script;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        script += "open \"" VANTOREL_SAMPLE_MAP "\"\nmove 200.5 150.5\nclose\n";
        // Taking the expected text empties hostrun's own record of the
        // output, which would otherwise grow with every cycle.
        script += "expect \"closed view 1\"\n";
        if (isCheckpoint(cycle, cycles))
            script += "echo checkpoint " + std::to_string(cycle) + "\nshow registrations memory\n";
    }
    return script;
}

// The number after the prefix on a line that starts with it (after the
// indentation); -1 when the line is another.
std::int64_t numberAfter(const std::string& line, const std::string& prefix) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
        return -1;
    return std::stoll(line.substr(start + prefix.size()));
}

// The checkpoints of the transcript by cycle: the registration lines up to
// "memory:", then the three figures.
std::map<int, Checkpoint> readCheckpoints(const std::string& transcript) {
    std::map<int, Checkpoint> checkpoints;
    std::istringstream lines(transcript);
    std::string line;
    Checkpoint* current = nullptr;
    bool inRegistrations = false;
    while (std::getline(lines, line)) {
        if (const std::int64_t cycle = numberAfter(line, "checkpoint "); cycle >= 0) {
            current = &checkpoints[static_cast<int>(cycle)];
            continue;
        }
        if (!current || line.rfind("  ", 0) != 0)
            continue;
        const std::string text = line.substr(2);
        if (text == "registrations:" || text == "memory:") {
            inRegistrations = text == "registrations:";
        } else if (inRegistrations) {
            current->registrations.push_back(text);
        } else if (const std::int64_t heap = numberAfter(text, "heap in use "); heap >= 0) {
            current->heapBytes = heap;
        } else if (const std::int64_t resident = numberAfter(text, "resident "); resident >= 0) {
            current->residentKb = resident;
        } else if (const std::int64_t processor = numberAfter(text, "processor time "); processor >= 0) {
            current->processorMs = processor;
        }
    }
    return checkpoints;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// One line for the soak's log per hundred cycles and for the last.
void printReport(const std::map<int, Checkpoint>& checkpoints, int cycles) {
    const Checkpoint& first = checkpoints.at(1);
    int previous = 1;
    for (const auto& [cycle, checkpoint] : checkpoints) {
        if (cycle % kReportEvery != 0 && cycle != cycles)
            continue;
        const Checkpoint& before = checkpoints.at(previous);
        std::cout << "cycle " << cycle << ": heap in use " << checkpoint.heapBytes << " bytes ("
                  << (checkpoint.heapBytes - first.heapBytes) << " since cycle 1), resident " << checkpoint.residentKb
                  << " kB, processor time since cycle " << previous << " "
                  << (checkpoint.processorMs - before.processorMs) << " ms" << std::endl;
        previous = cycle;
    }
}

TEST(DocumentCyclesStress, OpeningAndClosingTheMapKeepsRegistrationsAndHeapFlat) {
    const int cycles = kWarmUpCycles + vantorel::testing::stressRounds(kCiMeasuredCycles);
    inChild([cycles](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        const std::string script = session.folder.write("cycles.hostrun", cycleScript(cycles));
        const vantorel::testing::CommandResult run =
            hr::runHostScript(session, script, "", VANTOREL_TEST_SOURCE_ROOT "/scripts/virtual-display.sh");
        // The end of the transcript: where a failing run stopped.
        const std::size_t kept = 6000;
        problems.equal("exit status\n" + run.output.substr(run.output.size() - std::min(run.output.size(), kept)),
                       run.status, 0);
        if (run.status != 0)
            return;

        const std::map<int, Checkpoint> checkpoints = readCheckpoints(run.output);
        bool complete = true;
        for (int cycle : {1, kWarmUpCycles, cycles}) {
            const bool found = checkpoints.count(cycle) == 1;
            problems.check("checkpoint after cycle " + std::to_string(cycle), found);
            complete = complete && found;
        }
        if (!complete)
            return;
        printReport(checkpoints, cycles);

        const Checkpoint& first = checkpoints.at(1);
        problems.check("the map closed: " + joined(first.registrations),
                       !first.registrations.empty() && first.registrations.back() == "open documents 0");
        for (const auto& [cycle, checkpoint] : checkpoints)
            problems.equal("registrations after cycle " + std::to_string(cycle), joined(checkpoint.registrations),
                           joined(first.registrations));

        const Checkpoint& warm = checkpoints.at(kWarmUpCycles);
        const Checkpoint& last = checkpoints.at(cycles);
        problems.check("heap figures read", warm.heapBytes > 0 && last.heapBytes > 0);
        const int measured = cycles - kWarmUpCycles;
        const std::int64_t growth = last.heapBytes - warm.heapBytes;
        problems.check("heap growth over the " + std::to_string(measured) + " cycles after the first " +
                           std::to_string(kWarmUpCycles) + ", " + std::to_string(growth) + " bytes, within " +
                           std::to_string(kGrowthPerCycleBound) + " a cycle",
                       growth <= kGrowthPerCycleBound * measured);
    });
}

} // namespace
