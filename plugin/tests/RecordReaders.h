#pragma once
// Threads reading the folder of received packages while another replaces it,
// shared by the concurrency test and the stress test.

#include "plugin/UserPreferences.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vantorel::plugin::testing {

struct RecordReadRun {
    uint64_t reads = 0;
    uint64_t torn = 0;  // reads that were none of the folders set
};

// `readers` threads read UserPreferences::p2pImportInboxDirectory() until the
// calling thread has set it `rounds` times to each of two folders.
inline RecordReadRun readInboxWhileReplacing(int readers, int rounds) {
    const toolkit::String first = "/srv/inbox-with-a-long-name-that-is-not-shared-in-place/first/";
    const toolkit::String second = "/srv/inbox/second/";
    UserPreferences& preferences = UserPreferences::instance();
    StringSetting& inbox = UserPreferences::p2pImportInboxDirectory();
    preferences.setRegistryString(inbox, first);

    std::atomic<bool> done{false};
    std::atomic<uint64_t> reads{0};
    std::atomic<uint64_t> torn{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i) {
        threads.emplace_back([&] {
            uint64_t mine = 0;
            // At least a few reads each, whatever the scheduler does.
            while (!done.load() || mine < 8) {
                const toolkit::String folder = inbox.value();
                if (!(folder == first) && !(folder == second)) {
                    ++torn;
                }
                ++mine;
            }
            reads += mine;
        });
    }
    for (int round = 0; round < rounds; ++round) {
        preferences.setRegistryString(inbox, second);
        preferences.setRegistryString(inbox, first);
    }
    done = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    return {reads.load(), torn.load()};
}

} // namespace vantorel::plugin::testing
